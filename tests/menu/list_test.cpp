// The scrolling list selector on the cell buffer.
#include <vector>

#include "screen_fixture.h"

using namespace menutest;

namespace {

// Exercises the list selector through the global listState, mostly without its input loop.
// listSetUp() takes the items and the rectangle and saves the screen row below it; a test then
// sends keys to listKey() or places the current item itself, and checks listState and the cells
// drawn. listKey() returns the item count while the selection goes on, the current index on Enter
// and -27 on a permitted Esc. Two tests fill pendingKeys instead and let listPick() or
// listPickFrom() run a whole selection.
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100;

// The null at the end is for listPickFrom(), which counts up to it; the other calls pass a count
// of 10 or less.
const char* kNumbers[] = {"zero", "one",   "two",   "three", "four", "five",
                          "six",  "seven", "eight", "nine",  nullptr};

class ListTest : public ScreenTest {};

TEST_F(ListTest, MovementKeysKeepTheCurrentItemInView) {
    struct Case {
        const char* name;
        int16_t count, rows, current, top;
        std::vector<uint16_t> keys;
        int16_t wantCurrent, wantTop;
    };
    // With 10 items in 4 rows the top cannot exceed 10 - 4 = 6. Two PgDn from 0 give current 4 + 4
    // = 8 but top 6, and a third is held at the last item, 9. PgUp from 5 with top 3 gives current
    // 1 and a top held at 0.
    const Case cases[] = {
        {"down stops on the last of 3 in 5 rows", 3, 5, 0, 0, {kDown, kDown, kDown}, 2, 0},
        {"up on item 0 does nothing", 10, 4, 0, 0, {kUp}, 0, 0},
        {"down past the bottom row scrolls", 10, 4, 0, 0, {kDown, kDown, kDown, kDown}, 4, 1},
        {"up past the top row scrolls", 10, 4, 5, 5, {kUp}, 4, 4},
        {"pgdn once", 10, 4, 0, 0, {kPgDn}, 4, 4},
        {"pgdn twice", 10, 4, 0, 0, {kPgDn, kPgDn}, 8, 6},
        {"pgdn three times", 10, 4, 0, 0, {kPgDn, kPgDn, kPgDn}, 9, 6},
        {"pgup from 5 with top 3", 10, 4, 5, 3, {kPgUp}, 1, 0},
        {"pgup below item 0", 10, 4, 2, 0, {kPgUp}, 0, 0},
        {"pgup from the end", 10, 4, 9, 6, {kPgUp}, 5, 2},
        {"pgdn in a short list", 3, 5, 0, 0, {kPgDn}, 2, 0},
        {"down then up in a short list", 3, 5, 0, 0, {kDown, kDown, kUp}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bottom row belongs to the rectangle, so 4 rows from row 5 end at 5 + 4 - 1 = 8.
        listSetUp(c.count, kNumbers, 10, 5, 29, static_cast<int16_t>(5 + c.rows - 1), 0);
        listState.current = c.current;
        listState.top = c.top;
        for (uint16_t k : c.keys) EXPECT_EQ(listKey(k), c.count);
        EXPECT_EQ(listState.current, c.wantCurrent);
        EXPECT_EQ(listState.top, c.wantTop);
    }
}

TEST_F(ListTest, SetUpAddsTheWindowOriginAndSavesTheRowBelow) {
    setBoxOrigin(1, 3);
    // The origin shifts the position only: left is 22 + 1 = 23 and the top row 3 + 3 = 6. Both
    // edges count, so the width is 57 - 22 + 1 = 36 and the height 6 - 3 + 1 = 4.
    listSetUp(10, kNumbers, 22, 3, 57, 6, 0);
    EXPECT_EQ(listState.left, 23);
    EXPECT_EQ(listState.topRow, 6);
    EXPECT_EQ(listState.rows, 4);
    EXPECT_EQ(listState.width, 36);
    EXPECT_EQ(listState.current, 0);
    EXPECT_EQ(listState.top, 0);
    EXPECT_EQ(listState.savedCells, 36);
    EXPECT_EQ(listState.savedRow[0], '.');
    EXPECT_EQ(listState.savedRow[1], 0x07);
    EXPECT_EQ(text(23, 6, 4), "....");  // nothing drawn yet
}

TEST_F(ListTest, ShortListDrawsBlankRowsAndNoMore) {
    listSetUp(3, kNumbers, 10, 5, 19, 9, 0);
    listKey(kDown);  // current 1, redrawn
    EXPECT_EQ(text(10, 5, 10), "zero      ");
    EXPECT_EQ(attr(10, 5), 0x1F);
    EXPECT_EQ(text(10, 6, 10), "one       ");
    // Column 19 is the last of the row, so the highlight covers the full width and not just the
    // word.
    EXPECT_EQ(attr(19, 6), 0x70);
    for (int row : {8, 9}) {
        EXPECT_EQ(text(10, row, 10), std::string(10, ' '));
        EXPECT_EQ(attr(15, row), 0x1F);
    }
    EXPECT_EQ(text(10, 10, 10), "..........");  // the saved row stays as it was
    EXPECT_EQ(text(9, 5, 1), ".");              // nothing outside the rectangle
    EXPECT_EQ(text(20, 5, 1), ".");
}

TEST_F(ListTest, MoreShowsUnderTheRectangleUntilTheLastItemIsVisible) {
    // Must come before listSetUp(), which saves this row. The attribute is the second byte of a
    // cell, hence the + 1.
    for (int c = 10; c < 30; ++c) plat::videoMemory()[(9 * 80 + c) * 2 + 1] = 0x1B;
    listSetUp(10, kNumbers, 10, 5, 29, 8, 0);
    listDraw();
    // The notice is centred with (20 - 6) / 2 = 7 cells on either side, so it starts at column 17.
    EXPECT_EQ(text(10, 9, 20), ".......(more).......");
    EXPECT_EQ(attr(17, 9), 0x1B);
    EXPECT_EQ(textAttribute(), 0x1B);  // written in the saved row's attribute
    listKey(kPgDn);
    listKey(kPgDn);  // top 6: the last item is in the bottom row
    EXPECT_EQ(text(10, 8, 4), "nine");
    EXPECT_EQ(text(10, 9, 20), std::string(20, '.'));
    EXPECT_EQ(attr(17, 9), 0x1B);
}

TEST_F(ListTest, NarrowRectangleNeverShowsMore) {
    // Columns 10-14 are 5 cells, one fewer than "(more)" needs, so the row below stays as it was
    // although six items are out of view.
    listSetUp(10, kNumbers, 10, 5, 14, 8, 0);
    listDraw();
    EXPECT_EQ(text(10, 5, 5), "zero ");
    EXPECT_EQ(text(10, 8, 5), "three");
    EXPECT_EQ(text(10, 9, 5), ".....");
}

TEST_F(ListTest, LongTextsAreCutToTheWidth) {
    const char* items[] = {"abcdefghijklmnop"};
    listSetUp(1, items, 10, 5, 15, 5, 0);
    listDraw();
    EXPECT_EQ(text(10, 5, 7), "abcdef.");
}

TEST_F(ListTest, TypeAheadMatchesWordsAfterTheLeadingSpaces) {
    const char* items[] = {"          Apple",  "          Banana", "          Cherry",
                           "          Cobalt", "          Orange", "          Chalk"};
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        int16_t want;
    };
    // No word begins with "cho", so the o starts a new word and finds Orange, item 4. Typed
    // together, c and o find Cobalt, item 3, but with 0x4B00 between them the o stands alone and
    // finds Orange. Such a key has a zero low byte and so no character.
    const Case cases[] = {
        {"first letter of the third item", {'c'}, 2},
        {"upper case matches too", {'C'}, 2},
        {"second letter keeps it", {'c', 'h'}, 2},
        {"second letter moves on", {'c', 'o'}, 3},
        {"third letter picks the later word", {'c', 'h', 'a'}, 5},
        {"a letter continuing nothing starts a new word", {'c', 'h', 'o'}, 4},
        {"a letter matching nothing changes nothing", {'b', 'x'}, 1},
        {"after a failed letter the search starts afresh", {'c', 'x', 'a'}, 0},
        {"keys without a character are ignored", {0x3B00}, 0},
        {"a key without a character ends the word", {'c', 'h', 0x4B00, 'a'}, 0},
        {"after it a new word starts", {'c', 0x4B00, 'o'}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listSetUp(6, items, 0, 0, 35, 5, 0);
        EXPECT_EQ(listState.typeStart, 10);
        for (uint16_t k : c.keys) EXPECT_EQ(listKey(k), 6);
        EXPECT_EQ(listState.current, c.want);
    }
}

TEST_F(ListTest, TypeAheadSkipsItemsShorterThanTheColumn) {
    const char* items[] = {"  ab", "  a", "  abc"};
    listSetUp(3, items, 0, 0, 9, 2, 0);
    listKey('a');
    listKey('b');
    // This letter is compared at column 4, where item 0 ends and which lies beyond the end of item
    // 1, so only item 2 can match.
    listKey('c');
    EXPECT_EQ(listState.current, 2);
}

TEST_F(ListTest, EnterAndEscResults) {
    struct Case {
        int16_t escAllowed;
        uint16_t key;
        int16_t want;
    };
    // A forbidden Esc and a letter that begins no item both give 10, the count, which means the
    // selection goes on.
    const Case cases[] = {{1, 27, -27}, {0, 27, 10}, {0, 13, 3}, {1, 13, 3}, {0, 'q', 10}};
    for (const Case& c : cases) {
        listSetUp(10, kNumbers, 0, 0, 9, 3, c.escAllowed);
        listSelect(3);
        EXPECT_EQ(listKey(c.key), c.want) << "key " << c.key << " esc " << c.escAllowed;
    }
}

TEST_F(ListTest, SelectCentresAnItemOutOfView) {
    struct Case {
        int16_t index, top, wantTop;
    };
    // An item out of view gets the top index - 4 / 2, held between 0 and 6: 7 gives 5, 9 gives 7
    // and so 6, 1 gives -1 and so 0. Item 2 with top 1 is already in view, so the top stays.
    const Case cases[] = {{7, 0, 5}, {9, 0, 6}, {1, 4, 0}, {2, 1, 1}, {6, 0, 4}};
    for (const Case& c : cases) {
        listSetUp(10, kNumbers, 0, 0, 9, 3, 0);
        listState.top = c.top;
        listSelect(c.index);
        EXPECT_EQ(listState.current, c.index);
        EXPECT_EQ(listState.top, c.wantTop) << "index " << c.index;
    }
}

TEST_F(ListTest, PickFromCountsToTheNullAndStartsOnTheGivenItem) {
    pendingKeys = {kDown, 13};
    // Starting on item 7 puts the top at 7 - 2 = 5. Down then moves to item 8 in the bottom row of
    // that view, so nothing scrolls.
    EXPECT_EQ(listPickFrom(kNumbers, 7, 0, 0, 9, 3, 0), 8);
    EXPECT_EQ(listState.count, 10);
    EXPECT_EQ(listState.top, 5);
    pendingKeys = {};  // Esc at the end of the keys
    EXPECT_EQ(listPickFrom(kNumbers, 2, 0, 0, 9, 3, 1), -27);
}

TEST_F(ListTest, RunHidesTheCursorAndPutsTheShapeBack) {
    setCursorShape(2);
    pendingKeys = {kDown, kDown, 13};
    EXPECT_EQ(listPick(10, kNumbers, 0, 0, 9, 3, 0), 2);
    EXPECT_EQ(cursorShape, 2);
    // The shape is global and outlives the test, so it is not left at 2 for the tests that follow.
    setCursorShape(1);
}

TEST_F(ListTest, RectanglesReachingOffTheScreenAreClipped) {
    struct Case {
        const char* name;
        int16_t left, top, right, bottom;
        int wantSaved;
    };
    // Only cells on the screen are saved: 70 to 105 leaves columns 70-79, which is 10, and -5 to 4
    // leaves 0-4, which is 5. With the bottom on row 24 the row below is off the screen, so
    // nothing is saved.
    const Case cases[] = {
        {"wider than the screen", 0, 10, 199, 12, 80}, {"past the right edge", 70, 10, 105, 12, 10},
        {"left of the screen", -5, 10, 4, 12, 5},      {"bottom row on row 24", 0, 20, 35, 24, 0},
        {"below the screen", 0, 23, 35, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillScreen('.', 0x07);
        listSetUp(10, kNumbers, c.left, c.top, c.right, c.bottom, 0);
        EXPECT_EQ(listState.savedCells, c.wantSaved);
        listDraw();
        listKey(kPgDn);
        listKey(kPgDn);
        EXPECT_EQ(ch(0, 0), '.');  // no wrap-around to the top of the screen
    }
    // The clipped draw of a list left of the screen shows the ends of its items.
    fillScreen('.', 0x07);
    listSetUp(10, kNumbers, -2, 10, 4, 12, 0);
    listDraw();
    EXPECT_EQ(text(0, 10, 6), "ro   .");
    // The list spans columns -2 to 4, 7 cells, so the notice starts (7 - 6) / 2 = 0 cells in, at
    // column -2, and loses its first two characters.
    EXPECT_EQ(text(0, 13, 6), "ore)..");
}

}  // namespace
