// The error box on a real terminal: the program runs in a tmux pane of 80 x 25, as the
// foreground job of its shell, in a directory with no installation (a fatal error), and
// the pane's cells are read back.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "terminal/pane.h"

namespace {

using e2e::lines;

TEST(Terminal, ErrorBoxInTmux) {
    if (!pane::tmuxAvailable())
        GTEST_SKIP() << "tmux is not installed: the terminal check needs it";
    e2e::TempTree tree;  // no installation: the main option file is missing
    tree.mkdir("inst");
    pane::Pane shell(80, 25);
    ASSERT_TRUE(shell.ready());
    const pane::Job job = shell.runJob("cd " + pane::quoted((tree / "inst").string()) +
                                       " && VRLDIAG_SPEAKER=off " + pane::quoted(VRLDIAG_BIN));
    ASSERT_TRUE(job.finished) << shell.screen();
    const std::string shown = shell.screen();
    const std::vector<std::string> plain = lines(shown);
    const std::vector<std::string> styled = lines(shell.styledScreen());

    EXPECT_EQ(job.status, 90);
    const std::string top = "       \u2588\u2580\u2580\u2580";     // full block, upper halves
    const std::string bottom = "       \u2588\u2584\u2584\u2584";  // full block, lower halves
    // The lines the shell writes below the picture scroll it up a little: find the box's top.
    std::size_t at = 0;
    while (at < plain.size() && plain[at].rfind(top, 0) != 0) ++at;
    ASSERT_LT(at + 8, plain.size()) << "no error box on the terminal\n" << shown;
    EXPECT_GE(at, 7u) << shown;
    EXPECT_EQ(plain[at + 8].substr(0, bottom.size()), bottom);
    EXPECT_NE(plain[at + 6].find("Unexpected exit, no recovery method supplied..."),
              std::string::npos)
        << shown;
    EXPECT_TRUE(std::regex_search(plain[at + 2],
                                  std::regex("[0-9]{2}-[A-Z]{3}-[0-9]{2} [0-9]{2}:[0-9]{2}")));
    // Blinking yellow on magenta, yellow on red, bright white on red.
    ASSERT_LT(at + 2, styled.size());
    const std::string& row = styled[at + 2];
    for (const char* sgr : {"\x1b[5m", "\x1b[45m", "\x1b[41m", "\x1b[93m", "\x1b[97m"})
        EXPECT_NE(row.find(sgr), std::string::npos) << row;
}

}  // namespace
