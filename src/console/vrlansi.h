// Helpers of the vrlansi renderer: reading the input, what part of an ANSI file is drawn,
// and the default name of the screen image.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The bytes of the file at path to draw, with its SAUCE record (see ansiDrawnLength) and
// every NUL left out, given to draw in pieces as they are read (a file, a pipe or a
// device alike, whatever its size does meanwhile). False, errno set, when it cannot be
// read; what was given to draw before a read error stays given.
bool drawAnsiFile(const char* path, const std::function<void(std::string_view)>& draw);
// What drawAnsiFile holds back of the file until its end: the longest SAUCE metadata
// (the 128-byte record, a COMNT block of 255 lines, the 0x1A before them).
constexpr std::size_t kTailHeld = 128 + 5 + 255 * 64 + 1;

// Length of the bytes to draw: a trailing SAUCE record (the last 128 bytes starting
// "SAUCE"), any COMNT block before it and the 0x1A before that are metadata.
std::size_t ansiDrawnLength(const char* data, std::size_t n);
// The bytes to draw with every NUL dropped: data itself when it has none (one memchr),
// otherwise the other bytes copied into kept.
std::string_view withoutNul(std::string_view data, std::string& kept);
// INPUT with the extension of its last component replaced by .BIN (added when none), or
// .bin when the name is lower case: see vrlansi.cpp for mixed case.
std::string ansiOutputName(const std::string& input);
