// DOS file services on the host: names, drives, paths, find order, text streams.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <utime.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "fixture.h"

namespace {

using platfix::Machine;

// Checks the DOS view of host files: which names are legal, how drives and paths map to host
// directories, what a search finds and what text streams do to line ends. The tests on Machine lay
// out files in a temporary tree, map parts of it to drives with boot, and compare DOS names with
// host paths or with the bytes on disk. Drives are numbered from 0 for A:, so 2 is C: and 3 is D:.
// Unless told otherwise, boot starts in C:\INST, which is why bare names land in c/inst.
TEST(Names, Valid83) {
    struct Case {
        const char* name;
        bool valid;
    };
    // The limits are eight characters, then at most three after a single dot. An empty extension
    // passes but an empty base name does not, and "." and ".." are refused as names although paths
    // may contain them. Blanks, wildcards and bytes above ASCII are refused too.
    const Case cases[] = {
        {"VRLDIAG.TXT", true}, {"a", true},        {"ABCDEFGH.IJK", true},
        {"x.", true},          {"!#$%&'()", true}, {"-@^_`{}~.A1", true},
        {"", false},           {".TXT", false},    {"ABCDEFGHI.TXT", false},
        {"A.TEXT", false},     {"A.B.C", false},   {"A B", false},
        {"A+B", false},        {"*.TXT", false},   {"A?", false},
        {".", false},          {"..", false},      {"caf\xc3\xa9", false},
        {"A[1]", false},       {"X=Y", false},     {"long name.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::isValid83(c.name), c.valid) << c.name;
}

TEST(Names, Wildcards) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // Name and extension are matched separately, as if padded with blanks. So "AB?.TXT" finds
    // AB.TXT, where the ? meets padding, but "A?C.TXT" misses AC.TXT, where the third place holds
    // padding and not C. A star fills the rest of its part, so the B in "A*B.C" no longer counts,
    // and "*" alone finds only names without an extension.
    const Case cases[] = {
        {"*.tqd", "TOOL.TQD", true},
        {"*.tqd", "TOOL.TQ", false},
        {"*.tqd", "TQD", false},
        {"*.MDF", "VRLTCPIP.MDF", true},
        {"FOO.*", "FOO", true},
        {"FOO.*", "FOO.C", true},
        {"FOO.*", "FOOD.C", false},
        {"*.*", "A", true},
        {"*.*", "ABCDEFGH.IJK", true},
        {"*", "NOEXT", true},
        {"*", "A.TXT", false},
        {"A?C.TXT", "ABC.TXT", true},
        {"A?C.TXT", "AC.TXT", false},
        {"AB?.TXT", "AB.TXT", true},
        {"vrldiag.txt", "VRLDIAG.TXT", true},
        {"VRLDIAG.TXT", "VRLDIAG.TX", false},
        {"A*B.C", "AXYZ.C", true},
        {"???????? ", "X", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(Machine, CurrentDirectoryUnderTheDeepestDrive) {
    tree.mkdir("c/inst/Sub");
    // The start directory lies under both C: and D:. The drive with the deeper root wins, which
    // gives D:\SUB and not C:\INST\SUB.
    boot("c/inst/Sub", {{3, "c/inst"}});
    EXPECT_EQ(plat::currentDrive(), 3);
    EXPECT_EQ(dosCwd(), "D:\\SUB");
    EXPECT_EQ(dosCwd(2), "C:\\");  // other drives start at their root
    // Four bytes hold "D:\" and the closing zero. The longer D:\SUB is cut to fit and the call
    // still succeeds, so the result is a terminated string within the buffer.
    char small[4];
    EXPECT_TRUE(plat::currentDirectory(3, small, sizeof small));
    EXPECT_STREQ(small, "D:\\");
    // Drive 7 is not mapped, and this is reported as a failure.
    EXPECT_FALSE(plat::currentDirectory(7, small, sizeof small));
}

TEST_F(Machine, OwnDriveForADirectoryDosCannotName) {
    struct Case {
        std::string rel;
        // Further drives for boot to map, as drive number and directory in the tree.
        std::vector<std::pair<int, std::string>> extra;
        int drive;
    };
    std::string deep = "c/" + std::string(20, 'x').substr(0, 8);
    // Adds nine parts, DIR0000 to DIR0008, of eight characters each with the separator. With "C:\"
    // and the first eight-letter name the DOS path has 3 + 8 + 72 = 83 characters, over the limit
    // of 79.
    for (int i = 0; i < 9; ++i) deep += "/DIR" + std::to_string(10000 + i).substr(1);
    const Case cases[] = {
        {"c/Long Name", {}, 3},      // not an 8.3 name
        {deep, {}, 3},               // "C:\\..." longer than 79 characters
        {"outside", {{3, "c"}}, 4},  // D: is mapped: the next free letter
        {"elsewhere", {}, 3},        // under no drive
    };
    for (const Case& c : cases) {
        tree.mkdir(c.rel);
        // Each boot starts its drive table afresh: the last case gets D: again although earlier
        // cases had used it.
        boot(c.rel, c.extra);
        EXPECT_EQ(plat::currentDrive(), c.drive) << c.rel;
        // The directory is the root of its new drive, so its unusable name or length does not
        // appear in the DOS path.
        EXPECT_EQ(dosCwd(), std::string(1, static_cast<char>('A' + c.drive)) + ":\\") << c.rel;
        EXPECT_EQ(plat::driveHostRoot(c.drive), platfix::realOf(tree / c.rel));
        // The settings have to carry the new drive too, not just the drive table.
        EXPECT_EQ(plat::settings().driveRoot[c.drive], platfix::realOf(tree / c.rel));
    }
}

TEST_F(Machine, ChangeDirectoryAndDrive) {
    tree.mkdir("c/dos");
    tree.mkdir("c/Windows/Command");
    tree.mkdir("d/net");
    boot("c/inst", {{3, "d"}});
    ASSERT_EQ(plat::currentDrive(), 2);
    EXPECT_TRUE(plat::changeDirectory("c:\\windows\\command"));
    // DOS sees upper case while the host directory keeps its own spelling, as the next line
    // checks.
    EXPECT_EQ(dosCwd(), "C:\\WINDOWS\\COMMAND");
    EXPECT_EQ(cwd(), host("c/Windows/Command"));
    EXPECT_TRUE(plat::changeDirectory(".."));
    EXPECT_EQ(dosCwd(), "C:\\WINDOWS");
    // A trailing backslash is accepted on a directory.
    EXPECT_TRUE(plat::changeDirectory("\\DOS\\"));
    EXPECT_EQ(cwd(), host("c/dos"));
    // A missing directory and a step above the root both fail, and the current directory stays as
    // it was.
    EXPECT_FALSE(plat::changeDirectory("\\NOPE"));
    EXPECT_FALSE(plat::changeDirectory("\\.."));
    EXPECT_EQ(dosCwd(), "C:\\DOS");
    // Another drive's directory changes without touching the working directory.
    EXPECT_TRUE(plat::changeDirectory("D:\\NET"));
    EXPECT_EQ(cwd(), host("c/dos"));
    EXPECT_EQ(dosCwd(3), "D:\\NET");
    // Switching to the drive now moves the host's working directory to the one chosen for D:
    // above.
    EXPECT_TRUE(plat::setCurrentDrive(3));
    EXPECT_EQ(cwd(), host("d/net"));
    EXPECT_FALSE(plat::setCurrentDrive(9));
    EXPECT_FALSE(plat::changeDirectory("J:\\"));
    // The two failed calls before this left the current drive alone.
    EXPECT_EQ(plat::currentDrive(), 3);
    EXPECT_TRUE(plat::setCurrentDrive(2));
    EXPECT_EQ(dosCwd(), "C:\\DOS");  // each drive keeps its own
    EXPECT_EQ(cwd(), host("c/dos"));
}

TEST_F(Machine, ResolvesWithoutRegardToCase) {
    // Mixed case on the host, so an exact comparison of names would miss it.
    tree.write("c/Dos/Mem.Exe", "MZ");
    tree.write("c/inst/QXSERV.CFG", "x");
    boot();
    struct Case {
        const char* dos;
        bool forCreate;
        const char* rel;  // expected host path under the tree; null: not resolved
    };
    // Only the last part of a path may be missing when creating: "new.txt" resolves, but a file
    // under the missing NODIR does not. A drive letter alone means that drive's current directory.
    // A trailing dot is dropped for a new name, yet "qxserv.cfg." does not find QXSERV.CFG.
    const Case cases[] = {
        {"C:\\DOS\\MEM.EXE", false, "c/Dos/Mem.Exe"},
        {"c:/dos/mem.exe", false, "c/Dos/Mem.Exe"},
        {"\\dos\\..\\DOS\\.\\mem.exe", false, "c/Dos/Mem.Exe"},
        {"qxserv.cfg   ", false, "c/inst/QXSERV.CFG"},  // trailing blanks ignored
        {"..\\DOS\\MEM.EXE", false, "c/Dos/Mem.Exe"},
        {"C:", false, "c/inst"},
        {"new.txt", true, "c/inst/new.txt"},  // created as given
        {"NOEXT.", true, "c/inst/NOEXT"},     // an empty extension is none
        {"qxserv.cfg.", false, nullptr},
        {"New File.txt", true, nullptr},  // no 8.3 name
        {"new.txt", false, nullptr},
        {"\\NODIR\\new.txt", true, nullptr},
        {"QXSERV.CFG\\x", false, nullptr},  // a file is no directory
        {"Q:\\X", false, nullptr},          // unmapped drive
        {"\\..", false, nullptr},
    };
    for (const Case& c : cases) {
        std::string h;
        bool ok = plat::resolvePath(c.dos, h, c.forCreate);
        // A null expected path stands for a refusal, so this one check covers both outcomes.
        EXPECT_EQ(ok, c.rel != nullptr) << c.dos;
        if (ok && c.rel) {
            EXPECT_EQ(h, host(c.rel)) << c.dos;
        }
    }
    std::string h;
    // The device name is recognised in any case and leads to the host's null device, not to a file
    // in the current directory.
    EXPECT_TRUE(plat::resolvePath("nul", h, true));
    EXPECT_EQ(h, "/dev/null");
}

TEST_F(Machine, FindOrderCaseAndVisibility) {
    // Three of these have no 8.3 form: the one with a blank, the nine-letter name and the
    // four-letter extension. They are left out of the search rather than shortened.
    for (const char* n : {"b.tqd", "A.TQD", "c.Tqd", "a.tqd", "Long Name.tqd", "toolong12.tqd",
                          "x.tqdx", "NOTE.TXT"})
        tree.write(std::string("c/inst/") + n, n);
    tree.mkdir("c/inst/DIR.TQD");
    boot();
    plat::FindData fd;
    std::vector<std::string> names;
    for (bool ok = plat::findFirst(fd, "*.tqd", 0); ok; ok = plat::findNext(fd))
        names.push_back(fd.name);
    // A.TQD and a.tqd are one DOS name: the first in byte order ("A.TQD", 5 bytes).
    EXPECT_EQ(names, (std::vector<std::string>{"A.TQD", "B.TQD", "C.TQD"}));
    // The search above ran to its end, so the record is filled again before its size is read.
    ASSERT_TRUE(plat::findFirst(fd, "*.tqd", 0));
    EXPECT_EQ(fd.size, 5u);
    EXPECT_FALSE(plat::findFirst(fd, "*.zzz", 0));
    EXPECT_FALSE(plat::findFirst(fd, "\\NODIR\\*.*", 0));
    EXPECT_FALSE(plat::findFirst(fd, "DIR.TQD", 0));  // directories are not ordinary files
    // Asking for directories makes the same name visible.
    EXPECT_TRUE(plat::findFirst(fd, "DIR.TQD", plat::ATTR_DIRECTORY));
    EXPECT_TRUE(plat::findFirst(fd, "C:\\INST\\note.txt", 0));
    // The result holds the bare name in upper case, without the path given in the pattern.
    EXPECT_STREQ(fd.name, "NOTE.TXT");
    EXPECT_TRUE(plat::findFirst(fd, "..\\inst\\NOTE.*", 0));
}

TEST_F(Machine, HiddenAndSystemFilesAreNotOrdinary) {
    tree.write("c/inst/HIDDEN.TQD", "h");
    tree.write("c/inst/SYSTEM.TQD", "s");
    tree.write("c/inst/PLAIN.TQD", "p");
    tree.write("c/inst/ARCHIVE.TQD", "a");
    boot();
    // Writes the DOS attributes as a hex number in text form into an extended attribute of the
    // host file. It returns the result of setxattr, 0 on success.
    auto tag = [&](const char* name, const char* value) {
        return setxattr(host(std::string("c/inst/") + name).c_str(), "user.DOSATTRIB", value,
                        std::strlen(value), 0);
    };
    // Not every file system takes user attributes. Without them there is nothing to test, so the
    // test is skipped and does not fail.
    if (tag("HIDDEN.TQD", "0x2") != 0)
        GTEST_SKIP() << "no user xattrs here: " << std::strerror(errno);
    // 0x24 is system (0x4) plus archive (0x20). The archive bit alone, set on the next line, must
    // not hide a file, so the system bit is what removes this one.
    ASSERT_EQ(tag("SYSTEM.TQD", "0x24"), 0);
    ASSERT_EQ(tag("ARCHIVE.TQD", "0x20"), 0);
    EXPECT_EQ(plat::hostAttributes(host("c/inst/HIDDEN.TQD")), plat::ATTR_HIDDEN);
    plat::FindData fd;
    std::vector<std::string> names;
    for (bool ok = plat::findFirst(fd, "*.TQD", 0); ok; ok = plat::findNext(fd))
        names.push_back(fd.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ARCHIVE.TQD", "PLAIN.TQD"}));
    // A hidden file is found once the caller asks for hidden ones.
    EXPECT_TRUE(plat::findFirst(fd, "HIDDEN.TQD", plat::ATTR_HIDDEN));
}

// Attributes are kept per file with its change time: a change of them is seen at once,
// for a file changed long ago and for one changed a moment ago alike.
TEST_F(Machine, ChangedAttributesAreSeenAtOnce) {
    tree.write("c/inst/OLD.TQD", "o");
    boot();
    // Older than any file system's tick, so that its attributes are kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Made after the pause, so this file's change time is recent while that of OLD.TQD is not.
    tree.write("c/inst/NEW.TQD", "n");
    struct Case {
        const char* file;
        const char* value;  // of user.DOSATTRIB, in turn
        uint8_t want;
    };
    // The order counts: each row changes the state left by the one before. The first row of each
    // file sets nothing and only asks, so that an answer may already be kept when the next row
    // changes the attribute.
    const Case cases[] = {
        {.file = "OLD.TQD", .value = nullptr, .want = 0},
        {.file = "OLD.TQD", .value = "0x2", .want = plat::ATTR_HIDDEN},
        {.file = "OLD.TQD", .value = "0x1", .want = plat::ATTR_READONLY},
        {.file = "NEW.TQD", .value = nullptr, .want = 0},
        {.file = "NEW.TQD", .value = "0x2", .want = plat::ATTR_HIDDEN},
        {.file = "NEW.TQD", .value = "0x0", .want = 0},
    };
    for (const Case& c : cases) {
        const std::string path = host(std::string("c/inst/") + c.file);
        if (c.value &&
            setxattr(path.c_str(), "user.DOSATTRIB", c.value, std::strlen(c.value), 0) != 0)
            GTEST_SKIP() << "no user xattrs here: " << std::strerror(errno);
        EXPECT_EQ(plat::hostAttributes(path), c.want) << c.file << " " << (c.value ? c.value : "-");
        // The second question may be answered from what was kept and has to agree with the first.
        EXPECT_EQ(plat::hostAttributes(path), c.want) << c.file << " asked again";
    }
}

TEST_F(Machine, TextStreamsTranslateBothWays) {
    boot();
    FILE* f = plat::dosOpen("out.txt", "wt");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "one\ntwo\n\nend");
    std::fclose(f);
    // Each line feed is written as CR and LF. The last line has none and gets none.
    EXPECT_EQ(e2e::readFile(host("c/inst/out.txt")), "one\r\ntwo\r\n\r\nend");
    f = plat::dosOpen("OUT.TXT", "at");  // the same file, found without regard to case
    ASSERT_NE(f, nullptr);
    std::fputs("\n+", f);
    std::fclose(f);
    // Appending keeps what was there and translates the new line feed too.
    EXPECT_EQ(e2e::readFile(host("c/inst/out.txt")), "one\r\ntwo\r\n\r\nend\r\n+");

    struct Case {
        std::string bytes, text;
    };
    // Reading drops every CR, even one without a line feed, and stops at the byte 0x1A. The
    // literal is split after \x1A because the letters a and f that follow are hex digits and would
    // be taken into the escape.
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"lone\rCR", "loneCR"},
        {"stop\x1A"
         "after",
         "stop"},
        {"\r\r\r", ""},
        {std::string(5000, '\r') + "x", "x"},  // more CRs than one buffer
        {[] {
             std::string b;
             for (int i = 0; i < 700; ++i) b += "line " + std::to_string(i) + "\r\n";
             return b;
         }(),
         [] {
             std::string t;
             for (int i = 0; i < 700; ++i) t += "line " + std::to_string(i) + "\n";
             return t;
         }()},                                                     // line ends across many buffers
        {std::string("bin\0ary", 7), std::string("bin\0ary", 7)},  // NUL is an ordinary byte
    };
    for (const Case& c : cases) {
        tree.write("c/inst/IN.TXT", c.bytes);
        f = plat::dosOpen("in.txt", "rt");
        ASSERT_NE(f, nullptr);
        std::string got;
        // The character is kept as an int so that the end of the file differs from a byte of 0xFF.
        for (int ch; (ch = std::fgetc(f)) != EOF;) got += static_cast<char>(ch);
        EXPECT_EQ(got, c.text);
        std::fclose(f);
    }
    // The length is given by hand: a, CR, LF, 0x1A and b are five bytes. The binary read below has
    // to return them all, with no translation and no stop at 0x1A.
    tree.write("c/inst/IN.TXT", std::string("a\r\n\x1A"
                                            "b",
                                            5));
    f = plat::dosOpen("IN.TXT", "rb");
    ASSERT_NE(f, nullptr);
    char buf[8];
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);  // binary: byte for byte
    std::fclose(f);
    f = plat::dosOpen("NEW.BIN", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x\n", f);
    std::fclose(f);
    EXPECT_EQ(e2e::readFile(host("c/inst/NEW.BIN")), "x\n");

    EXPECT_EQ(plat::dosOpen("MISSING.TXT", "rt"), nullptr);
    tree.mkdir("c/inst/ADIR");
    // The host would open a directory for reading and fail only at the first read, so the refusal
    // has to come from dosOpen.
    EXPECT_EQ(plat::dosOpen("ADIR", "rt"), nullptr);
    EXPECT_EQ(plat::dosOpen("ADIR", "rb"), nullptr);
}

TEST_F(Machine, FileTimeIsLocalAndPacked) {
    tree.write("c/inst/VRLKRN.DLL", "k");
    boot();
    // The fields count from 1900 for the year and from 0 for the month, so this is 8 September
    // 1997, 03:07:41 local time.
    struct tm when = {};
    when.tm_year = 97;
    when.tm_mon = 8;
    when.tm_mday = 8;
    when.tm_hour = 3;
    when.tm_min = 7;
    when.tm_sec = 41;
    // Lets mktime work out whether daylight saving time applies, so the local hour stays 3 in any
    // zone.
    when.tm_isdst = -1;
    struct utimbuf ut;
    ut.actime = ut.modtime = mktime(&when);
    ASSERT_EQ(utime(host("c/inst/VRLKRN.DLL").c_str(), &ut), 0);
    // Opening to append must not touch the time of change, so both modes have to report the same
    // stamp.
    for (const char* mode : {"at", "rb"}) {
        FILE* f = plat::dosOpen("vrlkrn.dll", mode);
        ASSERT_NE(f, nullptr);
        uint16_t date = 0, time = 0;
        EXPECT_TRUE(plat::dosFileTime(f, &date, &time));
        std::fclose(f);
        // The year counts from 1980, so 1997 is 17. The packed date is 8704 + 288 + 8 = 9000.
        EXPECT_EQ(date, (17 << 9) | (9 << 5) | 8) << mode;
        // Seconds are stored in units of two, so 41 becomes 20 and the odd second is lost. The
        // packed time is 6144 + 224 + 20 = 6388.
        EXPECT_EQ(time, (3 << 11) | (7 << 5) | 20) << mode;
    }
    EXPECT_EQ(e2e::readFile(host("c/inst/VRLKRN.DLL")), "k");  // opened to append, left alone
}

TEST_F(Machine, PipesAndDevicesAreNoDosFiles) {
    // Opening a pipe for reading normally waits for a writer, so a plain open here would hang the
    // test.
    ASSERT_EQ(mkfifo((tree / "c/inst/PIPE.DLL").c_str(), 0644), 0);
    // Reading this device never reaches an end, so a program that took it for a file would read on
    // without limit.
    std::filesystem::create_symlink("/dev/zero", tree / "c/inst/ZERO.DLL");
    // Writes to this device fail as on a full disk, which the end of the test relies on.
    std::filesystem::create_symlink("/dev/full", tree / "c/inst/FULL.TXT");
    boot();
    struct Case {
        const char* name;
        const char* mode;
        bool opens;
    };
    const Case cases[] = {
        {"PIPE.DLL", "rb", false}, {"PIPE.DLL", "rt", false},  {"PIPE.DLL", "wt", false},
        {"ZERO.DLL", "rb", false}, {"ZERO.DLL", "r+b", false}, {"FULL.TXT", "wt", true},
        {"NUL", "rt", true},       {"nul.txt", "wb", true},
    };
    for (const Case& c : cases) {
        FILE* f = plat::dosOpen(c.name, c.mode);  // never blocks
        EXPECT_EQ(f != nullptr, c.opens) << c.name << " " << c.mode;
        if (f) std::fclose(f);
    }
    plat::FindData fd;
    // The pipe and the link to the device match the pattern by name but are not ordinary files, so
    // the search finds nothing.
    EXPECT_FALSE(plat::findFirst(fd, "*.DLL", 0));
    // A write to a full disk fails where the program can see it.
    FILE* f = plat::dosOpen("FULL.TXT", "wt");
    ASSERT_NE(f, nullptr);
    // The error has to come back from fputs itself. A stream that held the text in a buffer would
    // report success here and fail only later, at a flush or at fclose.
    EXPECT_LT(std::fputs("x\n", f), 0);
    std::fclose(f);
}

}  // namespace
