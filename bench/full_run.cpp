// The whole Auto run of the demo installation, against the floor of reading every file
// the run reads once (one `cat` of them all). Prints the ratio of the two, and the peak
// heap of one run as massif measures it, less that of the program stopped at its start.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DemoCopy {
    fs::path root;
    std::vector<std::string> inputs;  // every file of the installation and its C: drive
    DemoCopy() {
        std::string tmpl = (fs::temp_directory_path() / "vrlbench-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        fs::copy(fs::path(VRLDIAG_SOURCE_DIR) / "examples/demo", root, fs::copy_options::recursive);
        for (const char* x : {"NETCHK.SH", "MODEMS.SH", "drive_c/DOS/MEM.EXE"})
            fs::permissions(root / x, fs::perms::owner_all, fs::perm_options::add);
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) inputs.push_back(e.path().string());
    }
    ~DemoCopy() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

DemoCopy& demo() {
    static DemoCopy d;
    return d;
}

// Runs a program to its end in dir with the given environment additions; no shell.
int runProgram(const std::vector<std::string>& argv, const fs::path& dir,
               const std::map<std::string, std::string>& env) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_FullAutoRun(benchmark::State& state) {
    DemoCopy& d = demo();
    const std::map<std::string, std::string> env = {
        {"VRLDIAG_DRIVE_C", (d.root / "drive_c").string()},
        {"VRLDIAG_IOPORTS", "3F8=16550A,2F8=8250,2A8=16550A"},
        {"VRLDIAG_SPEAKER", "off"},
        {"VRLDIAG_DOSBOX", "off"},
    };
    for (auto _ : state) {
        int rc = runProgram({VRLDIAG_BIN}, d.root, env);
        if (rc != 0) state.SkipWithError("the run did not end with exit code 0");
    }
}

void BM_ReadInputsOnce(benchmark::State& state) {
    DemoCopy& d = demo();
    std::vector<std::string> argv = {"cat"};
    for (const std::string& f : d.inputs) argv.push_back(f);
    for (auto _ : state) runProgram(argv, d.root, {});
}

// Keeps each benchmark's real time per iteration, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> realTime;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                realTime[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Peak heap bytes (useful heap) of one run under massif, or -1 without valgrind.
long peakHeap(const DemoCopy& d, const std::map<std::string, std::string>& env) {
    fs::path out = d.root / "massif.out";
    std::error_code ec;
    fs::remove(out, ec);
    int rc = runProgram({"valgrind", "--tool=massif", "--massif-out-file=" + out.string(), VRLDIAG_BIN},
                        d.root, env);
    std::ifstream in(out);
    if (rc == 127 || !in) return -1;
    long peak = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("mem_heap_B=", 0) == 0) peak = std::max(peak, std::stol(line.substr(11)));
    fs::remove(out, ec);
    return peak;
}

void reportHeap() {
    DemoCopy& d = demo();
    std::map<std::string, std::string> env = {
        {"VRLDIAG_DRIVE_C", (d.root / "drive_c").string()},
        {"VRLDIAG_IOPORTS", "3F8=16550A,2F8=8250,2A8=16550A"},
        {"VRLDIAG_SPEAKER", "off"},
        {"VRLDIAG_DOSBOX", "off"},
    };
    long run = peakHeap(d, env);
    // The same program stopped by a bad setting before any work: the runtime's own heap.
    env["VRLDIAG_VIDEO_MODE"] = "5";
    long empty = peakHeap(d, env);
    if (run < 0 || empty < 0) {
        std::printf("peak heap: valgrind not available\n");
        return;
    }
    std::printf("peak heap of one run: %ld bytes over the empty start (%ld - %ld; target under 65536)\n",
                run - empty, run, empty);
}

}  // namespace

// The work is in child processes: iterations are counted by the wall clock.
BENCHMARK(BM_FullAutoRun)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadInputsOnce)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto run = reporter.realTime.find("BM_FullAutoRun/min_time:1.000/real_time");
    auto floor = reporter.realTime.find("BM_ReadInputsOnce/min_time:0.500/real_time");
    if (run != reporter.realTime.end() && floor != reporter.realTime.end() && floor->second > 0)
        std::printf("full run / reading the inputs once: %.2fx (target at most 5x)\n",
                    run->second / floor->second);
    reportHeap();
    benchmark::Shutdown();
    return 0;
}
