// The scrolling list selector: one list at a time, its state module-level.
#include "menu/list.h"

#include <cstring>

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "platform/dosfs.h"
#include "platform/video.h"
#include "support/keys.h"

// Lets the user move through texts in a screen rectangle by arrow keys, page keys or typed
// letters, and pick one with Enter. listSetUp has to come first, because it fills the state that
// key handling, selection and drawing then share. listRun draws the list and feeds keys to listKey
// until one gives a result; the menu instead passes single keys to listKey from its own loop. Each
// move changes the current item and, where needed, the first visible one, then redraws all rows.
ListState listState;
uint16_t (*menuReadKey)() = readKey;

namespace {

constexpr int kColumns = 80, kRows = 25;
constexpr uint8_t kCurrentAttribute = 0x70, kOtherAttribute = 0x1F;
constexpr uint16_t kEnter = 13, kEsc = 27, kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900,
                   kPgDn = 0x5100;

// A cell is two bytes, character then attribute, so column 23 of row 6 lies at (6 * 80 + 23) * 2 =
// 1006.
uint16_t cellOffset(int column, int row) {
    return static_cast<uint16_t>((row * kColumns + column) * 2);
}

// Writes cells of one screen row, clipped to the screen: text padded with spaces (or cut)
// to n cells starting at column, all in attribute.
void writeRowCells(int column, int row, int n, const char* text, uint8_t attribute) {
    if (row < 0 || row >= kRows || n <= 0) return;
    uint8_t cells[kColumns * 2];
    // first and last index the text, not the screen. With column -3 and n 10 they are 3 and 10, so
    // seven cells are drawn from screen column 0. The difference never exceeds 80, which keeps the
    // writes inside cells.
    int first = column < 0 ? -column : 0;
    int last = column + n > kColumns ? kColumns - column : n;  // one past the last cell drawn
    if (first >= last) return;
    std::size_t length = text ? std::strlen(text) : 0;
    for (int i = first; i < last; ++i) {
        cells[(i - first) * 2] =
            static_cast<uint8_t>(static_cast<std::size_t>(i) < length ? text[i] : ' ');
        cells[(i - first) * 2 + 1] = attribute;
    }
    restoreScreenBytes(cells, cellOffset(column + first, row),
                       static_cast<uint16_t>((last - first) * 2));
}

// The type-ahead search at the present column; true when an item matched.
bool typeAheadMatch(char k) {
    ListState& s = listState;
    for (int i = 0; i < s.count; ++i) {
        const char* item = s.items[i];
        if (!item) continue;
        std::size_t length = std::strlen(item);
        // typeColumn is typeStart plus the length of typed, so an item long enough to pass here
        // can also be compared with the whole typed word below.
        if (s.typeColumn < 0 || static_cast<std::size_t>(s.typeColumn) >= length) continue;
        if (plat::dosUpper(item[s.typeColumn]) != plat::dosUpper(k)) continue;
        if (s.typeColumn != s.typeStart) {
            std::size_t typed = std::strlen(s.typed);
            bool same = true;
            for (std::size_t j = 0; j < typed && same; ++j)
                same = plat::dosUpper(item[s.typeStart + static_cast<std::ptrdiff_t>(j)]) ==
                       plat::dosUpper(s.typed[j]);
            if (!same) continue;
        }
        std::size_t typed = std::strlen(s.typed);
        if (typed + 1 >= sizeof s.typed) return false;  // no room: a new word starts
        s.typed[typed] = item[s.typeColumn];
        s.typed[typed + 1] = '\0';
        ++s.typeColumn;
        // The search starts at item 0 for each letter, so the first item that fits wins. With
        // "Disk" before "Display", D, i and s stay on "Disk", and p moves on to "Display".
        listSelect(static_cast<int16_t>(i));
        listDraw();
        return true;
    }
    return false;
}

void typeAhead(uint16_t key) {
    ListState& s = listState;
    // A key without a character (or NUL) matches no item, but like any other letter that
    // continues no word it still ends the word typed so far.
    bool hasCharacter = key != 0 && key <= 0xFF && s.items;
    char k = static_cast<char>(key & 0xFF);
    if (hasCharacter && typeAheadMatch(k)) return;
    // The letter failed to continue a word, so it is tried once more as the first letter of a new
    // one. With no word begun, that second search would only repeat the first.
    if (s.typeColumn > s.typeStart) {
        s.typed[0] = '\0';
        s.typeColumn = s.typeStart;
        if (hasCharacter) typeAheadMatch(k);
    }
}

}  // namespace

// Takes the rectangle in window coordinates, right and bottom included, and stores it in screen
// coordinates. The box origin must therefore be set before the call; changing it later does not
// move the list.
void listSetUp(int16_t count, const char** items, int16_t left, int16_t top, int16_t right,
               int16_t bottom, int16_t escAllowed) {
    ListState& s = listState;
    // Only the first item is measured, so type-ahead relies on the other texts beginning in the
    // same column.
    int16_t spaces = 0;
    if (count > 0 && items && items[0])
        while (items[0][spaces] == ' ') ++spaces;
    s.typeStart = s.typeColumn = spaces;
    s.typed[0] = '\0';
    // The array is kept, not copied: it must outlive the list, and a text pointer the caller swaps
    // in it appears at the next draw.
    s.items = items;
    s.count = count;
    const BoxOrigin origin = boxOrigin();
    s.left = static_cast<int16_t>(left + origin.column);
    s.topRow = static_cast<int16_t>(top + origin.row);
    s.current = s.top = 0;
    s.rows = static_cast<int16_t>(bottom - top + 1);
    s.width = static_cast<int16_t>(right - left + 1);
    s.escAllowed = escAllowed;

    // The row under the rectangle: at most 80 cells, and only what lies on the screen.
    int row = s.topRow + s.rows;
    int from = s.left < 0 ? 0 : s.left;
    int to = s.left + (s.width < kColumns ? s.width : kColumns);
    if (to > kColumns) to = kColumns;
    s.savedColumn = static_cast<int16_t>(from);
    // Zero tells listDraw that no row was saved, and it then leaves the row under the list alone.
    s.savedCells = 0;
    if (s.rows > 0 && row >= 0 && row < kRows && to > from) {
        s.savedCells = static_cast<int16_t>(to - from);
        saveScreenBytes(s.savedRow, cellOffset(from, row), static_cast<uint16_t>(s.savedCells * 2));
    }
}

