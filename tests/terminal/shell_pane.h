// A tmux pane of 80 x 25 whose shell is an interactive bash with job control, for tests
// that run the program as a user does: typed at the prompt, as the shell's foreground job.
// Every wait polls for its condition with a generous deadline (builds run side by side).
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

extern char** environ;

namespace pane {

// Runs a program (no shell) with standard input and error on /dev/null and returns its
// standard output; its exit code in *code (-1 when it could not be run).
inline std::string run(const std::vector<std::string>& args, int* code = nullptr) {
    e2e::TempTree io;
    const std::string outPath = (io / "out").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
        status = -1;
    } else {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&fa);
    if (code) *code = status;
    return e2e::readFile(outPath);
}

inline bool tmuxAvailable() {
    int code = 0;
    run({"tmux", "-V"}, &code);
    return code == 0;
}

// Polls until the condition holds or the deadline passes; whether it held.
inline bool waitUntil(const std::function<bool()>& condition, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Single quotes for the pane's shell.
inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class ShellPane {
public:
    // tag makes the tmux server's socket unique with the process id.
    explicit ShellPane(const std::string& tag)
        : sock_("vrl-" + tag + "-" + std::to_string(getpid())) {
        unsetenv("TMUX");
        side_.write("tmux.conf", "set -g status off\n");
        int code = 0;
        run({"tmux", "-L", sock_, "-f", (side_ / "tmux.conf").string(), "new-session", "-d", "-x",
             "80", "-y", "25", "-s", "t", "env TERM=xterm PS1='$ ' bash --norc --noprofile -i"},
            &code);
        started_ = code == 0 && waitUntil([&] { return screen().find("$ ") != std::string::npos; });
    }
    ~ShellPane() {
        try {
            closeWindow();
        } catch (...) {  // a destructor must not throw
        }
    }
    ShellPane(const ShellPane&) = delete;
    ShellPane& operator=(const ShellPane&) = delete;

    bool started() const { return started_; }

    // Types a command line at the prompt; its exit code goes to a file (see exitCode).
    void typeCommand(const std::string& line) {
        std::remove((side_ / "status").c_str());
        const std::string full = line + "; echo $? > " + quoted((side_ / "status").string());
        run({"tmux", "-L", sock_, "send-keys", "-t", "t", "-l", full});
        run({"tmux", "-L", sock_, "send-keys", "-t", "t", "Enter"});
    }
    // The typed command's exit code ("" when it has not ended by the deadline).
    std::string exitCode(int seconds = 120) const {
        const e2e::fs::path status = side_ / "status";
        std::string text;
        waitUntil([&] {
            text = e2e::exists(status) ? e2e::readFile(status) : std::string();
            return !text.empty() && text.back() == '\n';
        }, seconds);
        return text.empty() ? text : text.substr(0, text.size() - 1);
    }
    // A key as tmux names it ("C-c").
    void key(const std::string& name) { run({"tmux", "-L", sock_, "send-keys", "-t", "t", name}); }
    // What the pane shows, one line per row, wrapped lines joined.
    std::string screen() const { return run({"tmux", "-L", sock_, "capture-pane", "-p", "-J", "-t", "t"}); }
    // Closes the window: the terminal hangs up under the shell and its jobs.
    void closeWindow() {
        if (!closed_) run({"tmux", "-L", sock_, "kill-server"});
        closed_ = true;
    }

private:
    e2e::TempTree side_;
    std::string sock_;
    bool started_ = false, closed_ = false;
};

}  // namespace pane
