// The support library's way into the fatal error routine, with a hook for fuzzing.
#pragma once

// When set, fatal conditions of the support library call this with the formatted message
// before the fatal error routine; a fuzzing harness points it at a function that throws, so
// the run goes on. Null (the default) in the program and its tests.
extern void (*supportFatalHook)(const char* message);

// Formats the message (cut to 1023 characters, as the error routine cuts it) and stops
// through fatalError.
[[noreturn]] void supportFatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
