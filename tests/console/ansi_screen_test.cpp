// The console engine in ANSI mode on a full screen, as vrlansi drives it: the paths of the
// escape parser and the scroll region that the engine table does not walk.
#include <string>
#include <vector>

#include "console_fixture.h"

using namespace contest;

namespace {

const std::string ESC = "\x1b";
// Four marked rows to scroll and clear: "R0" to "R3" at the left of rows 0 to 3.
const std::string kRows = "R0\r\nR1\r\nR2\r\nR3";

struct Cells {
    int col, row;
    std::string text;  // '.' untouched, ' ' erased
};

struct AnsiCase {
    const char* name;
    std::string input;
    std::vector<Cells> expect;
    int col, row;        // cursor afterwards
    int attr = -1;       // attribute of the cell at (attrCol, attrRow), -1: not checked
    int attrCol = 0, attrRow = 0;
};

const std::vector<AnsiCase> kAnsiCases = {
    // Parsing.
    {"a trailing empty SGR parameter is not counted", ESC + "[31;mX", {{0, 0, "X."}}, 1, 0, 0x04},
    {"ESC [ then a control character shows both and the character", "A" + ESC + "[\nB",
     {{0, 0, "A\x1b[\nB."}, {0, 1, "."}}, 5, 0},
    {"digits then ESC show ESC [ ESC", ESC + "[5" + ESC + "X", {{0, 0, "\x1b[\x1bX."}}, 4, 0},
    {"lower-case final letters act", ESC + "[3b" + ESC + "[4cX", {{4, 3, "X."}}, 5, 3},
    {"ESC [ 0 ; 0 H clamps to the top-left", ESC + "[5;5H" + ESC + "[0;0HX", {{0, 0, "X."}}, 1, 0},
    {"ESC [ ; 5 H keeps the default row", ESC + "[9;9H" + ESC + "[;5HX", {{4, 0, "X."}}, 5, 0},
    {"ESC [ 5 ; H keeps the default column", ESC + "[5;HX", {{0, 4, "X."}}, 1, 4},
    {"ESC M below the top moves up in its column", ESC + "[5;5H" + ESC + "MX", {{4, 3, "X."}}, 5, 3},

    // The scroll region.
    {"ESC [ r: a line feed scrolls the top row alone", "TOP\r\nROW1" + ESC + "[r" + ESC + "[1;1H\nZ",
     {{0, 0, "Z   "}, {79, 0, " "}, {0, 1, "ROW1."}}, 1, 0},
    {"a line feed below the region scrolls it from its bottom",
     kRows + ESC + "[20;1HQ" + ESC + "[2;3r\nS",
     {{0, 0, "R0."}, {0, 1, "R2."}, {0, 2, "S  "}, {0, 3, "R3."}, {0, 19, "Q."}}, 1, 2},
    {"backspace at the region's top-left does nothing", kRows + ESC + "[2;5r" + ESC + "[2;1H\bX",
     {{0, 0, "R0."}, {0, 1, "X1."}, {79, 0, "."}}, 1, 1},
    {"wrap at the region's bottom-right scrolls the region", ESC + "[1;2rR0" + ESC + "[2;80HWV",
     {{0, 0, ".."}, {78, 0, ".W"}, {0, 1, "V "}, {79, 1, " "}, {0, 2, "."}}, 1, 1},
    {"form feed clears only the region", kRows + ESC + "[2;3r\fX",
     {{0, 0, "R0."}, {0, 1, "X  "}, {0, 2, "   "}, {0, 3, "R3."}}, 1, 1},
    {"ESC M on the region's top scrolls the region down", kRows + ESC + "[2;3r" + ESC + "[2;2H" + ESC + "MX",
     {{0, 0, "R0."}, {0, 1, "X  "}, {0, 2, "R1."}, {0, 3, "R3."}}, 1, 1},
    {"ESC D on the region's bottom scrolls the region up", kRows + ESC + "[2;3r" + ESC + "[3;2H" + ESC + "DX",
     {{0, 0, "R0."}, {0, 1, "R2."}, {0, 2, "X  "}, {0, 3, "R3."}}, 1, 2},
    {"ESC [ 2 J clears the region and homes to its top", kRows + ESC + "[2;3r" + ESC + "[44m" + ESC + "[2JX",
     {{0, 0, "R0."}, {0, 1, "X  "}, {0, 2, "   "}, {0, 3, "R3."}}, 1, 1, 0x17, 5, 2},
};

TEST_F(ConsoleTest, AnsiParserAndScrollRegion) {
    for (const AnsiCase& c : kAnsiCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setBellTone(0);
        setAnsiMode(1);
        consoleWriteBytes(c.input.data(), c.input.size());
        for (const Cells& s : c.expect)
            EXPECT_EQ(rowText(s.row, s.col, static_cast<int>(s.text.size())), s.text)
                << "row " << s.row << " col " << s.col;
        EXPECT_EQ(cursorColumn(), c.col);
        EXPECT_EQ(cursorRow(), c.row);
        if (c.attr >= 0) {
            EXPECT_EQ(attrAt(c.attrCol, c.attrRow), c.attr);
        }
    }
}

}  // namespace
