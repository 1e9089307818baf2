// Process start and end: descriptors, settings, the machine's services, signals, exit.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/trace.h"
#include "platform/video.h"

namespace plat {

namespace {

volatile sig_atomic_t runningChild = 0;

// SIGINT and SIGTERM end the program at once, as far as it got: what the text streams
// hold is written out, so the report holds everything written. No tune; the terminal is restored.
// Only async-signal-safe calls here.
void onSignal(int sig) {
    int code = 128 + sig;
    pid_t child = runningChild;
    if (child > 0) {
        kill(-child, SIGKILL);
        if (tcgetpgrp(0) == child) {
            struct sigaction ign = {};
            ign.sa_handler = SIG_IGN;
            sigaction(SIGTTOU, &ign, nullptr);
            tcsetpgrp(0, getpgrp());
        }
    }
    char line[16] = "exit ";
    char digits[8];
    int n = 0;
    for (int v = code; v > 0 && n < 7; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    int pos = 5;
    while (n > 0) line[pos++] = digits[--n];
    line[pos] = 0;
    traceLine(line);
    flushTextStreamsFromSignal();
    speakerSilence();  // a tone cut short must not keep sounding
    writeScreenDump();
    // The terminal as it was: its cursor shown (a run keeps it hidden), colours reset.
    screenSuspend();
    keyboardRestore();
    _exit(code);
}

void reopenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, which is fd: the lower ones are open by now.
        int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got >= 0 && got != fd) {
            dup2(got, fd);
            close(got);
        }
    }
}

}  // namespace

void platformInit() {
    reopenStandardDescriptors();
    loadSettings();
    // Ports before the trace: "hardware" without port access ends the program as a bad
    // setting does, before any file is touched.
    portsInit();
    traceOpen(settings().tracePath.c_str());
    speakerInit();
    initDrives();
    // The handlers come before raw mode, so no Ctrl-C can leave the terminal raw.
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Standard output on a pipe nobody reads any more: a message written there fails, as
    // on a closed descriptor, instead of ending the program half way.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    keyboardInit();
}

void platformExit(int code) {
    // A signal now would add a second exit line and change the code the trace shows.
    sigset_t ends;
    sigemptyset(&ends);
    sigaddset(&ends, SIGINT);
    sigaddset(&ends, SIGTERM);
    sigprocmask(SIG_BLOCK, &ends, nullptr);
    trace("exit %d", code);
    writeScreenDump();
    speakerClose();
    keyboardRestore();
    std::fflush(nullptr);
    flushTextStreams();
    _exit(code);
}

void setRunningChild(int pid) { runningChild = pid; }

}  // namespace plat
