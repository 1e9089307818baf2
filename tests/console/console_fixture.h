// Shared set-up of the console tests: a screen of '.' in 0x07 (so that erased cells show
// as spaces), the engine at its load-time state, the cursor at 0,0, the speaker off.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/engine.h"
#include "console/video.h"
#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/video.h"
#include "screen_image.h"

namespace contest {

inline uint8_t* cells() { return plat::videoMemory(); }
inline uint8_t charAt(int col, int row) { return cells()[screen::offset(col, row)]; }
inline uint8_t attrAt(int col, int row) { return cells()[screen::offset(col, row) + 1]; }

// Text of a row from column col, n cells.
inline std::string rowText(int row, int col, int n) {
    return screen::text(cells(), static_cast<std::size_t>(plat::kScreenBytes), col, row,
                        static_cast<std::size_t>(n));
}

inline void fillScreen(uint8_t ch, uint8_t attribute) {
    for (int i = 0; i < plat::kScreenBytes; i += 2) {
        cells()[i] = ch;
        cells()[i + 1] = attribute;
    }
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TERM", "dumb", 1);  // nothing drawn on the terminal running the tests
        plat::mutableSettings().speaker = plat::SpeakerMode::Off;
        plat::speakerInit();
        resetConsoleEngine();
        setupVideo();
        fillScreen('.', 0x07);
        plat::biosSetCursor(0, 0);
    }
};

}  // namespace contest
