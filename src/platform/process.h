// Process start and end on the host: descriptors, settings, terminal, signals, exit.
#pragma once
#include <signal.h>

#include "platform/terminal.h"

namespace plat {

// Called first by main: reopens closed descriptors 0-2 on /dev/null, loads the settings
// (exit 2 on a bad one), sets up ports (exit 2 when "hardware" cannot be had), checks the
// terminal's size for the menu (exit 2), opens the trace, sets up the speaker, the drive
// map and current directory, the SIGINT/SIGTERM/SIGHUP and SIGCONT handlers (SIGPIPE
// ignored) and the keyboard (raw mode on the terminal drawn on).
void platformInit(ScreenUse use = ScreenUse::Progress);

// The one way out: with the end signals held off, traces "exit CODE", writes the screen
// image (VRLDIAG_SCREEN_DUMP), flushes stdio, hands the terminal back, writes the messages
// held meanwhile, removes the run's temporaries that are left and ends the process.
[[noreturn]] void platformExit(int code);

// Registers a child that a signal must end too (0: none): a process group of its own
// (the emulator), or a single process in ours (a host program).
void setRunningChild(int pid, bool ownGroup = true);

// The signals that end the program (SIGINT, SIGTERM, SIGHUP): held off while a child is
// started, and at their defaults in the child.
sigset_t childStartSignals();

// Holds those signals off while it lives (when hold is true): for a step that an end of
// the program must not cut in two (a temporary made and known as the run's).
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

}  // namespace plat
