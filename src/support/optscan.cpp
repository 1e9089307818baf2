// Items of an option file held in memory. The grammar, as a scan one character at a time
// reads it: blanks are skipped; the first character after them is free text even when it
// is a brace; free text runs to the next opening brace; the name is the last run of ASCII
// letters and digits before it (more than 8 is fatal); the value runs to the first closing
// brace that no escaping tilde precedes (carriage returns between them do not count), and
// a file that ends inside a value is fatal.
#include "support/optscan.h"

#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
// glibc's <sys/platform/x86.h> is C: it spells bool _Bool, which of the C++ compilers only
// GCC takes; clang (the fuzz build, clang-tidy) is given the C++ spelling.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif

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

// Where the braces are: for each 64-byte block of the file, a bit for every '{' and one
// for every '}', worked out for a run of blocks at a time by the widest vector code the
// processor has.
using MaskFn = void (*)(const char* p, std::size_t blocks, uint64_t* open, uint64_t* close);

void masksScalar(const char* p, std::size_t blocks, uint64_t* open, uint64_t* close) {
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        uint64_t o = 0, c = 0;
        for (int i = 0; i < 64; ++i) {
            o |= static_cast<uint64_t>(p[i] == '{') << i;
            c |= static_cast<uint64_t>(p[i] == '}') << i;
        }
        open[b] = o;
        close[b] = c;
    }
}

#if defined(__x86_64__)
void masksSse2(const char* p, std::size_t blocks, uint64_t* open, uint64_t* close) {
    const __m128i ob = _mm_set1_epi8('{'), cb = _mm_set1_epi8('}');
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        uint64_t o = 0, c = 0;
        for (int i = 0; i < 4; ++i) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            o |= static_cast<uint64_t>(
                     static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, ob))))
                 << (16 * i);
            c |= static_cast<uint64_t>(
                     static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cb))))
                 << (16 * i);
        }
        open[b] = o;
        close[b] = c;
    }
}

__attribute__((target("avx2"))) void masksAvx2(const char* p, std::size_t blocks, uint64_t* open,
                                               uint64_t* close) {
    const __m256i ob = _mm256_set1_epi8('{'), cb = _mm256_set1_epi8('}');
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        uint32_t olo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, ob)));
        uint32_t ohi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, ob)));
        uint32_t clo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, cb)));
        uint32_t chi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, cb)));
        open[b] = olo | static_cast<uint64_t>(ohi) << 32;
        close[b] = clo | static_cast<uint64_t>(chi) << 32;
    }
}
#endif

// The places of the opening braces in blocks [0, blocks) of 64 bytes at p, as offsets
// from p; returns how many. out has room for 64 * blocks.
using OpensFn = std::size_t (*)(const char* p, std::size_t blocks, uint32_t* out);

inline std::size_t takeBits(uint64_t m, uint32_t base, uint32_t* out, std::size_t n) {
    while (m) {
        out[n++] = base + static_cast<uint32_t>(__builtin_ctzll(m));
        m &= m - 1;
    }
    return n;
}

std::size_t opensScalar(const char* p, std::size_t blocks, uint32_t* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < 64 * blocks; ++i)
        if (p[i] == '{') out[n++] = static_cast<uint32_t>(i);
    return n;
}

#if defined(__x86_64__)
std::size_t opensSse2(const char* p, std::size_t blocks, uint32_t* out) {
    const __m128i ob = _mm_set1_epi8('{');
    std::size_t n = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const char* q = p + 64 * b;
        __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), ob);
        __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)), ob);
        __m128i e = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32)), ob);
        __m128i g = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48)), ob);
        if (!_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, c), _mm_or_si128(e, g)))) continue;
        uint64_t m = static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a))) |
                     static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c))) << 16 |
                     static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(e))) << 32 |
                     static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(g))) << 48;
        n = takeBits(m, static_cast<uint32_t>(64 * b), out, n);
    }
    return n;
}

