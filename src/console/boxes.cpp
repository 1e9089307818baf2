// Positioned text, attributes and boxes with shadows.
#include "console/boxes.h"

#include <cstdarg>
#include <cstdio>

#include "console/engine.h"
#include "console/video.h"
#include "platform/video.h"
#include "support/keys.h"

// The screen is 80 by 25 cells of two bytes, character then attribute; showBox copies a rectangle
// from an image of the same row width and darkens cells below and to the right of it. The box
// origin is shared state: showBox and setBoxOrigin set it and printAt adds it to its coordinates,
// so text printed after a box counts from that box's corner. Both print calls format into the one
// formatBuffer, each overwriting the text before.
int16_t boxOriginColumn = 0, boxOriginRow = 0;

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kFormatBufferSize = 8192;

// Shades one cell: its attribute keeps only the foreground colour, on black.
void shade(int column, int row) {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
    // The final 1 selects the attribute byte: row 1, column 2 gives (80 + 2) * 2 + 1 = 165.
    const uint16_t offset = static_cast<uint16_t>((row * kColumns + column) * 2 + 1);
    writeScreenByte(offset, readScreenByte(offset) & 0x07);
}

// Formats into the format buffer, cut at 8191 characters; returns the length stored.
int formatText(const char* fmt, va_list ap) {
    formatGuard();
    int n = std::vsnprintf(formatBuffer, kFormatBufferSize, fmt, ap);
    if (n < 0) {
        formatBuffer[0] = 0;
        return 0;
    }
    // vsnprintf returns the length the whole text would need, so a cut text must report 8191
    // instead.
    return n < kFormatBufferSize ? n : kFormatBufferSize - 1;
}

}  // namespace

// Rows and columns that fall off the screen are not drawn (no wrap into the next row).
void showBox(const uint8_t* image, int16_t srcLeft, int16_t srcTop, int16_t srcRight,
             int16_t srcBottom, int16_t dstLeft, int16_t dstTop) {
    // The origin moves even when the image is null or the rectangle is rejected below.
    boxOriginColumn = dstLeft;
    boxOriginRow = dstTop;
    const int w = srcRight - srcLeft, h = srcBottom - srcTop;
    const int right = dstLeft + w, bottom = dstTop + h;
    if (image && srcLeft >= 0 && srcTop >= 0 && w >= 0 && h >= 0) {
        int first = dstLeft < 0 ? -dstLeft : 0;  // columns cut on the left
        // With dstLeft 70 and w 19, right is 89 and last is 19 - (89 - 79) = 9, so columns 70 to
        // 79 are drawn.
        int last = right >= kColumns ? w - (right - (kColumns - 1)) : w;
        for (int r = srcTop; r <= srcBottom; ++r) {
            const int row = dstTop + (r - srcTop);
            if (row < 0 || row >= kRows || first > last) continue;
            restoreScreenBytes(image + (r * kColumns + srcLeft + first) * 2,
                               static_cast<uint16_t>((row * kColumns + dstLeft + first) * 2),
                               static_cast<uint16_t>((last - first + 1) * 2));
        }
    }
    plat::screenRefresh();
    waitMilliseconds(10);
    if (bottom <= 23) {
        const int to = right > 79 ? 79 : right;
        for (int c = dstLeft + 2; c <= to; ++c) shade(c, bottom + 1);
    }
    if (right <= 78) {
        // This range includes the row under the box, so the corner cells that the loop above stops
        // short of are shaded here, and no cell is shaded twice.
        const int last = bottom >= 24 ? 24 : bottom + 1;
        for (int r = dstTop + 1; r <= last; ++r) {
            shade(right + 1, r);
            if (right <= 77) shade(right + 2, r);
        }
    }
    plat::screenRefresh();
}

void setBoxOrigin(int16_t column, int16_t row) {
    boxOriginColumn = column;
    boxOriginRow = row;
}

BoxOrigin boxOrigin() { return {boxOriginColumn, boxOriginRow}; }

void printAt(int16_t x, int16_t y, const char* fmt, ...) {
    formatGuard();
    moveCursor(boxOriginColumn + x, boxOriginRow + y);
    va_list ap;
    va_start(ap, fmt);
    formatText(fmt, ap);
    va_end(ap);
    consoleWrite(formatBuffer);
}

int printHere(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = formatText(fmt, ap);
    va_end(ap);
    consoleWrite(formatBuffer);
    return n;
}

uint8_t* clearScreen(uint8_t* buffer, uint8_t attribute) {
    if (!videoPointer) return nullptr;
    const uint8_t a = monoAttribute(attribute);
    uint8_t* target = buffer ? buffer : videoPointer;
    for (int i = 0; i < kColumns * kRows; ++i) {
        target[2 * i] = ' ';
        target[2 * i + 1] = a;
    }
    if (!buffer) plat::screenRefresh();
    return buffer;
}

uint8_t monoAttribute(uint8_t attribute) {
    if (colourDisplay) return attribute;
    if ((attribute & 0x70) == 0x70) return 0x70;
    // Blink and intensity survive while the colours become white on black: 0x9E gives 0x88 | 0x07
    // = 0x8F.
    return static_cast<uint8_t>((attribute & 0x88) | 0x07);
}
