// The console engine in ANSI mode on a full screen, as vrlansi drives it: the paths of the
// escape parser and the scroll region that the engine table does not walk.
#include <string>
#include <vector>

#include "console_fixture.h"

using namespace contest;

namespace {

// Kept apart from the text that follows, because a hex escape takes in as many hex digits as it
// finds: "\x1bD" would be the single value 0x1BD and not ESC and D.
const std::string ESC = "\x1b";
// Four marked rows to scroll and clear: "R0" to "R3" at the left of rows 0 to 3.
const std::string kRows = "R0\r\nR1\r\nR2\r\nR3";

// A run of cells compared from col rightwards. The expected text often goes one cell past what was
// written, so "X." also proves that nothing came after the X.
struct Cells {
    int col, row;
    std::string text;  // '.' untouched, ' ' erased
};

// Columns and rows count from 0 here, while the escape sequences count from 1. ESC [ 5;5 H goes to
// column 4, row 4; ESC M then moves up to row 3, and the X written there leaves the cursor at
// column 5, row 3.
struct AnsiCase {
    const char* name;
    std::string input;
    std::vector<Cells> expect;
    int col, row;   // cursor afterwards
    int attr = -1;  // attribute of the cell at (attrCol, attrRow), -1: not checked
    int attrCol = 0, attrRow = 0;
};

// Two rows worth tracing. In the first, a trailing empty parameter taken as 0 would reset the
// colour, and the X would not have 0x04. In the wrap case, W fills column 79 of row 1 and the wrap
// scrolls rows 0 and 1: W moves up to row 0, R0 is lost and V starts the erased row 1, while row 2
// keeps its dots. The last case shows that erased cells take the current attribute: blue
// background with the default foreground gives 0x17.
const std::vector<AnsiCase> kAnsiCases = {
    // Parsing.
    {.name = "a trailing empty SGR parameter is not counted",
     .input = ESC + "[31;mX",
     .expect = {{0, 0, "X."}},
     .col = 1,
     .row = 0,
     .attr = 0x04},
    {.name = "ESC [ then a control character shows both and the character",
     .input = "A" + ESC + "[\nB",
     .expect = {{0, 0, "A\x1b[\nB."}, {0, 1, "."}},
     .col = 5,
     .row = 0},
    {.name = "digits then ESC show ESC [ ESC",
     .input = ESC + "[5" + ESC + "X",
     .expect = {{0, 0, "\x1b[\x1bX."}},
     .col = 4,
     .row = 0},
    {.name = "lower-case final letters act",
     .input = ESC + "[3b" + ESC + "[4cX",
     .expect = {{4, 3, "X."}},
     .col = 5,
     .row = 3},
    {.name = "ESC [ 0 ; 0 H clamps to the top-left",
     .input = ESC + "[5;5H" + ESC + "[0;0HX",
     .expect = {{0, 0, "X."}},
     .col = 1,
     .row = 0},
    {.name = "ESC [ ; 5 H keeps the default row",
     .input = ESC + "[9;9H" + ESC + "[;5HX",
     .expect = {{4, 0, "X."}},
     .col = 5,
     .row = 0},
    {.name = "ESC [ 5 ; H keeps the default column",
     .input = ESC + "[5;HX",
     .expect = {{0, 4, "X."}},
     .col = 1,
     .row = 4},
    {.name = "ESC M below the top moves up in its column",
     .input = ESC + "[5;5H" + ESC + "MX",
     .expect = {{4, 3, "X."}},
     .col = 5,
     .row = 3},

    // The scroll region.
    {.name = "ESC [ r: a line feed scrolls the top row alone",
     .input = "TOP\r\nROW1" + ESC + "[r" + ESC + "[1;1H\nZ",
     .expect = {{0, 0, "Z   "}, {79, 0, " "}, {0, 1, "ROW1."}},
     .col = 1,
     .row = 0},
    {.name = "a line feed below the region scrolls it from its bottom",
     .input = kRows + ESC + "[20;1HQ" + ESC + "[2;3r\nS",
     .expect = {{0, 0, "R0."}, {0, 1, "R2."}, {0, 2, "S  "}, {0, 3, "R3."}, {0, 19, "Q."}},
     .col = 1,
     .row = 2},
    {.name = "backspace at the region's top-left does nothing",
     .input = kRows + ESC + "[2;5r" + ESC + "[2;1H\bX",
     .expect = {{0, 0, "R0."}, {0, 1, "X1."}, {79, 0, "."}},
     .col = 1,
     .row = 1},
    {.name = "wrap at the region's bottom-right scrolls the region",
     .input = ESC + "[1;2rR0" + ESC + "[2;80HWV",
     .expect = {{0, 0, ".."}, {78, 0, ".W"}, {0, 1, "V "}, {79, 1, " "}, {0, 2, "."}},
     .col = 1,
     .row = 1},
    {.name = "form feed clears only the region",
     .input = kRows + ESC + "[2;3r\fX",
     .expect = {{0, 0, "R0."}, {0, 1, "X  "}, {0, 2, "   "}, {0, 3, "R3."}},
     .col = 1,
     .row = 1},
    {.name = "ESC M on the region's top scrolls the region down",
     .input = kRows + ESC + "[2;3r" + ESC + "[2;2H" + ESC + "MX",
     .expect = {{0, 0, "R0."}, {0, 1, "X  "}, {0, 2, "R1."}, {0, 3, "R3."}},
     .col = 1,
     .row = 1},
    {.name = "ESC D on the region's bottom scrolls the region up",
     .input = kRows + ESC + "[2;3r" + ESC + "[3;2H" + ESC + "DX",
     .expect = {{0, 0, "R0."}, {0, 1, "R2."}, {0, 2, "X  "}, {0, 3, "R3."}},
     .col = 1,
     .row = 2},
    {.name = "ESC [ 2 J clears the region and homes to its top",
     .input = kRows + ESC + "[2;3r" + ESC + "[44m" + ESC + "[2JX",
     .expect = {{0, 0, "R0."}, {0, 1, "X  "}, {0, 2, "   "}, {0, 3, "R3."}},
     .col = 1,
     .row = 1,
     .attr = 0x17,
     .attrCol = 5,
     .attrRow = 2},
};

TEST_F(ConsoleTest, AnsiParserAndScrollRegion) {
    for (const AnsiCase& c : kAnsiCases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once for the whole test, so each case calls it again.
        // Otherwise the scroll region, colour and text of one case would carry over into the next.
        SetUp();
        setBellTone(0);
        // Has to follow SetUp, which resets the engine and with it the mode.
        setAnsiMode(1);
        consoleWriteBytes(c.input.data(), c.input.size());
        for (const Cells& s : c.expect)
            EXPECT_EQ(rowText(s.row, s.col, static_cast<int>(s.text.size())), s.text)
                << "row " << s.row << " col " << s.col;
        EXPECT_EQ(cursorColumn(), c.col);
        EXPECT_EQ(cursorRow(), c.row);
        // A negative value marks "not checked", because 0 is itself a possible attribute.
        if (c.attr >= 0) {
            EXPECT_EQ(attrAt(c.attrCol, c.attrRow), c.attr);
        }
    }
}

}  // namespace
