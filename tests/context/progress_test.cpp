// Progress marks land on the running section's row of the progress window, and never
// outside the window, whatever the remaining-sections count holds.
#include <gtest/gtest.h>

#include <climits>

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "context/progress.h"
#include "platform/video.h"

namespace {

TEST(ProgressMark, RowOfTheRunningSectionKeptInsideTheWindow) {
    setupVideo();
    setBoxOrigin(13, 9);
    struct Case {
        int16_t remaining;
        int screenRow;
    };
    const Case cases[] = {
        {.remaining = 6, .screenRow = 9},
        {.remaining = 1, .screenRow = 14},
        {.remaining = 3, .screenRow = 12},
        // counts a run never holds: the mark stays on the window's rows 9 to 15
        {.remaining = 0, .screenRow = 15},
        {.remaining = -4, .screenRow = 15},
        {.remaining = INT16_MIN, .screenRow = 15},
        {.remaining = 7, .screenRow = 9},
        {.remaining = INT16_MAX, .screenRow = 9},
    };
    for (const Case& c : cases) {
        uint8_t* screen = plat::videoMemory();
        for (int i = 0; i < plat::kScreenBytes; i += 2) {
            screen[i] = ' ';
            screen[i + 1] = 0x07;
        }
        ProgressWindow progress;
        progress.remaining = c.remaining;
        progress.mark(4);
        int found = -1;
        for (int row = 0; row < 25; ++row)
            if (screen[(row * 80 + 37) * 2] == 0xFE) found = row;
        EXPECT_EQ(found, c.screenRow) << c.remaining;
        EXPECT_EQ(screen[(c.screenRow * 80 + 37) * 2 + 1], 0x1B) << c.remaining;
        EXPECT_EQ(textAttribute(), 0x1F);
    }
}

// A block's bar fills from its last mark; a block without marks fills from the start.
TEST(ProgressMark, FillColumnFollowsTheMarks) {
    EXPECT_EQ(ProgressWindow::fillFrom(0), 20);
    EXPECT_EQ(ProgressWindow::fillFrom(16), 35);  // the hardware setup's 16 groups
    EXPECT_EQ(ProgressWindow::fillFrom(13), 32);  // the critical options
}

}  // namespace
