// Process start and end: descriptors, settings, the machine's services, signals, exit.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/cleanup.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/ports.h"
#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/trace.h"
#include "platform/video.h"

namespace plat {

namespace {

volatile sig_atomic_t runningChild = 0;

// Ends a child's process group (and the child, should it share ours) and waits a
// moment for it to be gone, so that it writes no file after the temporaries are removed.
void endChild(pid_t child) {
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    const struct timespec tick = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 300; ++i) {  // a killed process is gone within milliseconds
        int status = 0;
        pid_t w = waitpid(child, &status, WNOHANG);
        if (w == child || (w < 0 && errno != EINTR)) return;
        nanosleep(&tick, nullptr);
    }
}

// SIGINT, SIGTERM and SIGHUP end the program at once, as far as it got: text streams are
// unbuffered, so the report holds everything written. The child is ended and this run's
// temporaries removed; no tune; the terminal is restored and the held messages written.
// After a hang-up the terminal may be gone: writes to it fail, none of them waits.
// Only async-signal-safe calls here.
void onSignal(int sig) {
    int code = 128 + sig;
    pid_t child = runningChild;
    if (child > 0) {
        endChild(child);
        if (tcgetpgrp(0) == child) {
            struct sigaction ign = {};
            ign.sa_handler = SIG_IGN;
            sigaction(SIGTTOU, &ign, nullptr);
            tcsetpgrp(0, getpgrp());
        }
    }
    removeTemporaries();
    char line[16] = "exit ";
    char digits[8];
    int n = 0;
    for (int v = code; v > 0 && n < 7; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    int pos = 5;
    while (n > 0) line[pos++] = digits[--n];
    line[pos] = 0;
    traceLine(line);
    speakerSilence();  // a tone cut short must not keep sounding
    writeScreenDump();
    // The terminal as it was: its cursor shown (a run keeps it hidden), colours reset.
    screenSuspend();
    keyboardRestore();
    messagesTerminalReturned();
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
    messagesBeginRun();
    traceOpen(settings().tracePath.c_str());
    speakerInit();
    initDrives();
    // The handlers come before raw mode, so no Ctrl-C can leave the terminal raw.
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sa.sa_mask = endSignals();
    // SIGHUP: the terminal window was closed (or the shell that started us went away).
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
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
    sigset_t ends = endSignals();
    sigprocmask(SIG_BLOCK, &ends, nullptr);
    trace("exit %d", code);
    writeScreenDump();
    speakerClose();
    keyboardRestore();
    std::fflush(nullptr);
    messagesTerminalReturned();
    // Left by a step that a fatal stop cut short: gone too, as after a signal.
    removeTemporaries();
    _exit(code);
}

void setRunningChild(int pid) { runningChild = pid; }

sigset_t endSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

EndSignalsHeld::EndSignalsHeld(bool hold) : held_(hold) {
    if (!held_) return;
    sigset_t ends = endSignals();
    sigprocmask(SIG_BLOCK, &ends, &before_);
}

EndSignalsHeld::~EndSignalsHeld() {
    if (held_) sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace plat
