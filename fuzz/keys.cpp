// Fuzzes the key decoder, from a pipe and from a terminal: every key it yields is one
// the keyboard BIOS could give.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/keyboard.h"

namespace {

bool knownKey(uint16_t k) {
    if (k >= 0x01 && k <= 0xFF) return true;  // characters, CP437 included
    if (k & 0xFF) return false;
    uint8_t scan = static_cast<uint8_t>(k >> 8);
    if (scan >= 0x3B && scan <= 0x44) return true;  // F1-F10
    switch (scan) {
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4B:
    case 0x4D:
    case 0x4F:
    case 0x50:
    case 0x51: return true;
    default: break;
    }
    // Alt-letter: the letter rows of the US keyboard.
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
           (scan >= 0x2C && scan <= 0x32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    for (bool terminal : {false, true}) {
        std::vector<uint16_t> keys = plat::decodeKeys(data, size, terminal);
        if (keys.size() > size) std::abort();
        for (uint16_t k : keys)
            if (!knownKey(k)) std::abort();
    }
    return 0;
}
