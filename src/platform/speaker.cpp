// PC speaker and delays on the host. TEMPORARY STUB.
#include "platform/speaker.h"

namespace plat {
void speakerInit() {}
void speakerClose() {}
void playTone(unsigned, unsigned) {}
void bellTone(uint16_t) {}
void delayMs(unsigned) {}
}  // namespace plat
