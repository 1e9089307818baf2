// PC speaker and timer on the host: the Linux PC speaker device, else the desktop's sound
// server (auto), nothing (off), or a WAV file of square waves (wav:PATH). Tones, the bell
// and delays are traced whatever the setting.
#include "platform/speaker.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/input.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#ifndef VRLDIAG_NO_PULSE
#include <pulse/simple.h>
#endif

#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/trace.h"

namespace plat {

namespace {

constexpr const char* kSpeakerDevice = "/dev/input/by-path/platform-pcspkr-event-spkr";
constexpr unsigned kTimerClock = 1193182;
constexpr unsigned kSampleRate = 44100;
constexpr int16_t kAmplitude = 8000;
constexpr long kWavHeader = 44;

bool started = false;
SpeakerMode mode = SpeakerMode::Auto;
int deviceFd = -1;
FILE* wav = nullptr;
uint32_t wavSamples = 0;

// A square wave of hz (0: silence) lasting us microseconds, as 44,100 Hz samples.
std::vector<int16_t> squareWave(unsigned hz, uint64_t us) {
    std::vector<int16_t> samples(us * kSampleRate / 1000000);
    const double half = hz ? kSampleRate / (2.0 * hz) : 0;
    if (hz)
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = (static_cast<uint64_t>(static_cast<double>(i) / half) & 1) ? -kAmplitude
                                                                                    : kAmplitude;
    return samples;
}

#ifndef VRLDIAG_NO_PULSE
// The sound server through libpulse-simple (PulseAudio, or PipeWire's pulse server). The
// library is opened at the first tone that needs it, so a run without one never loads it.
struct SoundServer {
    bool tried = false;
    void* library = nullptr;
    pa_simple* stream = nullptr;
    decltype(&pa_simple_new) open = nullptr;
    decltype(&pa_simple_write) write = nullptr;
    decltype(&pa_simple_drain) drain = nullptr;
    decltype(&pa_simple_free) free = nullptr;
};
SoundServer server;

// The buffer the server keeps ahead of what it plays: a write returns when all but this
// much of a tone has sounded, so the wait is the playing time and notes follow without
// a gap.
constexpr unsigned kServerLeadMs = 40;

bool isSocket(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Where a server listens, as libpulse looks for it; "" for no server. Only a socket that is
// there is passed on: a client library asked for the default server may start a daemon of
// its own, which a diagnostic must not do.
std::string serverAddress() {
    if (const char* named = std::getenv("PULSE_SERVER"); named && *named) return named;
    std::vector<std::string> sockets;
    if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime)
        sockets.push_back(std::string(runtime) + "/native");
    else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
        sockets.push_back(std::string(xdg) + "/pulse/native");
    sockets.push_back("/run/pulse/native");  // a system-wide server
    for (const std::string& s : sockets)
        if (isSocket(s)) return "unix:" + s;
    return "";
}

void serverOpen() {
    server.tried = true;
    const std::string address = serverAddress();
    if (address.empty()) return;
    server.library = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!server.library) return;
    server.open = reinterpret_cast<decltype(&pa_simple_new)>(dlsym(server.library, "pa_simple_new"));
    server.write = reinterpret_cast<decltype(&pa_simple_write)>(dlsym(server.library, "pa_simple_write"));
    server.drain = reinterpret_cast<decltype(&pa_simple_drain)>(dlsym(server.library, "pa_simple_drain"));
    server.free = reinterpret_cast<decltype(&pa_simple_free)>(dlsym(server.library, "pa_simple_free"));
    if (!server.open || !server.write || !server.drain || !server.free) return;
    const pa_sample_spec spec{PA_SAMPLE_S16NE, kSampleRate, 1};
    const uint32_t lead = kSampleRate * 2 * kServerLeadMs / 1000;
    const pa_buffer_attr buffer{static_cast<uint32_t>(-1), lead, static_cast<uint32_t>(-1),
                                static_cast<uint32_t>(-1), static_cast<uint32_t>(-1)};
    int error = 0;
    // The library's own thread starts with every signal held, so SIGINT and SIGTERM reach
    // the program's thread only, where the exit path holds them off.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    // A server that cannot be reached is no error: the tones stay silent, as without one.
    server.stream = server.open(address.c_str(), "vrldiag", PA_STREAM_PLAYBACK, nullptr, "tone",
                                &spec, nullptr, &buffer, &error);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The stream starts with its buffer full of silence: the server may drop the first
    // moments of a stream, which must not be the first note's.
    const std::vector<int16_t> lead_in = squareWave(0, kServerLeadMs * 1000);
    if (server.stream && server.write(server.stream, lead_in.data(), lead_in.size() * 2, &error) < 0) {
        server.free(server.stream);
        server.stream = nullptr;
    }
}

// Plays a tone; false when there is no server to play it.
bool serverTone(unsigned hz, uint64_t us) {
    if (!server.tried) serverOpen();
    if (!server.stream) return false;
    const std::vector<int16_t> samples = squareWave(hz, us);
    int error = 0;
    if (server.write(server.stream, samples.data(), samples.size() * sizeof(int16_t), &error) < 0) {
        server.free(server.stream);  // the server went away: silent from here on
        server.stream = nullptr;
        return false;
    }
    return true;
}

// The next tone looks for a server again (the settings and environment may have changed).
void serverForget() { server.tried = false; }

// Waits until what was written has sounded, then lets the server go.
void serverClose() {
    if (!server.stream) return;
    int error = 0;
    server.drain(server.stream, &error);
    server.free(server.stream);
    server.stream = nullptr;
}
#else
bool serverTone(unsigned, uint64_t) { return false; }
void serverForget() {}
void serverClose() {}
#endif

void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void writeWavHeader() {
    unsigned char h[kWavHeader] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                   'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0};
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
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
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
            noteError("vrldiag: VRLDIAG_SPEAKER: cannot write %s: %s\n",
                         settings().wavPath.c_str(), std::strerror(errno));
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
