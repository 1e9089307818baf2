// Messages on standard error while the picture is on the terminal: held, and written in
// order on lines of their own below the picture once the terminal is the shell's again,
// after a completed run, a fatal stop and Ctrl-C; with standard error in a file they go
// there as ever and the terminal shows none of them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "terminal/pane.h"
#include "terminal/run_tree.h"

namespace {

namespace fs = std::filesystem;

enum class Course { Completed, FatalStop, CtrlC };

struct MessageCase {
    const char* name;
    Course course;
    bool stderrToFile;
    int exitCode;
};

const MessageCase kCases[] = {
    {.name = "a completed run", .course = Course::Completed, .stderrToFile = false, .exitCode = 0},
    {.name = "standard error in a file",
     .course = Course::Completed,
     .stderrToFile = true,
     .exitCode = 0},
    {.name = "a fatal stop", .course = Course::FatalStop, .stderrToFile = false, .exitCode = 90},
    {.name = "Ctrl-C during MEM", .course = Course::CtrlC, .stderrToFile = false, .exitCode = 130},
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out.push_back(l);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

class HeldMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(HeldMessages, AfterThePicture) {
    const MessageCase& c = GetParam();
    if (!pane::tmuxAvailable())
        GTEST_SKIP() << "tmux is not installed: the terminal check needs it";
    runtree::RunTree tree(c.course != Course::FatalStop);
    const fs::path mark = tree.side() / "mem.started";
    if (c.course == Course::CtrlC)
        tree.writeExecutable("c/DOS/MEM.EXE",
                             "#!/bin/sh\ntouch " + pane::quoted(mark.string()) + "\nsleep 60\n");
    else
        tree.t.write("c/DOS/MEM.EXE", runtree::dosProgram());
    // One message at the start (the trace, and the note on an unused argument), one while
    // the window is drawn (the DOS program without an emulator), one at the exit (the
    // screen image).
    const std::string traceAt = (tree.side() / "none" / "trace.txt").string();
    const std::string dumpAt = (tree.side() / "none" / "screen.bin").string();
    std::vector<std::string> messages = {"vrldiag: VRLDIAG_TRACE: cannot write " + traceAt +
                                         ": No such file or directory"};
    if (c.course == Course::Completed) {
        messages.push_back("vrldiag: arguments are ignored: x");
        messages.push_back(
            "vrldiag: cannot run DOS program MEM.EXE: emulator turned off (VRLDIAG_DOSBOX=off)");
    }
    if (c.course == Course::FatalStop)
        messages.push_back(
            "vrldiag: Fatal Error - BBSZORVA.MSG not found! (logged in VRLCAT.OUT); "
            "VRLDIAG.TXT was not written");
    messages.push_back("vrldiag: VRLDIAG_SCREEN_DUMP: cannot write " + dumpAt);

    const fs::path errFile = tree.side() / "stderr.txt";
    std::string line =
        tree.commandLine(VRLDIAG_BIN, "VRLDIAG_DOSBOX=off VRLDIAG_TRACE=" + pane::quoted(traceAt) +
                                          " VRLDIAG_SCREEN_DUMP=" + pane::quoted(dumpAt));
    if (c.course == Course::Completed) line += " x";  // an argument, which goes unused with a note
    if (c.stderrToFile) line += " 2>" + pane::quoted(errFile.string());

    pane::Pane shell;
    ASSERT_TRUE(shell.ready());
    shell.runJob(line, false);
    if (c.course == Course::CtrlC) {
        ASSERT_TRUE(pane::waitUntil([&] { return e2e::exists(mark); })) << shell.screen();
        shell.keys("C-c");
    }
    const pane::Job job = shell.finish();
    ASSERT_TRUE(job.finished) << shell.screen();
    EXPECT_EQ(job.status, c.exitCode) << shell.screen();
    // After the shell's prompt: everything the program wrote is on the screen.
    const std::vector<std::string> shown = linesOf(shell.joinedScreen());

    std::size_t pictureEnd = 0;  // the line after the last one of the picture
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].find("\u2588") != std::string::npos) pictureEnd = i + 1;
    ASSERT_GT(pictureEnd, 0u) << "no picture on the terminal";

    if (c.stderrToFile) {
        std::string all;
        for (const std::string& m : messages) all += m + "\n";
        EXPECT_EQ(e2e::readFile(errFile), all);
        for (const std::string& l : shown) EXPECT_EQ(l.find("vrldiag:"), std::string::npos) << l;
        return;
    }
    // Each message a line of its own below the picture, in order; none anywhere else.
    std::size_t at = pictureEnd;
    for (const std::string& m : messages) {
        while (at < shown.size() && shown[at] != m) ++at;
        EXPECT_LT(at, shown.size()) << "not below the picture, in order: " << m << "\n"
                                    << shell.joinedScreen();
    }
    std::size_t count = 0;
    for (const std::string& l : shown)
        if (l.find("vrldiag:") != std::string::npos) ++count;
    EXPECT_EQ(count, messages.size()) << shell.joinedScreen();
}

INSTANTIATE_TEST_SUITE_P(Terminal, HeldMessages, ::testing::ValuesIn(kCases),
                         runtree::caseName<MessageCase>);

}  // namespace
