// The error box on a real terminal: the program runs in a tmux pane of 80 x 25 in a
// directory with no installation (a fatal error), and the pane's cells are read back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace {

// Runs a program (no shell) and returns its standard output; exit code in *code.
std::string capture(const std::vector<std::string>& args, int* code = nullptr) {
    e2e::Run r;
    r.program = args.front();
    r.args.assign(args.begin() + 1, args.end());
    r.cwd = std::filesystem::current_path();
    if (const char* term = getenv("TERM")) r.env["TERM"] = term;
    const e2e::Result res = e2e::run(r);
    if (code) *code = res.exitCode;
    return res.out;
}

using e2e::lines;

TEST(Terminal, ErrorBoxInTmux) {
    int code = 0;
    capture({"tmux", "-V"}, &code);
    if (code != 0) GTEST_SKIP() << "tmux is not installed: the terminal check needs it";
    unsetenv("TMUX");
    e2e::TempTree tree;  // no installation: the main option file is missing
    tree.write("tmux.conf", "set -g remain-on-exit on\n");
    tree.mkdir("inst");
    const std::string sock = "vrlcon" + std::to_string(getpid());
    const std::string tmux = "tmux";
    // The shell writes the program's exit code to a file and stays a moment: tmux may drop
    // what a pane wrote last when its process ends at once, and does not always learn the
    // status of a dead pane.
    const std::string statusFile = (tree / "status").string();
    const std::string command = "cd '" + (tree / "inst").string() + "' && VRLDIAG_SPEAKER=off TERM=xterm '" +
                                std::string(VRLDIAG_BIN) + "'; echo $? > '" + statusFile + "'; sleep 2";
    capture({tmux, "-L", sock, "-f", (tree / "tmux.conf").string(), "new-session", "-d", "-x", "80",
             "-y", "25", "-s", "t", command},
            &code);
    ASSERT_EQ(code, 0);
    std::string status;
    for (int i = 0; i < 600 && status.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (e2e::exists(statusFile)) status = e2e::readFile(statusFile);
    }
    // Read the cells until the box's last lines are there (or give up and let the checks say).
    std::string shown;
    for (int i = 0; i < 100; ++i) {
        shown = capture({tmux, "-L", sock, "capture-pane", "-p", "-t", "t"});
        if (shown.find("Unexpected exit, no recovery method supplied...") != std::string::npos &&
            shown.find("\u2588\u2584\u2584\u2584") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::vector<std::string> plain = lines(shown);
    const std::vector<std::string> styled = lines(capture({tmux, "-L", sock, "capture-pane", "-p", "-e", "-t", "t"}));
    capture({tmux, "-L", sock, "kill-server"});

    EXPECT_EQ(status, "90\n");
    const std::string top = "       \u2588\u2580\u2580\u2580";      // full block, upper halves
    const std::string bottom = "       \u2588\u2584\u2584\u2584";   // full block, lower halves
    // The pane's own notice of the dead program may scroll the screen: find the box's top.
    std::size_t at = 0;
    while (at < plain.size() && plain[at].rfind(top, 0) != 0) ++at;
    ASSERT_LT(at + 8, plain.size()) << "no error box on the terminal";
    EXPECT_GE(at, 7u);
    EXPECT_EQ(plain[at + 8].substr(0, bottom.size()), bottom);
    EXPECT_NE(plain[at + 6].find("Unexpected exit, no recovery method supplied..."), std::string::npos) << shown;
    EXPECT_TRUE(std::regex_search(plain[at + 2], std::regex("[0-9]{2}-[A-Z]{3}-[0-9]{2} [0-9]{2}:[0-9]{2}")));
    // Blinking yellow on magenta, yellow on red, bright white on red.
    ASSERT_LT(at + 2, styled.size());
    const std::string& row = styled[at + 2];
    for (const char* sgr : {"\x1b[5m", "\x1b[45m", "\x1b[41m", "\x1b[93m", "\x1b[97m"})
        EXPECT_NE(row.find(sgr), std::string::npos) << row;
}

}  // namespace
