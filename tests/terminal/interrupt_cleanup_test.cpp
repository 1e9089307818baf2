// Ctrl-C, SIGTERM and a closed terminal window while MEM runs: the run ends with the
// signal's code and leaves the installation, its C: drive and TMPDIR as they were, apart
// from the report (written as far as it got); a temp.txt of the installation's own is kept
// byte for byte. MEM is a host script or a DOS program in a stand-in emulator that sleeps.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/cleanup.h"
#include "platform/dosfs.h"
#include "platform/interpreter.h"
#include "platform/settings.h"
#include "terminal/pane.h"
#include "terminal/run_tree.h"

namespace {

namespace fs = std::filesystem;

enum class Ending { CtrlC, Term, Hangup };

struct InterruptCase {
    const char* name;
    bool dosMem;      // MEM.EXE is a DOS program, run by the stand-in emulator
    bool ownTempTxt;  // the installation holds a temp.txt of its own
    Ending ending;
    int code;
};

const InterruptCase kCases[] = {
    {.name = "Ctrl-C during a host MEM",
     .dosMem = false,
     .ownTempTxt = false,
     .ending = Ending::CtrlC,
     .code = 130},
    {.name = "Ctrl-C with the installation's own temp.txt",
     .dosMem = false,
     .ownTempTxt = true,
     .ending = Ending::CtrlC,
     .code = 130},
    {.name = "SIGTERM during a host MEM",
     .dosMem = false,
     .ownTempTxt = false,
     .ending = Ending::Term,
     .code = 143},
    {.name = "the window closed during a host MEM",
     .dosMem = false,
     .ownTempTxt = true,
     .ending = Ending::Hangup,
     .code = 129},
    {.name = "Ctrl-C during a DOS MEM",
     .dosMem = true,
     .ownTempTxt = false,
     .ending = Ending::CtrlC,
     .code = 130},
    {.name = "SIGTERM during a DOS MEM with the own temp.txt",
     .dosMem = true,
     .ownTempTxt = true,
     .ending = Ending::Term,
     .code = 143},
    {.name = "the window closed during a DOS MEM",
     .dosMem = true,
     .ownTempTxt = false,
     .ending = Ending::Hangup,
     .code = 129},
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

// The process id in a file, once it is complete.
pid_t pidIn(const fs::path& file, int field) {
    std::ifstream in(file);
    long a = 0, b = 0;
    if (!(in >> a >> b)) return 0;
    return static_cast<pid_t>(field == 0 ? a : b);
}

// Gone, or ended and not yet reaped.
bool processEnded(pid_t pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::size_t close = text.rfind(')');
    return close == std::string::npos || text.compare(close, 4, ") Z ") == 0;
}

std::string lastTraceLine(const fs::path& trace) {
    std::vector<std::string> lines = e2e::traceLines(trace);
    return lines.empty() ? std::string() : lines.back();
}

class InterruptCleanup : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptCleanup, LeavesOnlyTheReport) {
    const InterruptCase& c = GetParam();
    if (!pane::tmuxAvailable())
        GTEST_SKIP() << "tmux is not installed: the terminal check needs it";
    runtree::RunTree tree;
    const fs::path mark = tree.side() / "mem.pid";
    const std::string ownTemp = "the installation's own temp.txt\r\n";
    if (c.ownTempTxt) tree.t.write("inst/temp.txt", ownTemp);
    std::string settings = "VRLDIAG_TRACE=" + pane::quoted((tree.side() / "trace.txt").string());
    if (c.dosMem) {
        tree.t.write("c/DOS/MEM.EXE", runtree::dosProgram());
        // Like the emulator: files of its own in its home (and a link out of it, which the
        // removal must not follow), the redirected output under its own upper-case name,
        // then a long wait.
        tree.writeExecutable(
            "side/fakebox",
            "#!/bin/sh\n"
            "mkdir -p \"$HOME/.dosbox\" && echo own > \"$HOME/.dosbox/dosbox.conf\"\n"
            "ln -s " +
                pane::quoted(tree.inst().string()) +
                " \"$HOME/.dosbox/inst\"\n"
                "if grep -q '> temp.txt' \"$HOME/dosbox.conf\"; then echo partial > " +
                pane::quoted((tree.inst() / "TEMP.TXT").string()) +
                "; fi\n"
                "echo $PPID $$ > " +
                pane::quoted(mark.string()) +
                "\n"
                "exec sleep 60\n");
        settings += " VRLDIAG_DOSBOX=" + pane::quoted((tree.side() / "fakebox").string());
    } else {
        tree.writeExecutable("c/DOS/MEM.EXE", "#!/bin/sh\necho partial\necho $PPID $$ > " +
                                                  pane::quoted(mark.string()) + "\nsleep 60\n");
    }
    const auto instBefore = runtree::contents(tree.inst());
    const auto driveBefore = runtree::contents(tree.t / "c");
    const auto tmpBefore = runtree::contents(tree.t / "tmp");

