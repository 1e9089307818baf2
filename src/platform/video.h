// Video memory and the video BIOS on the host: a 4000-byte cell buffer, the reported
// mode, the cursor, and the terminal that shows the buffer.
#pragma once
#include <cstdint>

namespace plat {

constexpr int kScreenBytes = 4000;
uint8_t* videoMemory();  // 25 rows x 80 cells x (character, attribute); starts cleared
int biosVideoMode();     // INT 10h 0Fh: VRLDIAG_VIDEO_MODE (3 or 7)
void biosSetCursorType(uint8_t start, uint8_t end);    // INT 10h 01h
void biosGetCursorType(uint8_t* start, uint8_t* end);  // the scan lines last set
void biosGetCursor(uint8_t* row, uint8_t* col);        // INT 10h 03h, page 0
void biosSetCursor(uint8_t row, uint8_t col);          // INT 10h 02h, page 0

// Draws the buffer on the terminal (CP437 to UTF-8, attributes to SGR, cursor shape) when
// standard output is a terminal and TERM is not dumb; otherwise nothing.
void screenRefresh();
void screenSuspend();        // before a child program runs
void screenProbeTerminal();  // asks again whether standard output is a terminal
bool screenOnTerminal();     // whether the buffer is drawn on standard output
// Leaves the terminal with the last picture: colours reset, cursor shown in the
// terminal's own shape, at the start of the line below the picture (what stood below it
// erased). Nothing when nothing was drawn; once. Async-signal-safe. See terminalHandBack.
void screenHandBack();
void screenRedrawAll();  // the next refresh draws everything (async-signal-safe)
// Whether the terminal was found smaller than 80 x 25 at a refresh, and its size then.
bool screenCropped(int* cols, int* rows);
// Writes the 4000-byte image to VRLDIAG_SCREEN_DUMP (async-signal-safe); at every exit.
void writeScreenDump();
// Maps a CP437 byte to UTF-8 (at most 3 bytes + NUL) for the terminal.
const char* cp437ToUtf8(uint8_t c);

}  // namespace plat
