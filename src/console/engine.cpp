// The console output engine: text straight into the cells of the screen (or of a screen
// buffer), in the current attribute and inside a window; plain mode and ANSI mode.
//
// A text is worked through a run at a time: the scanner (engine_text.inc, built once per
// instruction set and chosen at the first text) finds the next byte that is not a plain
// glyph 64 bytes at a time, the glyphs before it are stored as one run, and an escape
// sequence is read in one go when the whole of it is in the text. Rows are reached through
// a table of row pointers, so that a full-width window scrolls by turning the table; the
// rows are put back in order before the text ends. Everything else (a sequence split
// between texts, more than two parameters, ESC D and ESC M) takes the byte-at-a-time steps.
#include "console/engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "console/video.h"
#include "platform/speaker.h"
#include "platform/video.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kRowBytes = kColumns * 2;
constexpr int kParams = 20;

enum : uint8_t { PLAIN = 0x01, GOT_ESC = 0x02, GOT_BRACKET = 0x04, IN_DIGITS = 0x08 };
constexpr uint8_t kInSequence = GOT_ESC | GOT_BRACKET | IN_DIGITS;

struct Window {
    uint8_t left, top, right, bottom, scroll;
};
constexpr Window kFullScreen = {0, 0, 79, 24, 1};

struct Engine {
    uint8_t attribute = 0x07;
    uint8_t modeBits = PLAIN;
    int16_t paramCount = 0;
    uint8_t params[kParams] = {};
    uint8_t savedRow = 0, savedColumn = 0;
    uint8_t finalLetter = 0;
    uint8_t ansiAttribute = 0x07;
    uint8_t rememberedRow = 0, rememberedColumn = 0;
    uint8_t* override = nullptr;
    uint8_t* previousOverride = nullptr;
    uint8_t tracking = 1;
    uint8_t virtualRow = 0, virtualColumn = 0;
    uint8_t switchRow = 0, switchColumn = 0;
    uint16_t bellDivisor = 1792;
    Window window = kFullScreen;
    Window previousWindow = kFullScreen;
    uint8_t regionTop = 0, regionBottom = 24;
    uint16_t charDelay = 1;
    uint8_t indexMove = 0;
};

Engine e;

// SGR codes 0 to 49: attribute = (attribute AND mask) OR value. Codes 50 to 255 are ignored.
struct Sgr {
    uint8_t mask, value;
};
constexpr Sgr kSgr[50] = {
    {0x00, 0x07}, {0xFF, 0x08}, {0xF7, 0x00}, {0xFF, 0x00}, {0xF8, 0x01}, {0xFF, 0x80},
    {0xFF, 0x80}, {0xF8, 0x70}, {0x00, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00},
    {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00},
    {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00},
    {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00},
    {0xF8, 0x00}, {0xF8, 0x04}, {0xF8, 0x02}, {0xF8, 0x06}, {0xF8, 0x01}, {0xF8, 0x05},
    {0xF8, 0x03}, {0xF8, 0x07}, {0xFF, 0x00}, {0xFF, 0x00}, {0x8F, 0x00}, {0x8F, 0x40},
    {0x8F, 0x20}, {0x8F, 0x60}, {0x8F, 0x10}, {0x8F, 0x50}, {0x8F, 0x30}, {0x8F, 0x70},
    {0xFF, 0x00}, {0xFF, 0x00},
};
// The mask and value of one code (codes from 50 on change nothing).
constexpr Sgr sgrOf(unsigned code) { return code < 50 ? kSgr[code] : Sgr{0xFF, 0x00}; }

// What a final letter does. Letters act in either case, except "r", which acts only in
// lower case; every other byte is shown.
enum Action : uint8_t {
    SHOW,
    SGR,
    UP,
    DOWN,
    RIGHT,
    LEFT,
    POSITION,
    SAVE,
    RESTORE,
    ERASE_WINDOW,
    ERASE_LINE,
    REGION
};
struct FinalTable {
    Action action[256] = {};
    constexpr FinalTable() {
        const struct {
            char letter;
            Action action;
        } letters[] = {{'M', SGR},     {'A', UP},           {'B', DOWN},      {'C', RIGHT},
                       {'D', LEFT},    {'H', POSITION},     {'F', POSITION},  {'S', SAVE},
                       {'U', RESTORE}, {'J', ERASE_WINDOW}, {'K', ERASE_LINE}};
        for (const auto& l : letters) {
            action[static_cast<uint8_t>(l.letter)] = l.action;
            action[static_cast<uint8_t>(l.letter + 32)] = l.action;
        }
        action[static_cast<uint8_t>('r')] = REGION;
    }
};
constexpr FinalTable kFinal;

// Bytes that end a run of plain glyphs: the control characters acted on, and in ANSI
// mode ESC.
struct SpecialTable {
    bool plain[256] = {};
    bool ansi[256] = {};
    constexpr SpecialTable() {
        plain[7] = plain[8] = plain[10] = plain[12] = plain[13] = true;
        for (int c = 0; c < 256; ++c) ansi[c] = plain[c];
        ansi[27] = true;
    }
};
constexpr SpecialTable kSpecial;

// The working values of one text: the cursor, the buffer written and where each of its
// rows stands now (scrolling a full-width window turns this table instead of moving rows).
// The table is a view of a ring that holds the order twice over, so that turning all 25
// rows is moving the view by one.
struct Work {
    Work() = default;
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    uint8_t* buf;
    uint8_t** rows;            // rows[r]: the cells of screen row r
    uint8_t* ring[2 * kRows];  // rows == ring + k, 0 <= k < 25, and ring[i] == ring[i + 25]
    int row, column;
    bool turned;  // the rows are not in order: put them back before the text ends
};

