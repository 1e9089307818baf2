// PC speaker and timer: tones, the console bell and every designed wait.
#pragma once
#include <cstdint>

namespace plat {

// `auto` without the PC speaker device plays through the desktop's sound server from here
// on (sound_server.cpp); without this call it is silent. Called before speakerInit.
void useSoundServer();

void speakerInit();   // again: reopens per the settings as they are now
void speakerClose();  // finishes a WAV file
// Stops a sounding tone at once; only write(2), so a signal handler may call it.
void speakerSilence();
// One note: traced "tone HZ MS"; sounds and waits ms (auto), writes it (wav), or returns (off).
void playTone(unsigned hz, unsigned ms);
// The console bell with a timer divisor (non-zero): traced "bell DIV"; a tone of
// 1193182/divisor Hz lasting divisor * 50 us.
void bellTone(uint16_t divisor);
// The delay service behind waitMilliseconds(): waits ms (auto), writes silence (wav), or returns
// (off).
void delayMs(unsigned ms);

}  // namespace plat
