// Option file scanner and lookups.
#include <cstring>
#include <string>
#include <vector>

#include "support/options.h"
#include "support_fixture.h"

namespace {

using supt::DosDir;

const char* const kNull = "(null value)";

struct LookupCase {
    const char* file;      // the option file's bytes
    const char* name;      // looked up
    const char* lastWord;  // findOption, or kNull
    const char* whole;     // findOptionText with 200, or kNull
};

const std::vector<LookupCase> kLookups = {
    {"CRT {Display: COLOR}", "crt", "COLOR", "Display: COLOR"},
    {"BBSTTL {The Friendly Board}", "BBSTTL", "Board", "The Friendly Board"},
    {"CRT {Display and type:  COLOR  }", "CRT", "COLOR  ", "Display and type:  COLOR  "},
    {"ABC {}", "ABC", "", ""},
    {"ABC {1}", "XYZ", kNull, kNull},
    {"", "ABC", kNull, kNull},
    // Escapes: } ~ | ] lose their tilde; any other character keeps it.
    {"X {x~}y}", "X", "x}y", "x}y"},
    {"X {x~~}", "X", "x~", "x~"},
    {"X {~~~}}", "X", "~}", "~}"},
    {"X {a~b}", "X", "a~b", "a~b"},
    {"X {a~|b}", "X", "a|b", "a|b"},
    {"X {a|b}", "X", "a|b", "a|b"},
    {"X {a~]b~]}", "X", "a]b]", "a]b]"},
    {"X {~}}", "X", "}", "}"},
    {"X {a~ b}", "X", "b", "a~ b"},
    // Carriage returns are dropped, line feeds kept; braces do not nest.
    {"X {one\r\ntwo}", "X", "two", "one\ntwo"},
    {"X {a\rb}", "X", "ab", "ab"},
    {"X {a{b}", "X", "a{b", "a{b"},
    {"X\r\n{\r\n  multi\r\n  line\r\n}", "X", "line\n", "\n  multi\n  line\n"},
    // The name is the last alphanumeric run before the brace.
    {"XCRT {1}", "CRT", kNull, kNull},
    {"MY_CRT {1}", "CRT", "1", "1"},
    {"MY_OPT {1}", "MY", kNull, kNull},
    {"LANGUAGE = {EN}", "language", "EN", "EN"},
    {"CRT 2 {x}", "2", "x", "x"},
    {"CRT 2 {x}", "CRT", kNull, kNull},
    {"Choose the colour\nset (mono, colour)\r\n CRT = {C}", "CRT", "C", "C"},
    {"Colour or mono CRT [C/M] -> {C}", "CRT", kNull, kNull},
    {"Colour or mono CRT [C/M] -> {C}", "M", "C", "C"},
    {"N\xE9X {v}", "X", "v", "v"},
    {"N\xE9X {v}", "NX", kNull, kNull},
    {"ABCDEFGH {8}", "abcdefgh", "8", "8"},
    {"ABCDEFGH {8}", "ABCDEFGHI", kNull, kNull},
    // A long run is harmless when a shorter one follows it before the brace.
    {"ABCDEFGHIJKL K {1}", "K", "1", "1"},
    {"ABCDEFGHIJKL_K {1}", "K", "1", "1"},
    // The first occurrence wins; the scan stops there, before a later bad item.
    {"A {1} A {2}", "A", "1", "1"},
    {"CRT {x} ABCDEFGHIJ {1} NOEND {", "CRT", "x", "x"},
    // A brace right after an item's closing brace starts the next item's free text.
    {"A {1} {2} B {3}", "A", "1", "1"},
    {"A {1} {2} B {3}", "B", "3", "3"},
    {"A {1} {2} B {3}", "2", kNull, kNull},
    {"{x} B {3}", "x", kNull, kNull},
    {"{x} B {3}", "B", "3", "3"},
    {"  \t\r\n{B {3}", "B", "3", "3"},
    {"A {1} trailing text", "text", kNull, kNull},
    // The last word: the value is returned whole when no blank precedes its last word.
    {"A {  }", "A", "  ", "  "},
    {"A { lead}", "A", " lead", " lead"},
    {"A {word  }", "A", "word  ", "word  "},
    {"A {a\tb}", "A", "b", "a\tb"},
    {"A {x y\n}", "A", "y\n", "x y\n"},
    {"A {MiXeD CaSe}", "a", "CaSe", "MiXeD CaSe"},
};

TEST_F(DosDir, LookupTable) {
    for (const LookupCase& c : kLookups) {
        write("OPT.MSG", c.file);
        SCOPED_TRACE(std::string("file [") + c.file + "] name " + c.name);
        const char* w = findOption("OPT.MSG", c.name);
        EXPECT_STREQ(w ? w : kNull, c.lastWord);
        const char* t = findOptionText("opt.msg", c.name, 200);
        EXPECT_STREQ(t ? t : kNull, c.whole);
    }
}

TEST_F(DosDir, MissingFileIsNull) {
    EXPECT_EQ(findOption("NONE.MSG", "CRT"), nullptr);
    EXPECT_EQ(findOptionText("NOSUCH\\OPT.MSG", "CRT", 200), nullptr);
}

TEST_F(DosDir, FileFoundThroughDosPath) {
    write("SUB/Qxszorva.msg", "CRT {COLOR}");
    const char* v = findOption("C:\\SUB\\QXSZORVA.MSG", "CRT");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "COLOR");
}

