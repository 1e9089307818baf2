// The terminal the program draws on: its size check, whose foreground it is, and how it
// is handed back to the shell at every exit.
#include "platform/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/signal_text.h"
#include "platform/video.h"

namespace plat {

namespace {

constexpr int kColumns = 80, kRows = 25;

ScreenUse screenUse = ScreenUse::Progress;

// "PROGRAM: the terminal is COLSxROWS; the WHAT needs 80x25" (write(2) only).
void sayTooSmall(int cols, int rows) {
    const bool menu = screenUse == ScreenUse::Menu, picture = screenUse == ScreenUse::Picture;
    char line[96];
    std::size_t n = 0;
    appendTextTo(line, n, menu ? "vrldiag-manual" : picture ? "vrlansi" : "vrldiag");
    appendTextTo(line, n, ": the terminal is ");
    appendNumberTo(line, n, cols);
    appendTextTo(line, n, "x");
    appendNumberTo(line, n, rows);
    appendTextTo(line, n,
                 menu      ? "; the menu needs 80x25\n"
                 : picture ? "; the picture needs 80x25\n"
                           : "; the screen needs 80x25\n");
    noteErrorText(line, n);  // after the run's own messages, when those are held
}

}  // namespace

void terminalCheckSize(ScreenUse use) {
    screenUse = use;
    if (use != ScreenUse::Menu || !screenOnTerminal()) return;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || !ws.ws_col || !ws.ws_row) return;
    if (ws.ws_col >= kColumns && ws.ws_row >= kRows) return;
    sayTooSmall(ws.ws_col, ws.ws_row);
    _exit(2);
}

void terminalHandBack() {
    static volatile sig_atomic_t done = 0;
    if (done) return;
    done = 1;
    screenHandBack();
    keyboardRestore();
    int cols = 0, rows = 0;
    if (screenCropped(&cols, &rows)) sayTooSmall(cols, rows);
}

bool terminalIsDrawnOn(int fd) {
    if (!screenOnTerminal()) return false;
    struct stat a, b;
    return fstat(fd, &a) == 0 && fstat(STDOUT_FILENO, &b) == 0 && S_ISCHR(a.st_mode) &&
           a.st_rdev == b.st_rdev;
}

bool terminalInBackground() {
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground > 0 && foreground != getpgrp();
}

}  // namespace plat
