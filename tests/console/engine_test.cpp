// The console output engine: byte sequences in, cells and cursor out.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "case_name.h"
#include "console_fixture.h"
#include "platform/trace.h"

using namespace contest;

namespace {

// Cells expected on one row, starting at column col. A dot stands for a cell the engine has not
// changed, because the tests start on a screen filled with dots. A dot written by a test could
// therefore not be told from an untouched cell, so the written texts avoid it.
struct Span {
    // Both count from 0 at the top-left of the screen, not of the window, so a window with left 2
    // has its first column at col 2.
    int row, col;
    // The length sets how many cells are compared. A trailing dot also proves that nothing was
    // written past the text: "AB." at column 0 checks that column 2 is still untouched.
    std::string text;  // '.' untouched, ' ' erased
};

// Screen coordinates counted from 0, column first, while Span has the row first. Designated
// initializers must follow the declaration order, so swapping the members here or in Span breaks
// the table rows that name both.
struct Position {
    int col = 0, row = 0;
};

// The arguments for setWindow. The defaults cover the whole screen of 80 columns and 25 rows, so a
// table row names a window only when its edges matter.
struct Window {
    // All four edges belong to the window. With left 2 and right 5 a row holds four cells, so
    // "abcdef" from column 2 leaves "abcd" on one row and "ef" on the next. Edges may lie off the
    // screen on purpose: 70, 30, 200, 40 ends up as columns 70 to 79 of row 24.
    uint8_t left = 0, top = 0, right = 79, bottom = 24;
    // When false, moving down from the bottom row only returns to the left column. In a window of
    // columns 0 to 2, "abcd" from column 1 of the bottom row puts a and b in columns 1 and 2, then
    // c and d in columns 0 and 1, which leaves "cdb".
    bool scroll = true;
};

// One row of the table: the engine's state before, what is written, what it shows after.
struct EngineCase {
    // Source of the test's name in the gtest output, so it has to be present and differ from row
    // to row.
    const char* name;
    // Decides whether ESC starts a sequence or is printed as a glyph: the same "ESC [ 2 J" fills
    // four cells in plain mode and clears the window in ANSI mode.
    bool ansi = false;
    // Given to moveCursor in screen coordinates and may lie outside the window. The rows for such
    // positions depend on it arriving unclamped: from column 3, left of a window that starts at 5,
    // a backspace ends in column 2.
    Position start = {};
    Window window = {};
    // Several entries test that a half-read sequence survives from one call to the next: "ESC [ 1"
    // followed by "0C" must move ten columns, not one. Each entry is passed as a zero-terminated
    // text, so a zero byte would cut it short.
    std::vector<std::string> writes = {};  // one consoleWrite each
    // Cells not covered by a span are not checked. Rows about clearing or scrolling therefore also
    // list neighbours outside the window, to show that the change stops at its edges.
    std::vector<Span> expect = {};
    // Compared in every row, also when left out, in which case 0, 0 is expected. It is in screen
    // coordinates, while ESC [ H counts from 1 inside the window: "10;20" with left 10 and top 5
    // gives column 10 + 19 = 29 and row 5 + 9 = 14.
    Position cursor = {};  // afterwards
    // The marker has to be negative, since 0x00 is a real result: concealed text is black on
    // black.
    int attribute = -1;    // textAttribute() afterwards, -1: not checked
};

// Kept apart from the letters that follow it, because a hex escape takes in every hex digit after
// it: "\x1bD" would be read as one number, not as ESC and D. It must also stay above the table,
// whose initializers use it, since objects in one file are initialized in order of definition.
const std::string ESC = "\x1b";

// Parameters are kept in 8 bits: 300 becomes 300 - 256 = 44, and 4294967306, which is 2^32 + 10,
// becomes 10. A missing parameter counts as 1, so ESC [ m turns intensity on. In the attribute the
// low three bits are the foreground, 0x08 is intensity, the next three bits are the background and
// 0x80 is blink: "1;31;44" gives 0x08 + 0x04 + 0x10 = 0x1C. Reverse swaps only the two colours, so
// "1;5;7" turns 0x8F into 0xF8.
const std::vector<EngineCase> kCases = {
    // Plain mode: text, control characters, ESC as a glyph.
    {.name = "text",
     .writes = {"AB"},
     .expect = {{.row = 0, .col = 0, .text = "AB."}},
     .cursor = {.col = 2, .row = 0}},
    {.name = "plain ESC is a glyph",
     .writes = {ESC + "[2J"},
     .expect = {{.row = 0, .col = 0, .text = "\x1b[2J."}},
     .cursor = {.col = 4, .row = 0}},
    {.name = "tab is a glyph",
     .writes = {"\t"},
     .expect = {{.row = 0, .col = 0, .text = "\t."}},
     .cursor = {.col = 1, .row = 0}},
    {.name = "line feed returns to the left column",
     .writes = {"ab\ncd"},
     .expect = {{.row = 0, .col = 0, .text = "ab."}, {.row = 1, .col = 0, .text = "cd."}},
     .cursor = {.col = 2, .row = 1}},
    {.name = "carriage return",
     .writes = {"abc\rX"},
     .expect = {{.row = 0, .col = 0, .text = "Xbc."}},
     .cursor = {.col = 1, .row = 0}},
    {.name = "backspace blanks the cell",
     .writes = {"abc\b"},
     .expect = {{.row = 0, .col = 0, .text = "ab ."}},
     .cursor = {.col = 2, .row = 0}},
    {.name = "backspace at the left column goes up",
     .start = {.col = 0, .row = 1},
     .writes = {"\b"},
     .expect = {{.row = 0, .col = 78, .text = ". "}, {.row = 1, .col = 0, .text = "."}},
     .cursor = {.col = 79, .row = 0}},
    {.name = "backspace at the top-left does nothing",
     .writes = {"\b"},
     .expect = {{.row = 0, .col = 0, .text = ".."}},
     .cursor = {.col = 0, .row = 0}},
    {.name = "backspace in a window",
     .start = {.col = 2, .row = 2},
     .window = {.left = 2, .top = 1, .right = 5, .bottom = 3},
     .writes = {"\b"},
     .expect = {{.row = 1, .col = 5, .text = " ."}, {.row = 2, .col = 2, .text = "."}},
     .cursor = {.col = 5, .row = 1}},
    {.name = "bell makes no cell",
     .writes = {"a\ab"},
     .expect = {{.row = 0, .col = 0, .text = "ab."}},
     .cursor = {.col = 2, .row = 0}},
    {.name = "wrap at the window's right column",
     .start = {.col = 2, .row = 1},
     .window = {.left = 2, .top = 1, .right = 5, .bottom = 3},
     .writes = {"abcdef"},
     .expect = {{.row = 1, .col = 1, .text = ".abcd."}, {.row = 2, .col = 1, .text = ".ef."}},
     .cursor = {.col = 4, .row = 2}},
    {.name = "right column of the bottom row scrolls at once",
     .start = {.col = 2, .row = 2},
     .window = {.left = 2, .top = 1, .right = 5, .bottom = 2},
     .writes = {"wxyz"},
     .expect = {{.row = 1, .col = 1, .text = ".wxyz."}, {.row = 2, .col = 1, .text = ".    ."}},
     .cursor = {.col = 2, .row = 2}},
    {.name = "no scroll: line feed stays on the bottom row",
     .start = {.col = 5, .row = 1},
     .window = {.left = 0, .top = 0, .right = 79, .bottom = 1, .scroll = false},
     .writes = {"\nX"},
     .expect = {{.row = 0, .col = 0, .text = "..."}, {.row = 1, .col = 0, .text = "X.."}},
     .cursor = {.col = 1, .row = 1}},
    {.name = "no scroll: wrap overwrites the bottom row",
     .start = {.col = 1, .row = 1},
     .window = {.left = 0, .top = 0, .right = 2, .bottom = 1, .scroll = false},
     .writes = {"abcd"},
     .expect = {{.row = 0, .col = 0, .text = "..."}, {.row = 1, .col = 0, .text = "cdb"}},
     .cursor = {.col = 2, .row = 1}},
    {.name = "form feed clears only the window",
     .start = {.col = 3, .row = 2},
     .window = {.left = 2, .top = 1, .right = 4, .bottom = 2},
     .writes = {"\f"},
     .expect = {{.row = 0, .col = 1, .text = "....."},
                {.row = 1, .col = 1, .text = ".   ."},
                {.row = 2, .col = 1, .text = ".   ."},
                {.row = 3, .col = 1, .text = "....."}},
     .cursor = {.col = 2, .row = 1}},
    {.name = "scroll keeps the cells outside the window",
     .start = {.col = 1, .row = 1},
     .window = {.left = 1, .top = 0, .right = 2, .bottom = 1},
     .writes = {"\n"},
     .expect = {{.row = 0, .col = 0, .text = "."},
                {.row = 0, .col = 3, .text = "."},
                {.row = 1, .col = 1, .text = "  "}},
     .cursor = {.col = 1, .row = 1}},

    // ANSI mode: cursor movement and its defaults.
    {.name = "ESC [ 5 A from row 2",
     .ansi = true,
     .start = {.col = 0, .row = 2},
     .writes = {ESC + "[5A"},
     .cursor = {.col = 0, .row = 0}},
    {.name = "ESC [ A moves one row",
     .ansi = true,
     .start = {.col = 4, .row = 3},
     .writes = {ESC + "[A"},
     .cursor = {.col = 4, .row = 2}},
    {.name = "ESC [ 0 A does not move",
     .ansi = true,
     .start = {.col = 4, .row = 3},
     .writes = {ESC + "[0A"},
     .cursor = {.col = 4, .row = 3}},
    {.name = "ESC [ 200 B ends on the bottom row",
     .ansi = true,
     .writes = {ESC + "[200B"},
     .cursor = {.col = 0, .row = 24}},
    {.name = "ESC [ 300 C is 44 (8-bit parameters)",
     .ansi = true,
     .writes = {ESC + "[300C"},
     .cursor = {.col = 44, .row = 0}},
    {.name = "a digit run that overflows stays 8-bit",
     .ansi = true,
     .writes = {ESC + "[4294967306C"},
     .cursor = {.col = 10, .row = 0}},
    {.name = "ESC [ 2 D",
     .ansi = true,
     .start = {.col = 5, .row = 0},
     .writes = {ESC + "[2D"},
     .cursor = {.col = 3, .row = 0}},
    {.name = "ESC [ D stops at the left column",
     .ansi = true,
     .start = {.col = 4, .row = 1},
     .window = {.left = 2, .top = 1, .right = 5, .bottom = 3},
     .writes = {ESC + "[9D"},
     .cursor = {.col = 2, .row = 1}},
    {.name = "ESC [ 10 ; 20 H",
     .ansi = true,
     .writes = {ESC + "[10;20H"},
     .cursor = {.col = 19, .row = 9}},
    {.name = "ESC [ 10 ; 20 f in a window",
     .ansi = true,
     .window = {.left = 10, .top = 5, .right = 60, .bottom = 20},
     .writes = {ESC + "[10;20f"},
     .cursor = {.col = 29, .row = 14}},
    {.name = "ESC [ H homes to the window",
     .ansi = true,
     .start = {.col = 30, .row = 9},
     .window = {.left = 10, .top = 5, .right = 60, .bottom = 20},
     .writes = {ESC + "[H"},
     .cursor = {.col = 10, .row = 5}},
    {.name = "ESC [ 99 ; 99 H clamps into the window",
     .ansi = true,
     .window = {.left = 10, .top = 5, .right = 60, .bottom = 20},
     .writes = {ESC + "[99;99H"},
     .cursor = {.col = 60, .row = 20}},
    {.name = "save and restore the cursor",
     .ansi = true,
     .start = {.col = 3, .row = 2},
     .writes = {ESC + "[s", "abc\n", ESC + "[u"},
     .expect = {{.row = 2, .col = 3, .text = "abc"}},
     .cursor = {.col = 3, .row = 2}},

    // Erasing.
    {.name = "ESC [ K erases to the window's right column",
     .ansi = true,
     .window = {.left = 0, .top = 0, .right = 9, .bottom = 24},
     .writes = {"abcdef" + ESC + "[4D" + ESC + "[K"},
     .expect = {{.row = 0, .col = 0, .text = "ab        ."}},
     .cursor = {.col = 2, .row = 0}},
    {.name = "ESC [ 2 K is ESC [ K",
     .ansi = true,
     .window = {.left = 0, .top = 0, .right = 3, .bottom = 24},
     .writes = {"abc" + ESC + "[2D" + ESC + "[2K"},
     .expect = {{.row = 0, .col = 0, .text = "a   ."}},
     .cursor = {.col = 1, .row = 0}},
    {.name = "ESC [ J erases to the window's end",
     .ansi = true,
     .start = {.col = 3, .row = 1},
     .window = {.left = 1, .top = 1, .right = 3, .bottom = 3},
     .writes = {ESC + "[J"},
     .expect = {{.row = 1, .col = 0, .text = "... "},
                {.row = 1, .col = 4, .text = "."},
                {.row = 2, .col = 0, .text = ".   ."},
                {.row = 3, .col = 0, .text = ".   ."},
                {.row = 4, .col = 1, .text = "."}},
     .cursor = {.col = 3, .row = 1}},
    {.name = "ESC [ 0 J erases too",
     .ansi = true,
     .writes = {ESC + "[0J"},
     .expect = {{.row = 0, .col = 0, .text = "  "}, {.row = 24, .col = 79, .text = " "}},
     .cursor = {.col = 0, .row = 0}},
    {.name = "ESC [ 2 J clears the window and homes",
     .ansi = true,
     .start = {.col = 2, .row = 2},
     .window = {.left = 1, .top = 1, .right = 2, .bottom = 2},
     .writes = {ESC + "[2J"},
     .expect = {{.row = 0, .col = 0, .text = "...."},
                {.row = 1, .col = 0, .text = ".  ."},
                {.row = 2, .col = 0, .text = ".  ."},
                {.row = 3, .col = 0, .text = "...."}},
     .cursor = {.col = 1, .row = 1}},
    {.name = "ESC [ 1 J is shown",
     .ansi = true,
     .writes = {ESC + "[1J"},
     .expect = {{.row = 0, .col = 0, .text = "\x1b[J."}},
     .cursor = {.col = 3, .row = 0}},
    {.name = "unknown final letter is shown without parameters",
     .ansi = true,
     .writes = {ESC + "[12;3x"},
     .expect = {{.row = 0, .col = 0, .text = "\x1b[x."}},
     .cursor = {.col = 3, .row = 0}},
    {.name = "ESC [ R is no scroll region",
     .ansi = true,
     .writes = {ESC + "[1;2R"},
     .expect = {{.row = 0, .col = 0, .text = "\x1b[R"}},
     .cursor = {.col = 3, .row = 0}},

    // Colours.
    {.name = "ESC [ m is intensity on",
     .ansi = true,
     .writes = {ESC + "[m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x0F},
    {.name = "ESC [ 0 m",
     .ansi = true,
     .writes = {ESC + "[1;44m" + ESC + "[0m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x07},
    {.name = "ESC [ 1 ; 31 ; 44 m",
     .ansi = true,
     .writes = {ESC + "[1;31;44m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x1C},
    {.name = "an empty parameter keeps the default 1",
     .ansi = true,
     .writes = {ESC + "[1;;4m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x09},
    {.name = "intensity off",
     .ansi = true,
     .writes = {ESC + "[1m" + ESC + "[2m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x07},
    {.name = "blink",
     .ansi = true,
     .writes = {ESC + "[5m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x87},
    {.name = "reverse keeps intensity and blink",
     .ansi = true,
     .writes = {ESC + "[1;5;7m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0xF8},
    {.name = "concealed is black on black",
     .ansi = true,
     .writes = {ESC + "[8m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x00},
    {.name = "every foreground",
     .ansi = true,
     .writes = {ESC + "[33m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x06},
    {.name = "every background",
     .ansi = true,
     .writes = {ESC + "[47;34m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x71},
    {.name = "codes 50 to 255 are ignored",
     .ansi = true,
     .writes = {ESC + "[50;200;255m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x07},
    {.name = "more than 20 parameters: the extra ones are dropped",
     .ansi = true,
     .writes = {ESC + "[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;5;5;5;5;5m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x0F},
    {.name = "text takes the attribute",
     .ansi = true,
     .writes = {ESC + "[1;32mG"},
     .expect = {{.row = 0, .col = 0, .text = "G"}},
     .cursor = {.col = 1, .row = 0},
     .attribute = 0x0A},

    // Scroll region and index moves.
    {.name = "scroll region confines the line feed",
     .ansi = true,
     .writes = {ESC + "[2;3r" + ESC + "[3;1HZ\n"},
     .expect = {{.row = 0, .col = 0, .text = "."},
                {.row = 1, .col = 0, .text = "Z."},
                {.row = 2, .col = 0, .text = "  "},
                {.row = 3, .col = 0, .text = "."}},
     .cursor = {.col = 0, .row = 2}},
    {.name = "a region past the window is ignored",
     .ansi = true,
     .writes = {ESC + "[3;30r" + ESC + "[30;1H"},
     .cursor = {.col = 0, .row = 24}},
    {.name = "a region upside down is ignored",
     .ansi = true,
     .writes = {ESC + "[3;2r" + ESC + "[25;1H"},
     .cursor = {.col = 0, .row = 24}},
    {.name = "ESC [ r is the one-line region at the window top",
     .ansi = true,
     .writes = {ESC + "[r" + ESC + "[5B"},
     .cursor = {.col = 0, .row = 0}},
    {.name = "ESC D on the bottom row scrolls up",
     .ansi = true,
     .start = {.col = 5, .row = 24},
     .writes = {"Q" + ESC + "D"},
     .expect = {{.row = 23, .col = 5, .text = "Q"}, {.row = 24, .col = 5, .text = " "}},
     .cursor = {.col = 0, .row = 24}},
    {.name = "ESC D above the bottom row moves down",
     .ansi = true,
     .start = {.col = 5, .row = 3},
     .writes = {ESC + "D"},
     .cursor = {.col = 5, .row = 4}},
    {.name = "ESC M on the top row scrolls down",
     .ansi = true,
     .start = {.col = 3, .row = 0},
     .writes = {"R" + ESC + "M"},
     .expect = {{.row = 0, .col = 3, .text = " "}, {.row = 1, .col = 3, .text = "R"}},
     .cursor = {.col = 0, .row = 0}},
    {.name = "ESC followed by another letter shows both",
     .ansi = true,
     .writes = {ESC + "X"},
     .expect = {{.row = 0, .col = 0, .text = "\x1bX."}},
     .cursor = {.col = 2, .row = 0}},
    {.name = "ESC then a control character acts on it",
     .ansi = true,
     .writes = {ESC + "\n"},
     .expect = {{.row = 0, .col = 0, .text = "\x1b."}},
     .cursor = {.col = 0, .row = 1}},
    {.name = "ESC ESC [ C",
     .ansi = true,
     .writes = {ESC + ESC + "[C"},
     .expect = {{.row = 0, .col = 0, .text = "\x1b."}},
     .cursor = {.col = 2, .row = 0}},

    // Sequences split between two texts.
    {.name = "split after ESC",
     .ansi = true,
     .writes = {ESC, "[3C"},
     .expect = {{.row = 0, .col = 0, .text = "..."}},
     .cursor = {.col = 3, .row = 0}},
    {.name = "split after [",
     .ansi = true,
     .writes = {ESC + "[", "1;31m"},
     .cursor = {.col = 0, .row = 0},
     .attribute = 0x0C},
    {.name = "split inside a number",
     .ansi = true,
     .writes = {ESC + "[1", "0C"},
     .cursor = {.col = 10, .row = 0}},

    // The cursor where the window cannot hold it.
    {.name = "cursor right of the window starts at its right column",
     .start = {.col = 40, .row = 0},
     .window = {.left = 0, .top = 0, .right = 9, .bottom = 24},
     .writes = {"X"},
     .expect = {{.row = 0, .col = 9, .text = "X"}, {.row = 0, .col = 10, .text = "."}},
     .cursor = {.col = 0, .row = 1}},
    {.name = "cursor right of the window: erase counts clamp",
     .ansi = true,
     .start = {.col = 40, .row = 0},
     .window = {.left = 0, .top = 0, .right = 9, .bottom = 24},
     .writes = {ESC + "[K"},
     .expect = {{.row = 0, .col = 8, .text = ". ."}},
     .cursor = {.col = 9, .row = 0}},
    {.name = "cursor below the screen",
     .start = {.col = 0, .row = 200},
     .writes = {"Y"},
     .expect = {{.row = 24, .col = 0, .text = "Y."}},
     .cursor = {.col = 1, .row = 24}},
    {.name = "cursor in column 0 left of the window: backspace goes up",
     .start = {.col = 0, .row = 3},
     .window = {.left = 1, .top = 2, .right = 5, .bottom = 5},
     .writes = {"\b"},
     .expect = {{.row = 2, .col = 5, .text = " "}, {.row = 3, .col = 0, .text = "."}},
     .cursor = {.col = 5, .row = 2}},
    {.name = "cursor left of the window: backspace moves left",
     .start = {.col = 3, .row = 3},
     .window = {.left = 5, .top = 1, .right = 9, .bottom = 5},
     .writes = {"\b"},
     .expect = {{.row = 3, .col = 2, .text = " ."}},
     .cursor = {.col = 2, .row = 3}},
    {.name = "cursor above the window: backspace goes up",
     .start = {.col = 5, .row = 2},
     .window = {.left = 5, .top = 4, .right = 9, .bottom = 8},
     .writes = {"\b"},
     .expect = {{.row = 1, .col = 9, .text = " "}, {.row = 2, .col = 5, .text = "."}},
     .cursor = {.col = 9, .row = 1}},
    {.name = "backspace at row 0 above the window does nothing",
     .start = {.col = 5, .row = 0},
     .window = {.left = 5, .top = 4, .right = 9, .bottom = 8},
     .writes = {"\b"},
     .expect = {{.row = 0, .col = 4, .text = "..."}},
     .cursor = {.col = 5, .row = 0}},
    {.name = "window past the screen is kept on it",
     .window = {.left = 70, .top = 30, .right = 200, .bottom = 40},
     .writes = {"\f"},
     .expect = {{.row = 24, .col = 69, .text = ". "}, {.row = 24, .col = 79, .text = " "}},
     .cursor = {.col = 70, .row = 24}},
    {.name = "window with left right of right",
     .start = {.col = 9, .row = 0},
     .window = {.left = 50, .top = 0, .right = 9, .bottom = 24},
     .writes = {"ab"},
     .expect = {{.row = 0, .col = 8, .text = ".a"}, {.row = 1, .col = 9, .text = "b"}},
     .cursor = {.col = 9, .row = 2}},
};

// Joins the console fixture, which supplies the screen and its readers, with a table row as
// parameter. Each row runs as a test of its own, so a failure names the row and does not stop the
// others.
class EngineTable : public ConsoleTest, public testing::WithParamInterface<EngineCase> {};

// The set-up order matters: window, then mode, then cursor, then text. The checks do not abort, so
// one run reports all wrong spans together with a wrong cursor or attribute.
TEST_P(EngineTable, Shows) {
    const EngineCase& c = GetParam();
    // A null buffer means the window lies on the screen itself, which is what rowText reads. The
    // window comes before the mode, because switching ANSI mode on fits the scroll region into the
    // window current at that moment.
    setWindow(nullptr, c.window.left, c.window.top, c.window.right, c.window.bottom,
              c.window.scroll ? 1 : 0);
    // Plain rows make no call here and count on the test starting in plain mode.
    if (c.ansi) setAnsiMode(1);
    // Follows the window so that the start position is the last thing set before writing, even
    // where the window cannot hold it.
    moveCursor(c.start.col, c.start.row);
    // One call for each entry, since joining them would hide errors in the state carried between
    // calls.
    for (const std::string& w : c.writes) consoleWrite(w.c_str());
    // The spans are read after the last write, so they show the final screen and not the steps
    // between. In the region case, "[2;3r" confines scrolling to rows 1 and 2: Z is written on row
    // 2, the line feed lifts it to row 1 and blanks row 2, and rows 0 and 3 keep their dots.
    for (const Span& s : c.expect)
        EXPECT_EQ(rowText(s.row, s.col, static_cast<int>(s.text.size())), s.text)
            << "row " << s.row << " col " << s.col;
    EXPECT_EQ(cursorColumn(), c.cursor.col);
    EXPECT_EQ(cursorRow(), c.cursor.row);
    // Read through textAttribute, so the attribute can be checked even when a row writes no cell,
    // as most of the colour rows do.
    if (c.attribute >= 0) {
        EXPECT_EQ(textAttribute(), c.attribute);
    }
}

// gtest accepts only letters, digits and underscores in a parameter name and refuses duplicates,
// while the row names hold spaces and brackets, so the name generator has to produce valid,
// distinct names.
INSTANTIATE_TEST_SUITE_P(Engine, EngineTable, testing::ValuesIn(kCases),
                         table::caseName<EngineCase>);

// Written cells and cells blanked by a form feed both take the attribute current at that time.
// Here charAt and attrAt take the column first, whereas rowText takes the row first.
TEST_F(ConsoleTest, CellsTakeTheAttribute) {
    setTextAttribute(0x1F);
    consoleWrite("ab\n");
    EXPECT_EQ(attrAt(0, 0), 0x1F);
    EXPECT_EQ(attrAt(1, 0), 0x1F);
    // The line feed moved the cursor without touching a cell, so the one after "ab" still has its
    // starting attribute.
    EXPECT_EQ(attrAt(2, 0), 0x07);
    setTextAttribute(0x4E);
    consoleWrite("\f");
    EXPECT_EQ(charAt(0, 0), ' ');
    EXPECT_EQ(attrAt(0, 0), 0x4E);
    // The far corner shows that the form feed coloured the whole window, not just the cell at the
    // cursor.
    EXPECT_EQ(attrAt(79, 24), 0x4E);
}

// The attribute changes after "top" is written, so the new bottom row can show that it is filled
// with the current attribute and not with an earlier one.
TEST_F(ConsoleTest, ScrollFillsTheBottomRowInTheCurrentAttribute) {
    consoleWrite("top");
    setTextAttribute(0x30);
    moveCursor(0, 24);
    consoleWrite("\n");
    // Row 23 now holds what was row 24, which nobody had written to.
    EXPECT_EQ(rowText(23, 0, 3), "...");
    EXPECT_EQ(charAt(0, 24), ' ');
    EXPECT_EQ(attrAt(0, 24), 0x30);
    EXPECT_EQ(rowText(0, 0, 3), "...");  // "top" moved off the screen
}

// Each mode has its own attribute, and setTextAttribute changes only that of the mode in force.
TEST_F(ConsoleTest, AnsiModeSwitchKeepsTwoAttributes) {
    setTextAttribute(0x1F);
    setAnsiMode(1);
    EXPECT_EQ(textAttribute(), 0x07);  // the ANSI attribute
    setTextAttribute(0x2A);
    setAnsiMode(0);
    // Sets the plain attribute once more, so that a single shared value would show up as 0x1F in
    // the last check instead of 0x2A.
    setTextAttribute(0x1F);
    setAnsiMode(1);
    EXPECT_EQ(textAttribute(), 0x2A);
}

// With no region sequence sent, the region after switching on is the window's rows 5 to 10. The
// line feed on row 10 therefore lifts Z to row 9, blanks row 10 and leaves row 11 alone.
TEST_F(ConsoleTest, AnsiModeOnClampsTheRegionIntoTheWindow) {
    setWindow(nullptr, 0, 5, 79, 10, 1);
    setAnsiMode(1);
    moveCursor(0, 10);
    consoleWrite("Z\n");  // scrolls rows 5..10 only
    EXPECT_EQ(charAt(0, 9), 'Z');
    EXPECT_EQ(charAt(0, 10), ' ');
    EXPECT_EQ(charAt(0, 11), '.');
}

// The position is saved under one window and restored under a smaller one. Column 70 and row 20
// lie beyond the new right edge 40 and bottom edge 15, so the cursor lands in that corner.
TEST_F(ConsoleTest, RestoredCursorIsClampedIntoTheCurrentWindow) {
    setAnsiMode(1);
    moveCursor(70, 20);
    consoleWrite("\x1b[s");
    setWindow(nullptr, 10, 5, 40, 15, 1);
    consoleWrite("\x1b[u");
    EXPECT_EQ(cursorColumn(), 40);
    EXPECT_EQ(cursorRow(), 15);
}

// Each moveCursor remembers the position it leaves, and returnCursor goes back there: from 10, 11
// to 3, 4.
TEST_F(ConsoleTest, MoveAndReturnCursor) {
    moveCursor(3, 4);
    moveCursor(10, 11);
    EXPECT_EQ(cursorColumn(), 10);
    returnCursor();
    EXPECT_EQ(cursorColumn(), 3);
    EXPECT_EQ(cursorRow(), 4);
    // Only the low 8 bits count: 300 - 256 = 44 and 260 - 256 = 4.
    moveCursor(300, 260);  // 8 bits each
    EXPECT_EQ(cursorColumn(), 44);
    EXPECT_EQ(cursorRow(), 4);
}

// With tracking off, moves and writes go to a cursor of the engine's own, and the BIOS cursor
// stays put until tracking is switched on again. The BIOS calls give the row first, unlike
// moveCursor.
TEST_F(ConsoleTest, VirtualCursor) {
    moveCursor(2, 3);
    setCursorTracking(0);
    moveCursor(5, 6);
    consoleWrite("ab");
    uint8_t row, col;
    plat::biosGetCursor(&row, &col);
    EXPECT_EQ(row, 3);  // the BIOS cursor stays
    EXPECT_EQ(col, 2);
    // The engine's cursor started at column 5 and went two cells on with "ab", while the BIOS one
    // still reads 2.
    EXPECT_EQ(cursorColumn(), 7);
    EXPECT_EQ(charAt(5, 6), 'a');
    // Switching on hands the engine's position to the BIOS cursor.
    setCursorTracking(1);
    plat::biosGetCursor(&row, &col);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(col, 7);
}

// If the engine's cursor has not moved while tracking was off, switching on must not put the old
// position back over one the BIOS cursor got meanwhile. Here 9, 9 wins over 2, 3.
TEST_F(ConsoleTest, VirtualCursorUnchangedLeavesTheBiosCursor) {
    moveCursor(2, 3);
    setCursorTracking(0);
    plat::biosSetCursor(9, 9);
    setCursorTracking(1);
    EXPECT_EQ(cursorColumn(), 9);
}

// The same engine can draw into memory laid out like the screen. The cursor is shared between both
// targets, so after the switch back the text goes on where the buffer's text ended.
TEST_F(ConsoleTest, WindowIntoABufferAndBack) {
    uint8_t buffer[plat::kScreenBytes];
    // Zeroed so that the 'h' found later can only come from the write.
    std::memset(buffer, 0, sizeof buffer);
    setWindow(buffer, 0, 0, 79, 24, 1);
    moveCursor(1, 1);
    consoleWrite("hi");
    // A cell takes two bytes, the character first, and a row has 80 cells, so row 1, column 1
    // starts at byte (80 + 1) * 2 = 162.
    EXPECT_EQ(buffer[(80 + 1) * 2], 'h');
    EXPECT_EQ(charAt(1, 1), '.');
    // Ends the use of the local buffer before the test returns and the array is gone.
    restoreWindow();
    consoleWrite("!");
    // "hi" from column 1 left the cursor at column 3, and that position now applies to the screen.
    EXPECT_EQ(charAt(3, 1), '!');
}

// Clearing runs from the cursor to the window's right edge, both included: columns 4 to 9 are six
// blanks. The eight cells read start at column 3, so the dots at both ends show that neither
// neighbour was touched.
TEST_F(ConsoleTest, ClearLineEnd) {
    setWindow(nullptr, 0, 0, 9, 24, 1);
    moveCursor(4, 2);
    clearLineEnd();
    EXPECT_EQ(rowText(2, 3, 8), ".      .");
}

// The length alone decides where the text ends, so the zero byte takes a cell like other
// characters. The array has no terminator and must not be passed to consoleWrite.
TEST_F(ConsoleTest, CountedWriteTakesEveryByte) {
    const char bytes[] = {'a', 0, 'b'};
    consoleWriteBytes(bytes, sizeof bytes);
    EXPECT_EQ(charAt(0, 0), 'a');
    EXPECT_EQ(charAt(1, 0), 0);
    EXPECT_EQ(charAt(2, 0), 'b');
    consoleWrite(nullptr);  // nothing
    // Still 3 after the null text: three cells for the three bytes and no movement since.
    EXPECT_EQ(cursorColumn(), 3);
}

TEST_F(ConsoleTest, CharacterDelayOfZeroStillWrites) {
    // Zero is the longest delay, not the absence of one, so this test shows that the wait ends and
    // the character still appears.
    setCharDelay(0);  // 65,536 passes a character
    consoleWrite("z");
    // Shortens the delay again once the slow character is out.
    setCharDelay(1);
    EXPECT_EQ(charAt(0, 0), 'z');
}

// The bell goes to the speaker service with the divisor; divisor 0 is silent.
TEST_F(ConsoleTest, BellTrace) {
    namespace fs = std::filesystem;
    // The process number keeps test processes running at the same time from sharing one trace
    // file.
    const fs::path path = fs::temp_directory_path() / ("vrl-bell-" + std::to_string(getpid()));
    // Must come before the first bell, as the trace is the only thing here that shows what reached
    // the speaker.
    plat::traceOpen(path.c_str());
    // Sounds before a tone is set, so it records the divisor in force at the start, 1792.
    consoleWrite("\a");
    setBellTone(850);
    consoleWrite("\a");
    // The third bell must leave no line at all, which is why the expected text has two lines for
    // three bells.
    setBellTone(0);
    consoleWrite("\a");
    // Closed before reading, so that the file holds the full trace.
    plat::traceClose();
    std::ifstream in(path);
    // The inner parentheses keep this from being parsed as a function declaration. The empty
    // braces make the end-of-stream iterator, so the whole file is read.
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Removed before the checks, so the file does not stay behind when one of them fails.
    fs::remove(path);
    EXPECT_EQ(text, "bell 1792\nbell 850\n");
    // None of the three bells, sounding or silent, wrote a cell.
    EXPECT_EQ(charAt(0, 0), '.');
}

}  // namespace
