// Keyboard and delay helpers over the platform's BIOS services.
#include "support/keys.h"

#include "platform/keyboard.h"
#include "platform/speaker.h"

uint16_t readKey() {
    uint16_t code = plat::readKeyCode();
    // The character code when there is one, else the scan code in the high byte.
    if (code & 0xFFu) return static_cast<uint16_t>(code & 0xFFu);
    return static_cast<uint16_t>(code & 0xFF00u);
}

int keyReady() { return plat::keyWaiting() ? 1 : 0; }

void waitMilliseconds(unsigned milliseconds) { plat::delayMs(milliseconds); }
