// The option file scanner as it was before option files were kept in memory: a scan from
// the file's first byte on every lookup, the file read in blocks, one brace after another.
// The tests compare the kept index and its scanner against it, byte for byte and fatal
// message for fatal message. (Used by one test file only: its state is its own.)
#pragma once
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/dosfs.h"
#include "support/fail.h"
#include "support/memory.h"
#include "support/text.h"

namespace optref {

namespace {

// The value buffer: created at the first lookup, replaced when a lookup asks for more.
char* valueBuf = nullptr;
uint16_t valueCap = 0;

char optionName[9];  // the current item's name, up to 8 characters

// The file being scanned: bytes [0, len) of buf are read, pos is the next byte to look at.
constexpr std::size_t kBlock = 64 * 1024;
constexpr std::size_t kCompactAt = kBlock;
char staticBlock[2 * kBlock];

struct Source {
    FILE* file = nullptr;
    char* data = staticBlock;
    std::size_t cap = sizeof staticBlock;
    std::vector<char> heap;  // used instead of staticBlock once an item needs more room
    std::size_t len = 0;
    std::size_t pos = 0;
    bool ended = false;
};
Source src;

// Reads the next block; false at the end of the file.
bool readMore() {
    if (src.ended) return false;
    try {
        if (src.len == src.cap) {
            std::vector<char> bigger(2 * src.cap);
            std::memcpy(bigger.data(), src.data, src.len);
            src.heap.swap(bigger);
            src.data = src.heap.data();
            src.cap = src.heap.size();
        }
    } catch (const std::bad_alloc&) {
        supportOutOfMemory();
    }
    std::size_t got = std::fread(src.data + src.len, 1, src.cap - src.len, src.file);
    if (got == 0) {
        src.ended = true;
        return false;
    }
    src.len += got;
    return true;
}

// Index of the next byte c at or after from, reading on as needed; -1 when the file ends.
long findByte(char c, std::size_t from) {
    for (;;) {
        if (from < src.len) {
            const void* hit = std::memchr(src.data + from, c, src.len - from);
            if (hit) return static_cast<const char*>(hit) - src.data;
            from = src.len;
        }
        if (!readMore()) return -1;
    }
}

[[noreturn]] void scanFatal(const char* fmt, const char* name) {
    std::fclose(src.file);
    src.file = nullptr;
    supportFatal(fmt, name, "the .MSG file");
}

bool isEscapable(char c) { return c == '}' || c == '~' || c == '|' || c == ']'; }

// The current item's value as it stands in the file: [valueStart, valueEnd), up to its
// closing brace.
std::size_t valueStart = 0, valueEnd = 0;

// Character classes by table: the scan tests every byte of names and item gaps.
struct Classes {
    bool blank[256] = {}, alnum[256] = {};
    Classes() {
        for (int c = 0; c < 256; ++c) {
            blank[c] = isBlank(c);
            alnum[c] = isAlnumAscii(c);
        }
    }
};
const Classes classes;
bool blankAt(std::size_t i) { return classes.blank[static_cast<unsigned char>(src.data[i])]; }
bool alnumAt(std::size_t i) { return classes.alnum[static_cast<unsigned char>(src.data[i])]; }

// Copies a value character by character from src.pos (just after its opening brace) into
// the value buffer, to its closing brace. The value is cut at the buffer's capacity minus 1
// without notice; the scan goes on to the real closing brace.
void copyValue() {
    const std::size_t limit = valueCap - 1u;
    std::size_t n = 0;
    bool marked = false;     // the previous character was an escaping tilde
    bool tildeKept = false;  // that tilde went into the value
    for (;;) {
        if (src.pos >= src.len && !readMore())
            scanFatal("After \"%s {\", we can't find a normal \"}\" in %s", optionName);
        char c = src.data[src.pos++];
        if (c == '\r') continue;
        if (marked) {
            marked = false;
            if (isEscapable(c) && tildeKept) --n;  // the tilde is taken back out
            if (n < limit) valueBuf[n++] = c;
            continue;
        }
        if (c == '}') break;
        tildeKept = false;
        if (c == '~') {
            marked = true;
            tildeKept = n < limit;
        }
        if (n < limit) valueBuf[n++] = c;
    }
    valueBuf[n] = '\0';
}

// Finds the end of the value after an opening brace (src.pos is just after it) without
// copying it: a closing brace ends the value unless an odd run of tildes (carriage returns
// between them do not count) comes right before it. The value is copied only when it is
// asked for.
void readValue() {
    std::size_t from = src.pos;
    for (;;) {
        long close = findByte('}', from);
        if (close < 0) scanFatal("After \"%s {\", we can't find a normal \"}\" in %s", optionName);
        std::size_t end = static_cast<std::size_t>(close);
        std::size_t tildes = 0;
        for (std::size_t i = end; i > src.pos; --i) {
            char c = src.data[i - 1];
            if (c == '~')
                ++tildes;
            else if (c != '\r')
                break;
        }
        if (tildes % 2 == 0) {
            valueStart = src.pos;
            valueEnd = end;
            src.pos = end + 1;
            return;
        }
        from = end + 1;
    }
}

// Puts the current item's value into the value buffer.
void takeValue() {
    const char* start = src.data + valueStart;
    std::size_t span = valueEnd - valueStart;
    if (std::memchr(start, '~', span) || std::memchr(start, '\r', span)) {
        std::size_t resume = src.pos;
        src.pos = valueStart;
        copyValue();
        src.pos = resume;
        return;
    }
    std::size_t n = span < valueCap - 1u ? span : valueCap - 1u;
    std::memcpy(valueBuf, start, n);
    valueBuf[n] = '\0';
}

// Reads the next item: its name into optionName and its value (see readValue).
// 1 when an item was read, 0 when the file ended first.
int nextOption() {
    // Nothing before the next item is looked at again: in a large file its bytes make room,
    // so the buffer stays near the size of the largest item (the static block for items
    // up to 64 KiB).
    if (src.pos >= kCompactAt) {
        src.len -= src.pos;
        std::memmove(src.data, src.data + src.pos, src.len);
        src.pos = 0;
    }
    for (;;) {
        if (src.pos >= src.len && !readMore()) return 0;
        if (!blankAt(src.pos)) break;
        ++src.pos;
    }
    // The first non-blank character is free text even when it is a brace.
    std::size_t itemStart = src.pos;
    long brace = findByte('{', itemStart + 1);
    if (brace < 0) {
        src.pos = src.len;
        return 0;
    }
    // The name is the last run of alphanumerics before the brace; a run keeps at most
    // 9 characters, and 9 kept means the name is too long.
    std::size_t end = static_cast<std::size_t>(brace);
    while (end > itemStart && !alnumAt(end - 1)) --end;
    std::size_t begin = end;
    while (begin > itemStart && alnumAt(begin - 1)) --begin;
    std::size_t runLen = end - begin;
    std::size_t kept = runLen < 8 ? runLen : 8;
    std::memcpy(optionName, src.data + begin, kept);
    optionName[kept] = '\0';
    if (runLen > 8) scanFatal("Option name \"%s...\" is too long in %s", optionName);
    src.pos = static_cast<std::size_t>(brace) + 1;
    readValue();
    return 1;
}

void ensureCapacity(uint16_t request) {
    // A buffer must hold at least its zero byte.
    if (request == 0) request = 1;
    if (valueBuf && request <= valueCap) return;
    freeBlock(valueBuf);  // its contents are dropped with it
    valueBuf = static_cast<char*>(allocOrStop(request));
    valueCap = request;
}

// One self-contained lookup; the whole value, or null.
char* lookup(const char* file, const char* name, uint16_t capacity) {
    ensureCapacity(capacity);
    if (!file || !name) return nullptr;
    src.file = plat::dosOpen(file, "rb");
    if (!src.file) return nullptr;
    std::setvbuf(src.file, nullptr, _IONBF, 0);  // reads go straight into the scan buffer
    src.len = src.pos = 0;
    src.ended = false;
    char* found = nullptr;
    while (nextOption()) {
        if (sameText(optionName, name)) {
            takeValue();
            found = valueBuf;
            break;
        }
    }
    std::fclose(src.file);
    src.file = nullptr;
    return found;
}

// The start of the value's last word; blanks after it stay.
char* lastWord(char* value) {
    std::size_t n = std::strlen(value);
    if (n == 0) return value;
    std::size_t i = n - 1;
    while (i > 0 && isBlank(static_cast<unsigned char>(value[i]))) --i;
    if (i == 0) return value;
    while (i > 0 && !isBlank(static_cast<unsigned char>(value[i]))) --i;
    if (i == 0) return value;
    return value + i + 1;
}

}  // namespace

// The whole value with the given capacity request, or null (fatal conditions go through
// supportFatal, as the scanner's do).
inline char* findText(const char* file, const char* name, uint16_t capacity) {
    return lookup(file, name, capacity);
}

inline char* findLastWord(const char* file, const char* name) {
    char* value = lookup(file, name, 200);
    return value ? lastWord(value) : nullptr;
}

}  // namespace optref
