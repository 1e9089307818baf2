// The whole Auto run of the demo installation as a whole process, against the floor of
// reading every file the run reads once (one `cat` of them all), side by side: rounds of
// one run and one cat in turn, each run on a fresh copy of the installation (made before
// the rounds start, so no copying is timed); the figure is the median of the rounds'
// ratios. The same
// again with a main option file of 4 MiB (free text before its items). Prints the peak
// heap of one run as massif measures it, less that of the program stopped at its start.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "median.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 101;

// One fresh copy of the demo installation; big: its main option file made 4 MiB.
struct DemoCopy {
    fs::path root;
    std::vector<std::string> inputs;  // every file of the installation and its C: drive
    DemoCopy(const fs::path& under, int n, bool big) {
        root = under / ("copy" + std::to_string(n));
        fs::copy(fs::path(VRLDIAG_SOURCE_DIR) / "examples/demo", root, fs::copy_options::recursive);
        for (const char* x : {"NETCHK.SH", "MODEMS.SH", "drive_c/DOS/MEM.EXE"})
            fs::permissions(root / x, fs::perms::owner_all, fs::perm_options::add);
        if (big) {
            fs::path main = root / "QXSZORVA.MSG";
            std::ifstream in(main, std::ios::binary);
            std::string items((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            std::string text;
            for (int i = 0; text.size() < (4u << 20); ++i)
                text += "; Line " + std::to_string(i) +
                        " of the operator's notes: what changed on the lines, who to call.\r\n";
            std::ofstream(main, std::ios::binary | std::ios::trunc) << text << items;
        }
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) inputs.push_back(e.path().string());
        std::sort(inputs.begin(), inputs.end());
    }
};

std::map<std::string, std::string> demoEnv(const DemoCopy& d) {
    return {
        {"VRLDIAG_DRIVE_C", (d.root / "drive_c").string()},
        {"VRLDIAG_IOPORTS", "3F8=16550A,2F8=8250,2A8=16550A"},
        {"VRLDIAG_SPEAKER", "off"},
        {"VRLDIAG_DOSBOX", "off"},
    };
}

double nowSeconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs a program to its end in dir with the given environment additions, no shell;
// its exit code, and its wall time from before fork to after the wait.
int runProgram(const std::vector<std::string>& argv, const fs::path& dir,
               const std::map<std::string, std::string>& env, double* seconds = nullptr) {
    double start = nowSeconds();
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
    if (seconds) *seconds = nowSeconds() - start;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Rounds of one run and one cat in turn; prints the medians and their ratio.
bool compare(const char* what, const fs::path& under, bool big, double target) {
    std::vector<DemoCopy> copies;
    for (int i = 0; i <= kRounds; ++i) copies.emplace_back(under, big ? 1000 + i : i, big);
    // Files changed a moment ago are read afresh at every lookup (their time stamp cannot
    // tell a second change in the same tick): the copies are let age first, as an
    // installation's files have.
    struct timespec pause = {0, 60 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    std::vector<double> runs, cats, ratios;
    for (int i = 0; i <= kRounds; ++i) {
        const DemoCopy& d = copies[static_cast<std::size_t>(i)];
        double run = 0, cat = 0;
        if (runProgram({VRLDIAG_BIN}, d.root, demoEnv(d), &run) != 0) {
            std::printf("%s: the run did not end with exit code 0\n", what);
            return false;
        }
        std::vector<std::string> argv = {"cat"};
        argv.insert(argv.end(), d.inputs.begin(), d.inputs.end());
        runProgram(argv, d.root, {}, &cat);
        if (i == 0) continue;  // the first round warms the caches
        runs.push_back(run);
        cats.push_back(cat);
        ratios.push_back(run / cat);
    }
    // The ratio of each round's pair, whose median is the figure: a pair ran at the same
    // moment, so a machine whose speed drifts moves both alike.
    double r = median(runs), c = median(cats);
    std::printf("%-40s run %7.3f ms, cat %7.3f ms (medians of %d rounds)\n", what, r * 1e3, c * 1e3,
                kRounds);
    std::printf("%s / cat of its inputs: %.2fx (target at most %gx)\n", what, median(ratios),
                target);
    return true;
}

// Peak heap bytes (useful heap) of one run under massif, or -1 without valgrind.
long peakHeap(const DemoCopy& d, const std::map<std::string, std::string>& env) {
    fs::path out = d.root / "massif.out";
    std::error_code ec;
    fs::remove(out, ec);
    int rc =
        runProgram({"valgrind", "--tool=massif", "--massif-out-file=" + out.string(), VRLDIAG_BIN},
                   d.root, env);
    std::ifstream in(out);
    if (rc == 127 || !in) return -1;
    long peak = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("mem_heap_B=", 0) == 0) peak = std::max(peak, std::stol(line.substr(11)));
    fs::remove(out, ec);
    return peak;
}

void reportHeap(const fs::path& under) {
    DemoCopy d(under, 9999, false);
    std::map<std::string, std::string> env = demoEnv(d);
    long run = peakHeap(d, env);
    // The same program stopped by a bad setting before any work: the runtime's own heap.
    env["VRLDIAG_VIDEO_MODE"] = "5";
    long empty = peakHeap(d, env);
    if (run < 0 || empty < 0) {
        std::printf("peak heap: valgrind not available\n");
        return;
    }
    std::printf(
        "peak heap of one run: %ld bytes over the empty start (%ld - %ld; target under 65536)\n",
        run - empty, run, empty);
}

}  // namespace

int main(int argc, char** argv) {
    bool heap = true;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-heap") heap = false;
    std::string tmpl = (fs::temp_directory_path() / "vrlbench-XXXXXX").string();
    fs::path under = mkdtemp(tmpl.data());
    bool ok = compare("vrldiag on the demo", under, false, 3) &&
              compare("vrldiag, 4 MiB main option file", under, true, 4);
    if (ok && heap) reportHeap(under);
    std::error_code ec;
    fs::remove_all(under, ec);
    return ok ? 0 : 1;
}
