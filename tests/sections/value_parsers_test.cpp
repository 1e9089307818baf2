// The value parsers of the hardware setup and the system information.
#include <gtest/gtest.h>

#include <string>

#include "sections/sections.h"

namespace {

// A number parser's input and the 16-bit value it gives.
struct ParseCase {
    const char* text;
    int16_t value;
};

TEST(HexAddress, ParsesLikeTheSetupReader) {
    // A blank ends the number, but a leading blank or a trailing h refuses it with -1, as null and
    // empty text do. Only the low 16 bits stay: 12345 gives 0x2345, and FFFF looks the same as a
    // refusal.
    const ParseCase cases[] = {
        {"3F8", 0x3F8}, {"3f8 ", 0x3F8},     {"2a0", 0x2A0}, {"", -1},     {" 3F8", -1},
        {"3F8h", -1},   {"0x3F8", -1},       {"10000", 0},   {"FFFF", -1}, {"12345", 0x2345},
        {"0", 0},       {"3F8 junk", 0x3F8}, {nullptr, -1},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(parseHexAddress(c.text), c.value) << (c.text ? c.text : "null");
}

TEST(DecimalValue, LeadingIntegerIn16Bits) {
    const ParseCase cases[] = {
        {"8", 8},   {"  12x", 12}, {"-3", -3},   {"+4", 4},         {"", 0},      {"abc", 0},
        {"--1", 0}, {"\t 7", 7},   {"65537", 1}, {"32768", -32768}, {nullptr, 0},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(decimalValue(c.text), c.value) << (c.text ? c.text : "null");
}

TEST(PrintablePrefix, CutsAtFirstUnprintable) {
    struct Case {
        std::string text, kept;
    };
    // The literal for 0x01 is split before abc, since those letters are hex digits and would join
    // the escape.
    const Case cases[] = {
        {"Linux version 6.1\xFF\xFF", "Linux version 6.1"},
        {"MS-DOS\tVersion 6.22", "MS-DOS"},
        {"", ""},
        {"\x01"
         "abc",
         ""},
        {"all printable ~", "all printable ~"},
        {"graphics \xB3 bar", "graphics "},
        {"del \x7F", "del "},
    };
    for (const Case& c : cases) {
        // printablePrefix cuts in the buffer itself, so it gets a copy it may write to and must
        // return that buffer's start.
        std::string buf = c.text;
        char* p = printablePrefix(buf.data());
        EXPECT_EQ(p, buf.data());
        EXPECT_EQ(std::string(p), c.kept);
    }
}

}  // namespace