int16_t listPick(int16_t count, const char** items, int16_t left, int16_t top, int16_t right,
                 int16_t bottom, int16_t escAllowed) {
    listSetUp(count, items, left, top, right, bottom, escAllowed);
    return listRun();
}

// Counts the items up to a null pointer that ends the array; listSelect brings an out-of-range
// start into the list.
int16_t listPickFrom(const char** items, int16_t start, int16_t left, int16_t top, int16_t right,
                     int16_t bottom, int16_t escAllowed) {
    int16_t count = 0;
    while (items && items[count] && count < INT16_MAX) ++count;
    listSetUp(count, items, left, top, right, bottom, escAllowed);
    listSelect(start);
    return listRun();
}

// A result equal to the count means "read on". An empty list's Enter gives 0, which is also its
// count, so it does not end the loop.
int16_t listRun() {
    listDraw();
    setCursorShape(kCursorHidden);
    int16_t result;
    while ((result = listKey(menuReadKey())) == listState.count) {}
    restoreCursorShape();
    return result;
}

// Returns the chosen index for Enter, -27 for a permitted Esc, and the item count for every key
// that leaves the choice open.
int16_t listKey(uint16_t key) {
    ListState& s = listState;
    switch (key) {
    case kEnter: return s.current;
    case kEsc: return s.escAllowed ? static_cast<int16_t>(-27) : s.count;
    case kUp:
        if (s.current <= 0) return s.count;
        if (s.current == s.top) --s.top;
        --s.current;
        listDraw();
        return s.count;
    case kDown:
        if (s.current + 1 >= s.count) return s.count;
        if (s.current == s.top + s.rows - 1) ++s.top;
        ++s.current;
        listDraw();
        return s.count;
    case kPgUp:
        if (s.count <= 0) return s.count;
        // Current item and window move by the same amount, so the highlight keeps its screen row
        // unless an end of the list is reached.
        s.current = static_cast<int16_t>(s.current - s.rows);
        s.top = static_cast<int16_t>(s.top - s.rows);
        if (s.current < 0)
            s.current = s.top = 0;
        else if (s.top < 0)
            s.top = 0;
        listDraw();
        return s.count;
    case kPgDn:
        if (s.count <= 0) return s.count;
        s.current = static_cast<int16_t>(s.current + s.rows);
        s.top = static_cast<int16_t>(s.top + s.rows);
        if (s.current >= s.count) s.current = static_cast<int16_t>(s.count - 1);
        // The last page stays full: with 20 items, 12 rows and top 0, the window goes to 12 and is
        // pulled back to 8. A list shorter than the window starts at 0.
        if (s.top + s.rows >= s.count) {
            s.top = static_cast<int16_t>(s.count - s.rows);
            if (s.top < 0) s.top = 0;
        }
        listDraw();
        return s.count;
    default: typeAhead(key); return s.count;
    }
}

// Changes the state only; the caller draws afterwards.
void listSelect(int16_t index) {
    ListState& s = listState;
    if (s.count <= 0) return;
    if (index < 0) index = 0;
    if (index >= s.count) index = static_cast<int16_t>(s.count - 1);
    s.current = index;
    if (index < s.top || index >= s.top + s.rows) {
        // An item outside the window is brought to its middle, within the list's ends. With 30
        // items and 12 rows, item 20 gives top 14, while item 28 would give 22 and is held at 18.
        int top = index - s.rows / 2;
        if (top > s.count - s.rows) top = s.count - s.rows;
        if (top < 0) top = 0;
        s.top = static_cast<int16_t>(top);
    }
}

void listDraw() {
    const ListState& s = listState;
    for (int j = 0; j < s.rows; ++j) {
        int i = s.top + j;
        uint8_t attribute = i == s.current ? kCurrentAttribute : kOtherAttribute;
        setTextAttribute(attribute);
        // Rows past the last item get no text and are drawn as blanks.
        const char* text = (i < s.count && s.items) ? s.items[i] : nullptr;
        writeRowCells(s.left, s.topRow + j, s.width, text, attribute);
    }
    int row = s.topRow + s.rows;
    if (s.savedCells > 0) {
        // "(more)" shows while items remain below the window, in the attribute of the first saved
        // cell. Otherwise the saved cells are put back, which also removes an earlier "(more)".
        if (s.top + s.rows < s.count && s.width >= 6) {
            setTextAttribute(s.savedRow[1]);
            writeRowCells(s.left + (s.width - 6) / 2, row, 6, "(more)", s.savedRow[1]);
        } else
            restoreScreenBytes(s.savedRow, cellOffset(s.savedColumn, row),
                               static_cast<uint16_t>(s.savedCells * 2));
    }
    // The cells went straight into video memory: show them on a terminal too.
    plat::screenRefresh();
}
