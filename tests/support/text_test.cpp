// Text routines: comparisons, bounded copies, trimming and SPR.
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/text.h"
#include "support_fixture.h"

namespace {

// Holds the text routines to tables of inputs and exact results. The copy tests preset a 16-byte
// field and compare all of it through show, so a stray write or a missing zero byte is seen as
// well as the text. The SPR tests depend on the order of calls, because results lie in buffers
// used in turn; they compare pointers with each other and so work from whichever buffer comes
// next.
TEST(Text, Comparisons) {
    struct Case {
        const char* a;
        const char* b;
        int same;      // sameText(a, b)
        int prefixed;  // startsWithText(a, b): a is the prefix
    };
    // '@' and '`' also differ by 32 and lie just below 'A' and 'a', so the last row catches a
    // letter range that starts one too early.
    const std::vector<Case> cases = {
        {"Crt", "CRT", 1, 1},   {"CRT", "CRTX", 0, 1},
        {"CRTX", "CRT", 0, 0},  {"filename:", "FILENAME: A", 0, 1},
        {"abc", "ab", 0, 0},    {"", "anything", 0, 1},
        {"", "", 1, 1},         {"a_z", "A_Z", 1, 1},
        {"[", "{", 0, 0},        // only letters fold: '[' is not '{' less 32
        {"\xE9", "\xC9", 0, 0},  // nor do bytes above 127
        {"A@", "a`", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sameText(c.a, c.b), c.same);
        EXPECT_EQ(startsWithText(c.a, c.b), c.prefixed);
    }
}

TEST(Text, CharacterClasses) {
    // -1 is the usual end-of-file value and belongs to neither class; bytes above 127 are passed
    // as positive ints.
    for (int c = -1; c < 256; ++c) {
        bool blank = c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(isBlank(c), blank) << c;
        EXPECT_EQ(isAlnumAscii(c), alnum) << c;
    }
}

TEST(Text, SkipSpacesSkipsOnlySpaces) {
    char text[] = "   \tx";
    // The tab at index 3 stops the skip, although isBlank counts a tab as blank.
    EXPECT_EQ(skipSpaces(text), text + 3);
    const char* ctext = "  y";
    EXPECT_STREQ(skipSpaces(ctext), "y");
    EXPECT_STREQ(skipSpaces(""), "");
}

// A field of 16 bytes preset to '#' around the copy shows every byte written.
struct CopyCase {
    const char* src;
    // Bytes the copy may use, the zero byte included; with 0 or less nothing is written, not even
    // that zero.
    int size;
    const char* bounded;  // the 16 bytes after copyBounded, '.' for zero
    const char* padded;   // after copyPadded
};

std::string show(const char* field) {
    std::string s(field, 16);
    for (char& c : s)
        if (c == '\0') c = '.';
    return s;
}

TEST(Text, BoundedCopies) {
    // With size 13 all ten letters fit: copyBounded then writes one zero byte, copyPadded three,
    // up to the size.
    const std::vector<CopyCase> cases = {
        {.src = "ABCDEFGHIJ",
         .size = 8,
         .bounded = "ABCDEFG.########",
         .padded = "ABCDEFG.########"},
        {.src = "ABCDEFGHIJ",
         .size = 13,
         .bounded = "ABCDEFGHIJ.#####",
         .padded = "ABCDEFGHIJ...###"},
        {.src = "AB", .size = 5, .bounded = "AB.#############", .padded = "AB...###########"},
        {.src = "", .size = 3, .bounded = ".###############", .padded = "...#############"},
        {.src = "XYZ", .size = 1, .bounded = ".###############", .padded = ".###############"},
        {.src = "XYZ", .size = 0, .bounded = "################", .padded = "################"},
        {.src = "XYZ", .size = -5, .bounded = "################", .padded = "################"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(std::string(c.src) + " into " + std::to_string(c.size));
        char field[16];
        std::memset(field, '#', sizeof field);
        EXPECT_EQ(copyBounded(field, c.src, c.size), field);
        EXPECT_EQ(show(field), c.bounded);
        // Preset again, or a zero byte left by copyBounded could pass for padding.
        std::memset(field, '#', sizeof field);
        EXPECT_EQ(copyPadded(field, c.src, c.size), field);
        EXPECT_EQ(show(field), c.padded);
    }
}

TEST(Text, AppendPadded) {
    struct Case {
        const char* start;  // text in the field first
        const char* src;
        // The size of the whole field, not the room left: after "AB", size 8 takes five more
        // letters and a zero byte.
        int size;
        const char* after;
    };
    const std::vector<Case> cases = {
        {.start = "AB", .src = "CD", .size = 8, .after = "ABCD....########"},
        {.start = "AB", .src = "CDEFGHIJ", .size = 8, .after = "ABCDEFG.########"},
        {.start = "ABCDEFG", .src = "X", .size = 8, .after = "ABCDEFG.########"},
        {.start = "", .src = "XY", .size = 4, .after = "XY..############"},
        {.start = "AB", .src = "CD", .size = 0, .after = "AB.#############"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.src);
        char field[16];
        std::memset(field, '#', sizeof field);
        std::memcpy(field, c.start, std::strlen(c.start) + 1);
        EXPECT_EQ(appendPadded(field, c.src, c.size), field);
        EXPECT_EQ(show(field), c.after);
    }
    // A field with no zero byte within its size has no room: nothing is written.
    char full[9] = "ABCDEFGH";
    appendPadded(full, "X", 8);
    // Nine bytes are compared, so a change to the zero byte just past the size would show too.
    EXPECT_EQ(std::string(full, 9), std::string("ABCDEFGH\0", 9));
}

TEST(Text, Trimming) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const std::vector<Case> cases = {
        {"word \t\r\n", "word"},
        {"line\x1A", "line"},
        {"   ", ""},
        {"", ""},
        {"a b ", "a b"},
        {" lead", " lead"},
        {"x\x1A \x1A\v\f", "x"},
        {"\xFF", "\xFF"},
    };
    for (const Case& c : cases) {
        char buf[32];
        // trimEnd cuts in place and needs a writable copy; trimmedLength is given the literal
        // itself.
        std::strcpy(buf, c.text);
        EXPECT_EQ(trimmedLength(c.text), static_cast<int>(std::strlen(c.trimmed))) << c.text;
        EXPECT_EQ(trimEnd(buf), buf);
        EXPECT_STREQ(buf, c.trimmed);
    }
}

TEST(Text, OrNull) {
    EXPECT_STREQ(orNull(nullptr), "(null)");
    EXPECT_STREQ(orNull("x"), "x");
}

TEST(Spr, FourBuffersInTurn) {
    char* r[5];
    for (int i = 0; i < 5; ++i) r[i] = SPR("result %d", i + 1);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(r[i], r[j]);
    // The fifth call takes the first buffer again, so a result lasts through three further calls.
    EXPECT_EQ(r[0], r[4]);
    EXPECT_STREQ(r[0], "result 5");
    EXPECT_STREQ(r[1], "result 2");
    EXPECT_STREQ(r[3], "result 4");
}

TEST(Spr, OlderResultAsArgument) {
    char* first = SPR("%s-%d", "abc", 7);
    // Three calls bring the turn back to first's buffer, whose text must be read before the new
    // result replaces it.
    SPR("x");
    SPR("y");
    SPR("z");
    char* again = SPR("<%s>", first);  // formats into the buffer it reads
    EXPECT_EQ(again, first);
    EXPECT_STREQ(again, "<abc-7>");
}

TEST(Spr, OversizedResultStops) {
    std::string a119(119, 'A');
    EXPECT_EQ(std::string(SPR("%s", a119.c_str())), a119);
    // 120 characters are one too many; the message quotes the first 119, so the B is missing from
    // it.
    std::string msg = supt::fatalMessageOf([&] { SPR("%sB", a119.c_str()); });
    EXPECT_TRUE(std::regex_match(
        msg, std::regex("OVERSIZED SPR\\(\\) CALL FROM [0-9A-F]{4}:[0-9A-F]{4}\n\"A{119}\"")))
        << msg;
    // The address has a fixed width, so the length alone shows that just 119 of the 300 characters
    // are quoted.
    std::string longer = supt::fatalMessageOf([] { SPR("%300d", 5); });
    EXPECT_EQ(longer.size(), std::string("OVERSIZED SPR() CALL FROM 0000:0000\n\"\"").size() + 119);
}

}  // namespace
