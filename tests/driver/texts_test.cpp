// The add-on menu texts and help lines, command names, and the value parsers of the
// hardware setup and the system information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/addons.h"
#include "sections/sections.h"

namespace {

// The result holds at most size characters, so an unterminated buffer shows up as a wrong value
// rather than an overrun.
std::string field(const char* p, std::size_t size) {
    std::size_t n = strnlen(p, size);
    return std::string(p, n);
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(MenuText, PlainAndMarkedForms) {
    struct Case {
        const char* value;
        std::string plain, marked;
    };
    // Thirty characters fill the marked form completely: 3+30+2 = 35. With 29 the spare column
    // goes before the closing mark.
    const std::string value30(30, 'D'), value29(29, 'E');
    const Case cases[] = {
        // even length: 36-character forms, stored without their last space
        {"Net Tester", spaces(13) + "Net Tester" + spaces(12),
         " \x10" + spaces(11) + "Net Tester" + spaces(11) + "\x11"},
        // odd length: a 35-character plain form; the closing mark still in the 35th column
        {"Modem", spaces(15) + "Modem" + spaces(14),
         " \x10" + spaces(13) + "Modem" + spaces(13) + " \x11"},
        {"X", spaces(17) + "X" + spaces(16), " \x10" + spaces(15) + "X" + spaces(15) + " \x11"},
        {value30.c_str(), spaces(3) + value30 + spaces(2), " \x10 " + value30 + " \x11"},
        {value29.c_str(), spaces(3) + value29 + spaces(2), " \x10 " + value29 + "  \x11"},
    };
    for (const Case& c : cases) {
        char plain[36], marked[36];
        // The 'x' filling stands in for old contents, so bytes the call fails to write are
        // noticed.
        std::memset(plain, 'x', sizeof plain);
        std::memset(marked, 'x', sizeof marked);
        buildMenuText(c.value, 0, plain);
        buildMenuText(c.value, 1, marked);
        EXPECT_EQ(field(plain, 36), c.plain) << c.value;
        EXPECT_EQ(field(marked, 36), c.marked) << c.value;
        EXPECT_EQ(marked[35], 0) << c.value;
        EXPECT_EQ(std::strlen(marked), 35u) << c.value;
    }
}

TEST(HelpLine, CentredAndStoredWithoutLastCharacter) {
    // A 43-character value gets no padding and keeps 42 characters, one fewer than the 43 stored
    // for a 42-character value with its leading space.
    const std::string v42(42, 'a'), v43(43, 'b'), v44(44, 'c');
    struct Case {
        std::string value, stored;
    };
    const Case cases[] = {
        {"Checks the modems", spaces(13) + "Checks the modems" + spaces(12)},
        {"Odd", spaces(20) + "Odd" + spaces(19)},
        {v42, " " + v42},
        {v43, v43.substr(0, 42)},  // 43 and 44 characters lose their own last one
        {v44, v44.substr(0, 43)},
    };
    for (const Case& c : cases) {
        char dest[44];
        std::memset(dest, 'x', sizeof dest);
        centreHelpLine(c.value.c_str(), dest);
        EXPECT_EQ(field(dest, 44), c.stored) << c.value;
    }
}

TEST(CommandName, UpToFirstSpaceAtMostThirteen) {
    struct Case {
        const char* line;
        const char* name;
    };
    const Case cases[] = {
        {"NETTEST.EXE /q", "NETTEST.EXE"},
        {"TOOL", "TOOL"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLM"},
        {" LEADING", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(commandName(c.line), c.name) << c.line;
    // A second, shorter name keeps nothing of the first.
    std::string first = commandName("LONGNAME.EXE");
    // The second call must end its name after five characters. Leftovers of this one would read
    // "A.EXEAME.EXE".
    EXPECT_EQ(first, "LONGNAME.EXE");
    EXPECT_STREQ(commandName("A.EXE -x"), "A.EXE");
}

// Digits of either case are read up to a space or the end. A leading space, a prefix, a suffix
// letter, empty text or null gives -1. Larger values keep their low 16 bits, so 12345 becomes
// 0x2345 and 10000 becomes 0. FFFF also gives -1, since that is its value in an int16_t.
TEST(HexAddress, ParsesLikeTheSetupReader) {
    struct Case {
        const char* text;
        int16_t value;
    };
    const Case cases[] = {
        {"3F8", 0x3F8},  {"3f8 ", 0x3F8}, {"2a0", 0x2A0},  {"", -1},      {" 3F8", -1},
        {"3F8h", -1},    {"0x3F8", -1},   {"10000", 0},    {"FFFF", -1},  {"12345", 0x2345},
        {"0", 0},        {"3F8 junk", 0x3F8}, {nullptr, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHexAddress(c.text), c.value) << (c.text ? c.text : "null");
}

// Leading blanks and tabs and one sign are accepted, and reading stops at the first character that
// is not a digit. Without digits, or for null, the result is 0. The value wraps to 16 bits: 65537
// - 65536 = 1, and 32768 becomes -32768.
TEST(DecimalValue, LeadingIntegerIn16Bits) {
    struct Case {
        const char* text;
        int16_t value;
    };
    const Case cases[] = {
        {"8", 8},     {"  12x", 12}, {"-3", -3},     {"+4", 4},  {"", 0},    {"abc", 0},
        {"--1", 0},   {"\t 7", 7},   {"65537", 1},   {"32768", -32768},      {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(decimalValue(c.text), c.value) << (c.text ? c.text : "null");
}

// Space and '~' are kept, while a tab, 0x7F and bytes from the upper half end the text.
TEST(PrintablePrefix, CutsAtFirstUnprintable) {
    struct Case {
        std::string text, kept;
    };
    // "\x01" is a separate literal from "abc" because a hex escape takes in every hex digit after
    // it, and a, b and c are hex digits.
    const Case cases[] = {
        {"Linux version 6.1\xFF\xFF", "Linux version 6.1"},
        {"MS-DOS\tVersion 6.22", "MS-DOS"},
        {"", ""},
        {"\x01" "abc", ""},
        {"all printable ~", "all printable ~"},
        {"graphics \xB3 bar", "graphics "},
        {"del \x7F", "del "},
    };
    for (const Case& c : cases) {
        // The text is cut in place, so the call needs a writable copy of the constant table entry.
        std::string buf = c.text;
        char* p = printablePrefix(buf.data());
        // The returned pointer is the start of the buffer itself. Reading the string from it then
        // shows that the terminator was written there.
        EXPECT_EQ(p, buf.data());
        EXPECT_EQ(std::string(p), c.kept);
    }
}

}  // namespace
