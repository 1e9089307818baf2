// Helpers of the vrlansi renderer: what part of an ANSI file is drawn, and the default
// name of the screen image.
#pragma once
#include <cstddef>
#include <string>

// Length of the bytes to draw: a trailing SAUCE record (the last 128 bytes starting
// "SAUCE"), any COMNT block before it and the 0x1A before that are metadata.
std::size_t ansiDrawnLength(const char* data, std::size_t n);
// INPUT with the extension of its last component replaced by .BIN (added when none), or
// .bin when the name is lower case: see vrlansi.cpp for mixed case.
std::string ansiOutputName(const std::string& input);
