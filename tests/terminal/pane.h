// A user's terminal for tests: a tmux pane of a given size whose shell is an interactive
// bash with job control, lines typed into it as a user types them, the pane's cells read
// back, and a demo installation to run the programs in (the small helpers are
// shell_pane.h's).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "terminal/shell_pane.h"

namespace termtest {

using pane::waitUntil;

inline bool contains(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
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
    Pane(int cols, int rows) : cols_(cols), rows_(rows) {
        static int count = 0;
        socket_ = "vrlterm-" + std::to_string(getpid()) + "-" + std::to_string(++count);
        dir_.write("tmux.conf", "set -g status off\nset -g escape-time 0\nset -g history-limit 200\n");
        const std::string shell = "env PS1='$ ' HISTFILE=/dev/null PROMPT_COMMAND= bash --norc -i";
        ok_ = tmux("-f " + pane::quoted((dir_ / "tmux.conf").string()) + " new-session -d -s t -x " +
                   std::to_string(cols) + " -y " + std::to_string(rows) + " " + pane::quoted(shell));
        ok_ = ok_ && waitUntil([&] { return prompted(); });
    }
    ~Pane() { tmux("kill-server"); }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    bool ready() const { return ok_; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    // Types the line and Enter, as a user does.
    void type(const std::string& line) const {
        tmux("send-keys -t t -l " + pane::quoted(line));
        tmux("send-keys -t t Enter");
    }
    // Keys by tmux's names: "Escape", "C-c", "F10", "Enter", or plain characters.
    void keys(const std::string& names) const { tmux("send-keys -t t " + names); }

    // The visible cells, one line per row (trailing blanks dropped).
    std::string screen() const { return output("capture-pane -p -t t"); }

    bool waitFor(const std::string& text, int seconds = 60) const {
        return waitUntil([&] { return contains(screen(), text); }, seconds);
    }

    // Runs a command line as the shell's foreground job. The line goes into `{}` of
    //   stty -g >B; LINE; s=${PIPESTATUS[0]}; echo AFTER-RUN; stty -g >A; echo $s >S
    // so the shell's first output after the program is the line "AFTER-RUN". Waits for the
    // shell to get to its end when wait is set (else call finish later).
    Job runJob(const std::string& line, bool wait = true) {
        const std::string before = (dir_ / "mode.before").string(), after = (dir_ / "mode.after").string();
        status_ = (dir_ / "status").string();
        std::remove(status_.c_str());
        type("stty -g >" + pane::quoted(before) + "; " + line + "; s=${PIPESTATUS[0]}; echo AFTER-RUN; stty -g >" +
             pane::quoted(after) + "; echo $s >" + pane::quoted(status_ + ".part") + "; mv " + pane::quoted(status_ + ".part") +
             " " + pane::quoted(status_));
        return wait ? finish() : Job();
    }
    Job finish(int seconds = 90) const {
        Job j;
        j.finished = waitUntil([&] { return e2e::exists(status_); }, seconds);
        if (!j.finished) return j;
        j.status = std::atoi(e2e::readFile(status_).c_str());
        j.modeBefore = e2e::readFile(dir_ / "mode.before");
        j.modeAfter = e2e::readFile(dir_ / "mode.after");
        // The shell's prompt after the line: it has written everything the line makes it write.
        waitUntil([&] { return prompted(); }, 10);
        return j;
    }

    // The shell waits for a line: its prompt is the last line shown.
    bool prompted() const {
        std::vector<std::string> l = lines(screen());
        while (!l.empty() && l.back().empty()) l.pop_back();
        return !l.empty() && l.back() == "$";
    }

private:
    bool tmux(const std::string& args) const {
        return std::system(("tmux -u -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str()) == 0;
    }
    std::string output(const std::string& args) const {
        std::string out;
        if (FILE* p = popen(("tmux -u -L " + socket_ + " " + args + " 2>/dev/null").c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            pclose(p);
        }
        return out;
    }

    int cols_, rows_;
    e2e::TempTree dir_;
    std::string socket_, status_;
    bool ok_ = false;
};

// A copy of examples/demo (its scripts made executable) and the settings that run it.
struct Demo {
    e2e::TempTree tree;
    std::string dir;   // the installation directory
    std::string sync;  // a directory outside it for the READY/GO files of waiting scripts
    Demo() {
        tree.mkdir("inst");
        tree.mkdir("sync");
        std::string copy = "cp -R " + pane::quoted(std::string(VRLDIAG_SOURCE_DIR) + "/examples/demo/.") + " " +
                           pane::quoted((tree / "inst").string());
        EXPECT_EQ(std::system(copy.c_str()), 0);
        dir = (tree / "inst").string();
        sync = (tree / "sync").string();
        executable("*.SH");
        executable("drive_c/DOS/MEM.EXE");
    }
    // Writes a host script into the installation (a path under it) with its run bit.
    void script(const std::string& rel, const std::string& text) const {
        tree.write("inst/" + rel, text);
        executable(rel);
    }
    // A MEM that says it runs (sync/READY), then waits for sync/GO (at most a minute).
    void waitingMem() const {
        script("drive_c/DOS/MEM.EXE", "#!/bin/sh\n: > " + pane::quoted(sync + "/READY") + "\ni=0\nwhile [ ! -e " +
                                          pane::quoted(sync + "/GO") +
                                          " ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                                          "echo 'Free 611,040 (597K)'\n");
    }
    // "cd DIR && VRLDIAG_...=... " to put before a program.
    std::string prefix(const std::string& extra = "") const {
        return "cd " + pane::quoted(dir) + " && VRLDIAG_DRIVE_C=" + pane::quoted(dir + "/drive_c") +
               " VRLDIAG_SPEAKER=off VRLDIAG_DOSBOX=off " + extra;
    }
    std::string report() const { return e2e::readFile(tree / "inst/VRLDIAG.TXT"); }
    bool has(const std::string& rel) const { return e2e::exists(tree / ("inst/" + rel)); }
    bool ready() const { return e2e::exists(tree / "sync/READY"); }
    void go() const { tree.write("sync/GO", ""); }

private:
    void executable(const std::string& pattern) const {
        EXPECT_EQ(std::system(("chmod +x " + pane::quoted(dir) + "/" + pattern).c_str()), 0);
    }
};

inline bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

inline const std::string kTerminated = "\r\n*** Output terminated by user ***\r\n\r\n";

}  // namespace termtest
