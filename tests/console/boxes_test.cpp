// Boxes with shadows, positioned text and the monochrome attribute rule.
#include <string>
#include <vector>

#include "console/boxes.h"
#include "console_fixture.h"

using namespace contest;

namespace {

// A full-screen image whose every cell is distinct: character = column + 32, attribute 0x1F.
std::vector<uint8_t> patternImage() {
    std::vector<uint8_t> image(plat::kScreenBytes);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            // Column 0 holds a space and column 79 the letter 'o', so a character tells which
            // source column it came from.
            image[static_cast<std::size_t>((r * 80 + c) * 2)] = static_cast<uint8_t>(c + 32);
            // The low four bits follow the row: row 5 has 0x15, and row 16 starts again at 0x10. A
            // box copied from a neighbouring row therefore shows in its attributes.
            image[static_cast<std::size_t>((r * 80 + c) * 2 + 1)] =
                static_cast<uint8_t>(0x10 + r % 16);
        }
    return image;
}

TEST_F(ConsoleTest, ProgressWindowBox) {
    fillScreen('.', 0x1F);
    const std::vector<uint8_t> image = patternImage();
    // The source rectangle, columns 10 to 69 and rows 5 to 17, is 60 by 13 cells and lands at
    // column 11, row 6. It ends at column 70, row 18, so each cell comes from one column left and
    // one row up in the image.
    showBox(image.data(), 10, 5, 69, 17, 11, 6);
    EXPECT_EQ(boxOriginColumn, 11);
    EXPECT_EQ(boxOriginRow, 6);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            SCOPED_TRACE(testing::Message() << "col " << c << " row " << r);
            const bool inBox = c >= 11 && c <= 70 && r >= 6 && r <= 18;
            // The shadow is the box moved two columns right and one row down, less what the box
            // covers: row 19 from column 13, and columns 71 and 72 from row 7. It changes the
            // attribute from 0x1F to 0x07 and leaves the character alone.
            const bool shaded =
                (r == 19 && c >= 13 && c <= 70) || ((c == 71 || c == 72) && r >= 7 && r <= 19);
            if (inBox) {
                ASSERT_EQ(charAt(c, r),
                          image[static_cast<std::size_t>(((r - 1) * 80 + c - 1) * 2)]);
                ASSERT_EQ(attrAt(c, r),
                          image[static_cast<std::size_t>(((r - 1) * 80 + c - 1) * 2 + 1)]);
            } else {
                ASSERT_EQ(charAt(c, r), '.');
                ASSERT_EQ(attrAt(c, r), shaded ? 0x07 : 0x1F);
            }
        }
}

// Shadow rules at the screen's edges: the right part needs room, the row below too.
TEST_F(ConsoleTest, ShadowsAtTheScreenEdge) {
    struct Edge {
        const char* name;
        int16_t dstLeft, dstTop;  // of a 3 x 2 box
        std::vector<std::pair<int, int>> shaded;
    };
    const std::vector<Edge> edges = {
        {.name = "right column 79: no right-hand shadow",
         .dstLeft = 77,
         .dstTop = 5,
         .shaded = {{79, 7}}},
        {.name = "right column 78: one column",
         .dstLeft = 76,
         .dstTop = 5,
         .shaded = {{78, 7}, {79, 6}, {79, 7}}},
        {.name = "bottom row 24: no row below",
         .dstLeft = 10,
         .dstTop = 23,
         .shaded = {{13, 24}, {14, 24}}},
        {.name = "bottom row 23",
         .dstLeft = 10,
         .dstTop = 22,
         .shaded = {{12, 24}, {13, 23}, {14, 23}, {13, 24}, {14, 24}}},
    };
    // Box and background share the attribute 0x4E, so a cell with 0x06 can only be shadow. Image
    // rows are 160 bytes apart, and the 3 by 2 box reads up to byte 166, well within the buffer.
    std::vector<uint8_t> image(2 * 80 * 2 + 6, 0x4E);
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        fillScreen('.', 0x4E);
        showBox(image.data(), 0, 0, 2, 1, e.dstLeft, e.dstTop);
        int count = 0;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                if (attrAt(c, r) == 0x06) ++count;
        // The right total together with each listed cell being shaded means that no other cell is.
        EXPECT_EQ(count, static_cast<int>(e.shaded.size()));
        for (auto [c, r] : e.shaded) EXPECT_EQ(attrAt(c, r), 0x06) << c << "," << r;
    }
}

