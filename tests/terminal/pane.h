// A user's terminal for tests: a tmux pane of a given size whose shell is an interactive
// bash with job control, lines typed into it as a user types them (the program is then
// the shell's foreground job), keys sent, the pane's cells read back, and the window
// closed under the shell (a hang-up). Every wait polls for its condition with a generous
// deadline: builds run side by side, on few cores.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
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
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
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

// What the shell told of one command line (see Pane::runJob).
struct Job {
    bool finished = false;  // the shell got past the command
    int status = -1;        // the exit code of the program (the first command of a pipeline)
    std::string modeBefore, modeAfter;  // `stty -g` before and after
};

class Pane {
public:
    // A pane of cols x rows (no status line) running `bash --norc -i`, prompt "$ ".
    explicit Pane(int cols = 80, int rows = 25) : cols_(cols), rows_(rows) {
        static int count = 0;
        socket_ = "vrlterm-" + std::to_string(getpid()) + "-" + std::to_string(++count);
        unsetenv("TMUX");  // a test run inside tmux starts a server of its own all the same
        dir_.write("tmux.conf",
                   "set -g status off\nset -g escape-time 0\nset -g history-limit 200\n");
        const std::string shell =
            "env PS1='$ ' HISTFILE=/dev/null PROMPT_COMMAND= bash --norc --noprofile -i";
        int code = 0;
        run({"tmux", "-u", "-L", socket_, "-f", (dir_ / "tmux.conf").string(), "new-session", "-d",
             "-s", "t", "-x", std::to_string(cols), "-y", std::to_string(rows), shell},
            &code);
        ok_ = code == 0 && waitUntil([&] { return prompted(); });
    }
    ~Pane() {
        try {
            closeWindow();
        } catch (...) {  // a destructor must not throw
        }
    }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    bool ready() const { return ok_; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // Types the line and Enter, as a user does.
    void type(const std::string& line) const {
        tmux({"send-keys", "-t", "t", "-l", line});
        tmux({"send-keys", "-t", "t", "Enter"});
    }
    // Keys by tmux's names, separated by spaces: "Escape", "C-c", "F10", "Escape Enter".
    void keys(const std::string& names) const {
        std::vector<std::string> args = {"send-keys", "-t", "t"};
        std::istringstream in(names);
        for (std::string name; in >> name;) args.push_back(name);
        tmux(args);
    }

    // The visible cells, one line per row (trailing blanks dropped).
    std::string screen() const { return tmux({"capture-pane", "-p", "-t", "t"}); }
    // The same with lines the terminal wrapped joined (trailing blanks kept).
    std::string joinedScreen() const { return tmux({"capture-pane", "-p", "-J", "-t", "t"}); }
    // The visible cells with their colours and attributes as escape sequences.
    std::string styledScreen() const { return tmux({"capture-pane", "-p", "-e", "-t", "t"}); }

    bool waitFor(const std::string& text, int seconds = 60) const {
        return waitUntil([&] { return e2e::contains(screen(), text); }, seconds);
    }
    bool waitForGone(const std::string& text, int seconds = 60) const {
        return waitUntil([&] { return !e2e::contains(screen(), text); }, seconds);
    }

    // Runs a command line as the shell's foreground job. The line goes between
    //   stty -g >B; LINE; s=${PIPESTATUS[0]}; echo AFTER-RUN; stty -g >A; echo $s >S
    // so the shell's first output after the program is the line "AFTER-RUN". Waits for the
    // shell to get to its end when wait is set (else call finish later).
    Job runJob(const std::string& line, bool wait = true) {
        const std::string before = (dir_ / "mode.before").string(),
                          after = (dir_ / "mode.after").string();
        status_ = (dir_ / "status").string();
        std::remove(status_.c_str());
        type("stty -g >" + pane::quoted(before) + "; " + line +
             "; s=${PIPESTATUS[0]}; echo AFTER-RUN; stty -g >" + pane::quoted(after) +
             "; echo $s >" + pane::quoted(status_ + ".part") + "; mv " +
             pane::quoted(status_ + ".part") + " " + pane::quoted(status_));
        return wait ? finish() : Job();
    }
    Job finish(int seconds = 120) const {
        Job j;
        j.finished = waitUntil([&] { return e2e::exists(status_); }, seconds);
        if (!j.finished) return j;
        j.status = std::atoi(e2e::readFile(status_).c_str());
        j.modeBefore = e2e::readFile(dir_ / "mode.before");
        j.modeAfter = e2e::readFile(dir_ / "mode.after");
        // The shell's prompt after the line: it has written everything the line makes it write.
        waitUntil([&] { return prompted(); }, 30);
        return j;
    }

    // The shell waits for a line: its prompt is the last line shown.
    bool prompted() const {
        std::vector<std::string> l = e2e::lines(screen());
        while (!l.empty() && l.back().empty()) l.pop_back();
        return !l.empty() && l.back() == "$";
    }

    // Closes the window: the terminal hangs up under the shell and its jobs.
    void closeWindow() {
        if (!closed_) tmux({"kill-server"});
        closed_ = true;
    }

private:
    std::string tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-u", "-L", socket_});
        return run(args);
    }

    int cols_, rows_;
    e2e::TempTree dir_;
    std::string socket_, status_;
    bool ok_ = false, closed_ = false;
};

}  // namespace pane
