// Building a line in a fixed buffer without allocation, for text written with write(2)
// from a signal handler or at an exit where the heap may not be safe to use.
#pragma once

#include <cstddef>

namespace plat {

inline void appendTextTo(char* buf, std::size_t& n, const char* text) {
    while (*text) buf[n++] = *text++;
}

// A count or a screen coordinate, never negative, in decimal.
inline void appendNumberTo(char* buf, std::size_t& n, long v) {
    char digits[24];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && len < 24);
    while (len > 0) buf[n++] = digits[--len];
}

}  // namespace plat
