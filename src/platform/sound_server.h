// Between the speaker and its sound-server back end: the square waves both play, and the
// back end's three calls. A program that plays tones turns the back end on with
// useSoundServer (speaker.h); one that does not (vrlansi) is linked without it.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

constexpr unsigned kSampleRate = 44100;
constexpr int16_t kAmplitude = 8000;

// A square wave of hz (0: silence) lasting us microseconds, as 16-bit mono samples.
std::vector<int16_t> squareWave(unsigned hz, uint64_t us);

struct SoundServerBackEnd {
    bool (*tone)(unsigned hz, uint64_t us);  // plays and waits; false: no server
    void (*forget)();                        // the next tone looks for a server again
    void (*close)();                         // waits for what was written, then lets go
};
void setSoundServer(const SoundServerBackEnd* backEnd);

}  // namespace plat
