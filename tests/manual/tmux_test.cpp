// The Manual menu on a real terminal: a tmux pane of 80 x 25, the program the foreground
// job of its shell.
#include "manual_fixture.h"
#include "terminal/pane.h"

using namespace manual;

namespace {

TEST(ManualTerminal, MenuOnARealTerminal) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    Installation inst;
    pane::Pane tmux(80, 25);
    ASSERT_TRUE(tmux.ready());
    tmux.runJob("cd " + pane::quoted(inst.dir.string()) +
                    " && VRLDIAG_DRIVE_C=" + pane::quoted((inst.tree / "c").string()) +
                    " VRLDIAG_SPEAKER=off VRLDIAG_DOSBOX=off VRLDIAG_TRACE=" +
                    pane::quoted(inst.trace().string()) + " " + pane::quoted(VRLDIAG_MANUAL_BIN),
                false);

    ASSERT_TRUE(tmux.waitFor("Diagnostic process is complete - hit a key to continue."))
        << tmux.screen();
    tmux.keys("x");
    ASSERT_TRUE(tmux.waitFor("Diagnostic Menu")) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor("\u25BA        System Analysis")) << tmux.screen();

    tmux.keys("F9");
    ASSERT_TRUE(tmux.waitForGone("\u25BA")) << tmux.screen();
    EXPECT_TRUE(contains(tmux.screen(), "          System Analysis"));

    tmux.keys("F1");
    ASSERT_TRUE(tmux.waitFor("System information: system name,")) << tmux.screen();
    EXPECT_TRUE(contains(tmux.screen(), "Hit a key to continue"));
    // The help box stays after its key; Space then marks the current item again.
    tmux.keys("x");
    tmux.keys("Space");
    ASSERT_TRUE(tmux.waitFor("\u25BA        System Analysis")) << tmux.screen();
    EXPECT_TRUE(contains(tmux.screen(), "Hit a key to continue"));

    tmux.keys("Escape");
    const pane::Job job = tmux.finish();
    ASSERT_TRUE(job.finished) << tmux.screen();
    EXPECT_EQ(job.status, 0);
    auto trace = e2e::traceLines(inst.trace());
    EXPECT_EQ(indexOf(trace, "tone "), -1);
}

}  // namespace