__attribute__((target("avx2"))) std::size_t opensAvx2(const char* p, std::size_t blocks,
                                                      uint32_t* out) {
    const __m256i ob = _mm256_set1_epi8('{');
    std::size_t n = 0;
    std::size_t b = 0;
    // Two blocks at a time while neither holds a brace, as most do not.
    for (; b + 2 <= blocks; b += 2) {
        const char* q = p + 64 * b;
        __m256i v0 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), ob);
        __m256i v1 =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32)), ob);
        __m256i v2 =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 64)), ob);
        __m256i v3 =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 96)), ob);
        __m256i any = _mm256_or_si256(_mm256_or_si256(v0, v1), _mm256_or_si256(v2, v3));
        if (_mm256_testz_si256(any, any)) continue;
        uint64_t m0 = static_cast<uint32_t>(_mm256_movemask_epi8(v0)) |
                      static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(v1))) << 32;
        uint64_t m1 = static_cast<uint32_t>(_mm256_movemask_epi8(v2)) |
                      static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(v3))) << 32;
        n = takeBits(m0, static_cast<uint32_t>(64 * b), out, n);
        n = takeBits(m1, static_cast<uint32_t>(64 * b + 64), out, n);
    }
    for (; b < blocks; ++b) {
        const char* q = p + 64 * b;
        __m256i lo = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), ob);
        __m256i hi =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32)), ob);
        if (_mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_or_si256(lo, hi))) continue;
        uint64_t m = static_cast<uint32_t>(_mm256_movemask_epi8(lo)) |
                     static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32;
        n = takeBits(m, static_cast<uint32_t>(64 * b), out, n);
    }
    return n;
}

__attribute__((target("avx512f,avx512bw"))) std::size_t opensAvx512(const char* p,
                                                                    std::size_t blocks,
                                                                    uint32_t* out) {
    const __m512i ob = _mm512_set1_epi8('{');
    std::size_t n = 0;
    std::size_t b = 0;
    // Two blocks at a time while neither holds a brace, as most do not.
    for (; b + 2 <= blocks; b += 2) {
        const char* q = p + 64 * b;
        const uint64_t m0 = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(q), ob);
        const uint64_t m1 = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(q + 64), ob);
        if ((m0 | m1) == 0) continue;
        n = takeBits(m0, static_cast<uint32_t>(64 * b), out, n);
        n = takeBits(m1, static_cast<uint32_t>(64 * b + 64), out, n);
    }
    for (; b < blocks; ++b) {
        const uint64_t m = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + 64 * b), ob);
        if (m) n = takeBits(m, static_cast<uint32_t>(64 * b), out, n);
    }
    return n;
}
#endif

struct Path {
    const char* name;
    MaskFn masks;
    OpensFn opens;
};

const Path& chosenPath() {
    static const Path path = [] {
#if defined(__x86_64__)
        // VRLDIAG_SIMD: baseline or sse2, scalar, avx2, avx512, or auto (the default: the
        // widest); a path the processor lacks gives the widest it has below it.
        const char* wanted = std::getenv("VRLDIAG_SIMD");
        const std::string w = wanted ? wanted : "auto";
        if (w == "baseline" || w == "sse2") return Path{"sse2", masksSse2, opensSse2};
        if (w == "scalar") return Path{"scalar", masksScalar, opensScalar};
        // The C library has asked the processor already; libgcc's own probe would ask it
        // again at every start, and each question costs microseconds in a virtual machine.
        if (w != "avx2" && CPU_FEATURE_ACTIVE(AVX512BW))
            return Path{"avx512", masksAvx2, opensAvx512};
        if (CPU_FEATURE_ACTIVE(AVX2)) return Path{"avx2", masksAvx2, opensAvx2};
        return Path{"sse2", masksSse2, opensSse2};
#else
        return Path{"scalar", masksScalar, opensScalar};
#endif
    }();
    return path;
}

// Walks the braces of a file in order: the next '{' or '}' at or after a position.
class Braces {
public:
    Braces(const char* d, std::size_t size) : d_(d), size_(size), fill_(chosenPath().masks) {}

    // The next '{' (open) or '}' at or after from; size when there is none.
    std::size_t next(bool open, std::size_t from) {
        for (int blocks = 0;; ++blocks) {
            if (from >= size_) return size_;
            // Past a few empty blocks (long free text), memchr strides on faster.
            if (blocks == 4) {
                const void* hit = std::memchr(d_ + from, open ? '{' : '}', size_ - from);
                return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - d_) : size_;
            }
            std::size_t block = from / 64;
            if (block < first_ || block >= first_ + count_) load(block);
            uint64_t m = (open ? open_ : close_)[block - first_] & (~0ull << (from % 64));
            if (m) {
                std::size_t at = block * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
                return at < size_ ? at : size_;
            }
            from = (block + 1) * 64;
        }
    }