void rowsInOrder(Work& w) {
    for (int r = 0; r < kRows; ++r) w.ring[r] = w.ring[r + kRows] = w.buf + r * kRowBytes;
    w.rows = w.ring;
}

// The rows top to bottom of the table turned by one: up (the top row's cells become the
// bottom row's) or down.
void turnRows(Work& w, int top, int bottom, bool up) {
    w.turned = true;
    if (top == 0 && bottom == kRows - 1) {
        const std::ptrdiff_t at = w.rows - w.ring;
        w.rows = w.ring + (up ? (at == kRows - 1 ? 0 : at + 1) : (at == 0 ? kRows - 1 : at - 1));
        return;
    }
    uint8_t* order[kRows];
    std::memcpy(order, w.rows, sizeof order);
    if (up)
        std::rotate(order + top, order + top + 1, order + bottom + 1);
    else
        std::rotate(order + top, order + bottom, order + bottom + 1);
    for (int r = 0; r < kRows; ++r) w.ring[r] = w.ring[r + kRows] = order[r];
    w.rows = w.ring;
}

inline uint8_t* cellAt(Work& w) { return w.rows[w.row] + w.column * 2; }

inline void storeCell(Work& w, uint8_t c) {
    uint8_t* cell = cellAt(w);
    cell[0] = c;
    cell[1] = e.attribute;
}

// Cells from..to of a row become spaces in the current attribute, copied from a row of
// blanks made once per attribute.
void fillCells(uint8_t* row, int from, int to) {
    if (from > to) return;
    static uint8_t blanks[kRowBytes];
    static int blanksAttribute = -1;
    if (blanksAttribute != e.attribute) {
        for (int i = 0; i < kRowBytes; i += 2) {
            blanks[i] = ' ';
            blanks[i + 1] = e.attribute;
        }
        blanksAttribute = e.attribute;
    }
    std::memcpy(row + from * 2, blanks, static_cast<std::size_t>(to - from + 1) * 2);
}

// The rows the current step works in. A scroll region that no longer meets the window
// (set for another window) leaves the window's own rows.
inline void effectiveRows(int& top, int& bottom) {
    top = e.window.top;
    bottom = e.window.bottom;
    if (e.modeBits & PLAIN) return;
    int t = e.regionTop > top ? e.regionTop : top;
    int b = e.regionBottom < bottom ? e.regionBottom : bottom;
    if (t <= b) {
        top = t;
        bottom = b;
    }
}

inline bool fullWidth() { return e.window.left == 0 && e.window.right == kColumns - 1; }
inline bool fullScreen() {
    return fullWidth() && e.window.top == 0 && e.window.bottom == kRows - 1;
}

void scrollUp(Work& w, int top, int bottom) {
    const int left = e.window.left;
    if (fullWidth()) {
        if (bottom > top) turnRows(w, top, bottom, true);
    } else {
        const std::size_t bytes = static_cast<std::size_t>(e.window.right - left + 1) * 2;
        for (int r = top; r < bottom; ++r)
            std::memcpy(w.rows[r] + left * 2, w.rows[r + 1] + left * 2, bytes);
    }
    fillCells(w.rows[bottom], left, e.window.right);
}

void scrollDown(Work& w, int top, int bottom) {
    const int left = e.window.left;
    if (fullWidth()) {
        if (bottom > top) turnRows(w, top, bottom, false);
    } else {
        const std::size_t bytes = static_cast<std::size_t>(e.window.right - left + 1) * 2;
        for (int r = bottom; r > top; --r)
            std::memcpy(w.rows[r] + left * 2, w.rows[r - 1] + left * 2, bytes);
    }
    fillCells(w.rows[top], left, e.window.right);
}

// The rows back in screen order, once per text that scrolled.
void putRowsInOrder(Work& w) {
    if (!w.turned) return;
    uint8_t ordered[plat::kScreenBytes];
    for (int r = 0; r < kRows; ++r) std::memcpy(ordered + r * kRowBytes, w.rows[r], kRowBytes);
    std::memcpy(w.buf, ordered, sizeof ordered);
    rowsInOrder(w);
    w.turned = false;
}

void newLine(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    w.column = e.window.left;
    if (w.row < bottom) {
        ++w.row;
    } else {
        w.row = bottom;
        if (e.window.scroll) scrollUp(w, top, bottom);
    }
}

void reverseLine(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    w.column = e.window.left;
    if (e.window.scroll) scrollDown(w, top, bottom);
}

void clearWindow(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    for (int r = top; r <= bottom; ++r) fillCells(w.rows[r], e.window.left, e.window.right);
    w.row = top;
    w.column = e.window.left;
}

void backspace(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    // A cursor in column 0 left of the window has nowhere further left to go: it counts as
    // at the left column. Row 0 has no row above it.
    if (w.column == e.window.left || w.column == 0) {
        if (w.row == top || w.row == 0) return;
        --w.row;
        w.column = e.window.right;
    } else {
        --w.column;
    }
    fillCells(w.rows[w.row], w.column, w.column);
}

void eraseLineEnd(Work& w) {
    if (w.column <= e.window.right) fillCells(w.rows[w.row], w.column, e.window.right);
}

void eraseWindowEnd(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    eraseLineEnd(w);
    for (int r = w.row + 1; r <= bottom; ++r) fillCells(w.rows[r], e.window.left, e.window.right);
}

void bell() {
    if (e.bellDivisor) plat::bellTone(e.bellDivisor);
}

