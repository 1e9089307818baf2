// Process start and end on the host: descriptors, settings, terminal, signals, exit.
#pragma once

namespace plat {

// Called first by main: reopens closed descriptors 0-2 on /dev/null, loads the settings
// (exit 2 on a bad one), opens the trace, sets up ports (exit 2 when "hardware" cannot be
// had), the speaker, the drive map and current directory, the SIGINT/SIGTERM handlers
// (SIGPIPE ignored) and the keyboard (raw mode on a terminal).
void platformInit();

// The one way out: with SIGINT and SIGTERM held off, traces "exit CODE", writes the
// screen image (VRLDIAG_SCREEN_DUMP), restores the terminal, flushes stdio and ends the
// process with code.
[[noreturn]] void platformExit(int code);

// Registers a child process group that a signal must end too (0: none).
void setRunningChild(int pid);

}  // namespace plat
