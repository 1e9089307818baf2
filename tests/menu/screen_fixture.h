// Shared set-up of the menu tests: the cell buffer and scripted keys.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "menu/list.h"
#include "menu/menu.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "screen_image.h"

namespace menutest {

inline std::deque<uint16_t> pendingKeys;
// Scripted keys; Esc once they run out, as the keyboard does at the end of piped input.
inline uint16_t scriptedKey() {
    if (pendingKeys.empty()) return 27;
    uint16_t k = pendingKeys.front();
    pendingKeys.pop_front();
    return k;
}

inline uint8_t ch(int column, int row) { return plat::videoMemory()[screen::offset(column, row)]; }
inline uint8_t attr(int column, int row) {
    return plat::videoMemory()[screen::offset(column, row) + 1];
}
inline std::string text(int column, int row, int n) {
    return screen::text(plat::videoMemory(), plat::kScreenBytes, column, row,
                        static_cast<std::size_t>(n));
}
// Fills the whole screen with one character and attribute.
inline void fillScreen(uint8_t c, uint8_t a) {
    for (int i = 0; i < 4000; i += 2) {
        plat::videoMemory()[i] = c;
        plat::videoMemory()[i + 1] = a;
    }
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::mutableSettings().speaker = plat::SpeakerMode::Off;  // no wait after a box
        setupVideo();
        fillScreen('.', 0x07);
        setBoxOrigin(0, 0);
        pendingKeys.clear();
        menuReadKey = scriptedKey;
        std::memset(&listState, 0, sizeof listState);
    }
};

}  // namespace menutest