// A box reaching past the screen is cut at its edge; nothing wraps onto the next row.
TEST_F(ConsoleTest, BoxPastTheScreenIsClipped) {
    const std::vector<uint8_t> image = patternImage();
    // The box is 10 by 4 cells and would reach column 84 and row 25, so five columns and three
    // rows remain. Had row 22 run on, the '%' of source column 5 would stand at column 0 of row
    // 23.
    showBox(image.data(), 0, 0, 9, 3, 75, 22);
    EXPECT_EQ(rowText(22, 74, 6), std::string(".") + " !\"#$");
    EXPECT_EQ(charAt(0, 23), '.');
    EXPECT_EQ(charAt(0, 24), '.');
    EXPECT_EQ(rowText(24, 75, 5), " !\"#$");
    showBox(image.data(), 0, 0, 9, 0, -3, -1);  // above and left of the screen: nothing
    EXPECT_EQ(charAt(0, 0), '.');
    // Source columns 5 to 9 go to columns -2 to 2. The first two are dropped and not shifted, so
    // the row begins with the characters of columns 7, 8 and 9.
    showBox(image.data(), 5, 0, 9, 0, -2, 0);
    EXPECT_EQ(rowText(0, 0, 4), "'().");
}

TEST_F(ConsoleTest, PrintAtCountsFromTheBoxOrigin) {
    setBoxOrigin(13, 9);
    // Column 0 and row 8 are added to the origin 13, 9, so the text starts at column 13, row 17,
    // and its four characters leave the cursor at column 17.
    printAt(0, 8, "%s=%02d", "n", 7);
    EXPECT_EQ(rowText(17, 12, 6), ".n=07.");
    EXPECT_EQ(cursorColumn(), 17);
    returnCursor();  // printAt remembered where the cursor was
    EXPECT_EQ(cursorColumn(), 0);
    EXPECT_EQ(cursorRow(), 0);
}

TEST_F(ConsoleTest, PrintAtWrapsAtTheWindowEdge) {
    setWindow(nullptr, 10, 0, 14, 24, 1);
    setBoxOrigin(0, 0);
    // Column 12 is a screen column, not one counted from the window's left edge. Three letters fit
    // up to column 14, and the rest goes on at the window's left column 10, one row down.
    printAt(12, 3, "abcde");
    EXPECT_EQ(rowText(3, 12, 3), "abc");
    EXPECT_EQ(rowText(4, 10, 2), "de");
}

TEST_F(ConsoleTest, PrintHereCutsAt8191) {
    const std::string longText(9000, 'x');
    moveCursor(0, 0);
    // The return value is the number of characters after formatting and cutting, not the length
    // that was asked for.
    EXPECT_EQ(printHere("%s", longText.c_str()), 8191);
    EXPECT_EQ(printHere("%d%%", 42), 3);
}

TEST_F(ConsoleTest, ClearScreen) {
    EXPECT_EQ(clearScreen(nullptr, 0x1F), nullptr);
    EXPECT_EQ(charAt(0, 0), ' ');
    EXPECT_EQ(attrAt(79, 24), 0x1F);
    std::vector<uint8_t> buffer(plat::kScreenBytes);
    // This flag is global, so it is put back right after the call, before a check can fail.
    colourDisplay = 0;
    EXPECT_EQ(clearScreen(buffer.data(), 0x1F), buffer.data());
    colourDisplay = 1;
    EXPECT_EQ(buffer[1], 0x0F);
    EXPECT_EQ(buffer[3999], 0x0F);
    releaseVideo();
    EXPECT_EQ(clearScreen(buffer.data(), 0x1F), nullptr);  // before set-up: nothing
}

TEST(MonoAttribute, Table) {
    struct Row {
        uint8_t in, mono;
    };
    // The rows fit one rule: background 7 gives 0x70 and drops the top bit, as 0xF0 shows;
    // otherwise the result is 0x07 with bits 0x80 and 0x08 of the input kept, so 0xCE gives 0x8F.
    const std::vector<Row> rows = {{0x1F, 0x0F}, {0x7E, 0x70}, {0xCE, 0x8F}, {0x4E, 0x0F},
                                   {0x07, 0x07}, {0xF0, 0x70}, {0x88, 0x8F}, {0x00, 0x07}};
    for (const Row& r : rows) {
        // Each value is tried in both modes, and the colour mode, which returns its input
        // unchanged, comes last and stays set for later tests.
        colourDisplay = 0;
        EXPECT_EQ(monoAttribute(r.in), r.mono) << std::hex << int(r.in);
        colourDisplay = 1;
        EXPECT_EQ(monoAttribute(r.in), r.in);
    }
}

}  // namespace