// Store a glyph and advance; the right column of the window wraps at once.
inline void putGlyph(Work& w, uint8_t g) {
    storeCell(w, g);
    if (w.column >= e.window.right)
        newLine(w);
    else
        ++w.column;
}

void clampCursor(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    if (w.row < top) {
        w.row = top;
        if (e.indexMove) reverseLine(w);
    } else if (w.row > bottom) {
        w.row = bottom;
        if (e.indexMove) newLine(w);
    }
    if (w.column < e.window.left) w.column = e.window.left;
    if (w.column > e.window.right) w.column = e.window.right;
}

void finalLetter(Work& w, uint8_t f) {
    e.modeBits = 0;
    e.finalLetter = f;
    const uint8_t p0 = e.params[0], p1 = e.params[1];
    switch (kFinal.action[f]) {
    case SGR: {
        int n = e.paramCount == 0 ? 1 : e.paramCount;
        if (n > kParams) n = kParams;
        uint8_t attribute = e.attribute;
        for (int i = 0; i < n; ++i) {
            const Sgr code = sgrOf(e.params[i]);
            attribute = static_cast<uint8_t>((attribute & code.mask) | code.value);
        }
        e.attribute = attribute;
        return;
    }
    case POSITION:
        w.row = e.window.top + p0 - 1;
        w.column = e.window.left + p1 - 1;
        clampCursor(w);
        return;
    case UP:
        w.row -= p0;
        clampCursor(w);
        return;
    case DOWN:
        w.row += p0;
        clampCursor(w);
        return;
    case RIGHT:
        w.column += p0;
        clampCursor(w);
        return;
    case LEFT:
        w.column -= p0;
        clampCursor(w);
        return;
    case ERASE_LINE: eraseLineEnd(w); return;
    case ERASE_WINDOW:
        if (e.paramCount == 0 || p0 == 0) {
            eraseWindowEnd(w);
            return;
        }
        if (p0 == 2) {
            clearWindow(w);
            return;
        }
        break;
    case SAVE:
        e.savedRow = static_cast<uint8_t>(w.row);
        e.savedColumn = static_cast<uint8_t>(w.column);
        return;
    case RESTORE:
        w.row = e.savedRow;
        w.column = e.savedColumn;
        clampCursor(w);
        return;
    case REGION: {
        int t = e.window.top + p0 - 1, b = e.window.top + p1 - 1;
        if (p0 >= 1 && p1 >= 1 && b <= e.window.bottom && b >= t) {
            e.regionTop = static_cast<uint8_t>(t);
            e.regionBottom = static_cast<uint8_t>(b);
        }
        return;
    }
    case SHOW: break;
    }
    putGlyph(w, 27);
    putGlyph(w, '[');
    putGlyph(w, f);
}

void putCharacter(Work& w, uint8_t c);

void escapeStep(Work& w, uint8_t c) {
    e.indexMove = 0;
    const bool digit = c >= '0' && c <= '9';
    if (e.modeBits & IN_DIGITS) {
        if (digit) {
            // Values are kept in 8 bits; a parameter past the store is dropped.
            if (e.paramCount < kParams)
                e.params[e.paramCount] =
                    static_cast<uint8_t>(e.params[e.paramCount] * 10 + (c - '0'));
            return;
        }
        if (e.paramCount < kParams + 1) ++e.paramCount;
        if (c == ';') {
            e.modeBits &= static_cast<uint8_t>(~IN_DIGITS);
            return;
        }
        finalLetter(w, c);
    } else if (e.modeBits & GOT_BRACKET) {
        if (c == ';') {
            if (e.paramCount < kParams + 1) ++e.paramCount;
        } else if (digit) {
            if (e.paramCount < kParams) e.params[e.paramCount] = static_cast<uint8_t>(c - '0');
            e.modeBits |= IN_DIGITS;
        } else {
            finalLetter(w, c);
        }
    } else {
        if (c == '[') {
            e.modeBits |= GOT_BRACKET;
        } else if (c == 'D' || c == 'M') {
            e.params[0] = 1;
            e.indexMove = 1;
            finalLetter(w, c == 'D' ? 'B' : 'A');
        } else {
            putGlyph(w, 27);
            e.modeBits = 0;
            putCharacter(w, c);
        }
    }
}

// One byte, the whole way: escape state, control characters, glyph.
void putCharacter(Work& w, uint8_t c) {
    if (e.modeBits & kInSequence && !(e.modeBits & PLAIN)) {
        escapeStep(w, c);
        return;
    }
    if (!(e.modeBits & PLAIN) && c == 27) {
        e.modeBits |= GOT_ESC;
        e.paramCount = 0;
        e.params[0] = e.params[1] = 1;
        return;
    }
    switch (c) {
    case 7: bell(); return;
    case 8: backspace(w); return;
    case 10: newLine(w); return;
    case 12: clearWindow(w); return;
    case 13: w.column = e.window.left; return;
    default: putGlyph(w, c); return;
    }
}

// Byte by byte until the escape sequence in progress ends or the text does.
const uint8_t* finishSequence(Work& w, const uint8_t* p, const uint8_t* end) {
    while (p < end && (e.modeBits & kInSequence)) putCharacter(w, *p++);
    return p;
}

