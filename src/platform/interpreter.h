// The command interpreter behind system(): our own parser, never a host shell.
#pragma once
#include <string>
#include <vector>

namespace plat {

// Runs one DOS command line: redirection (> >> <, "nul"), built-ins ver, copy, del,
// host executables run directly with an argument vector, DOS programs through the
// emulator hook; anything else prints "Bad command or file name". Traces "run <line>".
// Returns the command's exit status (0 for built-ins that worked).
int dosSystem(const char* commandLine);

// One command line taken apart as the interpreter reads it: redirections anywhere in the
// line (> >> < with or without blanks before the file name), the command word, the rest.
struct ParsedCommand {
    std::string command;            // the command word as written ("copy", "C:\\DOS\\mem")
    std::string tail;               // the rest without redirections, outer blanks removed
    std::vector<std::string> args;  // the tail split on blanks, as written
    std::string input, output;      // redirection files (DOS paths); empty: none
    bool append = false;            // >> rather than >
};
// False for a line the interpreter cannot take (a redirection without a file, a pipe).
bool parseCommandLine(const char* line, ParsedCommand& out);

// Runs a DOS program (MZ, .COM, .BAT) in the emulator. hostProgram is the resolved file,
// dosCommandLine the whole line as given (with its redirection). Returns false when no
// emulator can be used (the caller then prints "Bad command or file name"); the
// emulator unit writes its own reason to standard error.
bool runInEmulator(const std::string& hostProgram, const char* dosCommandLine);

}  // namespace plat
