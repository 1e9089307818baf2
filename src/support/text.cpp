// Text routines: comparisons without case, bounded copies, trimming, the SPR formatter.
#include "support/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/dosfs.h"
#include "support/fail.h"

bool isBlank(int c) { return c == ' ' || (c >= 9 && c <= 13); }

bool isAlnumAscii(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int sameText(const char* a, const char* b) {
    if (!a || !b) return a == b ? 1 : 0;
    for (;; ++a, ++b) {
        if (plat::dosUpper(*a) != plat::dosUpper(*b)) return 0;
        if (*a == '\0') return 1;
    }
}

int startsWithText(const char* prefix, const char* text) {
    if (!prefix) return 1;
    if (!text) text = "";
    for (; *prefix; ++prefix, ++text)
        if (plat::dosUpper(*prefix) != plat::dosUpper(*text)) return 0;
    return 1;
}

const char* skipSpaces(const char* text) {
    while (*text == ' ') ++text;
    return text;
}

char* skipSpaces(char* text) {
    while (*text == ' ') ++text;
    return text;
}

namespace {
// Copies at most size - 1 characters of src into dest; returns how many.
int copyAtMost(char* dest, const char* src, int size) {
    if (!src) src = "";
    int n = 0;
    while (n < size - 1 && src[n] != '\0') {
        dest[n] = src[n];
        ++n;
    }
    return n;
}
}  // namespace

char* copyBounded(char* dest, const char* src, int size) {
    if (size <= 0) return dest;
    dest[copyAtMost(dest, src, size)] = '\0';
    return dest;
}

char* copyPadded(char* dest, const char* src, int size) {
    if (size <= 0) return dest;
    int n = copyAtMost(dest, src, size);
    std::memset(dest + n, 0, static_cast<std::size_t>(size - n));
    return dest;
}

char* appendPadded(char* dest, const char* src, int size) {
    if (size <= 0) return dest;
    int used = static_cast<int>(strnlen(dest, static_cast<std::size_t>(size)));
    // A field without its zero byte has no room left.
    if (used < size) copyPadded(dest + used, src, size - used);
    return dest;
}

int trimmedLength(const char* text) {
    int n = static_cast<int>(std::strlen(text));
    while (n > 0 && (isBlank(static_cast<unsigned char>(text[n - 1])) || text[n - 1] == 26)) --n;
    return n;
}

char* trimEnd(char* text) {
    text[trimmedLength(text)] = '\0';
    return text;
}

namespace {
constexpr int kSprBuffers = 4;
constexpr int kSprSize = 120;
char sprBuffers[kSprBuffers][kSprSize];
int sprLast = kSprBuffers - 1;
}  // namespace

char* SPR(const char* fmt, ...) {
    // The caller is named by the address the call returns to, split as segment:offset.
    auto caller = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    sprLast = (sprLast + 1) % kSprBuffers;
    char* out = sprBuffers[sprLast];
    // Formatted apart first: an argument may be an older SPR result held in this buffer.
    char work[kSprSize];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(work, sizeof work, fmt, ap);
    va_end(ap);
    if (n < 0) work[0] = '\0';
    std::memcpy(out, work, sizeof work);
    if (n >= kSprSize)
        supportFatal("OVERSIZED SPR() CALL FROM %04X:%04X\n\"%s\"",
                     static_cast<unsigned>(static_cast<uint16_t>(caller >> 16)),
                     static_cast<unsigned>(static_cast<uint16_t>(caller)), out);
    return out;
}
