// Fuzzes the command line parser of the interpreter (it never runs anything here).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/interpreter.h"

namespace {

bool hasAny(const std::string& s, const char* chars) {
    return s.find_first_of(chars) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str();
    plat::ParsedCommand cmd;
    if (!plat::parseCommandLine(line.c_str(), cmd)) return 0;
    // What the parser hands on is free of redirection, and words are free of blanks.
    if (hasAny(cmd.command, " \t<>|") || hasAny(cmd.tail, "<>|")) std::abort();
    if (hasAny(cmd.input, " \t<>|") || hasAny(cmd.output, " \t<>|")) std::abort();
    if (!cmd.tail.empty() && (cmd.tail.front() == ' ' || cmd.tail.back() == ' ')) std::abort();
    for (const std::string& a : cmd.args)
        if (a.empty() || hasAny(a, " \t<>|")) std::abort();
    if (cmd.command.empty() && !cmd.tail.empty()) std::abort();
    return 0;
}
