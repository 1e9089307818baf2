// The command line of the programs: --help and --version, and the note that every
// other argument is ignored.
#pragma once

namespace plat {

struct ProgramInfo {
    const char* name;       // as the messages name the program: "vrldiag"
    const char* version;    // the project's version
    const char* synopsis;   // lines after "Usage: "
    const char* summary;    // what the program does, a short paragraph
    bool settings;          // lists the VRLDIAG_ settings it reads
    const char* exitCodes;  // one line per code
    const char* format;     // what it writes, for --version
};

// --help or -h, --version or -V as the only argument: prints the usage or the version on
// standard output and exits 0 (1 when standard output cannot take it) before anything
// else is read or written. Returns for any other command line.
void answerInfoArgument(int argc, char** argv, const ProgramInfo& info);

// The diagnostics take no arguments: any there are go unused, with one line on standard
// error, "NAME: arguments are ignored: ARG ARG...", held while the screen is drawn on the
// terminal standard error goes to (messages.h).
void noteIgnoredArguments(int argc, char** argv, const char* name);

}  // namespace plat
