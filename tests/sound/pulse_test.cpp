// The tune and the waits under `auto` on a machine without the PC speaker device: through
// a real sound server (a private PulseAudio daemon with a null sink, whose monitor parec
// records while the program plays), and silent without one, with the same waits.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "installation.h"
#include "platform/settings.h"
#include "platform/speaker.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kRate = 44100;

// With the PC speaker device the tones go there and the sound server is not asked.
bool hasSpeakerDevice() {
    return access("/dev/input/by-path/platform-pcspkr-event-spkr", F_OK) == 0;
}

std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t colon = dirs.find(':', start);
        if (colon == std::string::npos) colon = dirs.size();
        std::string candidate = dirs.substr(start, colon - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = colon + 1;
    }
    return "";
}

bool waitFor(const std::function<bool()>& condition, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::uintmax_t sizeOf(const fs::path& p) {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

// A process the test starts and ends by its id, standard output and error into files.
struct Child {
    pid_t pid = -1;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const fs::path& out, const fs::path& err, const fs::path& cwd = {}) {
        std::vector<char*> args, envp;
        std::vector<std::string> a = argv, e = env;
        for (auto& s : a) args.push_back(s.data());
        args.push_back(nullptr);
        for (auto& s : e) envp.push_back(s.data());
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int r = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int n = open("/dev/null", O_RDONLY);
            dup2(n, 0);
            dup2(o, 1);
            dup2(r, 2);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
    }
    bool running() { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        if (!waitFor([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
};

// A private PulseAudio daemon: its own folders, a null sink as the default sink and a
// socket of its own, so nothing of the user's session is touched.
struct SoundServer {
    fs::path dir;
    std::string address;
    std::unique_ptr<Child> daemon;
    std::string pactl, parec;

    // "" when the server is up, else why not.
    std::string start() {
        // A unix socket path has at most 107 bytes: a deep TMPDIR would not do.
        std::string tmpl = (fs::temp_directory_path() / "vrlpa-XXXXXX").string();
        if (tmpl.size() > 80) tmpl = "/tmp/vrlpa-XXXXXX";
        if (!mkdtemp(tmpl.data())) return "cannot make a folder for the server";
        dir = tmpl;
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        address = "unix:" + (dir / "native").string();
        std::ofstream(dir / "server.pa")
            << "load-module module-null-sink sink_name=vrltest rate=44100 channels=1\n"
            << "load-module module-native-protocol-unix auth-anonymous=1 socket="
            << (dir / "native").string() << "\nset-default-sink vrltest\n";
        pactl = onPath("pactl");
        parec = onPath("parec");
        if (pactl.empty() || parec.empty()) return "pactl and parec (pulseaudio-utils) are needed";
        daemon = std::make_unique<Child>(
            std::vector<std::string>{onPath("pulseaudio"), "-n", "--daemonize=no",
                                     "--exit-idle-time=-1", "--use-pid-file=no",
                                     "--disable-shm=yes", "--log-target=stderr", "-F",
                                     (dir / "server.pa").string()},
            environment(), dir / "daemon.out", dir / "daemon.err");
        const bool up = waitFor(
            [&] {
                if (!daemon->running()) return true;
                e2e::Run info;
                info.program = pactl;
                info.args = {"--server=" + address, "info"};
                info.cwd = dir;
                info.timeoutSeconds = 10;
                return e2e::run(info).exitCode == 0;
            },
            30);
        if (!up || !daemon->running())
            return "pulseaudio did not start: " + e2e::readFile(dir / "daemon.err");
        return "";
    }
    std::vector<std::string> environment() const {
        std::vector<std::string> env = {"HOME=" + dir.string(),
                                        "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                                        "PULSE_RUNTIME_PATH=" + (dir / "run").string(),
                                        "PULSE_STATE_PATH=" + (dir / "state").string(),
                                        "XDG_CONFIG_HOME=" + (dir / "config").string()};
        if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
        return env;
    }
    ~SoundServer() {
        daemon.reset();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// One note heard: its pitch from the periods between rising edges, its length from its
// first edge to the end of its last period.
struct Note {
    double hz, ms, startMs;
};

std::vector<Note> notesIn(const std::vector<int16_t>& s) {
    constexpr int kLevel = 1000;
    std::vector<std::size_t> rising;
    bool low = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] < -kLevel)
            low = true;
        else if (s[i] > kLevel && low) {
            rising.push_back(i);
            low = false;
        }
    }
    std::vector<Note> notes;
    std::size_t first = 0;
    auto close = [&](std::size_t last) {  // rising[first..last] are one note
        const std::size_t periods = last - first;
        if (periods < 5) return;
        const double period = double(rising[last] - rising[first]) / double(periods);
        notes.push_back({kRate / period,
                         (double(rising[last] - rising[first]) + period) * 1000 / kRate,
                         double(rising[first]) * 1000 / kRate});
    };
    for (std::size_t i = 1; i + 1 < rising.size(); ++i) {
        const double here = double(rising[i + 1] - rising[i]),
                     before = double(rising[i] - rising[i - 1]);
        if (std::abs(here - before) > 0.03 * before) {
            close(i);
            first = i + 1;
            ++i;  // the period across the change of note belongs to neither
        }
    }
    if (!rising.empty()) close(rising.size() - 1);
    return notes;
}

std::string describe(const std::vector<Note>& notes) {
    std::string t;
    for (const Note& n : notes)
        t += std::to_string(int(n.hz)) + " Hz " + std::to_string(int(n.ms)) + " ms at " +
             std::to_string(int(n.startMs)) + "; ";
    return t;
}

std::vector<int16_t> samplesOf(const fs::path& raw) {
    const std::string bytes = e2e::readFile(raw);
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// parec recording the null sink's monitor as raw 16-bit mono samples. A sink with a
// reader keeps its latency low, as a sound card playing does.
std::unique_ptr<Child> record(const SoundServer& server, const fs::path& raw) {
    auto recorder = std::make_unique<Child>(
        std::vector<std::string>{server.parec, "--server=" + server.address,
                                 "--device=vrltest.monitor", "--format=s16le", "--rate=44100",
                                 "--channels=1", "--raw", "--latency-msec=20"},
        server.environment(), raw, server.dir / "parec.err");
    EXPECT_TRUE(waitFor([&] { return sizeOf(raw) > kRate * 2 / 5; }, 30))  // 200 ms recorded
        << e2e::readFile(server.dir / "parec.err");
    return recorder;
}

// Why this machine cannot record what a private server plays, or "" when it can.
std::string whyNoRecording() {
    if (onPath("pulseaudio").empty()) return "pulseaudio is not installed";
    if (hasSpeakerDevice()) return "this machine has a PC speaker device";
    return "";
}

// A private server and a recording of what it plays, into raw.
struct Recording {
    SoundServer server;
    fs::path raw;
    std::unique_ptr<Child> recorder;

    std::string start() {
        if (std::string why = server.start(); !why.empty()) return why;
        raw = server.dir / "tune.raw";
        recorder = record(server, raw);
        return "";
    }
};

// Stops the recording half a second after the sound ended and checks the tune in it:
// 400, 500, 600 and 400 Hz, 250 ms each, one after the other.
void expectTheTune(std::unique_ptr<Child> recorder, const fs::path& raw) {
    const std::uintmax_t atEnd = sizeOf(raw);
    ASSERT_TRUE(waitFor([&] { return sizeOf(raw) > atEnd + kRate * 2 / 2; }, 30));
    recorder->stop();
    const std::vector<Note> notes = notesIn(samplesOf(raw));
    ASSERT_EQ(notes.size(), 4u) << describe(notes);
    const double want[] = {400, 500, 600, 400};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(notes[i].hz, want[i], want[i] * 0.02) << describe(notes);
        EXPECT_NEAR(notes[i].ms, 250, 250 * 0.04) << describe(notes);
    }
    // No gaps between the notes.
    EXPECT_NEAR(notes[3].startMs + notes[3].ms - notes[0].startMs, 1000, 1000 * 0.04)
        << describe(notes);
}

// The closing tune of a whole run under `auto` (VRLDIAG_SPEAKER unset), as the server plays it.
TEST(SoundServer, PlaysTheClosingTune) {
    if (const std::string why = whyNoRecording(); !why.empty()) GTEST_SKIP() << why;
    Recording r;
    ASSERT_EQ(r.start(), "");

    inst::DriveC in;
    in.make(inst::DOS);
    in.env = {{"PULSE_SERVER", r.server.address}};
    e2e::Run l = in.launch();
    l.unset = {"VRLDIAG_SPEAKER"};
    const auto start = Clock::now();
    const e2e::Result o = e2e::run(l);
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.98);  // it waited
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    expectTheTune(std::move(r.recorder), r.raw);
}

// The speaker service in this process, under the environment given.
struct Tune {
    double seconds;
    std::string err;
};
Tune playTune(plat::SpeakerMode mode) {
    plat::useSoundServer();  // as the diagnostics do at start
    plat::mutableSettings().speaker = mode;
    plat::speakerInit();
    ::testing::internal::CaptureStderr();
    const auto start = Clock::now();
    for (unsigned hz : {400u, 500u, 600u, 400u}) plat::playTone(hz, 250);
    plat::speakerClose();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string err = ::testing::internal::GetCapturedStderr();
    plat::mutableSettings().speaker = plat::SpeakerMode::Off;
    plat::speakerInit();
    return {seconds, err};
}

bool libraryLoaded() {
    void* h = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// The server's playing is the wait: the tune lasts about a second, not twice that.
TEST(SoundServer, PlayingIsTheWait) {
    if (const std::string why = whyNoRecording(); !why.empty()) GTEST_SKIP() << why;
    Recording r;
    ASSERT_EQ(r.start(), "");
    setenv("PULSE_SERVER", r.server.address.c_str(), 1);
    const Tune t = playTune(plat::SpeakerMode::Auto);
    unsetenv("PULSE_SERVER");
    EXPECT_TRUE(libraryLoaded());
    EXPECT_GT(t.seconds, 0.98);
    EXPECT_LT(t.seconds, 1.5);
    EXPECT_EQ(t.err, "");
    expectTheTune(std::move(r.recorder), r.raw);
}

// SIGTERM in the middle of the tune ends the program at once, with one exit line.
TEST(SoundServer, ASignalDuringTheTuneEndsTheRun) {
    if (const std::string why = whyNoRecording(); !why.empty()) GTEST_SKIP() << why;
    Recording r;
    ASSERT_EQ(r.start(), "");
    inst::DriveC in;
    in.make(inst::DOS);
    std::vector<std::string> env = {"VRLDIAG_DRIVE_C=" + in.c().string(), "VRLDIAG_DOSBOX=off",
                                    "VRLDIAG_TRACE=" + in.trace().string(),
                                    "PULSE_SERVER=" + r.server.address};
    for (const char* keep : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    Child program({VRLDIAG_BIN}, env, in.out() / "stdout", in.out() / "stderr", in.install());
    ASSERT_TRUE(waitFor(
        [&] { return e2e::readFile(in.trace()).find("tone 500 250") != std::string::npos; }, 30));
    kill(program.pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(waitFor([&] { return waitpid(program.pid, &status, WNOHANG) == program.pid; }, 2));
    program.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
    const std::vector<std::string> trace = e2e::traceLines(in.trace());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "exit 143"), 1);
    EXPECT_EQ(trace.back(), "exit 143");
}

// Without a server, or with one that cannot be reached, `auto` is silent: no message, and
// the waits last as long as asked; `off` does not wait. Where no server can be there,
// libpulse is never loaded.
TEST(SoundServer, NoServerIsSilentWithTheSameWaits) {
    if (hasSpeakerDevice()) GTEST_SKIP() << "this machine has a PC speaker device";
    e2e::TempTree empty;
    const bool loadedBefore = libraryLoaded();
    struct Case {
        const char* name;
        plat::SpeakerMode mode;
        std::string server;  // PULSE_SERVER; "" unset, with no socket in the runtime folders
        double least, most;  // seconds
        bool mayLoad;        // libpulse may be opened
    };
    const Case cases[] = {
        {.name = "no server",
         .mode = plat::SpeakerMode::Auto,
         .server = "",
         .least = 0.98,
         .most = 1.4,
         .mayLoad = false},
        {.name = "off",
         .mode = plat::SpeakerMode::Off,
         .server = "unix:/no/such/socket",
         .least = 0,
         .most = 0.1,
         .mayLoad = false},
        {.name = "unreachable",
         .mode = plat::SpeakerMode::Auto,
         .server = "unix:" + (empty / "none").string(),
         .least = 0.98,
         .most = 1.4,
         .mayLoad = true},
    };
    setenv("XDG_RUNTIME_DIR", empty.root.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", empty.root.c_str(), 1);
    for (const Case& c : cases) {
        if (c.server.empty())
            unsetenv("PULSE_SERVER");
        else
            setenv("PULSE_SERVER", c.server.c_str(), 1);
        const Tune t = playTune(c.mode);
        EXPECT_GE(t.seconds, c.least) << c.name;
        EXPECT_LE(t.seconds, c.most) << c.name;
        EXPECT_EQ(t.err, "") << c.name;
        if (!c.mayLoad && !loadedBefore) {
            EXPECT_FALSE(libraryLoaded()) << c.name;
        }
    }
    unsetenv("PULSE_SERVER");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("PULSE_RUNTIME_PATH");
}

// The programs do not link libpulse: a start without sound costs nothing for it. vrlansi,
// which plays nothing (and is linked statically, where no library can be opened), does
// not even hold the back end.
TEST(SoundServer, ProgramsDoNotLinkLibpulse) {
    EXPECT_EQ(e2e::readFile(VRLANSI_BIN).find("libpulse-simple"), std::string::npos);
    for (const char* program : {VRLDIAG_BIN, VRLDIAG_MANUAL_BIN}) {
        FILE* p = popen((std::string("ldd '") + program + "' 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        for (int c; (c = std::fgetc(p)) != EOF;) out += static_cast<char>(c);
        pclose(p);
        EXPECT_EQ(out.find("libpulse"), std::string::npos) << out;
    }
}

}  // namespace
