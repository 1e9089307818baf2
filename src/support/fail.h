// How a fatal condition below the fatal module reaches the program's one stop. The
// support library, the console and the platform include only this; the fatal module
// installs the real stops (error box, catastrophe log, exit code) before main runs, so
// nothing here includes upward.
#pragma once

// The two stops. Neither may return: a stop that does is followed by the fallback below.
using ErrorStop = void (*)(const char* message);
using MemoryStop = void (*)();
void setFatalStops(ErrorStop error, MemoryStop memory);

// When set, fatal conditions of the support library call this with the formatted message
// before the stop; a fuzzing harness points it at a function that throws, so the run goes
// on. Null (the default) in the program and its tests.
extern void (*supportFatalHook)(const char* message);

// Formats the message (cut to 1023 characters, as the error routine cuts it) and takes
// the error stop. Without an installed stop (a program built without the fatal module)
// the message goes to stderr and the program ends with code 90.
[[noreturn]] void supportFatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The out-of-memory stop, the same way.
[[noreturn]] void supportOutOfMemory();
