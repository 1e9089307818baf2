// A terminal smaller than 80 x 25: the menu program does not start (exit 2, nothing
// written); the Auto run goes on, cropped, and notes it once after the run.
#include <algorithm>

#include "terminal/pane.h"
#include "terminal/run_tree.h"

using namespace pane;
using e2e::contains;
using e2e::lines;
using runtree::Demo;

namespace {

TEST(SmallTerminal, TheMenuDoesNotStart) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    for (int rows : {20, 25}) {
        const int cols = rows == 25 ? 79 : 60;
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        Pane pane(cols, rows);
        ASSERT_TRUE(pane.ready());
        Demo demo;
        const std::string trace = demo.sync + "/trace.txt";
        Job job = pane.runJob(demo.prefix("VRLDIAG_TRACE=" + pane::quoted(trace) + " ") +
                              pane::quoted(VRLDIAG_MANUAL_BIN));
        ASSERT_TRUE(job.finished) << pane.screen();
        EXPECT_EQ(job.status, 2);
        const std::string note = "vrldiag-manual: the terminal is " + std::to_string(cols) + "x" +
                                 std::to_string(rows) + "; the menu needs 80x25";
        std::vector<std::string> shown = lines(pane.screen());
        EXPECT_EQ(std::count(shown.begin(), shown.end(), note), 1) << pane.screen();
        EXPECT_FALSE(contains(pane.screen(), "Diagnostic")) << "something was drawn";
        EXPECT_FALSE(demo.has("VRLDIAG.TXT"));
        EXPECT_FALSE(e2e::exists(trace)) << "a file was touched";
        EXPECT_EQ(job.modeAfter, job.modeBefore);
    }
}

// The note is about the whole run: it comes after the run's own messages, however early
// those were noted (the one on an unused argument is noted at the start).
TEST(SmallTerminal, TheRunGoesOnAndSaysSoOnceAfterIt) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    const std::string note = "vrldiag: the terminal is 60x20; the screen needs 80x25";
    const std::string ignored = "vrldiag: arguments are ignored: --bogus";
    struct Case {
        const char* name;
        bool errToFile;
    } const cases[] = {
        {.name = "standard error the terminal", .errToFile = false},
        {.name = "standard error a file", .errToFile = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane pane(60, 20);
        ASSERT_TRUE(pane.ready());
        Demo demo;
        const std::string err = demo.sync + "/err.txt";
        Job job = pane.runJob(demo.prefix() + pane::quoted(VRLDIAG_BIN) + " --bogus" +
                              (c.errToFile ? " 2>" + pane::quoted(err) : ""));
        ASSERT_TRUE(job.finished) << pane.screen();
        EXPECT_EQ(job.status, 0);
        EXPECT_TRUE(contains(demo.report(), "611,040"));
        std::vector<std::string> shown = lines(pane.screen());
        if (c.errToFile) {
            EXPECT_EQ(e2e::readFile(err), ignored + "\n" + note + "\n");
            EXPECT_FALSE(contains(pane.screen(), "vrldiag:"));
            continue;
        }
        // Once, on a line of its own, after the picture and the run's own message, just
        // before the shell goes on.
        auto at = std::find(shown.begin(), shown.end(), note);
        ASSERT_NE(at, shown.end()) << pane.screen();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), note), 1);
        ASSERT_NE(at, shown.begin());
        EXPECT_EQ(*(at - 1), ignored) << pane.screen();
        auto after = std::find(shown.begin(), shown.end(), "AFTER-RUN");
        ASSERT_NE(after, shown.end()) << pane.screen();
        EXPECT_EQ(after - at, 1) << pane.screen();
        EXPECT_TRUE(contains(pane.screen(), "Running Diagnostic")) << pane.screen();
    }
}

// vrlansi draws its picture cropped too, and its note names it.
TEST(SmallTerminal, VrlansiDrawsItsPictureAndSaysSoAfter) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    Pane pane(60, 20);
    ASSERT_TRUE(pane.ready());
    e2e::TempTree dir;
    dir.write("logo.ans", "\x1b[1;33mLOGO\x1b[0m\r\n");
    const std::string input = (dir / "logo.ans").string();
    Job job = pane.runJob(pane::quoted(VRLANSI_BIN) + " " + pane::quoted(input));
    ASSERT_TRUE(job.finished) << pane.screen();
    EXPECT_EQ(job.status, 0);
    const std::string note = "vrlansi: the terminal is 60x20; the picture needs 80x25";
    std::vector<std::string> shown = lines(pane.screen());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), note), 1) << pane.screen();
    EXPECT_TRUE(contains(pane.screen(), "LOGO")) << pane.screen();
    EXPECT_TRUE(e2e::exists(dir / "logo.bin"));
    EXPECT_EQ(job.modeAfter, job.modeBefore);
}

}  // namespace