private:
    static constexpr std::size_t kRun = 64;  // blocks worked out at a time (4 KiB)
    void load(std::size_t block) {
        std::size_t blocks = (size_ + 63) / 64;
        count_ = blocks - block < kRun ? blocks - block : kRun;
        first_ = block;
        fill_(d_ + block * 64, count_, open_, close_);
    }
    const char* d_;
    std::size_t size_;
    MaskFn fill_;
    std::size_t first_ = 0, count_ = 0;
    uint64_t open_[kRun], close_[kRun];
};

// The closing brace of a value that starts at start; size when there is none.
std::size_t valueEnd(const char* d, std::size_t size, std::size_t start, Braces& braces) {
    std::size_t from = start;
    for (;;) {
        std::size_t end = braces.next(false, from);
        if (end >= size) return size;
        if (end == start || (d[end - 1] != '~' && d[end - 1] != '\r')) return end;
        std::size_t tildes = 0;
        for (std::size_t i = end; i > start; --i) {
            char c = d[i - 1];
            if (c == '~')
                ++tildes;
            else if (c != '\r')
                break;
        }
        if (tildes % 2 == 0) return end;
        from = end + 1;
    }
}

// The first byte at or after pos that is no blank; size when there is none.
inline std::size_t skipBlanks(const char* d, std::size_t size, std::size_t pos) {
#if defined(__x86_64__)
    // Sixteen bytes at a time (the padding after the file makes the last read safe).
    const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t' - 1),
                  cr = _mm_set1_epi8('\r' + 1);
    while (pos < size) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + pos));
        __m128i ctl = _mm_and_si128(_mm_cmpgt_epi8(v, tab), _mm_cmplt_epi8(v, cr));
        unsigned blanks =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ctl, _mm_cmpeq_epi8(v, space))));
        if (blanks != 0xFFFF) {
            pos += static_cast<std::size_t>(__builtin_ctz(~blanks));
            return pos < size ? pos : size;
        }
        pos += 16;
    }
    return size;
#else
    while (pos < size && blankAt(d, pos)) ++pos;
    return pos;
#endif
}

// The last run of letters and digits in [from, to): [begin, end), its length cut at 9
// (9 means longer than a name may be; begin is then where the first 9 begin).
inline void nameBefore(const char* d, std::size_t from, std::size_t to, std::size_t& begin,
                       std::size_t& end) {
#if defined(__x86_64__)
    if (to - from >= 16) {
        // The sixteen bytes before the brace, one bit each for a letter or digit.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + to - 16));
        __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
        __m128i up = _mm_or_si128(v, _mm_set1_epi8(0x20));
        __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(up, _mm_set1_epi8('a' - 1)),
                                       _mm_cmplt_epi8(up, _mm_set1_epi8('z' + 1)));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
        if (m) {
            unsigned last = 31u - static_cast<unsigned>(__builtin_clz(m));  // bit of the run's end
            unsigned gaps = ~m & ((1u << last) - 1u);
            unsigned first = gaps ? 32u - static_cast<unsigned>(__builtin_clz(gaps)) : 0u;
            if (first > 0 || last + 1 - first >= 9) {
                end = to - 16 + last + 1;
                begin = end - (last + 1 - first < 9 ? last + 1 - first : 9);
                return;
            }
        }
    }
#endif
    end = to;
    while (end > from && !alnumAt(d, end - 1)) --end;
    begin = end;
    while (begin > from && alnumAt(d, begin - 1) && end - begin < 9) --begin;
}

