// The commands the interpreter carries out itself: ver, copy, del.
#pragma once
#include <string>

namespace plat {

// Each writes DOS's messages to outFd and returns the exit status.
int builtinVer(int outFd);
int builtinCopy(const std::string& tail, int outFd);
int builtinDel(const std::string& tail, int outFd);

// Writes all of text to fd (DOS messages carry their own CR LF).
void writeText(int fd, const std::string& text);

}  // namespace plat
