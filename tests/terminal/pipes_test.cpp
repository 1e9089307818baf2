// Standard output into a pager or another program while standard input is the terminal:
// the program leaves the terminal's mode alone, so it is exactly as before afterwards,
// and Esc still works, a line at a time (Esc, Enter).
#include <unistd.h>

#include "terminal/pane.h"
#include "terminal/run_tree.h"

using namespace pane;
using e2e::contains;
using e2e::lines;
using runtree::Demo;

namespace {

TEST(Pipes, TheTerminalModeIsAsBefore) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    const bool haveLess = std::system("command -v less >/dev/null 2>&1") == 0;
    struct Case {
        const char* name;
        const char* reader;
        bool pager;  // shows a screen and waits for q
    } const cases[] = {
        {.name = "cat", .reader = "cat", .pager = false},
        {.name = "head", .reader = "head -3", .pager = false},
        // less takes the terminal while the program still runs (its closing tune, which
        // lasts a second also when no speaker sounds), and gives it back after it.
        {.name = "less",
         .reader = "(until grep -q '^tone' TRACE; do sleep 0.02; done; LESS= exec less)",
         .pager = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pager && !haveLess) continue;
        Pane pane(80, 25);
        ASSERT_TRUE(pane.ready());
        Demo demo;
        const std::string trace = demo.sync + "/trace.txt";
        std::string reader = c.reader;
        if (contains(reader, "TRACE")) reader.replace(reader.find("TRACE"), 5, pane::quoted(trace));
        const std::string settings =
            "VRLDIAG_TRACE=" + pane::quoted(trace) + (c.pager ? " VRLDIAG_SPEAKER=auto " : " ");
        pane.runJob(demo.prefix(settings) + pane::quoted(VRLDIAG_BIN) + " | " + reader, false);
        if (c.pager) {
            ASSERT_TRUE(pane.waitFor("(END)")) << pane.screen();
            // The program has ended (its last trace line) before less is left.
            ASSERT_TRUE(waitUntil([&] { return contains(e2e::readFile(trace), "exit 0"); }));
            pane.keys("q");  // once: it reaches less
        }
        Job job = pane.finish(c.pager ? 30 : 90);
        ASSERT_TRUE(job.finished) << pane.screen();
        EXPECT_EQ(job.status, 0);
        EXPECT_EQ(job.modeAfter, job.modeBefore);
    }
}

TEST(Pipes, EscFromTheTerminalWhileOutputGoesToAPipe) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    Pane pane(80, 25);
    ASSERT_TRUE(pane.ready());
    Demo demo;
    demo.waitingMem();
    pane.runJob(demo.prefix() + pane::quoted(VRLDIAG_BIN) + " | cat", false);
    ASSERT_TRUE(waitUntil([&] { return demo.ready(); })) << pane.screen();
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
