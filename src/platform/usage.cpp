// --help, --version and ignored arguments of the three programs.
#include "platform/usage.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/messages.h"
#include "platform/settings.h"

namespace plat {

namespace {

// Answers a lone help or version argument and ends the process, or notes on standard error that
// the arguments go unused. The answer is built whole as one string from the caller's ProgramInfo
// and passed to printAndExit, which does not return. So answerInfoArgument comes back only when
// there was nothing to answer.
std::string usageText(const ProgramInfo& info) {
    std::string t = std::string("Usage: ") + info.synopsis + "\n\n" + info.summary + "\n";
    if (info.settings) {
        t += "\nSettings (environment; an unknown VRLDIAG_ name is a bad setting):\n";
        for (const SettingInfo& s : knownSettings()) {
            char line[160];
            std::snprintf(line, sizeof line, "  %-20s %s\n", s.name, s.usage);
            t += line;
        }
    }
    t += std::string("\nExit codes:\n") + info.exitCodes;
    t += std::string("\nMore: man ") + info.name +
         ", and README.md and doc/ of the vrldiag sources.\n";
    return t;
}

[[noreturn]] void printAndExit(const ProgramInfo& info, const std::string& text) {
    // fwrite may only fill the stdio buffer, so a full disk can first show at the flush; _exit
    // would not flush either.
    const bool ok =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", info.name,
                     std::strerror(errno));
        _exit(1);
    }
    _exit(0);
}

}  // namespace

void answerInfoArgument(int argc, char** argv, const ProgramInfo& info) {
    // argc counts the program name, so 2 means exactly one argument: "--help x" has argc 3 and is
    // not answered.
    if (argc != 2) return;
    const std::string arg = argv[1];
    if (arg == "--help" || arg == "-h") printAndExit(info, usageText(info));
    if (arg == "--version" || arg == "-V")
        printAndExit(info, std::string(info.name) + " " + info.version + "\n" + info.format + "\n");
}

void noteIgnoredArguments(int argc, char** argv, const char* name) {
    if (argc < 2) return;
    std::string line = std::string(name) + ": arguments are ignored:";
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    line += '\n';
    noteErrorText(line.data(), line.size());
}

}  // namespace plat
