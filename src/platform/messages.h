// Messages for the user on standard error ("vrldiag: ..."), kept out of the picture.
#pragma once
#include <cstddef>

namespace plat {

// A message to standard error. While the screen is drawn on the terminal that standard
// error also goes to, a message written at once would land inside the picture: it is held
// instead, in order, and written when the terminal is handed back at exit (normal, fatal,
// signal). Otherwise it is written at once. The text carries its own line end.
void noteError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same for text at hand; async-signal-safe (a copy into a fixed buffer, or write(2)).
void noteErrorText(const char* text, std::size_t n);

// From here on, messages are held when standard error is the terminal the screen is drawn
// on (called by platformInit once the settings are known). Every exit after it goes
// through messagesTerminalReturned, so nothing held is lost.
void messagesBeginRun();
// The terminal is the shell's again: what is held is written, and later messages go out at
// once. Async-signal-safe; a second call writes nothing more.
void messagesTerminalReturned();

// The program's name as started (the last part of argv[0]), for messages of its own.
const char* programName();

}  // namespace plat
