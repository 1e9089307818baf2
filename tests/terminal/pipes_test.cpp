// Standard output into a pager or another program while standard input is the terminal:
// the program leaves the terminal's mode alone, so it is exactly as before afterwards,
// and Esc still works, a line at a time (Esc, Enter).
#include <unistd.h>

#include "terminal/pane.h"

using namespace termtest;

namespace {

TEST(Pipes, TheTerminalModeIsAsBefore) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux not installed";
    const bool haveLess = std::system("command -v less >/dev/null 2>&1") == 0;
    struct Case {
        const char* name;
        const char* reader;
        bool pager;  // shows a screen and waits for q
    } const cases[] = {
        {.name = "cat", .reader = "cat", .pager = false},
        {.name = "head", .reader = "head -3", .pager = false},
        {.name = "less", .reader = "LESS= less", .pager = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pager && !haveLess) continue;
        Pane pane(80, 25);
        ASSERT_TRUE(pane.ready());
        Demo demo;
        pane.runJob(demo.prefix() + shellQuoted(VRLDIAG_BIN) + " | " + c.reader, false);
        if (c.pager) {
            ASSERT_TRUE(pane.waitFor("(END)")) << pane.screen();
            ASSERT_TRUE(poll([&] { return e2e::exists(demo.tree / "inst/VRLDIAG.TXT") &&
                                          contains(demo.report(), "611,040"); }));
            pane.keys("q");  // once: it reaches less
        }
        Job job = pane.finish(c.pager ? 30 : 90);
        ASSERT_TRUE(job.finished) << pane.screen();
        EXPECT_EQ(job.status, 0);
        EXPECT_EQ(job.modeAfter, job.modeBefore);
    }
}

TEST(Pipes, EscFromTheTerminalWhileOutputGoesToAPipe) {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux not installed";
    Pane pane(80, 25);
    ASSERT_TRUE(pane.ready());
    Demo demo;
    demo.waitingMem();
    pane.runJob(demo.prefix() + shellQuoted(VRLDIAG_BIN) + " | cat", false);
    ASSERT_TRUE(poll([&] { return demo.ready(); })) << pane.screen();
    pane.keys("Escape Enter");
    demo.go();
    Job job = pane.finish();
    ASSERT_TRUE(job.finished) << pane.screen();
    EXPECT_EQ(job.status, 0);
    // Seen at the check after MEM, in the last block: the add-on tools did not run.
    EXPECT_FALSE(demo.has("NETCHK.LOG")) << "Esc was not taken";
    EXPECT_TRUE(contains(demo.report(), "611,040"));
    EXPECT_EQ(job.modeAfter, job.modeBefore);
}

}  // namespace