    pane::Pane shell;
    ASSERT_TRUE(shell.ready());
    shell.runJob(tree.commandLine(VRLDIAG_BIN, settings), false);
    ASSERT_TRUE(pane::waitUntil([&] { return pidIn(mark, 1) > 0; })) << "MEM never started\n"
                                                                     << shell.screen();
    const pid_t program = pidIn(mark, 0), child = pidIn(mark, 1);
    switch (c.ending) {
    case Ending::CtrlC: shell.keys("C-c"); break;
    case Ending::Term: kill(program, SIGTERM); break;
    case Ending::Hangup: shell.closeWindow(); break;
    }
    const std::string exitLine = "exit " + std::to_string(c.code);
    EXPECT_TRUE(pane::waitUntil(
        [&] { return lastTraceLine(tree.side() / "trace.txt").rfind("exit ", 0) == 0; }));
    EXPECT_EQ(lastTraceLine(tree.side() / "trace.txt"), exitLine);
    if (c.ending != Ending::Hangup) {
        const pane::Job job = shell.finish();
        EXPECT_TRUE(job.finished) << shell.screen();
        EXPECT_EQ(job.status, c.code) << shell.screen();
    }
    EXPECT_TRUE(pane::waitUntil([&] { return processEnded(program) && processEnded(child); }))
        << "the program or its child is still running";

    auto instAfter = runtree::contents(tree.inst());
    ASSERT_EQ(instAfter.count("VRLDIAG.TXT"), 1u) << "no report";
    EXPECT_EQ(instAfter["VRLDIAG.TXT"].rfind("Vorlanic Tarnhollow Diagnostic", 0), 0u);
    instAfter.erase("VRLDIAG.TXT");
    EXPECT_EQ(instAfter, instBefore);
    if (c.ownTempTxt) {
        EXPECT_EQ(e2e::readFile(tree.inst() / "temp.txt"), ownTemp);
    }
    EXPECT_EQ(runtree::contents(tree.t / "c"), driveBefore);
    EXPECT_EQ(runtree::contents(tree.t / "tmp"), tmpBefore);
}

INSTANTIATE_TEST_SUITE_P(Terminal, InterruptCleanup, ::testing::ValuesIn(kCases),
                         runtree::caseName<InterruptCase>);

// A copy into the installation that the run made is its temporary; a file of that name the
// installation had before is not, and the removal at exit leaves it alone.
TEST(Temporaries, OnlyWhatTheRunMade) {
    runtree::RunTree tree;
    tree.t.write("c/AUTOEXEC.BAT", "@echo off\r\n");
    tree.t.write("c/CONFIG.SYS", "FILES=40\r\n");
    tree.t.write("inst/CONFIG.SYS", "the installation's own\r\n");
    ASSERT_EQ(setenv("VRLDIAG_DRIVE_C", (tree.t / "c").c_str(), 1), 0);
    ASSERT_EQ(setenv("VRLDIAG_DRIVE_D", tree.inst().c_str(), 1), 0);
    plat::loadSettings();
    plat::initDrives();
    {
        plat::TemporaryName copy("D:\\AUTOEXEC.BAT");
        plat::TemporaryName own("D:\\CONFIG.SYS");
        plat::dosSystem("copy /b C:\\AUTOEXEC.BAT D:\\ >nul");
        plat::dosSystem("copy /b C:\\CONFIG.SYS D:\\ >nul");
        EXPECT_TRUE(plat::isTemporary((tree.inst() / "AUTOEXEC.BAT").string()));
        EXPECT_FALSE(plat::isTemporary((tree.inst() / "CONFIG.SYS").string()));
    }
    plat::removeTemporaries();
    EXPECT_FALSE(fs::exists(tree.inst() / "AUTOEXEC.BAT"));
    EXPECT_EQ(e2e::readFile(tree.inst() / "CONFIG.SYS"), "FILES=40\r\n");  // copied over, kept
    unsetenv("VRLDIAG_DRIVE_C");
    unsetenv("VRLDIAG_DRIVE_D");
}

}  // namespace
