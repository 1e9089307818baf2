// The option file scanner against a plain reading of the item grammar, one byte at a time,
// on generated files: names, escapes, carriage returns, braces in free text and malformed
// items in every order, and items placed across the scanner's read blocks.
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/options.h"
#include "support_fixture.h"

namespace {

using supt::DosDir;

// Works out each lookup's answer straight from the file's bytes in memory, with character tests of
// its own so that a fault in the support library's cannot show on both sides. expectedLookup gives
// the whole value, lastWordOf reduces it to what findOption should return, and the test writes
// each generated file before looking names up in it. Values, misses and fatal messages all become
// tagged strings, so one comparison covers them.
bool blank(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool alnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// What a lookup gives: "V" and the value, "N" for no value, "F" and the fatal message.
// Values stay below the capacity in force, so nothing is cut.
std::string expectedLookup(const std::string& file, const std::string& wanted) {
    std::size_t pos = 0;
    // Each pass takes one item and the first match returns, so a malformed item after it goes
    // unseen.
    for (;;) {
        while (pos < file.size() && blank(static_cast<unsigned char>(file[pos]))) ++pos;
        if (pos >= file.size()) return "N";
        std::string run;
        bool closed = false, first = true;
        for (;;) {
            if (pos >= file.size()) return "N";
            unsigned char c = static_cast<unsigned char>(file[pos++]);
            // The first character is free text even when it is a brace: in "{x} B {3}" the name is
            // B.
            if (c == '{' && !first) break;
            first = false;
            if (!alnum(c)) {
                closed = true;
            } else {
                // Clearing waits for the next alphanumeric, so "CRT = {" still yields CRT while
                // "MY_CRT {" drops MY.
                if (closed) run.clear();
                closed = false;
                if (run.size() < 9) run += static_cast<char>(c);
            }
        }
        // This comes before the value and the name comparison, so an overlong name stops a lookup
        // of any name.
        if (run.size() > 8)
            return "FOption name \"" + run.substr(0, 8) + "...\" is too long in the .MSG file";
        std::string value;
        bool marked = false;
        for (;;) {
            if (pos >= file.size())
                return "FAfter \"" + run + " {\", we can't find a normal \"}\" in the .MSG file";
            char c = file[pos++];
            // Dropped before the tilde test, so a tilde still escapes a brace with a carriage
            // return between them.
            if (c == '\r') continue;
            if (marked) {
                marked = false;
                // strchr also finds the terminating zero, hence the second test. The last
                // character of value is the tilde here, so "x~}" becomes "x}".
                if (std::strchr("}~|]", c) && c != '\0') value.pop_back();
                value += c;
                continue;
            }
            if (c == '}') break;
            // An escaped tilde does not get here, so "x~~}" ends at the brace with the value "x~".
            marked = c == '~';
            value += c;
        }
        if (upper(run) == upper(wanted)) return "V" + value.substr(0, value.find('\0'));
    }
}

std::string lastWordOf(const std::string& v) {
    if (v.empty()) return v;
    std::size_t i = v.size() - 1;
    while (i > 0 && blank(static_cast<unsigned char>(v[i]))) --i;
    if (i == 0) return v;
    while (i > 0 && !blank(static_cast<unsigned char>(v[i]))) --i;
    // Index 0 means no blank was found after the first character, so " lead" stays whole; "a b  "
    // stops at 1 and gives "b  ".
    return i == 0 ? v : v.substr(i + 1);
}

TEST_F(DosDir, ScannerAgreesWithTheGrammar) {
    const std::vector<std::string> tokens = {"A",
                                             "B",
                                             "AB",
                                             "x",
                                             "1",
                                             "_",
                                             " ",
                                             "\t",
                                             "\r",
                                             "\n",
                                             "\r\n",
                                             "{",
                                             "}",
                                             "~",
                                             "|",
                                             "]",
                                             "~}",
                                             "~~",
                                             std::string(1, '\0'),
                                             "\xE9",
                                             "=",
                                             ",",
                                             "ABCDEFGH",
                                             "ABCDEFGHI",
                                             "B {v} "};
    // The empty name matches an item with no alphanumeric before its brace, such as ", {v}".
    const std::vector<std::string> names = {"A",        "b",         "AB", "x", "1",
                                            "ABCDEFGH", "ABCDEFGHI", "BA", ""};
    std::mt19937 rng(20261222);
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int k = 0; k < 1500; ++k) {
        std::string file;
        // Some files start with sound items reaching past the first read blocks.
        if (k % 100 == 0) {
            // For k = 0 the edge is 65528 to 65543; the 12-byte items stop short of it and 1 to 12
            // spaces fill the rest.
            std::size_t edge = (k % 300 == 0 ? 65536u : 131072u) - 8 + pick(16);
            while (file.size() + 12 < edge) file += "Fill F {v}\r\n";
            file.append(edge - file.size(), ' ');
        }
        for (std::size_t n = pick(30); n > 0; --n) file += tokens[pick(tokens.size())];
        write("GEN.MSG", file);
        for (int j = 0; j < 3; ++j) {
            const std::string& name = names[pick(names.size())];
            std::string whole = expectedLookup(file, name);
            // Misses and fatal messages are the same for both lookups; only a value is reduced.
            std::string last = whole[0] == 'V' ? "V" + lastWordOf(whole.substr(1)) : whole;
            SCOPED_TRACE("file [" + file.substr(file.size() > 400 ? file.size() - 400 : 0) +
                         "] name [" + name + "]");
            EXPECT_EQ(supt::lookupOutcome([&] { return findOption("GEN.MSG", name.c_str()); }),
                      last);
            EXPECT_EQ(
                supt::lookupOutcome([&] { return findOptionText("GEN.MSG", name.c_str(), 200); }),
                whole);
        }
    }
}

}  // namespace
