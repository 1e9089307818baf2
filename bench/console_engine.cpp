// The console engine in ANSI mode on 10 MiB of mixed terminal output (text, line ends,
// colour changes, cursor moves and erases) and on 10 MiB of plain text that scrolls, beside
// libvterm fed the same bytes on a 25 x 80 screen with its screen layer.
//
// The ratios that count are whole processes: `vrlansi FILE` against bench/vterm_peer.c
// (`vterm_peer FILE`), run in turn, round after round, in one run of this program; each
// ratio is the median of the rounds' ratios, so that a machine whose speed drifts from one
// round to the next moves both sides of a ratio alike (as in the other benchmarks). The Google
// Benchmark figures above them are the engines alone, in this process, for the record.
//
// `bench_console_engine --write-inputs DIR` only writes the two inputs (mixed.ans and
// scrolling.ans) into DIR, for profiling the programs by hand.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/engine.h"
#include "platform/settings.h"
#include "platform/video.h"

#ifdef HAVE_VTERM
#include <vterm.h>
#endif

#include "median.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kInputSize = 10u << 20;
constexpr std::size_t kChunk = 64u << 10;  // in-process runs write in reads of a terminal's size

struct Lcg {
    uint32_t r = 12345;
    uint32_t operator()() {
        r = r * 1103515245u + 12345u;
        return (r >> 16) & 0x7FFF;
    }
};

const char* const kWords[] = {"diagnostic", "channel", "group", "port",   "16550",       "UART",
                              "the",        "of",      "a",     "report", "VRLDIAG.TXT", "option"};

// Deterministic mixed output: words and line ends, SGR changes, cursor positioning, erases.
std::string makeMixed() {
    std::string s;
    s.reserve(kInputSize + 256);
    Lcg next;
    char seq[32];
    while (s.size() < kInputSize) {
        switch (next() % 16) {
        case 0:
            std::snprintf(seq, sizeof seq, "\x1b[%u;%um", 30 + next() % 8, 40 + next() % 8);
            s += seq;
            break;
        case 1:
            std::snprintf(seq, sizeof seq, "\x1b[%u;%uH", 1 + next() % 25, 1 + next() % 80);
            s += seq;
            break;
        case 2: s += "\r\n"; break;
        case 3: s += next() % 2 ? "\x1b[0m" : "\x1b[1m"; break;
        case 4: s += next() % 4 ? "\x1b[K" : "\x1b[2C"; break;
        default:
            s += kWords[next() % 12];
            s += ' ';
            break;
        }
    }
    s.resize(kInputSize);
    return s;
}

// Deterministic plain text: lines of words, 20 to 79 characters, each ended by CR LF, so
// that nearly every line feed scrolls the screen.
std::string makeScrolling() {
    std::string s;
    s.reserve(kInputSize + 256);
    Lcg next;
    while (s.size() < kInputSize) {
        const std::size_t width = 20 + next() % 60;
        std::string line;
        while (line.size() < width) {
            line += kWords[next() % 12];
            line += ' ';
        }
        line.resize(width);
        s += line;
        s += "\r\n";
    }
    s.resize(kInputSize);
    return s;
}

const std::string& mixed() {
    static const std::string text = makeMixed();
    return text;
}

const std::string& scrolling() {
    static const std::string text = makeScrolling();
    return text;
}

std::vector<uint8_t> cells(plat::kScreenBytes);

void engineSetUp() {
    plat::mutableSettings().speaker = plat::SpeakerMode::Off;
    resetConsoleEngine();
    setBellTone(0);
    setWindow(cells.data(), 0, 0, 79, 24, 1);  // a buffer: no terminal drawing in the way
    setAnsiMode(1);
}

void engineRun(const std::string& in) {
    for (std::size_t at = 0; at < in.size(); at += kChunk)
        consoleWriteBytes(in.data() + at, std::min(kChunk, in.size() - at));
}

void BM_ConsoleEngine(benchmark::State& state, const std::string* in) {
    engineSetUp();
    for (auto _ : state) {
        engineRun(*in);
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in->size()));
}
BENCHMARK_CAPTURE(BM_ConsoleEngine, mixed, &mixed())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConsoleEngine, scrolling, &scrolling())->Unit(benchmark::kMillisecond);

