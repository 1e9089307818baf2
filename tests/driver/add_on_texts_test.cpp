// The add-on menu texts and help lines, and command names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/addons.h"

namespace {

// strnlen stops at size, so a buffer left without a terminator comes back whole instead of being
// read past its end.
std::string field(const char* p, std::size_t size) {
    std::size_t n = strnlen(p, size);
    return std::string(p, n);
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Each plain and marked pair comes from one value, so the two layouts can be compared by width.
// For "Net Tester" (10 characters) the plain form is 13+10+12 = 35 characters and the marked one
// 2+11+10+11+1 = 35. For "Modem" (5) they are 15+5+14 = 34 and 2+13+5+13+2 = 35.
TEST(MenuText, PlainAndMarkedForms) {
    struct Case {
        const char* value;
        std::string plain, marked;
    };
    // These strings must outlive the table, because its rows keep only their c_str() pointers.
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
        // Filling with 'x' makes a missing terminator visible: field() would then return trailing
        // x's and the comparison would fail.
        std::memset(plain, 'x', sizeof plain);
        std::memset(marked, 'x', sizeof marked);
        buildMenuText(c.value, 0, plain);
        buildMenuText(c.value, 1, marked);
        EXPECT_EQ(field(plain, 36), c.plain) << c.value;
        EXPECT_EQ(field(marked, 36), c.marked) << c.value;
        // The terminator belongs in the last of the 36 bytes. The length check that follows also
        // rules out an earlier zero byte.
        EXPECT_EQ(marked[35], 0) << c.value;
        EXPECT_EQ(std::strlen(marked), 35u) << c.value;
    }
}

TEST(HelpLine, CentredAndStoredWithoutLastCharacter) {
    // Lengths 42 to 44 straddle the point where padding runs out. 42 still gets one leading space,
    // which gives 43 stored characters.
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
        // The longest stored line is 43 characters, so with its terminator it exactly fills these
        // 44 bytes.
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
    // The name was copied into a std::string before the next call, so this comparison does not
    // depend on what later calls do to the returned pointer.
    EXPECT_EQ(first, "LONGNAME.EXE");
    EXPECT_STREQ(commandName("A.EXE -x"), "A.EXE");
}

}  // namespace
