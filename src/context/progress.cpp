// The progress window: its frame as a screen image, the rows and bars of the blocks.
#include "context/progress.h"

#include "console/boxes.h"
#include "console/engine.h"

namespace {

constexpr uint8_t kBorder = 0x1B;    // light cyan on blue
constexpr uint8_t kText = 0x1F;      // bright white on blue
constexpr uint8_t kBarEmpty = 0x17;  // light grey on blue
constexpr uint8_t kBarCell = 0xFE;
constexpr int kWorkColumn = 5, kWorkRow = 8;

// The progress window as a full screen image. Image column x, row y is shown at
// screen column x + 1, row y + 1 (image rectangle 10..69 x 5..17 at 11, 6).
struct ProgressImage {
    uint8_t cells[4000] = {};
    void put(int screenCol, int screenRow, uint8_t ch, uint8_t attr) {
        int x = screenCol - 1, y = screenRow - 1;
        if (x < 0 || x > 79 || y < 0 || y > 24) return;
        cells[(y * 80 + x) * 2] = ch;
        cells[(y * 80 + x) * 2 + 1] = attr;
    }
    void fill(int row, int from, int to, uint8_t ch, uint8_t attr) {
        for (int c = from; c <= to; ++c) put(c, row, ch, attr);
    }
    void text(int row, int from, const char* s, uint8_t attr) {
        for (int c = from; *s; ++s, ++c) put(c, row, static_cast<uint8_t>(*s), attr);
    }
    ProgressImage() {
        for (int row = 6; row <= 18; ++row) {
            put(11, row, 0xDB, kBorder);
            put(70, row, 0xDB, kBorder);
        }
        fill(6, 12, 69, 0xDF, kBorder);
        fill(7, 12, 29, ' ', kBorder);
        text(7, 30, "Running Diagnostic...", kText);
        fill(7, 51, 69, ' ', kText);
        fill(8, 12, 69, 0xC4, kBorder);
        for (int row = 9; row <= 15; ++row) fill(row, 12, 69, ' ', kBorder);
        fill(16, 12, 69, 0xC4, kBorder);
        put(12, 17, ' ', kBorder);
        text(17, 13, "Overall", kText);
        fill(17, 20, 69, ' ', kText);
        fill(18, 12, 69, 0xDC, kBorder);
    }
};

const ProgressImage& progressImage() {
    static const ProgressImage image;
    return image;
}

}  // namespace

void ProgressWindow::open(int16_t blocks) {
    showBox(progressImage().cells, 10, 5, 69, 17, 11, 6);
    setBoxOrigin(13, 9);
    remaining = blocks;
}

int ProgressWindow::row() const {
    int r = 6 - remaining;
    // The progress rows are window rows 0 to 5; whatever the count, a mark lands inside
    // the window (origin row 9) and so inside the screen.
    if (r < 0) r = 0;
    if (r > 6) r = 6;
    return r;
}

void ProgressWindow::mark(int index) {
    setTextAttribute(0x1B);
    printAt(static_cast<int16_t>(kBarFirst + index), static_cast<int16_t>(row()), "%c", 0xFE);
    setTextAttribute(0x1F);
}

namespace {

void drawBar(int16_t row, int from, uint8_t attribute) {
    setTextAttribute(attribute);
    for (int c = from; c <= ProgressWindow::kBarLast; ++c)
        printAt(static_cast<int16_t>(c), row, "%c", kBarCell);
    setTextAttribute(kText);
}

}  // namespace

void ProgressWindow::beginBlock(const char* title, const char* workingText) {
    setTextAttribute(kText);
    printAt(1, static_cast<int16_t>(row()), "%s", title);
    drawBar(static_cast<int16_t>(row()), kBarFirst, kBarEmpty);
    note(workingText);
}

void ProgressWindow::note(const char* text) { printAt(kWorkColumn, kWorkRow, "%s", text); }

void ProgressWindow::endBlock(int marks) {
    drawBar(static_cast<int16_t>(row()), fillFrom(marks), kBorder);
    --remaining;
}