// Text that scrolls the whole screen: where the part of it that can still be seen starts.
//
// On a full-screen window that scrolls, a stretch of glyphs, CRs and LFs only moves the
// cursor and fills cells: each LF (and each wrap after the right column) moves the cursor
// down a row, and once it is on the bottom row, scrolls: the top row goes, the new bottom
// row is blank. So if the cursor is on the bottom row by the stretch's 25th LF from the end,
// that LF and the 24 after it all scroll, and nothing written before that LF is on the
// screen afterwards: it leaves the cursor at the left of the bottom row, which it blanked,
// and the 24 after it scroll every other row away. The text before it changes nothing else
// (no attribute, no sequence), so the engine may start after it, in that state, instead.
// Returns where to start (p when the text is not of this kind).
inline __attribute__((always_inline)) void stretchBlock(const uint8_t* b, bool ansi, uint64_t& lf,
                                                        uint64_t& other) {
    lf = other = 0;
#if defined(__x86_64__)
    const __m128i lfs = _mm_set1_epi8(10), bell = _mm_set1_epi8(7), bs = _mm_set1_epi8(8),
                  ff = _mm_set1_epi8(12), esc = _mm_set1_epi8(static_cast<char>(ansi ? 27 : 7));
    for (int q = 0; q < 4; ++q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q));
        const unsigned shift = 16u * static_cast<unsigned>(q);
        lf |=
            static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs))))
            << shift;
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, bell), _mm_cmpeq_epi8(v, bs)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, ff), _mm_cmpeq_epi8(v, esc)));
        other |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(stop))) << shift;
    }
#else
    for (int i = 0; i < 64; ++i) {
        const uint8_t c = b[i];
        lf |= static_cast<uint64_t>(c == 10) << i;
        other |= static_cast<uint64_t>(c == 7 || c == 8 || c == 12 || (ansi && c == 27)) << i;
    }
#endif
}

const uint8_t* skipScrolledText(Work& w, const uint8_t* p, const uint8_t* end) {
    constexpr std::size_t kNeeded = 25 + 64;  // fewer bytes cannot be worth a look
    if (static_cast<std::size_t>(end - p) < kNeeded || (e.modeBits & kInSequence) ||
        !fullScreen() || !e.window.scroll)
        return p;
    int top, bottom;
    effectiveRows(top, bottom);
    if (top != 0 || bottom != kRows - 1) return p;
    const bool ansi = !(e.modeBits & PLAIN);
    // The stretch: whole 64-byte blocks from p with no byte that stops a run but CR and LF.
    const std::size_t blocks = static_cast<std::size_t>(end - p) / 64;
    std::size_t stretch = 0, lfs = 0;  // LFs in it, counted up to 50 (all that matters)
    for (; stretch < blocks; ++stretch) {
        uint64_t lf, other;
        stretchBlock(p + 64 * stretch, ansi, lf, other);
        if (other) break;
        if (lfs < 2 * kRows) lfs += static_cast<std::size_t>(__builtin_popcountll(lf));
    }
    // The cursor goes down a row at each LF at least, so the LFs before the 25th from the
    // end bring it to the bottom row when there are enough of them.
    if (lfs < 25 || static_cast<std::size_t>(w.row) + (lfs - 25) < kRows - 1) return p;
    std::size_t later = 0;  // LFs after the block looked at
    for (std::size_t b = stretch; b-- > 0;) {
        uint64_t lf, other;
        stretchBlock(p + 64 * b, ansi, lf, other);
        const std::size_t here = static_cast<std::size_t>(__builtin_popcountll(lf));
        if (later + here < 25) {
            later += here;
            continue;
        }
        for (std::size_t drop = 25 - later - 1; drop > 0; --drop)
            lf &= ~(uint64_t{1} << (63 - __builtin_clzll(lf)));  // LFs after the one wanted
        const uint8_t* at = p + 64 * b + (63 - __builtin_clzll(lf));
        w.row = kRows - 1;
        w.column = 0;
        fillCells(w.rows[w.row], 0, kColumns - 1);
        return at + 1;
    }
    return p;
}

// A short CSI sequence read from the 8 bytes after its "[" (byte i of the word is the i-th):
// with at most two parameters of at most two digits and a final byte from '@' on, it is
// "fast", and its count, parameters and final letter are those the steps byte by byte give.
struct CsiReading {
    bool fast;
    uint8_t count, value0, value1, finalLetter;
    uint8_t length;  // bytes after "[", the final byte with them
};

inline __attribute__((always_inline)) CsiReading readCsi(uint64_t word) {
    constexpr uint64_t kHigh = 0x8080808080808080u;
    const uint64_t x = word ^ 0x3030303030303030u;  // a digit's byte becomes its value
    // Bit 7 of byte i: that byte is no digit. A sentinel in the top byte ends every count.
    const uint64_t nondigit =
        ((((x & ~kHigh) + 0x7676767676767676u) | x) & kHigh) | (uint64_t{1} << 63);
    const unsigned len0 = static_cast<unsigned>(__builtin_ctzll(nondigit)) >> 3;
    const unsigned more = ((word >> (8 * len0)) & 0xFF) == ';';
    const unsigned start1 = (len0 + 1) & 7;  // where a second parameter starts
    const unsigned len1 =
        more * (static_cast<unsigned>(__builtin_ctzll(nondigit >> (8 * start1))) >> 3);
    const unsigned at = (len0 + more + len1) & 7;
    const uint8_t f = static_cast<uint8_t>(word >> (8 * at));
    auto decimal = [](uint64_t digits, unsigned length) {  // length 0 (the default 1), 1 or 2
        const unsigned one = length >= 1, two = length >= 2;
        const unsigned d0 = digits & 0xFF, d1 = (digits >> 8) & 0xFF;
        return one * (d0 * (1 + 9 * two) + d1 * two) + (1 - one);
    };
    CsiReading r;
    // f from '@' on is no digit and no ';', so the counts stop there.
    r.fast = len0 < 3 && len1 < 3 && f >= '@';
    r.count = static_cast<uint8_t>(more ? 1 + (len1 > 0) : len0 > 0);
    r.value0 = static_cast<uint8_t>(decimal(x, len0));
    r.value1 = static_cast<uint8_t>(decimal(x >> (8 * start1), len1));
    r.finalLetter = f;
    r.length = static_cast<uint8_t>(at + 1);
    return r;
}