// Parses items from index.resume on until one bears the wanted name (its number), or the
// file's tail is known (-1).
long parseOn(Index& x, const Wanted& w) {
    const char* d = x.data;
    const std::size_t size = x.size;
    std::size_t pos = x.resume;
    Braces braces(d, size);
    for (;;) {
        pos = skipBlanks(d, size, pos);
        if (pos >= size) break;
        const std::size_t itemStart = pos;
        const std::size_t brace = braces.next(true, itemStart + 1);
        if (brace >= size) break;
        std::size_t begin, end;
        nameBefore(d, itemStart, brace, begin, end);
        if (end - begin > 8) {
            while (begin > itemStart && alnumAt(d, begin - 1)) --begin;
            copyName(x.tailName, d + begin, 8);
            x.tail = Tail::LongName;
            x.tailAt = itemStart;
            x.resume = itemStart;
            return -1;
        }
        const std::size_t close = valueEnd(d, size, brace + 1, braces);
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

// The search that comes first on a file nothing is known of yet: it goes from opening
// brace to opening brace, looks only at the name before each, and tells from the bytes
// around a brace whether it opens an item's value, instead of reading every item.
//
// After a closing brace that no odd run of tildes precedes, the scan is in free text,
// whatever came before: either the brace ended a value, or it stood in free text. Between
// it and a later point, the first opening brace opens a value, unless only blanks come
// before it and the closing brace ended a value (then it is the next item's first
// character, and the opening brace after it opens a value).
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr int kUndecided = -1;
constexpr int kDeepest = 16;  // past this many closing braces back, the caller parses

bool escaped(const char* d, std::size_t close) {
    std::size_t tildes = 0;
    for (std::size_t i = close; i > 0; --i) {
        char c = d[i - 1];
        if (c == '~')
            ++tildes;
        else if (c != '\r')
            break;
    }
    return tildes % 2 != 0;
}

// The last closing brace before q that no odd run of tildes precedes; kNone when none.
std::size_t lastClosing(const char* d, std::size_t q) {
    while (q > 0) {
        const void* hit = memrchr(d, '}', q);
        if (!hit) return kNone;
        std::size_t c = static_cast<std::size_t>(static_cast<const char*>(hit) - d);
        if (!escaped(d, c)) return c;
        q = c;
    }
    return kNone;
}

std::size_t firstOpen(const char* d, std::size_t from, std::size_t to) {
    if (from >= to) return kNone;
    const void* hit = std::memchr(d + from, '{', to - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - d) : kNone;
}

bool allBlank(const char* d, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (!blankAt(d, i)) return false;
    return true;
}

// The opening brace of a value between from (just after the closing brace c, or the file's
// start) and to: its place, kNone, or kUndecided as a place when it cannot be told.
int endedValue(const char* d, std::size_t c, int depth);

std::size_t openerBetween(const char* d, std::size_t c, std::size_t to, int depth,
                          bool& undecided) {
    const std::size_t from = c == kNone ? 0 : c + 1;
    const std::size_t q1 = firstOpen(d, from, to);
    if (q1 == kNone) return kNone;
    if (!allBlank(d, from, q1)) return q1;
    const int fresh = c == kNone ? 1 : endedValue(d, c, depth + 1);
    if (fresh == kUndecided) {
        undecided = true;
        return kNone;
    }
    if (!fresh) return q1;
    return firstOpen(d, q1 + 1, to);
}

// Whether the closing brace at c ended a value: 1, 0, or kUndecided.
int endedValue(const char* d, std::size_t c, int depth) {
    if (depth > kDeepest) return kUndecided;
    bool undecided = false;
    std::size_t open = openerBetween(d, lastClosing(d, c), c, depth, undecided);
    if (undecided) return kUndecided;
    return open != kNone ? 1 : 0;
}

struct SearchResult {
    bool decided = false;
    Found found;
};

// The name of the item whose value the brace at q opens, c being the last closing brace
// before q: false when it cannot be told here.
bool nameOf(const char* d, std::size_t q, std::size_t c, std::size_t& begin, std::size_t& end) {
    const std::size_t from = c == kNone ? 0 : c + 1;
    nameBefore(d, from, q, begin, end);
    if (begin < end || c == kNone) return true;
    // No name since the closing brace: the item's name is empty if that brace ended a
    // value; if it stood in free text, the name may lie before it.
    return endedValue(d, c, 0) == 1;
}

void takeLongName(const char* d, std::size_t from, std::size_t begin, Found& f) {
    while (begin > from && alnumAt(d, begin - 1)) --begin;
    copyName(f.name, d + begin, 8);
    f.outcome = Outcome::LongName;
}

SearchResult searchFirst(const Index& x, const Wanted& w) {
    SearchResult r;
    const char* d = x.data;
    const std::size_t size = x.size;
    Braces braces(d, size);
    const OpensFn opens = chosenPath().opens;
    constexpr std::size_t kRunBlocks = 64;  // 4 KiB of the file at a time
    uint32_t at[64 * kRunBlocks];
    const std::size_t blocks = (size + 63) / 64;
    for (std::size_t first = 0; first < blocks; first += kRunBlocks) {
        const std::size_t base = first * 64;
        const std::size_t found =
            opens(d + base, blocks - first < kRunBlocks ? blocks - first : kRunBlocks, at);
        for (std::size_t k = 0; k < found; ++k) {
            const std::size_t q = base + at[k];
            if (q >= size) break;
            std::size_t begin, end;
            // Most braces: a name of at most 8 characters, then at most one other character,
            // and not the one wanted.
            std::size_t e = q;
            if (e >= 10 && !alnumAt(d, e - 1)) --e;
            if (e >= 10 && alnumAt(d, e - 1) && !alnumAt(d, e - 9)) {
                bool named = e > w.len && !alnumAt(d, e - w.len - 1);
                for (std::size_t i = 0; named && i < w.len; ++i)
                    named = upper(d[e - w.len + i]) == w.upper[i];
                if (!named) continue;
            }
            nameBefore(d, 0, q, begin, end);
            const std::size_t run = end - begin;
            const bool longName = run > 8;
            const bool named = run == w.len && [&] {
                for (std::size_t i = 0; i < w.len; ++i)
                    if (upper(d[begin + i]) != w.upper[i]) return false;
                return true;
            }();
            if (!longName && !named) continue;
            // A candidate: does the brace open a value, and is that its item's name?
            const std::size_t c = lastClosing(d, q);
            bool undecided = false;
            const std::size_t open = openerBetween(d, c, q + 1, 0, undecided);
            if (undecided) return r;
            if (open != q) continue;
            if (!nameOf(d, q, c, begin, end)) return r;
            const std::size_t from = c == kNone ? 0 : c + 1;
            if (end - begin > 8) {
                takeLongName(d, from, begin, r.found);
                r.decided = true;
                return r;
            }
            if (end - begin != w.len) continue;
            bool same = true;
            for (std::size_t i = 0; i < w.len; ++i)
                same = same && upper(d[begin + i]) == w.upper[i];
            if (!same) continue;
            const std::size_t close = valueEnd(d, size, q + 1, braces);
            if (close >= size) {
                copyName(r.found.name, d + begin, end - begin);
                r.found.outcome = Outcome::Unclosed;
            } else {
                r.found.outcome = Outcome::Value;
                r.found.valueStart = q + 1;
                r.found.valueEnd = close;
            }
            r.decided = true;
            return r;
        }
    }
    // No such item and no long name: the file ends cleanly or inside a value.
    const std::size_t c = lastClosing(d, size);
    bool undecided = false;
    const std::size_t open = openerBetween(d, c, size, 0, undecided);
    if (undecided) return r;
    if (open != kNone) {
        const std::size_t oc = lastClosing(d, open);
        std::size_t begin, end;
        if (!nameOf(d, open, oc, begin, end)) return r;
        if (end - begin > 8) return r;  // a long name that the search above passed by
        copyName(r.found.name, d + begin, end - begin);
        r.found.outcome = Outcome::Unclosed;
    }
    r.decided = true;
    return r;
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
    x.searched = false;
}

Found find(Index& x, const char* name) {
    Found f;
    const Wanted w = wanted(name);
    // The first lookup of a file searches; the lookups after it parse, and keep items.
    if (x.items.empty() && x.tail == Tail::Unparsed && !x.searched && w.possible && w.len > 0) {
        x.searched = true;
        SearchResult r = searchFirst(x, w);
        if (r.decided) return r.found;
    }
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
    case Tail::LongName: f.outcome = Outcome::LongName; break;
    case Tail::Unclosed: f.outcome = Outcome::Unclosed; break;
    default: f.outcome = Outcome::None; return f;
    }
    std::memcpy(f.name, x.tailName, sizeof f.name);
    return f;
}

const char* simdPath() { return chosenPath().name; }

}  // namespace optscan
