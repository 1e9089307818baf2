// The console engine as it stood before the scanner, row table and escape fast path: a
// byte-at-a-time reference that the differential test holds the engine against. Test-only.
#include "console/reference_engine.h"

#include <cstring>

#include "console/video.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace reference {

namespace {

// Turns a stream of text bytes into character and attribute cells in an 80 by 25 buffer, either
// the screen or a caller's buffer, and understands escape sequences while ANSI mode is on.
// consoleWriteBytes loads the cursor into a Work value, sends runs of ordinary glyphs to putRun
// and other bytes to putCharacter, then stores the cursor back. putCharacter hands the bytes of a
// sequence to escapeStep, and finalLetter carries the sequence out. Colours, window, scroll region
// and parser stage live in the one Engine value, so a sequence may begin in one call and end in
// the next.
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kParams = 20;

// PLAIN means ANSI mode is off. With PLAIN clear, a value of 0 means that no sequence is pending.
// The other bits pile up as a sequence advances, so escapeStep tests the latest stage first.
enum : uint8_t { PLAIN = 0x01, GOT_ESC = 0x02, GOT_BRACKET = 0x04, IN_DIGITS = 0x08 };

struct Window {
    uint8_t left, top, right, bottom, scroll;
};
constexpr Window kFullScreen = {0, 0, 79, 24, 1};

struct Engine {
    uint8_t attribute = 0x07;
    uint8_t modeBits = PLAIN;
    int16_t paramCount = 0;
    uint8_t params[kParams] = {};
    // Absolute screen position kept by ESC [ s for ESC [ u. It is separate from the position that
    // moveCursor remembers.
    uint8_t savedRow = 0, savedColumn = 0;
    uint8_t finalLetter = 0;
    uint8_t ansiAttribute = 0x07;
    uint8_t rememberedRow = 0, rememberedColumn = 0;
    uint8_t* override = nullptr;
    uint8_t* previousOverride = nullptr;
    uint8_t tracking = 1;
    uint8_t virtualRow = 0, virtualColumn = 0;
    // The virtual cursor as it was when tracking was switched off. setCursorTracking compares
    // against it to learn whether the virtual cursor has moved since.
    uint8_t switchRow = 0, switchColumn = 0;
    uint16_t bellDivisor = 1792;
    Window window = kFullScreen;
    // Only one earlier window is held, so two setWindow calls in a row lose the window from before
    // the first.
    Window previousWindow = kFullScreen;
    uint8_t regionTop = 0, regionBottom = 24;
    uint16_t charDelay = 1;
    uint8_t indexMove = 0;
};

Engine e;

// SGR codes 0 to 49: attribute = (attribute AND mask) OR value. Codes 50 to 255 are ignored.
struct Sgr {
    // The mask keeps bits and the value sets them, so {0xFF, 0x00} changes nothing. From 0x07, the
    // codes 1;31;44 give 0x0F, then 0x0C, then 0x1C.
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

// Bytes that leave the fast run of plain glyphs: the control characters acted on, and in
// ANSI mode ESC.
struct SpecialTable {
    bool plain[256] = {};
    bool ansi[256] = {};
    // Must agree with the switch in putCharacter: a control byte handled there but not marked here
    // would be drawn as a glyph by putRun. Unmarked control bytes, such as tab, are drawn as
    // glyphs.
    constexpr SpecialTable() {
        plain[7] = plain[8] = plain[10] = plain[12] = plain[13] = true;
        for (int c = 0; c < 256; ++c) ansi[c] = plain[c];
        ansi[27] = true;
    }
};
constexpr SpecialTable kSpecial;

// The working values of one text: the cursor and the buffer written.
struct Work {
    uint8_t* buf;
    // Signed and wider than the stored cursor, so a move may pass an edge before clampCursor pulls
    // it back: row 2 less 5 is -3, not 253.
    int row, column;
};

inline void storeCell(Work& w, uint8_t c) {
    // Two bytes a cell, with positions counted from the screen's corner and not the window's: row
    // 1, column 2 is at byte 164. A caller's buffer therefore needs the full 80 by 25 layout even
    // for a small window.
    uint8_t* cell = w.buf + (w.row * kColumns + w.column) * 2;
    cell[0] = c;
    cell[1] = e.attribute;
}

inline void fillCells(uint8_t* buf, int row, int from, int to) {
    uint8_t* cell = buf + (row * kColumns + from) * 2;
    for (int c = from; c <= to; ++c, cell += 2) {
        cell[0] = ' ';
        cell[1] = e.attribute;
    }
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

void scrollUp(uint8_t* buf, int top, int bottom) {
    const int left = e.window.left;
    const std::size_t bytes = static_cast<std::size_t>(e.window.right - left + 1) * 2;
    // Goes from the top down so that each row is read before it is overwritten. With top equal to
    // bottom nothing is copied and the row is only blanked.
    for (int r = top; r < bottom; ++r)
        std::memcpy(buf + (r * kColumns + left) * 2, buf + ((r + 1) * kColumns + left) * 2, bytes);
    fillCells(buf, bottom, left, e.window.right);
}

void scrollDown(uint8_t* buf, int top, int bottom) {
    const int left = e.window.left;
    const std::size_t bytes = static_cast<std::size_t>(e.window.right - left + 1) * 2;
    // Goes from the bottom up, for the same reason as scrollUp in reverse; top down would repeat
    // the first row all the way.
    for (int r = bottom; r > top; --r)
        std::memcpy(buf + (r * kColumns + left) * 2, buf + ((r - 1) * kColumns + left) * 2, bytes);
    fillCells(buf, top, left, e.window.right);
}

void newLine(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    // A line feed also returns to the left column, with no carriage return needed.
    w.column = e.window.left;
    if (w.row < bottom) {
        ++w.row;
    } else {
        // Also pulls up a cursor that stood below the region. With scrolling off, the text goes on
        // over the same bottom row.
        w.row = bottom;
        if (e.window.scroll) scrollUp(w.buf, top, bottom);
    }
}

void reverseLine(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    w.column = e.window.left;
    if (e.window.scroll) scrollDown(w.buf, top, bottom);
}

void clearWindow(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    for (int r = top; r <= bottom; ++r) fillCells(w.buf, r, e.window.left, e.window.right);
    w.row = top;
    w.column = e.window.left;
}

void backspace(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    // A cursor in column 0 left of the window has nowhere further left to go: it counts as
    // at the left column. Row 0 has no row above it.
    if (w.column == e.window.left || w.column == 0) {
        // At the top left corner nothing moves and nothing is erased. Elsewhere the step back
        // blanks the cell it lands on, even when that is the right column of the row above.
        if (w.row == top || w.row == 0) return;
        --w.row;
        w.column = e.window.right;
    } else {
        --w.column;
    }
    fillCells(w.buf, w.row, w.column, w.column);
}

void eraseLineEnd(Work& w) {
    if (w.column <= e.window.right) fillCells(w.buf, w.row, w.column, e.window.right);
}

void eraseWindowEnd(Work& w) {
    int top, bottom;
    effectiveRows(top, bottom);
    eraseLineEnd(w);
    for (int r = w.row + 1; r <= bottom; ++r) fillCells(w.buf, r, e.window.left, e.window.right);
}

void bell() {
    // A divisor of 0 silences the bell.
    if (e.bellDivisor) plat::bellTone(e.bellDivisor);
}

// Store a glyph and advance; the right column of the window wraps at once.
inline void putGlyph(Work& w, uint8_t g) {
    storeCell(w, g);
    // Filling the last cell of the bottom row therefore scrolls at once, before another glyph
    // arrives.
    if (w.column >= e.window.right)
        newLine(w);
    else
        ++w.column;
}

// Brings the cursor back inside the effective rows and the window's columns. When indexMove is
// set, by ESC D or ESC M, passing the top or bottom edge also scrolls and goes to the left column;
// an ordinary cursor move just stops at the edge.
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

void putCharacter(Work& w, uint8_t c);

void finalLetter(Work& w, uint8_t f) {
    // The sequence is over whatever the letter, so the parser returns to idle with ANSI mode still
    // on.
    e.modeBits = 0;
    e.finalLetter = f;
    const uint8_t p0 = e.params[0], p1 = e.params[1];
    if (f == 'r') {
        // Region rows count from 1 at the window's top: in a window starting at row 5, ESC [ 2;4r
        // gives rows 6 to 8. A zero, reversed or too low region is ignored and the old one stays.
        // This is tested before the case folding, so a capital R is not accepted.
        int t = e.window.top + p0 - 1, b = e.window.top + p1 - 1;
        if (p0 >= 1 && p1 >= 1 && b <= e.window.bottom && b >= t) {
            e.regionTop = static_cast<uint8_t>(t);
            e.regionBottom = static_cast<uint8_t>(b);
        }
        return;
    }
    const uint8_t upper = (f >= 'a' && f <= 'z') ? static_cast<uint8_t>(f - 32) : f;
    switch (upper) {
    case 'M': {
        // With no parameter, one code is still applied: the default 1 set at ESC, which turns on
        // bit 0x08. The count can reach 21, hence the cut to the size of the store.
        int n = e.paramCount == 0 ? 1 : e.paramCount;
        if (n > kParams) n = kParams;
        for (int i = 0; i < n; ++i) {
            const uint8_t code = e.params[i];
            if (code < 50)
                e.attribute =
                    static_cast<uint8_t>((e.attribute & kSgr[code].mask) | kSgr[code].value);
        }
        return;
    }
    case 'A':
        w.row -= p0;
        clampCursor(w);
        return;
    case 'B':
        w.row += p0;
        clampCursor(w);
        return;
    case 'C':
        w.column += p0;
        clampCursor(w);
        return;
    case 'D':
        w.column -= p0;
        clampCursor(w);
        return;
    case 'H':
    case 'F':
        // Positions count from 1 within the window. A 0 lands one cell outside it and is clamped
        // back.
        w.row = e.window.top + p0 - 1;
        w.column = e.window.left + p1 - 1;
        clampCursor(w);
        return;
    case 'S':
        e.savedRow = static_cast<uint8_t>(w.row);
        e.savedColumn = static_cast<uint8_t>(w.column);
        return;
    case 'U':
        w.row = e.savedRow;
        w.column = e.savedColumn;
        // The window or region may have changed since the save, so the position is fitted to the
        // present one.
        clampCursor(w);
        return;
    case 'J':
        // The count has to be tested too, because a missing parameter reads as 1 and not 0.
        if (e.paramCount == 0 || p0 == 0) {
            eraseWindowEnd(w);
            return;
        }
        if (p0 == 2) {
            clearWindow(w);
            return;
        }
        break;
    case 'K': eraseLineEnd(w); return;
    default: break;
    }
    // A sequence not acted on is shown as glyphs, without its parameters: ESC [ 1J leaves ESC, [
    // and J. In ESC [ ?7h the ? already ends the sequence, so 7h follows as ordinary text.
    putGlyph(w, 27);
    putGlyph(w, '[');
    putGlyph(w, f);
}

// Takes one byte of a pending sequence. For ESC [ 12;5H, the digits build 12 in slot 0, the
// semicolon closes it, 5 goes into slot 1, and H closes that slot and runs finalLetter with a
// count of 2.
void escapeStep(Work& w, uint8_t c) {
    // Cleared on each step so that an earlier ESC D or ESC M cannot make a later cursor move
    // scroll.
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
            // An empty parameter is counted but its slot is left alone, so ESC [ ;5H uses the
            // default row 1 and column 5.
            if (e.paramCount < kParams + 1) ++e.paramCount;
        } else if (digit) {
            // The first digit replaces the default in the slot; later digits are added to it in
            // the branch above.
            if (e.paramCount < kParams) e.params[e.paramCount] = static_cast<uint8_t>(c - '0');
            e.modeBits |= IN_DIGITS;
        } else {
            finalLetter(w, c);
        }
    } else {
        if (c == '[') {
            e.modeBits |= GOT_BRACKET;
        } else if (c == 'D' || c == 'M') {
            // ESC D and ESC M run as a one row move down or up, with indexMove making them scroll
            // at the edge.
            e.params[0] = 1;
            e.indexMove = 1;
            finalLetter(w, c == 'D' ? 'B' : 'A');
        } else {
            putGlyph(w, 27);
            // Must come before putCharacter, which would otherwise send the byte straight back
            // here without end. After ESC ESC, the first is drawn and the second opens a new
            // sequence.
            e.modeBits = 0;
            putCharacter(w, c);
        }
    }
}

// The busy delay before each character: a count that the compiler may not drop.
volatile std::size_t delayCounter;

void charDelayLoop(std::size_t characters) {
    // A count of 0 gives the longest delay, 65536 turns a character, not none.
    const std::size_t per = e.charDelay ? e.charDelay : 65536u;
    delayCounter = characters * per;
    while (delayCounter) delayCounter = delayCounter - 1;
}

void putCharacter(Work& w, uint8_t c) {
    charDelayLoop(1);
    if (e.modeBits & (GOT_ESC | GOT_BRACKET | IN_DIGITS) && !(e.modeBits & PLAIN)) {
        escapeStep(w, c);
        return;
    }
    if (!(e.modeBits & PLAIN) && c == 27) {
        e.modeBits |= GOT_ESC;
        e.paramCount = 0;
        // Default of 1, so that ESC [ A moves one row and ESC [ H goes to the window's top left.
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

// A run of glyphs, stored a window row at a time.
void putRun(Work& w, const uint8_t* p, std::size_t n) {
    charDelayLoop(n);
    const uint8_t attribute = e.attribute;
    while (n) {
        std::size_t room = static_cast<std::size_t>(e.window.right - w.column + 1);
        std::size_t take = n < room ? n : room;
        uint8_t* cell = w.buf + (w.row * kColumns + w.column) * 2;
        for (std::size_t i = 0; i < take; ++i) {
            cell[2 * i] = p[i];
            cell[2 * i + 1] = attribute;
        }
        p += take;
        n -= take;
        // Also true when the text ends exactly at the right column, so the wrap happens at once as
        // in putGlyph. With columns 0 to 79, ten glyphs from column 75 fill five cells, wrap, and
        // end at column 5.
        if (take == room) {
            w.column = e.window.right;
            newLine(w);
        } else {
            w.column += static_cast<int>(take);
        }
    }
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
Work beginText() {
    uint8_t row, column;
    readCursor(row, column);
    Work w{currentBuffer(), row, column};
    if (w.row >= kRows) w.row = kRows - 1;
    if (w.column > e.window.right) w.column = e.window.right;
    return w;
}

void endText(const Work& w) {
    writeCursor(static_cast<uint8_t>(w.row), static_cast<uint8_t>(w.column));
}

// Window values kept on the screen: right and bottom at most 79 and 24, left and top
// not past them.
Window sane(Window w) {
    // Right and bottom are limited first, since left and top are then held to them: left 90 and
    // right 100 both become 79.
    if (w.right >= kColumns) w.right = kColumns - 1;
    if (w.bottom >= kRows) w.bottom = kRows - 1;
    if (w.left > w.right) w.left = w.right;
    if (w.top > w.bottom) w.top = w.bottom;
    return w;
}

}  // namespace

void consoleWriteBytes(const char* bytes, std::size_t n) {
    Work w = beginText();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
    const uint8_t* end = p + n;
    while (p < end) {
        // Read again on every turn, because the byte just handled may have opened or closed a
        // sequence.
        const bool ansi = !(e.modeBits & PLAIN);
        if (ansi && (e.modeBits & (GOT_ESC | GOT_BRACKET | IN_DIGITS))) {
            putCharacter(w, *p++);
            continue;
        }
        const bool* special = ansi ? kSpecial.ansi : kSpecial.plain;
        const uint8_t* q = p;
        while (q < end && !special[*q]) ++q;
        if (q > p) {
            putRun(w, p, static_cast<std::size_t>(q - p));
            p = q;
        }
        if (p < end) putCharacter(w, *p++);
    }
    endText(w);
    if (!e.override) plat::screenRefresh();
}

void consoleWrite(const char* text) {
    if (!text) return;
    consoleWriteBytes(text, std::strlen(text));
}

void setTextAttribute(int attribute) { e.attribute = static_cast<uint8_t>(attribute); }
uint8_t textAttribute() { return e.attribute; }

// Takes the column first, while the helpers take the row first. The position is not checked here;
// beginText limits it when text is next written. One earlier position is remembered for
// returnCursor.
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

// A null buffer selects the screen. The cursor is not moved, so it may lie outside the new window
// until text or a sequence brings it in.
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

// Blanks with the current attribute. The cursor is not written back, so it stays where it was.
void clearLineEnd() {
    Work w = beginText();
    eraseLineEnd(w);
    if (!e.override) plat::screenRefresh();
}

void setCharDelay(uint16_t count) { e.charDelay = count; }

// ANSI mode has its own attribute: switching off saves it and switching on brings it back,
// dropping any colour set in between. Switching on also trims the scroll region to the window; if
// the two no longer meet, effectiveRows falls back to the window's rows.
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
        // The virtual cursor takes over from the real position, so text continues where it stood.
        plat::biosGetCursor(&e.virtualRow, &e.virtualColumn);
        e.switchRow = e.virtualRow;
        e.switchColumn = e.virtualColumn;
        e.tracking = 0;
        return;
    }
    e.tracking = on;
    // The real cursor is moved only if the virtual one has moved; otherwise it keeps the place it
    // has now.
    if (e.virtualRow != e.switchRow || e.virtualColumn != e.switchColumn)
        plat::biosSetCursor(e.virtualRow, e.virtualColumn);
}

// Resets the state only: window, buffer, colours and parser. Cells already written and the real
// cursor are untouched.
void resetConsoleEngine() { e = Engine(); }

ConsoleEngineState consoleEngineState() {
    ConsoleEngineState s{};
    s.attribute = e.attribute;
    s.modeBits = e.modeBits;
    s.paramCount = e.paramCount;
    // The length comes from the destination, so that array must not be larger than kParams bytes.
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

}  // namespace reference