// The codes of a fast SGR sequence as one mask and value: (attribute AND mask) OR value. A
// second code only when there are two (code 9 changes nothing): the first's mask and
// value, then the second's over them.
Sgr sgrOfReading(const CsiReading& r) {
    const Sgr first = sgrOf(r.value0), second = sgrOf(r.count == 2 ? r.value1 : 9u);
    return {static_cast<uint8_t>(first.mask & second.mask),
            static_cast<uint8_t>((first.value & second.mask) | second.value)};
}

// What the final letter's step takes from a fast sequence, in 16 bits: an SGR's mask (low
// byte) and value; else the two parameters.
uint16_t csiOperands(const CsiReading& r) {
    if (kFinal.action[r.finalLetter] != SGR) return static_cast<uint16_t>(r.value0 | r.value1 << 8);
    const Sgr sgr = sgrOfReading(r);
    return static_cast<uint16_t>(sgr.mask | sgr.value << 8);
}

// Fast sequences read before, kept for the next of the same bytes, by a hash of their key:
// the bytes after "[" up to and with the final byte (at most 6 of them, zero after), in the
// low 48 bits, and csiOperands in the top 16. The key holds every byte the reading looks
// at, and its length is in its bytes: those before the final byte are all below '@'. A key
// is never zero (its final byte is not), so 0 is an empty entry. 32 KiB: the table stays
// in the first-level cache beside the text and the screen.
constexpr uint64_t kCsiKeyBits = (uint64_t{1} << 48) - 1;
uint64_t knownCsi[4096];

// A sequence not kept yet (word as readCsi takes it, key and slot as its entry has them):
// its entry, kept, or 0 when it is not fast. Apart from the text loop, whose registers are
// all in use.
__attribute__((noinline)) uint64_t learnCsi(uint64_t word, uint64_t key, unsigned slot) {
    const CsiReading r = readCsi(word);
    if (!r.fast) return 0;
    return knownCsi[slot] = key | uint64_t{csiOperands(r)} << 48;
}

// The busy delay before each character: a count that the compiler may not drop.
volatile std::size_t delayCounter;

void charDelayLoop(std::size_t characters) {
    const std::size_t per = e.charDelay ? e.charDelay : 65536u;
    delayCounter = characters * per;
    while (delayCounter) delayCounter = delayCounter - 1;
}

}  // namespace

// The scanner and the run store, once for each instruction set.
#define VRL_ENGINE_ISA_SCALAR 0
#define VRL_ENGINE_ISA_SSE2 1
#define VRL_ENGINE_ISA_AVX2 2
#define VRL_ENGINE_ISA_AVX512 3

namespace scalar_path {
#define VRL_ENGINE_ISA VRL_ENGINE_ISA_SCALAR
#define VRL_ENGINE_TARGET
#include "console/engine_text.inc"
#undef VRL_ENGINE_ISA
#undef VRL_ENGINE_TARGET
}  // namespace scalar_path

#if defined(__x86_64__)
namespace sse2_path {
#define VRL_ENGINE_ISA VRL_ENGINE_ISA_SSE2
#define VRL_ENGINE_TARGET
#include "console/engine_text.inc"
#undef VRL_ENGINE_ISA
#undef VRL_ENGINE_TARGET
}  // namespace sse2_path

namespace avx2_path {
#define VRL_ENGINE_ISA VRL_ENGINE_ISA_AVX2
#define VRL_ENGINE_TARGET __attribute__((target("avx2,bmi")))
#include "console/engine_text.inc"
#undef VRL_ENGINE_ISA
#undef VRL_ENGINE_TARGET
}  // namespace avx2_path

namespace avx512_path {
#define VRL_ENGINE_ISA VRL_ENGINE_ISA_AVX512
#define VRL_ENGINE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx2,bmi")))
#include "console/engine_text.inc"
#undef VRL_ENGINE_ISA
#undef VRL_ENGINE_TARGET
}  // namespace avx512_path
#endif

namespace {

using WriteText = void (*)(Work&, const uint8_t*, const uint8_t*);

struct Path {
    const char* name;
    WriteText write;
};

constexpr Path kScalar = {"scalar", scalar_path::writeText};
#if defined(__x86_64__)
constexpr Path kBaseline = {"sse2", sse2_path::writeText};
constexpr Path kAvx2 = {"avx2", avx2_path::writeText};
constexpr Path kAvx512 = {"avx512", avx512_path::writeText};
#else
constexpr Path kBaseline = kScalar;
#endif

const Path* chosen = nullptr;

#if defined(__x86_64__)
// What this CPU and the system run, from CPUID leaves 1 and 7 and the register state the
// system saves (XCR0): AVX2 with BMI1, and AVX-512 BW and VL on top. Asked at most once,
// with three CPUID calls (in a virtual machine each one is a trip to the host).
struct Cpu {
    bool avx2 = false, avx512 = false;
};

Cpu cpu() {
    Cpu c;
    unsigned a, b, cx, d;
    if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(1, &a, &b, &cx, &d)) return c;
    if (!(cx & bit_OSXSAVE) || !(cx & bit_AVX)) return c;
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    const uint64_t xcr0 = static_cast<uint64_t>(hi) << 32 | lo;
    __cpuid_count(7, 0, a, b, cx, d);
    c.avx2 = (xcr0 & 0x06) == 0x06 && (b & bit_AVX2) && (b & bit_BMI);
    c.avx512 = c.avx2 && (xcr0 & 0xE6) == 0xE6 && (b & bit_AVX512F) && (b & bit_AVX512BW) &&
               (b & bit_AVX512VL);
    return c;
}
#endif

