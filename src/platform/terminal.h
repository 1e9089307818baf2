// The terminal the program draws on and reads keys from: when it is the program's to
// use, and how it is given back to the shell.
#pragma once

namespace plat {

// What the program shows on the terminal: the progress screen (vrldiag) and the picture
// of a file (vrlansi) are shown cropped on a terminal smaller than 80 x 25 (noted after
// the run, naming the program); the Manual method's menu is no use there and the program
// does not start.
enum class ScreenUse { Progress, Menu, Picture };

// With Menu, a terminal smaller than 80 x 25 (standard output, drawn on) ends the program
// at once with "vrldiag-manual: the terminal is COLSxROWS; the menu needs 80x25" on
// standard error and exit code 2, before anything is written. Called by platformInit, and
// by vrlansi (which needs nothing else of it) with Picture.
void terminalCheckSize(ScreenUse use);

// Hands the terminal back to the shell: colours reset, the cursor shown in the
// terminal's own shape and left at the start of the line below the drawn picture (the
// picture stays on the screen), and the terminal's mode as it was, if the program set
// one. Then, when the picture was cropped, one note on standard error. Called on every
// exit path (normal end, fatal stop, signal handler): async-signal-safe, and a second
// call does nothing. Messages held while the screen was drawn belong right after it.
void terminalHandBack();

// Whether fd is the terminal the program draws on (text written there lands in the
// picture, and the picture is drawn over it).
bool terminalIsDrawnOn(int fd);

// Whether standard input is the controlling terminal and another process group is its
// foreground (the program was put in the background): then its mode is left alone.
// Async-signal-safe.
bool terminalInBackground();

}  // namespace plat
