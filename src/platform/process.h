// Process start and end on the host: descriptors, settings, terminal, signals, exit.
#pragma once
#include <signal.h>

namespace plat {

// Called first by main: reopens closed descriptors 0-2 on /dev/null, loads the settings
// (exit 2 on a bad one), opens the trace, sets up ports (exit 2 when "hardware" cannot be
// had), the speaker, the drive map and current directory, the SIGINT/SIGTERM/SIGHUP
// handlers (SIGPIPE ignored) and the keyboard (raw mode on a terminal).
void platformInit();

// The one way out: with the end signals held off, traces "exit CODE", writes the screen
// image (VRLDIAG_SCREEN_DUMP), restores the terminal, writes the messages held meanwhile,
// removes the run's temporaries that are left and ends the process with code.
[[noreturn]] void platformExit(int code);

// Registers a child process group that a signal must end too (0: none).
void setRunningChild(int pid);

// Holds SIGINT, SIGTERM and SIGHUP off while it lives (when hold is true): for a step that
// an end of the program must not cut in two.
class EndSignalsHeld {
public:
    explicit EndSignalsHeld(bool hold = true);
    ~EndSignalsHeld();
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

private:
    bool held_;
    sigset_t before_;
};
// The set of those signals.
sigset_t endSignals();

}  // namespace plat
