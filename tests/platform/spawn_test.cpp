// Starting a child: its group, directory, environment, descriptors and signals.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "platform/process.h"
#include "platform/spawn.h"

namespace {

// What the shell child reports of itself, one line each: directory, $SPAWN_MARK, whether
// it leads its own process group.
const char* kReport =
    "pwd; echo \"[$SPAWN_MARK]\"; "
    "set -- $(cut -d' ' -f5 /proc/$$/stat); [ \"$1\" = $$ ] && echo leader || echo member";

struct Report {
    int exitCode = -1;
    std::vector<std::string> lines;
};

Report run(plat::ChildStart start, const std::string& outPath) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (start.program.empty()) {
        start.program = "/bin/sh";
        start.argv = {"sh", "-c", kReport};
    }
    start.streams.push_back({.fd = 1, .dupFrom = out});
    plat::Started started = plat::startChild(start);
    close(out);
    Report r;
    if (started.pid < 0) return r;
    int status = 0;
    while (waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {}
    plat::setRunningChild(0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(outPath);
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
}

// Our SIGPIPE ignored and SIGUSR1 held: the child keeps the mask, not the ignore.
struct OddSignals {
    sigset_t before;
    void (*pipe)(int);
    OddSignals() {
        pipe = signal(SIGPIPE, SIG_IGN);
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGUSR1);
        sigprocmask(SIG_BLOCK, &term, &before);
    }
    ~OddSignals() {
        signal(SIGPIPE, pipe);
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
};

bool maskHas(const std::string& line, int sig) {
    unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    return (mask >> (sig - 1)) & 1;
}

TEST(StartChild, OwnGroupDirectoryAndEnvironment) {
    e2e::TempTree tree;
    std::vector<std::string> env{"SPAWN_MARK=mine", "PATH=/usr/bin:/bin"};
    OddSignals odd;
    plat::ChildStart start{.env = &env, .workDir = tree.root.string(), .ownGroup = true};
    Report r = run(start, (tree.root / "out").string());
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    char real[PATH_MAX];
    EXPECT_EQ(r.lines[0], realpath(tree.root.c_str(), real));
    EXPECT_EQ(r.lines[1], "[mine]");
    EXPECT_EQ(r.lines[2], "leader");
}

// The shell clears its signal mask: a program that reports its own masks is started.
TEST(StartChild, SignalMaskAsItWasAndDefaults) {
    e2e::TempTree tree;
    OddSignals odd;
    Report r =
        run({.program = "/bin/grep", .argv = {"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"}},
            (tree.root / "out").string());
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_TRUE(maskHas(r.lines[0], SIGUSR1)) << r.lines[0];
    EXPECT_FALSE(maskHas(r.lines[0], SIGTERM)) << r.lines[0];  // held only while starting
    EXPECT_FALSE(maskHas(r.lines[1], SIGPIPE)) << r.lines[1];
}

void noteSignal(int) {}

// A signal we catch reaches the program at its default, one we ignore stays ignored (but
// SIGPIPE, which only we ignore); the mask is left alone.
TEST(StartChild, CaughtSignalsAtTheirDefaultIgnoredOnesKept) {
    e2e::TempTree tree;
    struct sigaction caught = {}, ignored = {}, oldUsr2, oldQuit;
    caught.sa_handler = noteSignal;
    ignored.sa_handler = SIG_IGN;
    sigaction(SIGUSR2, &caught, &oldUsr2);
    sigaction(SIGQUIT, &ignored, &oldQuit);
    OddSignals odd;
    Report r =
        run({.program = "/bin/grep", .argv = {"grep", "-E", "^Sig(Ign|Cgt)", "/proc/self/status"}},
            (tree.root / "out").string());
    sigaction(SIGUSR2, &oldUsr2, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_TRUE(maskHas(r.lines[0], SIGQUIT)) << r.lines[0];
    EXPECT_FALSE(maskHas(r.lines[0], SIGPIPE)) << r.lines[0];
    EXPECT_FALSE(maskHas(r.lines[0], SIGUSR2)) << r.lines[0];
    EXPECT_FALSE(maskHas(r.lines[1], SIGUSR2)) << r.lines[1];
}

// Descriptors as the streams say: a file opened on one, and a descriptor kept as itself
// though it closes at an exec of ours.
TEST(StartChild, StreamsOpenedAndCopiedInOrder) {
    e2e::TempTree tree;
    tree.write("in.txt", "from the file\n");
    const std::string in = (tree.root / "in.txt").string();
    int keep = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(keep, 0);
    const std::string script = "cat; cat <&" + std::to_string(keep) + "; echo done";
    Report r = run({.program = "/bin/sh",
                    .argv = {"sh", "-c", script},
                    .streams = {{.fd = 0, .openPath = in.c_str(), .openFlags = O_RDONLY},
                                {.fd = keep, .dupFrom = keep}}},
                   (tree.root / "out").string());
    close(keep);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"from the file", "from the file", "done"}));
}

// While kept, the program runs on one processor of those it may use; after, on all of
// them again.
TEST(StartChild, CpuKeptWhileWaitingThenAllAgain) {
    cpu_set_t before, during, after;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    {
        plat::CpuKept kept;
        ASSERT_EQ(sched_getaffinity(0, sizeof during, &during), 0);
        CPU_AND(&during, &during, &before);
        EXPECT_EQ(CPU_COUNT(&during), 1);
    }
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(StartChild, OursByDefault) {
    e2e::TempTree tree;
    setenv("SPAWN_MARK", "inherited", 1);
    Report r = run({}, (tree.root / "out").string());
    unsetenv("SPAWN_MARK");
    ASSERT_EQ(r.lines.size(), 3u);
    char cwd[PATH_MAX];
    EXPECT_EQ(r.lines[0], getcwd(cwd, sizeof cwd));
    EXPECT_EQ(r.lines[1], "[inherited]");
    EXPECT_EQ(r.lines[2], "member");
}

TEST(StartChild, FailuresAreReportedNotRun) {
    struct Case {
        const char* name;
        plat::ChildStart start;
        int error;
    } cases[] = {
        {.name = "missing program",
         .start = {.program = "/nonexistent/prog", .argv = {"prog"}},
         .error = ENOENT},
        {.name = "missing directory",
         .start = {.program = "/bin/true", .argv = {"true"}, .workDir = "/nonexistent/dir"},
         .error = ENOENT},
    };
    for (const Case& c : cases) {
        plat::Started s = plat::startChild(c.start);
        EXPECT_EQ(s.pid, -1) << c.name;
        EXPECT_EQ(s.error, c.error) << c.name;
    }
}

}  // namespace