#ifdef HAVE_VTERM
void BM_Libvterm(benchmark::State& state, const std::string* in) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);  // 8-bit characters, as the engine takes them
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    for (auto _ : state)
        for (std::size_t at = 0; at < in->size(); at += kChunk)
            vterm_input_write(vt, in->data() + at, std::min(kChunk, in->size() - at));
    vterm_free(vt);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in->size()));
}
BENCHMARK_CAPTURE(BM_Libvterm, mixed, &mixed())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libvterm, scrolling, &scrolling())->Unit(benchmark::kMillisecond);
#endif

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// One whole process, from fork to reaping it, output to /dev/null: its wall seconds and
// the processor seconds (user + system) the system accounted to it.
struct Times {
    double wall, cpu;
};

Times timeProcess(const std::vector<std::string>& argv, int& status) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

struct Pair {
    const char* label;
    fs::path input;
    double target;
    std::vector<double> engineWall, peerWall, engineCpu, peerCpu, wallRatios, cpuRatios;
};

// vrlansi and the libvterm program on each input, in turn, round after round. The wall
// ratio is the one the target is for; on a loaded machine a short process waits for a
// processor longer, relative to its work, than a long one, and the processor-time ratio
// beside it shows how much of the figure is that.
bool wholeProcesses(const fs::path& dir) {
    std::vector<Pair> pairs = {
        {"10 MiB mixed ANSI", dir / "mixed.ans", 10, {}, {}, {}, {}, {}, {}},
        {"10 MiB plain text that scrolls", dir / "scrolling.ans", 50, {}, {}, {}, {}, {}, {}}};
    const fs::path image = dir / "out.bin";
    constexpr int kRounds = 31;
    for (int round = -1; round < kRounds; ++round) {  // round -1 warms the page cache
        for (Pair& p : pairs) {
            int a = 0, b = 0;
            std::error_code ec;
            fs::remove(image, ec);  // a new image each time, as a user makes one
            const Times te = timeProcess({VRLANSI_BIN, p.input.string(), image.string()}, a);
            const Times tp = timeProcess({VTERM_PEER_BIN, p.input.string()}, b);
            if (a != 0 || b != 0) {
                std::printf("%s: a program failed (vrlansi status %d, vterm_peer status %d)\n",
                            p.label, a, b);
                return false;
            }
            if (round < 0) continue;
            p.engineWall.push_back(te.wall);
            p.peerWall.push_back(tp.wall);
            p.engineCpu.push_back(te.cpu);
            p.peerCpu.push_back(tp.cpu);
            p.wallRatios.push_back(tp.wall / te.wall);
            if (te.cpu > 0) p.cpuRatios.push_back(tp.cpu / te.cpu);
        }
    }
    for (const Pair& p : pairs) {
        const double ew = median(p.engineWall), pw = median(p.peerWall);
        const double ec = median(p.engineCpu), pc = median(p.peerCpu);
        std::printf(
            "%s: vrlansi %.1f ms wall, %.1f ms cpu; libvterm %.1f ms wall, %.1f ms cpu "
            "(medians of %d interleaved rounds)\n",
            p.label, ew * 1e3, ec * 1e3, pw * 1e3, pc * 1e3, kRounds);
        std::printf(
            "vrlansi vs libvterm, %s, whole processes: %.1fx wall, %.1fx cpu (target at least %.0fx)\n",
            p.label, median(p.wallRatios), p.cpuRatios.empty() ? 0.0 : median(p.cpuRatios),
            p.target);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-inputs") == 0) {
        const fs::path dir = argv[2];
        return writeFile(dir / "mixed.ans", mixed()) &&
                       writeFile(dir / "scrolling.ans", scrolling())
                   ? 0
                   : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef HAVE_VTERM
    std::string tmpl = (fs::temp_directory_path() / "vrlbench-ansi-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    const fs::path dir = tmpl;
    bool ok =
        writeFile(dir / "mixed.ans", mixed()) && writeFile(dir / "scrolling.ans", scrolling());
    ok = ok && wholeProcesses(dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? 0 : 1;
#else
    std::printf("libvterm not found: no comparison with vrlansi (target at least 10x)\n");
    return 0;
#endif
}
