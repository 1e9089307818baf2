// Process start and end: descriptors, settings, the machine's services, signals, exit.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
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
#include "platform/terminal.h"
#include "platform/trace.h"
#include "platform/video.h"

namespace plat {

namespace {

volatile sig_atomic_t runningChild = 0, childHasOwnGroup = 0;

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t endSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndSignals) sigaddset(&set, sig);
    return set;
}

// SIGINT, SIGTERM and SIGHUP end the program at once, as far as it got: what the text
// streams hold is written out, so the report holds everything written. No tune; the child
// is ended first, so nothing writes to the terminal after it is handed back, nor a file
// after this run's temporaries are removed. The messages held while the screen was drawn
// follow the hand-back. After a hang-up the terminal may be gone: writes to it fail, none
// waits. Only async-signal-safe calls here.
void onSignal(int sig) {
    int code = 128 + sig;
    pid_t child = runningChild;
    if (child > 0) {
        kill(childHasOwnGroup ? -child : child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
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
    flushTextStreamsFromSignal();
    speakerSilence();  // a tone cut short must not keep sounding
    writeScreenDump();
    terminalHandBack();
    messagesTerminalReturned();
    _exit(code);
}

// Continued after a stop (SIGSTOP from outside, or Ctrl-Z while a child had the terminal
// in its normal mode): the shell has set its own mode meanwhile and may have written
// over the picture. Raw mode again, and everything drawn again at the next refresh.
void onContinue(int) {
    int saved = errno;
    keyboardContinued();
    screenRedrawAll();
    errno = saved;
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

void platformInit(ScreenUse use) {
    reopenStandardDescriptors();
    loadSettings();
    // Ports and the terminal's size before the trace: "hardware" without port access and
    // a menu that cannot be shown end the program as a bad setting does, before any file
    // is touched.
    portsInit();
    terminalCheckSize(use);
    messagesBeginRun();
    traceOpen(settings().tracePath.c_str());
    speakerInit();
    initDrives();
    // The handlers come before raw mode, so no Ctrl-C can leave the terminal raw.
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sa.sa_mask = endSignals();
    for (int sig : kEndSignals) sigaction(sig, &sa, nullptr);
    struct sigaction cont = {};
    cont.sa_handler = onContinue;
    cont.sa_flags = SA_RESTART;
    sigemptyset(&cont.sa_mask);
    sigaction(SIGCONT, &cont, nullptr);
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
    std::fflush(nullptr);
    flushTextStreams();
    terminalHandBack();
    messagesTerminalReturned();
    // Left by a step that a fatal stop cut short: gone too, as after a signal.
    removeTemporaries();
    _exit(code);
}

void setRunningChild(int pid, bool ownGroup) {
    // The handler must never see a new pid with the old kind.
    runningChild = 0;
    childHasOwnGroup = ownGroup;
    runningChild = pid;
}

sigset_t childStartSignals() { return endSignals(); }

EndSignalsHeld::EndSignalsHeld(bool hold) : held_(hold) {
    if (!held_) return;
    sigset_t ends = endSignals();
    sigprocmask(SIG_BLOCK, &ends, &before_);
}

EndSignalsHeld::~EndSignalsHeld() {
    if (held_) sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace plat
