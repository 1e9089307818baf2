// The command interpreter behind system(): our own parser, never a host shell.
#pragma once
#include <string>

namespace plat {

// Runs one DOS command line: redirection (> >> <, "nul"), built-ins ver, copy, del,
// host executables run directly with an argument vector, DOS programs through the
// emulator hook; anything else prints "Bad command or file name". Traces "run <line>".
// Returns the command's exit status (0 for built-ins that worked).
int dosSystem(const char* commandLine);

// Runs a DOS program (MZ, .COM, .BAT) in the emulator. hostProgram is the resolved file,
// dosCommandLine the whole line as given (with its redirection). Returns false when no
// emulator can be used (the caller then prints "Bad command or file name"); the
// emulator unit writes its own reason to standard error.
bool runInEmulator(const std::string& hostProgram, const char* dosCommandLine);

}  // namespace plat