TEST_F(DosDir, LongValueIsCutAndTheScanGoesOn) {
    // No lookup in this program asks for more than 200, so that is the capacity in force.
    std::string value(250, 'v');
    value[10] = ' ';  // so the last word differs from the whole value
    write("OPT.MSG", "A {" + value + "}\nB {next}");
    findOptionText("OPT.MSG", "B", 200);  // as a run's lookups have done by then
    const char* t = findOptionText("OPT.MSG", "A", 43);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t), value.substr(0, 199));
    EXPECT_EQ(std::string(findOption("OPT.MSG", "A")), value.substr(11, 199 - 11));
    EXPECT_STREQ(findOption("OPT.MSG", "B"), "next");
    // Escapes at the cut: the dropped characters are still scanned for the closing brace.
    write("OPT.MSG", "A {" + std::string(198, 'x') + "~}~}~~} B {2}");
    EXPECT_EQ(std::string(findOptionText("OPT.MSG", "A", 1)), std::string(198, 'x') + "}");
    EXPECT_STREQ(findOption("OPT.MSG", "B"), "2");
}

// The buffer's first size and its growth are seen only in a fresh process.
TEST_F(DosDir, CapacityIsTheLargestAskedFor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string value(400, 'v');
    write("OPT.MSG", "A {" + value + "} E {}");
    auto lengthOf = [](const char* p) { return p ? static_cast<int>(std::strlen(p)) : -1; };
    EXPECT_EXIT(
        {
            bool ok = lengthOf(findOptionText("OPT.MSG", "A", 43)) == 42 &&
                      lengthOf(findOption("OPT.MSG", "A")) == 199 &&
                      lengthOf(findOptionText("OPT.MSG", "A", 43)) == 199 &&
                      lengthOf(findOptionText("OPT.MSG", "A", 300)) == 299 &&
                      lengthOf(findOption("OPT.MSG", "A")) == 299;
            tree.removeAll();  // the child made its own tree; exit runs no destructor
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            bool ok = lengthOf(findOptionText("OPT.MSG", "A", 0)) == 0 &&
                      lengthOf(findOptionText("OPT.MSG", "E", 0)) == 0 &&
                      lengthOf(findOptionText("OPT.MSG", "A", 1)) == 0 &&
                      lengthOf(findOptionText("OPT.MSG", "A", 2)) == 1;
            tree.removeAll();  // the child made its own tree; exit runs no destructor
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Items placed so that names, escapes, carriage returns and braces fall on the edges of
// the blocks the file is read in.
TEST_F(DosDir, ItemsAcrossReadBlocks) {
    for (long edge : {4096L, 8192L, 65536L, 131072L, 262144L}) {
        for (int shift = -6; shift <= 3; ++shift) {
            std::string file;
            while (static_cast<long>(file.size()) + 40 < edge)
                file += "Filler text F {some value}\r\n";
            file += std::string(static_cast<std::size_t>(edge - 8 + shift) - file.size(), ' ');
            file += " NAME {a~}b\r\nc~~} LAST {z}";
            write("BIG.MSG", file);
            SCOPED_TRACE("edge " + std::to_string(edge) + " shift " + std::to_string(shift));
            const char* v = findOptionText("BIG.MSG", "NAME", 200);
            ASSERT_NE(v, nullptr);
            EXPECT_STREQ(v, "a}b\nc~");
            EXPECT_STREQ(findOption("BIG.MSG", "LAST"), "z");
            EXPECT_EQ(findOption("BIG.MSG", "NONE"), nullptr);
        }
    }
}

TEST_F(DosDir, LargeFile) {
    std::string file;
    while (file.size() < (3u << 20)) file += "Filler text F {some ~} value}\r\n";
    file += "NAME {a~}b~~}\r\nLAST {z}";
    write("BIG.MSG", file);
    EXPECT_STREQ(findOptionText("BIG.MSG", "NAME", 200), "a}b~");
    EXPECT_STREQ(findOption("BIG.MSG", "F"), "value");
    EXPECT_STREQ(findOption("BIG.MSG", "last"), "z");
}

struct FatalCase {
    const char* file;
    const char* name;
    const char* message;
};

const std::vector<FatalCase> kFatal = {
    {"ABCDEFGHIJ {1} CRT {x}", "CRT", "Option name \"ABCDEFGH...\" is too long in the .MSG file"},
    {"xx ABCDEFGHI{1}", "ABCDEFGHI", "Option name \"ABCDEFGH...\" is too long in the .MSG file"},
    {"A {1} free text WAYTOOLONGNAME12 = {2}", "Z",
     "Option name \"WAYTOOLO...\" is too long in the .MSG file"},
    {"CRT {x", "CRT", "After \"CRT {\", we can't find a normal \"}\" in the .MSG file"},
    {"A {1} CRT {x~}", "CRT", "After \"CRT {\", we can't find a normal \"}\" in the .MSG file"},
    {"CRT {x~", "Z", "After \"CRT {\", we can't find a normal \"}\" in the .MSG file"},
    {", {", "Z", "After \" {\", we can't find a normal \"}\" in the .MSG file"},
    {"A {1} trailing {", "A2",
     "After \"trailing {\", we can't find a normal \"}\" in the .MSG file"},
};

TEST_F(DosDir, MalformedFilesStop) {
    for (const FatalCase& c : kFatal) {
        write("OPT.MSG", c.file);
        SCOPED_TRACE(c.file);
        EXPECT_EQ(supt::fatalMessageOf([&] { findOption("OPT.MSG", c.name); }), c.message);
    }
}

TEST_F(DosDir, MalformedFileEndsTheProgramWithItsLogEntry) {
    write("OPT.MSG", "A {1} ABCDEFGHIJ {2}");
    EXPECT_EXIT(findOption("OPT.MSG", "B"), ::testing::ExitedWithCode(90), "");
    EXPECT_NE(
        catastropheLog().find(" Option name \"ABCDEFGH...\" is too long in the .MSG file\r\n"),
        std::string::npos);
    write("OPT.MSG", "A {1}\r\nBROKEN {value");
    EXPECT_EXIT(findOptionText("OPT.MSG", "B", 200), ::testing::ExitedWithCode(90), "");
    EXPECT_NE(catastropheLog().find(
                  " After \"BROKEN {\", we can't find a normal \"}\" in the .MSG file\r\n"),
              std::string::npos);
}

}  // namespace