const Path* pathNamed(const char* name) {
    if (std::strcmp(name, "scalar") == 0) return &kScalar;
    if (std::strcmp(name, "baseline") == 0 || std::strcmp(name, kBaseline.name) == 0)
        return &kBaseline;
#if defined(__x86_64__)
    static const Cpu has = cpu();
    if (std::strcmp(name, "avx2") == 0) return has.avx2 ? &kAvx2 : nullptr;
    if (std::strcmp(name, "avx512") == 0) return has.avx512 ? &kAvx512 : nullptr;
    if (std::strcmp(name, "auto") == 0)
        return has.avx512 ? &kAvx512 : has.avx2 ? &kAvx2 : &kBaseline;
#else
    if (std::strcmp(name, "auto") == 0) return &kBaseline;
#endif
    return nullptr;
}

const Path& path() {
    if (!chosen) {
        const char* wanted = std::getenv("VRLDIAG_SIMD");
        chosen = wanted ? pathNamed(wanted) : nullptr;
        if (!chosen) chosen = pathNamed("auto");
    }
    return *chosen;
}

uint8_t* currentBuffer() {
    if (e.override) return e.override;
    screenSegment();  // the screen segment is found on first use
    return plat::videoMemory();
}

void readCursor(uint8_t& row, uint8_t& column) {
    if (e.tracking) {
        plat::biosGetCursor(&row, &column);
    } else {
        row = e.virtualRow;
        column = e.virtualColumn;
    }
}

void writeCursor(uint8_t row, uint8_t column) {
    if (e.tracking) {
        plat::biosSetCursor(row, column);
    } else {
        e.virtualRow = row;
        e.virtualColumn = column;
    }
}

// The cursor as a text starts, kept on the screen and not right of the window, so that
// every store and erase count stays inside the buffer.
void beginText(Work& w) {
    uint8_t row, column;
    readCursor(row, column);
    w.buf = currentBuffer();
    rowsInOrder(w);
    w.row = row < kRows ? row : kRows - 1;
    w.column = column > e.window.right ? e.window.right : column;
    w.turned = false;
}

void endText(const Work& w) {
    writeCursor(static_cast<uint8_t>(w.row), static_cast<uint8_t>(w.column));
}

// A long text in ANSI mode whose last part paints every cell of the screen again: only that
// part is drawn, from the state the whole text would bring it to.
//
// The part starts at a cursor position (ESC [ row ; column H), which puts the cursor where
// it says whatever went before. The text before it ("the rest") may change nothing that
// outlives it but cells, the cursor and the attribute: every escape sequence in it is a
// short one (at most two parameters: the parameters past the second are left alone) that
// ends before the part, and none saves the cursor or sets the scroll region; when the bell
// sounds, the text holds no BEL at all. The attribute it leaves is worked out from its SGR
// sequences alone. The part is then drawn twice, on a screen of bytes 0x00 and on one of
// bytes 0xFF: the engine only ever stores or copies bytes, so where the two come out alike
// in every byte (and in the engine's state after), nothing on the screen before the part
// shows after it, and that is the screen the whole text gives. Otherwise the whole text is
// drawn as usual, and so are the next few long texts, without a look at their ends.

// The bytes of one 64-byte block (n of them, at most 64) of the classes the rest's check
// looks at, a bit each.
struct Classes {
    uint64_t esc, bracket, digit, semicolon, saveOrRegion;
};

Classes classesOf(const uint8_t* b, std::size_t n) {
    Classes c{};
#if defined(__x86_64__)
    if (n == 64) {
        for (int q = 0; q < 4; ++q) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q));
            auto bits = [q](__m128i m) {
                return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(m)))
                       << (16 * q);
            };
            const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));  // digits: 0 to 9
            c.esc |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(27)));
            c.bracket |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('[')));
            c.digit |= bits(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d));
            c.semicolon |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')));
            c.saveOrRegion |= bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('s')),
                                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('S'))),
                                                _mm_cmpeq_epi8(v, _mm_set1_epi8('r'))));
        }
        return c;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t v = b[i];
        c.esc |= static_cast<uint64_t>(v == 27) << i;
        c.bracket |= static_cast<uint64_t>(v == '[') << i;
        c.digit |= static_cast<uint64_t>(v >= '0' && v <= '9') << i;
        c.semicolon |= static_cast<uint64_t>(v == ';') << i;
        c.saveOrRegion |= static_cast<uint64_t>(v == 's' || v == 'S' || v == 'r') << i;
    }
    return c;
}

