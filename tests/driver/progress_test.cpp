// Progress marks land on the running section's row of the progress window, and never
// outside the window, whatever the remaining-sections count holds.
#include <gtest/gtest.h>

#include <climits>

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "driver/state.h"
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
        {6, 9}, {1, 14}, {3, 12},
        // counts a run never holds: the mark stays on the window's rows 9 to 15
        {0, 15}, {-4, 15}, {INT16_MIN, 15}, {7, 9}, {INT16_MAX, 9},
    };
    for (const Case& c : cases) {
        uint8_t* screen = plat::videoMemory();
        for (int i = 0; i < plat::kScreenBytes; i += 2) {
            screen[i] = ' ';
            screen[i + 1] = 0x07;
        }
        remainingSections = c.remaining;
        progressMark(20 + 4);
        int found = -1;
        for (int row = 0; row < 25; ++row)
            if (screen[(row * 80 + 37) * 2] == 0xFE) found = row;
        EXPECT_EQ(found, c.screenRow) << c.remaining;
        EXPECT_EQ(screen[(c.screenRow * 80 + 37) * 2 + 1], 0x1B) << c.remaining;
        EXPECT_EQ(textAttribute(), 0x1F);
    }
    remainingSections = 0;
}

}  // namespace
