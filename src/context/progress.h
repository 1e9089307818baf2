// The progress window of a run: one row and bar per section block, and the marks that a
// block's steps draw on its bar as they go.
#pragma once
#include <cstdint>

class ProgressWindow {
public:
    static constexpr int kBarFirst = 20, kBarLast = 54;  // window columns of a bar

    // Draws the window and counts the blocks to come (each takes the next row).
    void open(int16_t blocks);
    // The block's title, its empty bar and its working text.
    void beginBlock(const char* title, const char* workingText);
    // Fills the bar from the block's last mark (from its first column when it has none)
    // and moves on to the next row. marks is how many marks the block's steps may draw.
    void endBlock(int marks);

    // A mark (0xFE in 0x1B, then back to 0x1F) at the bar's column kBarFirst + index on
    // the running block's row.
    void mark(int index);
    // Window row of the running block: 6 - remaining, kept inside the window.
    int row() const;
    // The text line under the bars, at the working text's place.
    void note(const char* text);

    int16_t remaining = 0;  // blocks not yet finished

    // The fill column that endBlock uses for a block of that many marks.
    static constexpr int fillFrom(int marks) {
        return marks > 0 ? kBarFirst + marks - 1 : kBarFirst;
    }
};
