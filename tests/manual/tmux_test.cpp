// The Manual menu on a real terminal, under tmux.
#include <chrono>
#include <cstdio>
#include <thread>

#include "manual_fixture.h"

using namespace manual;

namespace {

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Tmux {
    std::string socket = "vrlt-menu-" + std::to_string(getpid());
    std::string command(const std::string& args) const {
        return "tmux -u -L " + socket + " -f /dev/null " + args;
    }
    bool run(const std::string& args) const {
        return std::system((command(args) + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string capture() const {
        std::string out;
        if (FILE* p = popen(command("capture-pane -p -t menu").c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            pclose(p);
        }
        return out;
    }
    // Polls the pane until it shows the text, for at most 30 seconds.
    bool waitFor(const std::string& text, bool present = true) const {
        for (int i = 0; i < 600; ++i) {
            if (contains(capture(), text) == present) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    ~Tmux() { run("kill-server"); }
};

TEST(ManualTerminal, MenuOnARealTerminal) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux not installed";
    Installation inst;
    Tmux tmux;
    std::string line = "cd " + shellQuoted(inst.dir.string()) + " && env VRLDIAG_DRIVE_C=" +
                       shellQuoted((inst.tree / "c").string()) +
                       " VRLDIAG_SPEAKER=off VRLDIAG_DOSBOX=off VRLDIAG_TRACE=" +
                       shellQuoted(inst.trace().string()) + " TERM=xterm " + shellQuoted(VRLDIAG_MANUAL_BIN) +
                       "; echo EXITED $?; sleep 60";
    ASSERT_TRUE(tmux.run("new-session -d -s menu -x 80 -y 25 " + shellQuoted(line)));
    tmux.run("set -g escape-time 0");

    ASSERT_TRUE(tmux.waitFor("Diagnostic process is complete - hit a key to continue."));
    tmux.run("send-keys -t menu x");
    ASSERT_TRUE(tmux.waitFor("Diagnostic Menu")) << tmux.capture();
    ASSERT_TRUE(tmux.waitFor("\u25BA        System Analysis")) << tmux.capture();

    tmux.run("send-keys -t menu F9");
    ASSERT_TRUE(tmux.waitFor("\u25BA", false)) << tmux.capture();
    EXPECT_TRUE(contains(tmux.capture(), "          System Analysis"));

    tmux.run("send-keys -t menu F1");
    ASSERT_TRUE(tmux.waitFor("System information: system name,")) << tmux.capture();
    EXPECT_TRUE(contains(tmux.capture(), "Hit a key to continue"));
    // The help box stays after its key; Space then marks the current item again.
    tmux.run("send-keys -t menu x");
    tmux.run("send-keys -t menu Space");
    ASSERT_TRUE(tmux.waitFor("\u25BA        System Analysis")) << tmux.capture();
    EXPECT_TRUE(contains(tmux.capture(), "Hit a key to continue"));

    tmux.run("send-keys -t menu Escape");
    ASSERT_TRUE(tmux.waitFor("EXITED 0")) << tmux.capture();
    auto trace = e2e::traceLines(inst.trace());
    EXPECT_EQ(indexOf(trace, "tone "), -1);
}

}  // namespace
