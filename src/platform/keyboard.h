// Keyboard BIOS on the host: terminal in raw mode, or piped standard input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// Raw mode when standard input is the terminal the program draws on (standard output)
// and the program is not in the background; any other terminal's mode is left alone.
void keyboardInit();
void keyboardRestore();    // the mode as it was, if raw mode was set (exit path, child programs)
void keyboardResume();     // raw mode again after a child, if the program had set it
void keyboardContinued();  // raw mode again after the program was stopped (signal handler)
bool keyWaiting();         // INT 16h function 1: a key is waiting (never blocks)
uint16_t readKeyCode();    // INT 16h function 0: character, or scan code * 256; Esc at end of input

// The decoder: bytes to BIOS key codes (printable bytes, Esc 0x1B, Enter 0x0D, BS 0x08,
// Tab, F1-F10 0x3B00-0x4400, arrows, PgUp/PgDn, Home/End, Alt-letter, UTF-8 to CP437).
// fromTerminal: a lone ESC followed by a letter within the time window is Alt-letter;
// for pipes an ESC not followed by '[' or 'O' is the Esc key.
std::vector<uint16_t> decodeKeys(const unsigned char* bytes, std::size_t n, bool fromTerminal);

}  // namespace plat