// Whether the escape sequences of [p, x] can leave nothing behind but the cells, the cursor
// and the attribute (x itself being an ESC that starts a sequence), judged from the bytes'
// classes alone and erring on the side of no:
// - every ESC is followed by "[" (no ESC D or ESC M, which set the index move);
// - no ";" is followed by digits and another ";" (a third parameter would stay behind:
//   inside a sequence, only digits and ";" come before the final byte);
// - no ESC and no "s", "S" or "r" follows "[", a digit or ";" (none may be the final
//   byte of a sequence: an ESC would be taken by the one before it, the letters save the
//   cursor and set the scroll region).
// The text before p is not looked at: no sequence is in progress there.
bool restLeavesNothing(const uint8_t* p, const uint8_t* x) {
    uint64_t afterEsc = 0, afterSemicolon = 0, afterParameter = 0, carry = 0, bad = 0;
    for (const uint8_t* b = p; b <= x; b += 64) {
        const std::size_t n = x + 1 - b < 64 ? static_cast<std::size_t>(x + 1 - b) : 64;
        const Classes c = classesOf(b, n);
        const uint64_t in = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
        const uint64_t parameter = c.bracket | c.digit | c.semicolon;
        bad |= ((c.esc << 1 | afterEsc) & ~c.bracket) & in;
        bad |= (c.esc | c.saveOrRegion) & (parameter << 1 | afterParameter);
        // Each ";" starts a run of digits after it; where the run ends must not be ";".
        const uint64_t starts = c.semicolon << 1 | afterSemicolon;
        const uint64_t sum = c.digit + starts + carry;
        carry = (sum < c.digit || (carry && sum == c.digit)) ? 1 : 0;
        bad |= sum & ~c.digit & c.semicolon;
        afterEsc = c.esc >> 63;
        afterSemicolon = c.semicolon >> 63;
        afterParameter = parameter >> 63;
    }
    return !bad;
}

// The attribute at x, from the SGR sequences before it, back to the first one that sets
// every bit of it or to p (where it is start). False when one of them is not short.
bool attributeAt(const uint8_t* p, const uint8_t* x, uint8_t start, uint8_t& attribute) {
    unsigned mask = 0xFF, value = 0;  // the attribute at x is (one before AND mask) OR value
    for (const uint8_t* q = x; mask && q > p;) {
        const void* found = memrchr(p, 27, static_cast<std::size_t>(q - p));
        if (!found) break;
        q = static_cast<const uint8_t*>(found);
        uint64_t word;
        std::memcpy(&word, q + 1, sizeof word);  // the caller leaves 9 bytes from x
        const CsiReading r = readCsi(word >> 8);
        // With one ";" at most (the rest has no more), the final byte is the one the reading
        // stops at, when that is one of the seven bytes in sight.
        if (r.length > 7) return false;
        if (kFinal.action[r.finalLetter] != SGR) continue;
        if (!r.fast) return false;
        const Sgr sgr = sgrOfReading(r);
        value = (sgr.value & mask) | value;
        mask &= sgr.mask;
    }
    attribute = static_cast<uint8_t>((start & mask) | value);
    return true;
}

// The first cursor position (ESC [ row ; column H, or f) in [p, end - 9).
const uint8_t* firstPosition(const uint8_t* p, const uint8_t* end) {
    for (const uint8_t* q = p; end - q >= 9;) {
        q = static_cast<const uint8_t*>(std::memchr(q, 27, static_cast<std::size_t>(end - q - 8)));
        if (!q) return nullptr;
        uint64_t word;
        std::memcpy(&word, q + 1, sizeof word);
        const CsiReading r = readCsi(word >> 8);
        if ((word & 0xFF) == '[' && r.fast && kFinal.action[r.finalLetter] == POSITION) return q;
        ++q;
    }
    return nullptr;
}

unsigned long tailDraws = 0;
// Long texts still to be drawn whole without a look at their end, after one whose end
// could not be drawn alone: the look costs a part of a whole drawing, and the texts of one
// file tend to be alike.
int tailPause = 0;
constexpr int kTailPause = 4;

const uint8_t* drawRepaintingTail(Work& w, const uint8_t* p, const uint8_t* end) {
    constexpr std::size_t kShortest = std::size_t{128} << 10;
    constexpr std::size_t kKiB = 1024;
    if (e.modeBits & PLAIN || static_cast<std::size_t>(end - p) < kShortest) return p;
    p = finishSequence(w, p, end);  // a sequence begun by the text before
    if (static_cast<std::size_t>(end - p) < kShortest || !fullScreen() ||
        (e.bellDivisor && std::memchr(p, 7, static_cast<std::size_t>(end - p))))
        return p;
    if (tailPause > 0) {
        --tailPause;
        return p;
    }
    tailPause = kTailPause;  // until the end below is drawn alone
    // The parts tried: the shorter first, then the longer.
    const uint8_t* const longer = firstPosition(end - 40 * kKiB, end - 12 * kKiB);
    const uint8_t* const shorter = firstPosition(end - 12 * kKiB, end - kKiB);
    const uint8_t* const last = shorter ? shorter : longer;
    if (!last || !restLeavesNothing(p, last)) return p;
    const Engine before = e;
    static uint8_t screens[2][plat::kScreenBytes];
    for (const uint8_t* x : {shorter, longer}) {
        uint8_t attribute;
        if (!x || !attributeAt(p, x, before.attribute, attribute)) continue;
        ConsoleEngineState after[2];
        int row[2], column[2];
        for (int k = 0; k < 2; ++k) {
            std::memset(screens[k], k ? 0xFF : 0x00, sizeof screens[k]);
            e = before;
            e.attribute = attribute;
            Work s;
            s.buf = screens[k];
            rowsInOrder(s);
            s.row = w.row;
            s.column = w.column;
            s.turned = false;
            path().write(s, x, end);
            putRowsInOrder(s);
            after[k] = consoleEngineState();
            row[k] = s.row;
            column[k] = s.column;
        }
        std::size_t unpainted = 0;  // bytes of the screen before the part that show after it
        for (std::size_t i = 0; i < sizeof screens[0]; ++i)
            unpainted += screens[0][i] != screens[1][i];
        if (unpainted == 0 && after[0] == after[1] && row[0] == row[1] && column[0] == column[1]) {
            std::memcpy(w.buf, screens[1], sizeof screens[1]);
            rowsInOrder(w);  // the sequence finished above may have turned them
            w.turned = false;
            w.row = row[1];
            w.column = column[1];
            ++tailDraws;
            tailPause = 0;
            return end;
        }
        // A longer part is worth drawing twice only when this one painted most of the screen.
        if (unpainted > sizeof screens[0] / 4) break;
    }
    e = before;
    return p;
}

