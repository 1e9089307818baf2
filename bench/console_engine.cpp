// The console engine in ANSI mode on 10 MiB of mixed terminal output (text, line ends,
// colour changes and cursor moves), beside libvterm fed the same bytes on a 25 x 80 screen
// with its screen layer. Prints the throughput of both and their ratio at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/engine.h"
#include "platform/settings.h"
#include "platform/video.h"

#ifdef HAVE_VTERM
#include <vterm.h>
#endif

namespace {

constexpr std::size_t kInputSize = 10u << 20;
constexpr std::size_t kChunk = 64u << 10;  // written in reads of a terminal's size

// Deterministic mixed output: words and line ends, SGR changes, cursor positioning, erases.
std::string makeInput() {
    static const char* const words[] = {"diagnostic", "channel", "group", "port", "16550", "UART",
                                        "the", "of", "a", "report", "VRLDIAG.TXT", "option"};
    std::string s;
    s.reserve(kInputSize + 256);
    uint32_t r = 12345;
    auto next = [&r] {
        r = r * 1103515245u + 12345u;
        return (r >> 16) & 0x7FFF;
    };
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
            s += words[next() % 12];
            s += ' ';
            break;
        }
    }
    s.resize(kInputSize);
    return s;
}

const std::string& input() {
    static const std::string text = makeInput();
    return text;
}

std::vector<uint8_t> cells(plat::kScreenBytes);

void engineRun() {
    const std::string& in = input();
    for (std::size_t at = 0; at < in.size(); at += kChunk)
        consoleWriteBytes(in.data() + at, std::min(kChunk, in.size() - at));
}

void engineSetUp() {
    plat::mutableSettings().speaker = plat::SpeakerMode::Off;
    resetConsoleEngine();
    setBellTone(0);
    setWindow(cells.data(), 0, 0, 79, 24, 1);  // a buffer: no terminal drawing in the way
    setAnsiMode(1);
}

void BM_ConsoleEngine(benchmark::State& state) {
    engineSetUp();
    for (auto _ : state) {
        engineRun();
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input().size()));
}
BENCHMARK(BM_ConsoleEngine)->Unit(benchmark::kMillisecond);

#ifdef HAVE_VTERM
struct Vterm {
    VTerm* vt;
    Vterm() {
        vt = vterm_new(25, 80);
        vterm_set_utf8(vt, 0);  // 8-bit characters, as the engine takes them
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~Vterm() { vterm_free(vt); }
    void run() {
        const std::string& in = input();
        for (std::size_t at = 0; at < in.size(); at += kChunk)
            vterm_input_write(vt, in.data() + at, std::min(kChunk, in.size() - at));
    }
};

void BM_Libvterm(benchmark::State& state) {
    Vterm v;
    for (auto _ : state) v.run();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input().size()));
}
BENCHMARK(BM_Libvterm)->Unit(benchmark::kMillisecond);
#endif

// Best of a few runs, in MB/s (10^6 bytes a second).
template <typename F>
double throughput(F run) {
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::max(best, static_cast<double>(input().size()) / d.count() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engineSetUp();
    const double engine = throughput(engineRun);
    std::printf("console engine: %.1f MB/s\n", engine);
#ifdef HAVE_VTERM
    Vterm v;
    const double vterm = throughput([&v] { v.run(); });
    std::printf("libvterm:       %.1f MB/s\n", vterm);
    std::printf("ratio:          %.2fx\n", engine / vterm);
#else
    std::printf("libvterm not found: no comparison\n");
#endif
    return 0;
}
