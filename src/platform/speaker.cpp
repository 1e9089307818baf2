// PC speaker and timer on the host: the Linux PC speaker device, else the desktop's sound
// server (auto), nothing (off), or a WAV file of square waves (wav:PATH). Tones, the bell
// and delays are traced whatever the setting.
#include "platform/speaker.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/sound_server.h"
#include "platform/trace.h"

namespace plat {

namespace {

constexpr const char* kSpeakerDevice = "/dev/input/by-path/platform-pcspkr-event-spkr";
constexpr unsigned kTimerClock = 1193182;
constexpr long kWavHeader = 44;

bool started = false;
SpeakerMode mode = SpeakerMode::Auto;
int deviceFd = -1;
FILE* wav = nullptr;
uint32_t wavSamples = 0;

// The sound server, when the program uses it (useSoundServer).
const SoundServerBackEnd* soundServer = nullptr;

bool serverTone(unsigned hz, uint64_t us) { return soundServer && soundServer->tone(hz, us); }
void serverForget() {
    if (soundServer) soundServer->forget();
}
void serverClose() {
    if (soundServer) soundServer->close();
}

void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void writeWavHeader() {
    unsigned char h[kWavHeader] = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                                   'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   1,   0};
    put32(h + 24, kSampleRate);
    put32(h + 28, kSampleRate * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    const uint32_t data = wavSamples * 2;
    put32(h + 40, data);
    put32(h + 4, data + 36);
    std::fseek(wav, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, wav);
    std::fseek(wav, 0, SEEK_END);
}

void ensureStarted() {
    if (!started) speakerInit();
}

void sleepMicroseconds(uint64_t us) {
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

void deviceTone(unsigned hz) {
    if (deviceFd < 0) return;
    input_event ev{};
    ev.type = EV_SND;
    ev.code = SND_TONE;
    ev.value = static_cast<int>(hz);
    ssize_t ignored = ::write(deviceFd, &ev, sizeof ev);
    (void)ignored;
}

void wavWrite(unsigned hz, uint64_t us) {
    if (!wav) return;
    const std::vector<int16_t> samples = squareWave(hz, us);
    for (int16_t s : samples) {
        unsigned char b[2];
        put16(b, static_cast<uint16_t>(s));
        std::fwrite(b, 1, 2, wav);
    }
    wavSamples += static_cast<uint32_t>(samples.size());
    // Kept valid after every sound, so an exit that skips speakerClose leaves a whole file.
    writeWavHeader();
    std::fflush(wav);
}

void sound(unsigned hz, uint64_t us) {
    ensureStarted();
    switch (mode) {
    case SpeakerMode::Off: return;
    case SpeakerMode::Wav: wavWrite(hz, us); return;
    case SpeakerMode::Auto:
        // Without the speaker device a tone goes to the sound server, whose playing is the wait.
        if (hz && deviceFd < 0 && serverTone(hz, us)) return;
        if (hz) deviceTone(hz);
        sleepMicroseconds(us);
        if (hz) deviceTone(0);
        return;
    }
}

}  // namespace

std::vector<int16_t> squareWave(unsigned hz, uint64_t us) {
    std::vector<int16_t> samples(us * kSampleRate / 1000000);
    const double half = hz ? kSampleRate / (2.0 * hz) : 0;
    if (hz)
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = (static_cast<uint64_t>(static_cast<double>(i) / half) & 1) ? -kAmplitude
                                                                                    : kAmplitude;
    return samples;
}

void setSoundServer(const SoundServerBackEnd* backEnd) { soundServer = backEnd; }

// A second call closes what the first opened and follows the settings as they are now.
void speakerInit() {
    if (started) speakerClose();
    serverForget();
    started = true;
    wavSamples = 0;
    mode = settings().speaker;
    if (mode == SpeakerMode::Auto) {
        deviceFd = ::open(kSpeakerDevice, O_WRONLY | O_CLOEXEC);
    } else if (mode == SpeakerMode::Wav) {
        wav = std::fopen(settings().wavPath.c_str(), "wb");
        if (wav)
            writeWavHeader();
        else  // the run goes on silent, but the user asked for a file and gets none
            noteError("vrldiag: VRLDIAG_SPEAKER: cannot write %s: %s\n", settings().wavPath.c_str(),
                      std::strerror(errno));
    }
}

void speakerSilence() { deviceTone(0); }

void speakerClose() {
    serverClose();
    if (deviceFd >= 0) {
        deviceTone(0);
        ::close(deviceFd);
        deviceFd = -1;
    }
    if (wav) {
        writeWavHeader();
        std::fclose(wav);
        wav = nullptr;
    }
}

void playTone(unsigned hz, unsigned ms) {
    trace("tone %u %u", hz, ms);
    sound(hz, static_cast<uint64_t>(ms) * 1000);
}

void bellTone(uint16_t divisor) {
    if (!divisor) return;
    trace("bell %u", static_cast<unsigned>(divisor));
    sound(kTimerClock / divisor, static_cast<uint64_t>(divisor) * 50);
}

void delayMs(unsigned ms) { sound(0, static_cast<uint64_t>(ms) * 1000); }

}  // namespace plat
