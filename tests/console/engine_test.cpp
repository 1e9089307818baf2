// The console output engine: byte sequences in, cells and cursor out.
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "platform/trace.h"

using namespace contest;

namespace {

struct Span {
    int row, col;
    std::string text;  // '.' untouched, ' ' erased
};

struct EngineCase {
    const char* name;
    bool ansi;
    std::vector<std::string> writes;  // one consoleWrite each
    std::vector<Span> expect;
    int col, row;                     // cursor afterwards
    int attribute = -1;               // textAttribute() afterwards, -1: not checked
    int startCol = 0, startRow = 0;
    std::array<uint8_t, 5> win = {0, 0, 79, 24, 1};  // left, top, right, bottom, scroll
};

const std::string ESC = "\x1b";

const std::vector<EngineCase> kCases = {
    // Plain mode: text, control characters, ESC as a glyph.
    {"text", false, {"AB"}, {{0, 0, "AB."}}, 2, 0},
    {"plain ESC is a glyph", false, {ESC + "[2J"}, {{0, 0, "\x1b[2J."}}, 4, 0},
    {"tab is a glyph", false, {"\t"}, {{0, 0, "\t."}}, 1, 0},
    {"line feed returns to the left column", false, {"ab\ncd"}, {{0, 0, "ab."}, {1, 0, "cd."}}, 2, 1},
    {"carriage return", false, {"abc\rX"}, {{0, 0, "Xbc."}}, 1, 0},
    {"backspace blanks the cell", false, {"abc\b"}, {{0, 0, "ab ."}}, 2, 0},
    {"backspace at the left column goes up", false, {"\b"}, {{0, 78, ". "}, {1, 0, "."}}, 79, 0,
     -1, 0, 1},
    {"backspace at the top-left does nothing", false, {"\b"}, {{0, 0, ".."}}, 0, 0},
    {"backspace in a window", false, {"\b"}, {{1, 5, " ."}, {2, 2, "."}}, 5, 1, -1, 2, 2,
     {2, 1, 5, 3, 1}},
    {"bell makes no cell", false, {"a\ab"}, {{0, 0, "ab."}}, 2, 0},
    {"wrap at the window's right column", false, {"abcdef"},
     {{1, 1, ".abcd."}, {2, 1, ".ef."}}, 4, 2, -1, 2, 1, {2, 1, 5, 3, 1}},
    {"right column of the bottom row scrolls at once", false, {"wxyz"},
     {{1, 1, ".wxyz."}, {2, 1, ".    ."}}, 2, 2, -1, 2, 2, {2, 1, 5, 2, 1}},
    {"no scroll: line feed stays on the bottom row", false, {"\nX"},
     {{0, 0, "..."}, {1, 0, "X.."}}, 1, 1, -1, 5, 1, {0, 0, 79, 1, 0}},
    {"no scroll: wrap overwrites the bottom row", false, {"abcd"}, {{0, 0, "..."}, {1, 0, "cdb"}}, 2,
     1, -1, 1, 1, {0, 0, 2, 1, 0}},
    {"form feed clears only the window", false, {"\f"},
     {{0, 1, "....."}, {1, 1, ".   ."}, {2, 1, ".   ."}, {3, 1, "....."}}, 2, 1, -1, 3, 2,
     {2, 1, 4, 2, 1}},
    {"scroll keeps the cells outside the window", false, {"\n"},
     {{0, 0, "."}, {0, 3, "."}, {1, 1, "  "}}, 1, 1, -1, 1, 1, {1, 0, 2, 1, 1}},

    // ANSI mode: cursor movement and its defaults.
    {"ESC [ 5 A from row 2", true, {ESC + "[5A"}, {}, 0, 0, -1, 0, 2},
    {"ESC [ A moves one row", true, {ESC + "[A"}, {}, 4, 2, -1, 4, 3},
    {"ESC [ 0 A does not move", true, {ESC + "[0A"}, {}, 4, 3, -1, 4, 3},
    {"ESC [ 200 B ends on the bottom row", true, {ESC + "[200B"}, {}, 0, 24},
    {"ESC [ 300 C is 44 (8-bit parameters)", true, {ESC + "[300C"}, {}, 44, 0},
    {"a digit run that overflows stays 8-bit", true, {ESC + "[4294967306C"}, {}, 10, 0},
    {"ESC [ 2 D", true, {ESC + "[2D"}, {}, 3, 0, -1, 5, 0},
    {"ESC [ D stops at the left column", true, {ESC + "[9D"}, {}, 2, 1, -1, 4, 1, {2, 1, 5, 3, 1}},
    {"ESC [ 10 ; 20 H", true, {ESC + "[10;20H"}, {}, 19, 9},
    {"ESC [ 10 ; 20 f in a window", true, {ESC + "[10;20f"}, {}, 29, 14, -1, 0, 0,
     {10, 5, 60, 20, 1}},
    {"ESC [ H homes to the window", true, {ESC + "[H"}, {}, 10, 5, -1, 30, 9, {10, 5, 60, 20, 1}},
    {"ESC [ 99 ; 99 H clamps into the window", true, {ESC + "[99;99H"}, {}, 60, 20, -1, 0, 0,
     {10, 5, 60, 20, 1}},
    {"save and restore the cursor", true, {ESC + "[s", "abc\n", ESC + "[u"}, {{2, 3, "abc"}}, 3, 2,
     -1, 3, 2},

    // Erasing.
    {"ESC [ K erases to the window's right column", true, {"abcdef" + ESC + "[4D" + ESC + "[K"},
     {{0, 0, "ab        ."}}, 2, 0, -1, 0, 0, {0, 0, 9, 24, 1}},
    {"ESC [ 2 K is ESC [ K", true, {"abc" + ESC + "[2D" + ESC + "[2K"}, {{0, 0, "a   ."}}, 1, 0,
     -1, 0, 0, {0, 0, 3, 24, 1}},
    {"ESC [ J erases to the window's end", true, {ESC + "[J"},
     {{1, 0, "... "}, {1, 4, "."}, {2, 0, ".   ."}, {3, 0, ".   ."}, {4, 1, "."}}, 3, 1, -1, 3, 1,
     {1, 1, 3, 3, 1}},
    {"ESC [ 0 J erases too", true, {ESC + "[0J"}, {{0, 0, "  "}, {24, 79, " "}}, 0, 0},
    {"ESC [ 2 J clears the window and homes", true, {ESC + "[2J"},
     {{0, 0, "...."}, {1, 0, ".  ."}, {2, 0, ".  ."}, {3, 0, "...."}}, 1, 1, -1, 2, 2,
     {1, 1, 2, 2, 1}},
    {"ESC [ 1 J is shown", true, {ESC + "[1J"}, {{0, 0, "\x1b[J."}}, 3, 0},
    {"unknown final letter is shown without parameters", true, {ESC + "[12;3x"},
     {{0, 0, "\x1b[x."}}, 3, 0},
    {"ESC [ R is no scroll region", true, {ESC + "[1;2R"}, {{0, 0, "\x1b[R"}}, 3, 0},

    // Colours.
    {"ESC [ m is intensity on", true, {ESC + "[m"}, {}, 0, 0, 0x0F},
    {"ESC [ 0 m", true, {ESC + "[1;44m" + ESC + "[0m"}, {}, 0, 0, 0x07},
    {"ESC [ 1 ; 31 ; 44 m", true, {ESC + "[1;31;44m"}, {}, 0, 0, 0x1C},
    {"an empty parameter keeps the default 1", true, {ESC + "[1;;4m"}, {}, 0, 0, 0x09},
    {"intensity off", true, {ESC + "[1m" + ESC + "[2m"}, {}, 0, 0, 0x07},
    {"blink", true, {ESC + "[5m"}, {}, 0, 0, 0x87},
    {"reverse keeps intensity and blink", true, {ESC + "[1;5;7m"}, {}, 0, 0, 0xF8},
    {"concealed is black on black", true, {ESC + "[8m"}, {}, 0, 0, 0x00},
    {"every foreground", true, {ESC + "[33m"}, {}, 0, 0, 0x06},
    {"every background", true, {ESC + "[47;34m"}, {}, 0, 0, 0x71},
    {"codes 50 to 255 are ignored", true, {ESC + "[50;200;255m"}, {}, 0, 0, 0x07},
    {"more than 20 parameters: the extra ones are dropped", true,
     {ESC + "[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;5;5;5;5;5m"}, {}, 0, 0, 0x0F},
    {"text takes the attribute", true, {ESC + "[1;32mG"}, {{0, 0, "G"}}, 1, 0, 0x0A},

    // Scroll region and index moves.
    {"scroll region confines the line feed", true, {ESC + "[2;3r" + ESC + "[3;1HZ\n"},
     {{0, 0, "."}, {1, 0, "Z."}, {2, 0, "  "}, {3, 0, "."}}, 0, 2},
    {"a region past the window is ignored", true, {ESC + "[3;30r" + ESC + "[30;1H"}, {}, 0, 24},
    {"a region upside down is ignored", true, {ESC + "[3;2r" + ESC + "[25;1H"}, {}, 0, 24},
    {"ESC [ r is the one-line region at the window top", true, {ESC + "[r" + ESC + "[5B"}, {}, 0,
     0},
    {"ESC D on the bottom row scrolls up", true, {"Q" + ESC + "D"}, {{23, 5, "Q"}, {24, 5, " "}},
     0, 24, -1, 5, 24},
    {"ESC D above the bottom row moves down", true, {ESC + "D"}, {}, 5, 4, -1, 5, 3},
    {"ESC M on the top row scrolls down", true, {"R" + ESC + "M"}, {{0, 3, " "}, {1, 3, "R"}}, 0,
     0, -1, 3, 0},
    {"ESC followed by another letter shows both", true, {ESC + "X"}, {{0, 0, "\x1bX."}}, 2, 0},
    {"ESC then a control character acts on it", true, {ESC + "\n"}, {{0, 0, "\x1b."}}, 0, 1},
    {"ESC ESC [ C", true, {ESC + ESC + "[C"}, {{0, 0, "\x1b."}}, 2, 0},

    // Sequences split between two texts.
    {"split after ESC", true, {ESC, "[3C"}, {{0, 0, "..."}}, 3, 0},
    {"split after [", true, {ESC + "[", "1;31m"}, {}, 0, 0, 0x0C},
    {"split inside a number", true, {ESC + "[1", "0C"}, {}, 10, 0},

    // The cursor where the window cannot hold it.
    {"cursor right of the window starts at its right column", false, {"X"},
     {{0, 9, "X"}, {0, 10, "."}}, 0, 1, -1, 40, 0, {0, 0, 9, 24, 1}},
    {"cursor right of the window: erase counts clamp", true, {ESC + "[K"},
     {{0, 8, ". ."}}, 9, 0, -1, 40, 0, {0, 0, 9, 24, 1}},
    {"cursor below the screen", false, {"Y"}, {{24, 0, "Y."}}, 1, 24, -1, 0, 200},
    {"cursor in column 0 left of the window: backspace goes up", false, {"\b"},
     {{2, 5, " "}, {3, 0, "."}}, 5, 2, -1, 0, 3, {1, 2, 5, 5, 1}},
    {"cursor left of the window: backspace moves left", false, {"\b"}, {{3, 2, " ."}}, 2, 3,
     -1, 3, 3, {5, 1, 9, 5, 1}},
    {"cursor above the window: backspace goes up", false, {"\b"}, {{1, 9, " "}, {2, 5, "."}}, 9,
     1, -1, 5, 2, {5, 4, 9, 8, 1}},
    {"backspace at row 0 above the window does nothing", false, {"\b"}, {{0, 4, "..."}}, 5, 0,
     -1, 5, 0, {5, 4, 9, 8, 1}},
    {"window past the screen is kept on it", false, {"\f"}, {{24, 69, ". "}, {24, 79, " "}}, 70,
     24, -1, 0, 0, {70, 30, 200, 40, 1}},
    {"window with left right of right", false, {"ab"}, {{0, 8, ".a"}, {1, 9, "b"}}, 9, 2, -1, 9,
     0, {50, 0, 9, 24, 1}},
};

TEST_F(ConsoleTest, EngineTable) {
    for (const EngineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setWindow(nullptr, c.win[0], c.win[1], c.win[2], c.win[3], c.win[4]);
        if (c.ansi) setAnsiMode(1);
        moveCursor(c.startCol, c.startRow);
        for (const std::string& w : c.writes) consoleWrite(w.c_str());
        for (const Span& s : c.expect)
            EXPECT_EQ(rowText(s.row, s.col, static_cast<int>(s.text.size())), s.text)
                << "row " << s.row << " col " << s.col;
        EXPECT_EQ(cursorColumn(), c.col);
        EXPECT_EQ(cursorRow(), c.row);
        if (c.attribute >= 0) {
            EXPECT_EQ(textAttribute(), c.attribute);
        }
    }
}

TEST_F(ConsoleTest, CellsTakeTheAttribute) {
    setTextAttribute(0x1F);
    consoleWrite("ab\n");
    EXPECT_EQ(attrAt(0, 0), 0x1F);
    EXPECT_EQ(attrAt(1, 0), 0x1F);
    EXPECT_EQ(attrAt(2, 0), 0x07);
    setTextAttribute(0x4E);
    consoleWrite("\f");
    EXPECT_EQ(charAt(0, 0), ' ');
    EXPECT_EQ(attrAt(0, 0), 0x4E);
    EXPECT_EQ(attrAt(79, 24), 0x4E);
}

TEST_F(ConsoleTest, ScrollFillsTheBottomRowInTheCurrentAttribute) {
    consoleWrite("top");
    setTextAttribute(0x30);
    moveCursor(0, 24);
    consoleWrite("\n");
    EXPECT_EQ(rowText(23, 0, 3), "...");
    EXPECT_EQ(charAt(0, 24), ' ');
    EXPECT_EQ(attrAt(0, 24), 0x30);
    EXPECT_EQ(rowText(0, 0, 3), "...");  // "top" moved off the screen
}

TEST_F(ConsoleTest, AnsiModeSwitchKeepsTwoAttributes) {
    setTextAttribute(0x1F);
    setAnsiMode(1);
    EXPECT_EQ(textAttribute(), 0x07);  // the ANSI attribute
    setTextAttribute(0x2A);
    setAnsiMode(0);
    setTextAttribute(0x1F);
    setAnsiMode(1);
    EXPECT_EQ(textAttribute(), 0x2A);
}

TEST_F(ConsoleTest, AnsiModeOnClampsTheRegionIntoTheWindow) {
    setWindow(nullptr, 0, 5, 79, 10, 1);
    setAnsiMode(1);
    moveCursor(0, 10);
    consoleWrite("Z\n");  // scrolls rows 5..10 only
    EXPECT_EQ(charAt(0, 9), 'Z');
    EXPECT_EQ(charAt(0, 10), ' ');
    EXPECT_EQ(charAt(0, 11), '.');
}

TEST_F(ConsoleTest, RestoredCursorIsClampedIntoTheCurrentWindow) {
    setAnsiMode(1);
    moveCursor(70, 20);
    consoleWrite("\x1b[s");
    setWindow(nullptr, 10, 5, 40, 15, 1);
    consoleWrite("\x1b[u");
    EXPECT_EQ(cursorColumn(), 40);
    EXPECT_EQ(cursorRow(), 15);
}

TEST_F(ConsoleTest, MoveAndReturnCursor) {
    moveCursor(3, 4);
    moveCursor(10, 11);
    EXPECT_EQ(cursorColumn(), 10);
    returnCursor();
    EXPECT_EQ(cursorColumn(), 3);
    EXPECT_EQ(cursorRow(), 4);
    moveCursor(300, 260);  // 8 bits each
    EXPECT_EQ(cursorColumn(), 44);
    EXPECT_EQ(cursorRow(), 4);
}

TEST_F(ConsoleTest, VirtualCursor) {
    moveCursor(2, 3);
    setCursorTracking(0);
    moveCursor(5, 6);
    consoleWrite("ab");
    uint8_t row, col;
    plat::biosGetCursor(&row, &col);
    EXPECT_EQ(row, 3);  // the BIOS cursor stays
    EXPECT_EQ(col, 2);
    EXPECT_EQ(cursorColumn(), 7);
    EXPECT_EQ(charAt(5, 6), 'a');
    setCursorTracking(1);
    plat::biosGetCursor(&row, &col);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(col, 7);
}

TEST_F(ConsoleTest, VirtualCursorUnchangedLeavesTheBiosCursor) {
    moveCursor(2, 3);
    setCursorTracking(0);
    plat::biosSetCursor(9, 9);
    setCursorTracking(1);
    EXPECT_EQ(cursorColumn(), 9);
}

TEST_F(ConsoleTest, WindowIntoABufferAndBack) {
    uint8_t buffer[plat::kScreenBytes];
    std::memset(buffer, 0, sizeof buffer);
    setWindow(buffer, 0, 0, 79, 24, 1);
    moveCursor(1, 1);
    consoleWrite("hi");
    EXPECT_EQ(buffer[(80 + 1) * 2], 'h');
    EXPECT_EQ(charAt(1, 1), '.');
    restoreWindow();
    consoleWrite("!");
    EXPECT_EQ(charAt(3, 1), '!');
}

TEST_F(ConsoleTest, ClearLineEnd) {
    setWindow(nullptr, 0, 0, 9, 24, 1);
    moveCursor(4, 2);
    clearLineEnd();
    EXPECT_EQ(rowText(2, 3, 8), ".      .");
}

TEST_F(ConsoleTest, CountedWriteTakesEveryByte) {
    const char bytes[] = {'a', 0, 'b'};
    consoleWriteBytes(bytes, sizeof bytes);
    EXPECT_EQ(charAt(0, 0), 'a');
    EXPECT_EQ(charAt(1, 0), 0);
    EXPECT_EQ(charAt(2, 0), 'b');
    consoleWrite(nullptr);  // nothing
    EXPECT_EQ(cursorColumn(), 3);
}

TEST_F(ConsoleTest, CharacterDelayOfZeroStillWrites) {
    setCharDelay(0);  // 65,536 passes a character
    consoleWrite("z");
    setCharDelay(1);
    EXPECT_EQ(charAt(0, 0), 'z');
}

// The bell goes to the speaker service with the divisor; divisor 0 is silent.
TEST_F(ConsoleTest, BellTrace) {
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("vrl-bell-" + std::to_string(getpid()));
    plat::traceOpen(path.c_str());
    consoleWrite("\a");
    setBellTone(850);
    consoleWrite("\a");
    setBellTone(0);
    consoleWrite("\a");
    plat::traceClose();
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    fs::remove(path);
    EXPECT_EQ(text, "bell 1792\nbell 850\n");
    EXPECT_EQ(charAt(0, 0), '.');
}

}  // namespace
