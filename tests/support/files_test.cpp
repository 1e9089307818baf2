// Finding files, the existence test, the last component of a path, and TFSCAN.
#include <sys/xattr.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/tfscan.h"
#include "support_fixture.h"

namespace {

using supt::DosDir;

// A name or pattern counts only if it matches an ordinary file, whatever the case of its letters;
// directories, an empty name and hidden files give 0.
TEST_F(DosDir, FileExistsOrdinaryFilesOnly) {
    write("QXSERV.NT", "");
    write("Lower.msg", "x");
    write("SUB/INNER.TQD", "x");
    tree.mkdir("EMPTYDIR");
    write("HIDDEN.DAT", "x");
    // Some file systems refuse user attributes, so the result is kept and decides whether the
    // hidden file can be tested.
    bool hidden = setxattr((root / "HIDDEN.DAT").c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0;
    struct Case {
        const char* name;
        int exists;
    };
    const std::vector<Case> cases = {
        {"QXSERV.NT", 1},    {"qxserv.nt", 1}, {"QXSERV.DOS", 0}, {"LOWER.MSG", 1},
        {"*.MSG", 1},        {"*.TQD", 0},     {"SUB\\*.TQD", 1}, {"C:\\SUB\\INNER.TQD", 1},
        {"SUB\\INNER.*", 1}, {"SUB", 0},       {"EMPTYDIR", 0},   {"EMPTYDIR\\*.*", 0},
        {"NODIR\\*.*", 0},   {"", 0},          {"Q?SERV.NT", 1},  {"QXSERV.NT  ", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(fileExists(c.name), c.exists) << c.name;
    // The skip comes last so that the table above is checked even where attributes are
    // unavailable.
    if (hidden)
        EXPECT_EQ(fileExists("HIDDEN.DAT"), 0);
    else
        GTEST_SKIP() << "no user extended attributes on this file system";
}

// The lower-case file is created first, yet A.TQD must be found before it, and its own name comes
// back in capitals. The search continues from the record that findFirst filled.
TEST_F(DosDir, FindFirstAndNextInNameOrder) {
    write("b.tqd", "");
    write("A.TQD", "");
    write("C.TXT", "");
    plat::FindData rec;
    ASSERT_TRUE(plat::findFirst(rec, "*.TQD", 0));
    EXPECT_STREQ(rec.name, "A.TQD");
    ASSERT_TRUE(plat::findNext(rec));
    EXPECT_STREQ(rec.name, "B.TQD");
    EXPECT_FALSE(plat::findNext(rec));
    EXPECT_FALSE(plat::findFirst(rec, "*.XYZ", 0));
}

TEST(Files, FileNamePart) {
    struct Case {
        const char* path;
        int size;
        const char* part;
    };
    // Backslash, slash and colon all end the directory part. Name and extension are cut to 8 and 3
    // characters, which with the dot and the final zero fill 13 bytes; a size of 5 leaves room for
    // TOOL.
    const std::vector<Case> cases = {
        {"C:\\BBS\\TOOL.TQD", 13, "TOOL.TQD"},
        {"*.tqd", 13, "*.tqd"},
        {"DIR/SUB/LONGFILENAME.EXTENSION", 13, "LONGFILE.EXT"},
        {"A:NAME", 13, "NAME"},
        {"C:\\BBS\\", 13, ""},
        {"", 13, ""},
        {"NOEXT", 13, "NOEXT"},
        {"TOOL.TQD", 5, "TOOL"},
    };
    for (const Case& c : cases) {
        char dest[16];
        // The filler shows what was written: the bytes after the text must be zero up to the given
        // size, and the byte just past it must still be the filler.
        std::memset(dest, '#', sizeof dest);
        EXPECT_EQ(fileNamePart(c.path, dest, c.size), dest);
        EXPECT_STREQ(dest, c.part) << c.path;
        for (int i = static_cast<int>(std::strlen(c.part)); i < c.size; ++i) EXPECT_EQ(dest[i], 0);
        EXPECT_EQ(dest[c.size], '#');
    }
}

class Tfscan : public DosDir {
protected:
    std::vector<int> states;
    std::vector<std::string> lines;
    // Runs a scan already begun by tfscanBegin to its end, recording each state and, for state 3,
    // the line. Both vectors only grow, so a second walk in one test would add to the first.
    void walk() {
        for (int s = tfscanNext();; s = tfscanNext()) {
            states.push_back(s);
            if (s == 3) lines.push_back(tfscan.line);
            if (s == 0) break;
        }
        EXPECT_EQ(tfscan.file, nullptr);
    }
};

TEST_F(Tfscan, TwoFiles) {
    write("ONE.TQD", "Filename: TOOL.EXE\r\nNopro  \r\n");
    write("TWO.TQD", "last line \x1A");
    write("OTHER.TXT", "not read\n");
    EXPECT_EQ(tfscanBegin("*.tqd"), 2);
    walk();
    // State 2 announces a file, 3 delivers a line, 4 ends the file and 0 ends the scan. ONE.TQD
    // gives 2, 3, 3, 4 and TWO.TQD gives 2, 3, 4.
    EXPECT_EQ(states, (std::vector<int>{2, 3, 3, 4, 2, 3, 4, 0}));
    EXPECT_EQ(lines, (std::vector<std::string>{"Filename: TOOL.EXE", "Nopro", "last line"}));
    EXPECT_EQ(tfscanNext(), 0);
}

TEST_F(Tfscan, EmptyFileAndNoMatch) {
    write("E.TQD", "");
    EXPECT_EQ(tfscanBegin("*.TQD"), 1);
    walk();
    // An empty file is still announced and ended, just without a line between.
    EXPECT_EQ(states, (std::vector<int>{2, 4, 0}));
    EXPECT_EQ(tfscanBegin("*.NON"), 0);
    EXPECT_EQ(tfscan.state, 0);
    EXPECT_EQ(tfscanNext(), 0);
}

TEST_F(Tfscan, LongLinesArriveInPieces) {
    std::string l200(200, 'x'), l128(128, 'y');
    write("L.TQD", l200 + "\n" + l128 + "\nend");
    EXPECT_EQ(tfscanBegin("L.TQD"), 1);
    walk();
    // A piece holds at most 128 characters, so 200 arrive as 128 and 72. The line of exactly 128
    // fills its piece before its newline is reached, which then yields an empty line.
    EXPECT_EQ(lines,
              (std::vector<std::string>{l200.substr(0, 128), l200.substr(128), l128, "", "end"}));
}

TEST_F(Tfscan, FilesInASubdirectory) {
    write("ADDONS/X.TQD", "in sub\n");
    EXPECT_EQ(tfscanBegin("ADDONS\\*.TQD"), 1);
    walk();
    EXPECT_EQ(lines, (std::vector<std::string>{"in sub"}));
    EXPECT_STREQ(tfscan.path, "ADDONS\\X.TQD");
    // A long name in the pattern still puts each match right after the directory part.
    tfscanBegin("ADDONS\\LONGNAMEXYZ*.TQD");
    // The directory part with its backslash is 7 characters, however long the pattern after it.
    EXPECT_EQ(tfscan.namePos, 7);
}

TEST_F(Tfscan, Keys) {
    struct Case {
        const char* line;
        const char* key;
        int result;
        const char* value;  // null: value pointer null
    };
    // Result 1 means text follows the key; a bare key gives 0 with an empty value, and a mismatch
    // gives 0 with null. Keys match as prefixes, so Nopro leaves tect of Noprotect. Blanks after
    // the key are skipped, but a tab is kept.
    const std::vector<Case> cases = {
        {.line = "Filename: TOOL.EXE", .key = "filename:", .result = 1, .value = "TOOL.EXE"},
        {.line = "Nopro", .key = "Nopro", .result = 0, .value = ""},
        {.line = "Nopro   ", .key = "Nopro", .result = 0, .value = ""},
        {.line = "Noprotect", .key = "Nopro", .result = 1, .value = "tect"},
        {.line = "  Filename: X", .key = "Filename:", .result = 0, .value = nullptr},
        {.line = "File", .key = "Filename:", .result = 0, .value = nullptr},
        {.line = "Help1:\tx", .key = "Help1:", .result = 1, .value = "\tx"},
    };
    for (const Case& c : cases) {
        // The key is looked up in the current line, so the test fills that directly and needs no
        // scan.
        std::strcpy(tfscan.line, c.line);
        EXPECT_EQ(tfscanKey(c.key), c.result) << c.line;
        if (c.value) {
            ASSERT_NE(tfscan.value, nullptr);
            EXPECT_STREQ(tfscan.value, c.value);
        } else {
            EXPECT_EQ(tfscan.value, nullptr);
        }
    }
}

TEST_F(Tfscan, PathTooLong) {
    // Here the pattern itself is 80 characters long, and its directory part takes 77 of them.
    std::string pattern80 = std::string(76, 'A') + "\\*.*";
    std::string deep = std::string(68, 'D') + "\\*.TQD";  // 69 + 13 > 80
    for (const std::string& p : {pattern80, deep}) {
        EXPECT_EQ(supt::fatalMessageOf([&] { tfscanBegin(p.c_str()); }),
                  "TFSCAN:  Path too long:\n\"" + p + "\"");
    }
    std::string fits = std::string(66, 'D') + "\\*.TQD";  // 67 + 13 = 80
    EXPECT_EQ(supt::fatalMessageOf([&] { EXPECT_EQ(tfscanBegin(fits.c_str()), 0); }), "(no fatal)");
    // This call really ends the process, so it runs in a child and must exit with status 90.
    EXPECT_EXIT(tfscanBegin(pattern80.c_str()), ::testing::ExitedWithCode(90), "");
    EXPECT_NE(catastropheLog().find(supt::crlf("TFSCAN:  Path too long:\n\"" + pattern80 + "\"")),
              std::string::npos);
}

TEST_F(Tfscan, MatchThatCannotBeOpened) {
    write("GONE.TQD", "x");
    EXPECT_EQ(tfscanBegin("*.TQD"), 1);
    EXPECT_EQ(tfscanNext(), 2);
    // The file is removed after it was announced but before its first line is asked for, so the
    // stop must come from the next call.
    std::filesystem::remove(root / "GONE.TQD");
    EXPECT_EQ(supt::fatalMessageOf([] { tfscanNext(); }), "TFSCAN: Cannot find \"GONE.TQD\" file");
}

}  // namespace
