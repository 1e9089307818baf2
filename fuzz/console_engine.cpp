// Fuzzes the console output engine: the first bytes choose a window (any values), the mode
// and the cursor; the rest is written in two texts split at a chosen point into a heap
// buffer of exactly one screen, so any store outside the 4000 bytes is caught. After every
// text the cursor must be on the screen. The mode byte over 4, modulo 5, chooses the code
// path of the scanner (the best this CPU runs, scalar, the baseline, avx2, avx512). With
// bit 1 of the split byte, the text is repeated to 160 KiB (in a buffer of exactly that
// size), long enough to be drawn from the end that paints the screen again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/engine.h"
#include "platform/settings.h"
#include "platform/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9 || size > 65536) return 0;
    plat::mutableSettings().speaker = plat::SpeakerMode::Off;
    resetConsoleEngine();
    static const char* const kPaths[] = {"auto", "scalar", "baseline", "avx2", "avx512"};
    if (!useConsoleEnginePath(kPaths[(data[5] >> 2) % 5])) useConsoleEnginePath("auto");
    setBellTone(0);
    std::vector<uint8_t> screen(plat::kScreenBytes, 0);
    const bool toBuffer = data[6] & 1;
    setWindow(toBuffer ? screen.data() : nullptr, data[0], data[1], data[2], data[3], data[4] & 1);
    setAnsiMode(data[5] & 1);
    setCursorTracking(data[5] & 2);
    moveCursor(data[7], data[8]);
    std::vector<char> repeated;
    if (data[6] & 2 && size > 9) {
        repeated.resize(160 << 10);
        for (size_t at = 0; at < repeated.size(); at += size - 9)
            std::memcpy(repeated.data() + at, data + 9, std::min(size - 9, repeated.size() - at));
    }
    const char* text = repeated.empty() ? reinterpret_cast<const char*>(data + 9) : repeated.data();
    const size_t n = repeated.empty() ? size - 9 : repeated.size();
    const size_t split = n ? data[6] % (n + 1) : 0;
    for (auto [from, len] : {std::pair<size_t, size_t>{0, split}, {split, n - split}}) {
        consoleWriteBytes(text + from, len);
        if (cursorColumn() > 79 || cursorRow() > 24) std::abort();
    }
    clearLineEnd();
    restoreWindow();
    return 0;
}
