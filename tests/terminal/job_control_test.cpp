// The programs as the foreground job of an interactive bash with job control, with the
// demo's host MEM (a #! script) and host add-on tools: never stopped by the shell, the
// terminal's mode the shell's again at the end, and a tool may ask at the terminal.
#include "terminal/pane.h"
#include "terminal/run_tree.h"

using namespace pane;
using e2e::contains;
using e2e::lines;
using runtree::Demo;

namespace {

// {P} in a line stands for the program with the demo's settings.
std::string withProgram(std::string line, const std::string& program) {
    const std::string mark = "{P}";
    return line.replace(line.find(mark), mark.size(), program);
}

TEST(JobControl, AnAutoRunIsNeverStopped) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    struct Case {
        const char* name;
        const char* line;
    } const cases[] = {
        {.name = "the foreground job", .line = "{P}"},
        {.name = "first in a pipeline", .line = "{P} | head -3"},
        // The program is then no process-group leader: sh's child in sh's group.
        {.name = "inside sh -c", .line = "sh -c \"$(cat CMDFILE)\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane pane(80, 25);
        ASSERT_TRUE(pane.ready());
        Demo demo;
        std::string program = demo.prefix() + pane::quoted(VRLDIAG_BIN);
        std::string line = c.line;
        if (contains(line, "CMDFILE")) {
            demo.tree.write("sync/cmd", program + "; echo ran-in-sh");
            line.replace(line.find("CMDFILE"), 7, pane::quoted(demo.sync + "/cmd"));
        } else {
            line = withProgram(line, program);
        }
        Job job = pane.runJob(line);
        ASSERT_TRUE(job.finished) << pane.screen();
        EXPECT_EQ(job.status, 0) << pane.screen();
        EXPECT_FALSE(contains(pane.screen(), "Stopped")) << pane.screen();
        EXPECT_EQ(job.modeAfter, job.modeBefore);
        EXPECT_TRUE(demo.has("NETCHK.LOG")) << "the host add-on tool did not run";
        EXPECT_TRUE(contains(demo.report(), "611,040")) << "MEM's output is not in the report";
    }
}

// The Manual walk-through: the first report, the menu, everything marked and run, a tool
// that asks a question at the terminal, a single key (raw mode again), Esc.
TEST(JobControl, TheManualMenuRunsToolsThatUseTheTerminal) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    Pane pane(80, 25);
    ASSERT_TRUE(pane.ready());
    Demo demo;
    demo.tree.write("inst/ASK.TQD", "Description: Ask Me\r\nFilename: ASK.SH\r\n");
    demo.script("ASK.SH",
                "#!/bin/sh\nprintf 'Your name? '\nread name\necho \"name=$name\" > ASK.LOG\n");
    pane.runJob(demo.prefix() + pane::quoted(VRLDIAG_MANUAL_BIN), false);
    ASSERT_TRUE(pane.waitFor("hit a key to continue")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitFor("Diagnostic Menu")) << pane.screen();
    pane.keys("F8");
    ASSERT_TRUE(pane.waitFor("Port Scan Method")) << pane.screen();
    pane.keys("Escape");  // closes the dialog (which stays on the screen until drawn over)
    pane.keys("F10");
    ASSERT_TRUE(pane.waitFor("Your name?")) << pane.screen();
    pane.type("bob");  // the tool has the terminal in its normal mode: a line and Enter
    ASSERT_TRUE(waitUntil([&] { return demo.has("ASK.LOG"); })) << pane.screen();
    EXPECT_EQ(e2e::readFile(demo.tree / "inst/ASK.LOG"), "name=bob\n");
    ASSERT_TRUE(waitUntil([&] {
        std::string s = pane.screen();
        return contains(s, "hit a key to continue") && !contains(s, "Your name?");
    })) << pane.screen();
    // One key without Enter reaches the program only in its raw mode; then Esc leaves.
    pane.keys("x");
    pane.keys("Escape");
    Job job = pane.finish();
    ASSERT_TRUE(job.finished) << pane.screen();
    EXPECT_EQ(job.status, 0);
    EXPECT_FALSE(contains(pane.screen(), "Stopped")) << pane.screen();
    EXPECT_EQ(job.modeAfter, job.modeBefore);
    EXPECT_TRUE(demo.has("NETCHK.LOG"));
    EXPECT_TRUE(demo.has("MODEMS.LOG"));
}

}  // namespace