// Window values kept on the screen: right and bottom at most 79 and 24, left and top
// not past them.
Window sane(Window w) {
    if (w.right >= kColumns) w.right = kColumns - 1;
    if (w.bottom >= kRows) w.bottom = kRows - 1;
    if (w.left > w.right) w.left = w.right;
    if (w.top > w.bottom) w.top = w.bottom;
    return w;
}

}  // namespace

void consoleWriteBytes(const char* bytes, std::size_t n) {
    Work w;
    beginText(w);
    // The character delay only paces what a terminal shows; text for a buffer or for a
    // screen that no terminal shows is written at once.
    if (n && !e.override && plat::screenOnTerminal()) charDelayLoop(n);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
    p = drawRepaintingTail(w, p, p + n);
    path().write(w, p, reinterpret_cast<const uint8_t*>(bytes) + n);
    putRowsInOrder(w);
    endText(w);
    if (!e.override) plat::screenRefresh();
}

void consoleWrite(const char* text) {
    if (!text) return;
    consoleWriteBytes(text, std::strlen(text));
}

bool useConsoleEnginePath(const char* name) {
    const Path* p = name ? pathNamed(name) : nullptr;
    if (!p) return false;
    chosen = p;
    return true;
}

const char* consoleEnginePath() { return path().name; }

unsigned long consoleEngineTailDraws() { return tailDraws; }

void setTextAttribute(int attribute) { e.attribute = static_cast<uint8_t>(attribute); }
uint8_t textAttribute() { return e.attribute; }

void moveCursor(int column, int row) {
    readCursor(e.rememberedRow, e.rememberedColumn);
    writeCursor(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

void returnCursor() { writeCursor(e.rememberedRow, e.rememberedColumn); }

int cursorColumn() {
    uint8_t row, column;
    readCursor(row, column);
    return column;
}

int cursorRow() {
    uint8_t row, column;
    readCursor(row, column);
    return row;
}

void setWindow(uint8_t* buffer, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
               uint8_t scroll) {
    e.previousOverride = e.override;
    e.previousWindow = e.window;
    e.override = buffer;
    e.window = sane(Window{left, top, right, bottom, scroll});
}

void restoreWindow() {
    e.override = e.previousOverride;
    e.window = e.previousWindow;
}

void clearLineEnd() {
    Work w;
    beginText(w);
    eraseLineEnd(w);
    if (!e.override) plat::screenRefresh();
}

void setCharDelay(uint16_t count) { e.charDelay = count; }

void setAnsiMode(int on) {
    if (on) {
        e.modeBits &= static_cast<uint8_t>(~PLAIN);
        e.attribute = e.ansiAttribute;
        if (e.regionTop < e.window.top) e.regionTop = e.window.top;
        if (e.regionBottom > e.window.bottom) e.regionBottom = e.window.bottom;
    } else {
        e.modeBits |= PLAIN;
        e.ansiAttribute = e.attribute;
    }
}

void setBellTone(uint16_t divisor) { e.bellDivisor = divisor; }

void setCursorTracking(uint8_t on) {
    if (on == e.tracking) return;
    if (on == 0) {
        plat::biosGetCursor(&e.virtualRow, &e.virtualColumn);
        e.switchRow = e.virtualRow;
        e.switchColumn = e.virtualColumn;
        e.tracking = 0;
        return;
    }
    e.tracking = on;
    if (e.virtualRow != e.switchRow || e.virtualColumn != e.switchColumn)
        plat::biosSetCursor(e.virtualRow, e.virtualColumn);
}

void resetConsoleEngine() {
    e = Engine();
    tailPause = 0;
}

ConsoleEngineState consoleEngineState() {
    ConsoleEngineState s{};
    s.attribute = e.attribute;
    s.modeBits = e.modeBits;
    s.paramCount = e.paramCount;
    std::memcpy(s.params, e.params, sizeof s.params);
    s.savedRow = e.savedRow;
    s.savedColumn = e.savedColumn;
    s.finalLetter = e.finalLetter;
    s.ansiAttribute = e.ansiAttribute;
    s.rememberedRow = e.rememberedRow;
    s.rememberedColumn = e.rememberedColumn;
    s.tracking = e.tracking;
    s.virtualRow = e.virtualRow;
    s.virtualColumn = e.virtualColumn;
    s.switchRow = e.switchRow;
    s.switchColumn = e.switchColumn;
    s.bellDivisor = e.bellDivisor;
    s.window = {e.window.left, e.window.top, e.window.right, e.window.bottom, e.window.scroll};
    s.previousWindow = {e.previousWindow.left, e.previousWindow.top, e.previousWindow.right,
                        e.previousWindow.bottom, e.previousWindow.scroll};
    s.regionTop = e.regionTop;
    s.regionBottom = e.regionBottom;
    s.charDelay = e.charDelay;
    s.indexMove = e.indexMove;
    return s;
}
