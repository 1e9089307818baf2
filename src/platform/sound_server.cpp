// The speaker's sound-server back end: tones as square waves through libpulse-simple, to
// PulseAudio or PipeWire's pulse server, for `auto` on a machine without the PC speaker
// device. The library is opened at run time (the programs do not link it).
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef VRLDIAG_NO_PULSE
#include <pulse/simple.h>
#endif

#include "platform/sound_server.h"
#include "platform/speaker.h"

namespace plat {

namespace {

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

// Null in a program linked statically (vrlansi): a library loaded into it would bring a
// second C library with it, so such a program plays no sound through the server.
extern "C" const char _DYNAMIC[] __attribute__((weak));

void serverOpen() {
    server.tried = true;
    if (!_DYNAMIC) return;
    const std::string address = serverAddress();
    if (address.empty()) return;
    server.library = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!server.library) return;
    server.open =
        reinterpret_cast<decltype(&pa_simple_new)>(dlsym(server.library, "pa_simple_new"));
    server.write =
        reinterpret_cast<decltype(&pa_simple_write)>(dlsym(server.library, "pa_simple_write"));
    server.drain =
        reinterpret_cast<decltype(&pa_simple_drain)>(dlsym(server.library, "pa_simple_drain"));
    server.free =
        reinterpret_cast<decltype(&pa_simple_free)>(dlsym(server.library, "pa_simple_free"));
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
    // The server's list of what plays names the program as it was started.
    server.stream = server.open(address.c_str(), program_invocation_short_name, PA_STREAM_PLAYBACK,
                                nullptr, "tone", &spec, nullptr, &buffer, &error);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The stream starts with its buffer full of silence: the server may drop the first
    // moments of a stream, which must not be the first note's.
    const std::vector<int16_t> leadIn = squareWave(0, kServerLeadMs * 1000);
    if (server.stream &&
        server.write(server.stream, leadIn.data(), leadIn.size() * 2, &error) < 0) {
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

const SoundServerBackEnd kBackEnd{serverTone, serverForget, serverClose};

}  // namespace

void useSoundServer() { setSoundServer(&kBackEnd); }

}  // namespace plat
