// One lookup of the last option in a 1 MiB option file, beside a scanner that reads the file
// with one fgetc per byte (the baseline) and the lower bound: read() of the whole file and
// memchr for the option's name. findOption is timed on a file changed before every lookup
// (its time stamp moved, so it is read and scanned afresh) and on a file left as it is.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/settings.h"
#include "support/options.h"
#include "support/text.h"

namespace {

namespace fs = std::filesystem;

fs::path dir;
std::string hostFile;
constexpr const char* kFile = "BIG.MSG";
constexpr const char* kName = "LASTOPT";

// Items as a host's main option file holds them: a few lines of description, the option's
// type and choices, then its name and value.
void makeFile() {
    char tmpl[] = "/tmp/vrlbench-XXXXXX";
    dir = fs::canonical(mkdtemp(tmpl));
    fs::current_path(dir);
    plat::Settings& s = plat::mutableSettings();
    for (auto& r : s.driveRoot) r.clear();
    s.driveRoot[2] = dir.string();
    plat::initDrives();
    std::string text;
    for (int i = 0; text.size() < (1u << 20) - 200; ++i) {
        char item[400];
        std::snprintf(item, sizeof item,
                      "Option %d of the channel setup: how the line answers, what it\r\n"
                      "shows at log-on, and how long it waits (in seconds, 0 to 600).\r\n"
                      "Numeric, default 30.\r\n"
                      "OPT%05d {%d seconds: value ~} the ~~ rest}\r\n\r\n",
                      i, i, i % 600);
        text += item;
    }
    while (text.size() < (1u << 20) - 40) text += ' ';
    text += "Last: the one asked for\r\nLASTOPT {found it}\r\n";
    hostFile = (dir / kFile).string();
    FILE* f = std::fopen(hostFile.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The baseline: the same grammar, one fgetc at a time; the whole value, or empty.
std::string naiveLookup(const char* path, const char* want) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return "";
    std::string result;
    char name[10];
    char value[200];
    for (;;) {
        int c;
        while ((c = std::fgetc(f)) != EOF && isBlank(c)) {}
        if (c == EOF) break;
        int len = 0;
        bool inRun = false;
        bool end = false;
        for (bool first = true;; first = false) {
            if (!first && c == '{') break;
            if (isAlnumAscii(c)) {
                if (!inRun) len = 0;
                inRun = true;
                if (len < 9) name[len++] = static_cast<char>(c);
            } else {
                inRun = false;
            }
            if ((c = std::fgetc(f)) == EOF) {
                end = true;
                break;
            }
        }
        if (end || len > 8) break;
        name[len] = 0;
        int n = 0;
        bool marked = false;
        while ((c = std::fgetc(f)) != EOF) {
            if (c == '\r') continue;
            if (marked) {
                marked = false;
                if (c == '}' || c == '~' || c == '|' || c == ']') --n;
                if (n < 199) value[n++] = static_cast<char>(c);
                continue;
            }
            if (c == '}') break;
            if (c == '~') marked = true;
            if (n < 199) value[n++] = static_cast<char>(c);
        }
        value[n] = 0;
        if (c == EOF) break;
        if (sameText(name, want)) {
            result = value;
            break;
        }
    }
    std::fclose(f);
    return result;
}

// The lower bound: read the whole file, find the name with memchr.
std::vector<char> whole;
const char* lowerBound(const char* path, const char* want) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return nullptr;
    std::size_t len = 0;
    for (;;) {
        if (whole.size() < len + 65536) whole.resize(whole.size() * 2 + 65536);
        ssize_t got = read(fd, whole.data() + len, whole.size() - len);
        if (got <= 0) break;
        len += static_cast<std::size_t>(got);
    }
    close(fd);
    std::size_t wl = std::strlen(want);
    const char* p = whole.data();
    const char* end = p + len;
    while ((
        p = static_cast<const char*>(std::memchr(p, want[0], static_cast<std::size_t>(end - p))))) {
        if (static_cast<std::size_t>(end - p) >= wl && std::memcmp(p, want, wl) == 0) return p;
        ++p;
    }
    return nullptr;
}

// Moves the file's time stamps: the next lookup must read it again.
void touchFile() {
    static long long tick = 0;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 1000000000 + ++tick;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, hostFile.c_str(), times, 0);
}

void BM_FindOptionAfresh(benchmark::State& state) {
    unsigned long reads = optionFileReads();
    for (auto _ : state) {
        touchFile();
        const char* v = findOption(kFile, kName);
        if (!v || std::strcmp(v, "it") != 0) state.SkipWithError("not found");
        benchmark::DoNotOptimize(v);
    }
    if (optionFileReads() - reads < static_cast<unsigned long>(state.iterations()))
        state.SkipWithError("not read afresh");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}

void BM_FindOptionKept(benchmark::State& state) {
    for (auto _ : state) {
        const char* v = findOption(kFile, kName);
        if (!v || std::strcmp(v, "it") != 0) state.SkipWithError("not found");
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}

void BM_NaiveFgetc(benchmark::State& state) {
    for (auto _ : state) {
        std::string v = naiveLookup(hostFile.c_str(), kName);
        if (v != "found it") state.SkipWithError("not found");
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}

void BM_ReadAndMemchr(benchmark::State& state) {
    for (auto _ : state) {
        const char* p = lowerBound(hostFile.c_str(), kName);
        if (!p) state.SkipWithError("not found");
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}

BENCHMARK(BM_FindOptionAfresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindOptionKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaiveFgetc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndMemchr)->Unit(benchmark::kMicrosecond);

// Keeps each run's processor time per iteration (user and system, so the reading of the
// file counts) for the ratios; it varies less than wall time on a busy machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perIteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                perIteration[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    makeFile();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double afresh = reporter.perIteration["BM_FindOptionAfresh"];
    double kept = reporter.perIteration["BM_FindOptionKept"];
    double naive = reporter.perIteration["BM_NaiveFgetc"];
    double bound = reporter.perIteration["BM_ReadAndMemchr"];
    if (afresh > 0 && kept > 0 && bound > 0 && naive > 0) {
        std::printf("findOption (file read afresh) / read + memchr: %.2fx (target at most 1.5x)\n",
                    afresh / bound);
        std::printf("fgetc scanner / findOption (file read afresh): %.1fx (target at least 20x)\n",
                    naive / afresh);
        std::printf("findOption (file unchanged) / read + memchr: %.3fx (no target)\n",
                    kept / bound);
    }
    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(dir, ec);
    benchmark::Shutdown();
    return 0;
}
