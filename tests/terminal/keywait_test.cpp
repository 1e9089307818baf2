// The first key test's wait for keys typed ahead: none when standard input is the
// terminal (typed-ahead keys are in its input queue already); on a pipe that stays open
// and silent, no more than the short window after the start; keys a writer puts into
// the pipe just after the start are still seen. Times are the fastest of a few runs,
// measured by the pane's shell, against the same run with standard input /dev/null.
#include <algorithm>

#include "terminal/pane.h"
#include "terminal/run_tree.h"

using namespace pane;
using e2e::contains;
using e2e::lines;
using runtree::Demo;

namespace {

const std::string kTerminated = "\r\n*** Output terminated by user ***\r\n\r\n";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The fastest of three runs of the line, in milliseconds (-1 when the shell did not finish).
long fastest(Pane& pane, const Demo& demo, const std::string& line) {
    const std::string times = demo.sync + "/times";
    std::remove(times.c_str());
    Job job = pane.runJob("for i in 1 2 3; do t0=$EPOCHREALTIME; " + line +
                          "; t1=$EPOCHREALTIME; echo $(( ${t1/[.,]/} - ${t0/[.,]/} )) >>" +
                          pane::quoted(times) + "; done");
    if (!job.finished) return -1;
    long best = -1;
    for (const std::string& l : lines(e2e::readFile(times))) {
        long us = std::atol(l.c_str());
        if (best < 0 || us < best) best = us;
    }
    return best < 0 ? -1 : best / 1000;
}

TEST(FirstKeyTest, WaitsNotOnATerminalAndBrieflyOnASilentPipe) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    Pane pane(80, 25);
    ASSERT_TRUE(pane.ready());
    Demo demo;
    const std::string program = demo.prefix() + pane::quoted(VRLDIAG_BIN);
    const long none = fastest(pane, demo, "(" + program + " </dev/null)");
    const long terminal = fastest(pane, demo, "(" + program + ")");
    // A pipe whose writer stays open and writes nothing (process substitution: the shell
    // does not wait for the writer).
    const long silent = fastest(pane, demo, "(" + program + " < <(sleep 20))");
    ASSERT_GE(none, 0);
    ASSERT_GE(terminal, 0);
    ASSERT_GE(silent, 0);
    EXPECT_LT(terminal - none, 80)
        << "runs on the terminal wait: " << terminal << " ms against " << none;
    EXPECT_LT(silent - none, 160) << "a silent pipe costs " << silent << " ms against " << none;
}

TEST(FirstKeyTest, EscPipedJustAfterTheStartIsSeen) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    Pane pane(80, 25);
    ASSERT_TRUE(pane.ready());
    Demo demo;
    Job job = pane.runJob(demo.prefix() + pane::quoted(VRLDIAG_BIN) +
                          " < <(sleep 0.02; printf '\\033'; sleep 5)");
    ASSERT_TRUE(job.finished) << pane.screen();
    EXPECT_EQ(job.status, 0);
    EXPECT_TRUE(endsWith(demo.report(), kTerminated));
}

}  // namespace
