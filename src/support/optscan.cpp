// Items of an option file held in memory. The grammar, as a scan one character at a time
// reads it: blanks are skipped; the first character after them is free text even when it
// is a brace; free text runs to the next opening brace; the name is the last run of ASCII
// letters and digits before it (more than 8 is fatal); the value runs to the first closing
// brace that no escaping tilde precedes (carriage returns between them do not count), and
// a file that ends inside a value is fatal.
#include "support/optscan.h"

#include <cstring>

namespace optscan {

namespace {

struct Classes {
    bool blank[256] = {}, alnum[256] = {};
    Classes() {
        for (int c = 0; c < 256; ++c) {
            blank[c] = c == ' ' || (c >= '\t' && c <= '\r');
            alnum[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        }
    }
};
const Classes classes;

inline bool blankAt(const char* d, std::size_t i) {
    return classes.blank[static_cast<unsigned char>(d[i])];
}
inline bool alnumAt(const char* d, std::size_t i) {
    return classes.alnum[static_cast<unsigned char>(d[i])];
}
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// A name of up to 8 characters as one number: upper case, one byte each, zero after.
uint64_t packName(const char* p, std::size_t n) {
    uint64_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
        k |= static_cast<uint64_t>(static_cast<unsigned char>(upper(p[i]))) << (8 * i);
    return k;
}

// The wanted name, when an item can bear it (at most 8 letters and digits).
struct Wanted {
    bool possible = false;
    std::size_t len = 0;
    uint64_t key = 0;
    char upper[9] = {};
};

Wanted wanted(const char* name) {
    Wanted w;
    std::size_t n = std::strlen(name);
    if (n > 8) return w;
    for (std::size_t i = 0; i < n; ++i) {
        if (!classes.alnum[static_cast<unsigned char>(name[i])]) return w;
        w.upper[i] = upper(name[i]);
    }
    w.possible = true;
    w.len = n;
    w.key = packName(name, n);
    return w;
}

bool nameIs(const char* d, const Item& it, const Wanted& w) {
    if (it.nameLen != w.len) return false;
    for (std::size_t i = 0; i < w.len; ++i)
        if (upper(d[it.nameAt + i]) != w.upper[i]) return false;
    return true;
}

void copyName(char* out, const char* p, std::size_t n) {
    std::memcpy(out, p, n);
    out[n] = '\0';
}

// The closing brace of a value that starts at from; size when there is none.
std::size_t valueEnd(const char* d, std::size_t size, std::size_t start) {
    std::size_t from = start;
    for (;;) {
        const void* hit = std::memchr(d + from, '}', size - from);
        if (!hit) return size;
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(hit) - d);
        std::size_t tildes = 0;
        for (std::size_t i = end; i > start; --i) {
            char c = d[i - 1];
            if (c == '~') ++tildes;
            else if (c != '\r') break;
        }
        if (tildes % 2 == 0) return end;
        from = end + 1;
    }
}

// Parses items from index.resume on until one bears the wanted name (its number), or the
// file's tail is known (-1).
long parseOn(Index& x, const Wanted& w) {
    const char* d = x.data;
    const std::size_t size = x.size;
    std::size_t pos = x.resume;
    for (;;) {
        while (pos < size && blankAt(d, pos)) ++pos;
        if (pos >= size) break;
        const std::size_t itemStart = pos;
        const void* open = std::memchr(d + itemStart + 1, '{', size - itemStart - 1);
        if (!open) break;
        const std::size_t brace = static_cast<std::size_t>(static_cast<const char*>(open) - d);
        std::size_t end = brace;
        while (end > itemStart && !alnumAt(d, end - 1)) --end;
        std::size_t begin = end;
        while (begin > itemStart && alnumAt(d, begin - 1) && end - begin < 9) --begin;
        if (end - begin > 8) {
            while (begin > itemStart && alnumAt(d, begin - 1)) --begin;
            copyName(x.tailName, d + begin, 8);
            x.tail = Tail::LongName;
            x.tailAt = itemStart;
            x.resume = itemStart;
            return -1;
        }
        const std::size_t close = valueEnd(d, size, brace + 1);
        if (close >= size) {
            copyName(x.tailName, d + begin, end - begin);
            x.tail = Tail::Unclosed;
            x.tailAt = itemStart;
            x.resume = itemStart;
            return -1;
        }
        Item it;
        it.nameAt = begin;
        it.nameLen = static_cast<uint8_t>(end - begin);
        it.valueStart = brace + 1;
        it.valueEnd = close;
        x.items.push_back(it);
        pos = close + 1;
        if (w.possible && nameIs(d, it, w)) {
            x.resume = pos;
            return static_cast<long>(x.items.size() - 1);
        }
    }
    x.tail = Tail::Clean;
    x.resume = size;
    return -1;
}

constexpr std::size_t kTableFrom = 16;  // fewer items are compared one by one

inline std::size_t slotOf(uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// Enters the items parsed since the last call; the first item of a name keeps its place.
void extendTable(Index& x) {
    if (x.tabled == x.items.size()) return;
    if (x.table.size() < 2 * x.items.size() + 2) {
        std::size_t n = 64;
        while (n < 2 * x.items.size() + 2) n *= 2;
        x.table.assign(n, 0);
        x.tabled = 0;
    }
    const std::size_t mask = x.table.size() - 1;
    for (; x.tabled < x.items.size(); ++x.tabled) {
        const Item& it = x.items[x.tabled];
        uint64_t key = packName(x.data + it.nameAt, it.nameLen);
        for (std::size_t s = slotOf(key, mask);; s = (s + 1) & mask) {
            uint32_t e = x.table[s];
            if (e == 0) {
                x.table[s] = static_cast<uint32_t>(x.tabled + 1);
                break;
            }
            const Item& other = x.items[e - 1];
            if (packName(x.data + other.nameAt, other.nameLen) == key) break;
        }
    }
}

long known(Index& x, const Wanted& w) {
    if (!w.possible) return -1;
    if (x.items.size() < kTableFrom || x.items.size() > UINT32_MAX - 1) {
        for (std::size_t i = 0; i < x.items.size(); ++i)
            if (nameIs(x.data, x.items[i], w)) return static_cast<long>(i);
        return -1;
    }
    extendTable(x);
    const std::size_t mask = x.table.size() - 1;
    for (std::size_t s = slotOf(w.key, mask);; s = (s + 1) & mask) {
        uint32_t e = x.table[s];
        if (e == 0) return -1;
        if (nameIs(x.data, x.items[e - 1], w)) return static_cast<long>(e - 1);
    }
}

}  // namespace

void reset(Index& x, const char* data, std::size_t size) {
    x.data = data;
    x.size = size;
    x.items.clear();
    x.resume = 0;
    x.tail = Tail::Unparsed;
    x.tailName[0] = '\0';
    x.tailAt = 0;
    x.table.clear();
    x.tabled = 0;
}

Found find(Index& x, const char* name) {
    Found f;
    const Wanted w = wanted(name);
    long at = known(x, w);
    if (at < 0 && x.tail == Tail::Unparsed) at = parseOn(x, w);
    if (at >= 0) {
        const Item& it = x.items[static_cast<std::size_t>(at)];
        f.outcome = Outcome::Value;
        f.valueStart = it.valueStart;
        f.valueEnd = it.valueEnd;
        return f;
    }
    switch (x.tail) {
    case Tail::LongName:
        f.outcome = Outcome::LongName;
        break;
    case Tail::Unclosed:
        f.outcome = Outcome::Unclosed;
        break;
    default:
        f.outcome = Outcome::None;
        return f;
    }
    std::memcpy(f.name, x.tailName, sizeof f.name);
    return f;
}

const char* simdPath() { return "none"; }

}  // namespace optscan
