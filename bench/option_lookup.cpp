// One lookup of the last option in a 1 MiB option file, beside a scanner that reads the file
// with one fgetc per byte (the baseline) and the lower bound: read() of the whole file and
// memchr for the option's name. findOption is timed on a file changed before every lookup
// (its time stamp moved, so it is read and scanned afresh) and on a file left as it is.
// The ratios at the end come from rounds in turn: in each round every one of the three
// lookups runs a batch of times, and each ratio is the median of the rounds' ratios, so a
// machine whose speed drifts moves both sides of a ratio alike. The Google Benchmark
// figures above them are for the record.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/settings.h"
#include "support/options.h"
#include "support/text.h"

#include "median.h"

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

// Processor time of this thread, in seconds.
double threadSeconds() {
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Ratios {
    double afreshToBound = 0, naiveToAfresh = 0, keptToBound = 0;
    double afresh = 0, bound = 0, naive = 0, kept = 0;  // median seconds per lookup
};

// Seconds per lookup of one batch of n lookups; false when a lookup went wrong.
template <class Lookup>
bool batch(int n, double& seconds, Lookup lookup) {
    const double t0 = threadSeconds();
    for (int i = 0; i < n; ++i)
        if (!lookup()) return false;
    seconds = (threadSeconds() - t0) / n;
    return true;
}

bool interleaved(Ratios& out) {
    constexpr int kRounds = 101;
    constexpr int kBatch = 40;  // lookups of a file read afresh per batch
    std::vector<double> a2b, n2a, k2b, af, bo, na, ke;
    for (int round = -1; round < kRounds; ++round) {  // round -1 warms up
        double afresh = 0, bound = 0, naive = 0, kept = 0;
        bool ok = batch(kBatch, afresh, [] {
            touchFile();
            const char* v = findOption(kFile, kName);
            return v && std::strcmp(v, "it") == 0;
        });
        ok = ok &&
             batch(kBatch, bound, [] { return lowerBound(hostFile.c_str(), kName) != nullptr; });
        ok = ok && batch(kBatch * 20, kept, [] {
                 const char* v = findOption(kFile, kName);
                 return v && std::strcmp(v, "it") == 0;
             });
        ok = ok &&
             batch(2, naive, [] { return naiveLookup(hostFile.c_str(), kName) == "found it"; });
        if (!ok) return false;
        if (round < 0) continue;
        a2b.push_back(afresh / bound);
        n2a.push_back(naive / afresh);
        k2b.push_back(kept / bound);
        af.push_back(afresh);
        bo.push_back(bound);
        na.push_back(naive);
        ke.push_back(kept);
    }
    out = {median(a2b), median(n2a), median(k2b), median(af), median(bo), median(na), median(ke)};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    makeFile();
    // The file is written a moment before the runs: without this, a lookup could not tell
    // from the file's time stamps that it is unchanged, and the kept figures would be of
    // files read afresh.
    optionFilesSettled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Ratios r;
    if (!interleaved(r)) {
        std::printf("a lookup went wrong in the interleaved rounds\n");
        return 1;
    }
    std::printf(
        "per lookup: findOption afresh %.1f us, kept %.2f us; read + memchr %.1f us; fgetc "
        "scanner %.0f us (medians of 101 interleaved rounds, processor time)\n",
        r.afresh * 1e6, r.kept * 1e6, r.bound * 1e6, r.naive * 1e6);
    std::printf("findOption (file read afresh) / read + memchr: %.2fx (target at most 1.5x)\n",
                r.afreshToBound);
    std::printf("fgetc scanner / findOption (file read afresh): %.1fx (target at least 20x)\n",
                r.naiveToAfresh);
    std::printf("findOption (file unchanged) / read + memchr: %.3fx (no target)\n", r.keptToBound);
    fs::current_path("/");
    std::error_code ec;
    fs::remove_all(dir, ec);
    benchmark::Shutdown();
    return 0;
}
