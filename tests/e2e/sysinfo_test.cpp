// The system information block: the registration number, the system name and the
// software version.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstring>

#include "install.h"

namespace {

namespace fs = e2e::fs;

using e2e::contains;

// Each case builds a fresh tree, runs the program once and takes one of two paths: an empty fatal
// field means a clean exit and a number in the report, a filled one means exit code 90 and a
// message in VRLCAT.OUT.
TEST(SystemInformation, RegistrationNumber) {
    struct Case {
        const char* name;
        std::string library;  // "" for no file
        std::string number;   // expected number, or
        std::string fatal;    // the fatal message
    };
    // Strings holding a zero byte need their length given, or they would end at it: ReG# plus 12,
    // the zero and 45678 make 12. That literal is split after \x00 because the hex escape would
    // otherwise swallow the digits behind it. In the xRReG# case the second R ends a match begun
    // by the first and is not taken as a new start, so no tag is found.
    const Case cases[] = {
        {"tag then eight digits", std::string("\x01\x02ReG#12345678more", 18), "12345678", ""},
        {"first of two tags", "ReG#AAAAAAAAReG#BBBBBBBB", "AAAAAAAA", ""},
        {"zero among the eight",
         std::string("ReG#12\x00"
                     "45678",
                     12),
         "12", ""},
        {"R before the tag breaks the match", "xRReG#12345678", "",
         "GETRNO: Cannot locate registration number."},
        {"a later tag after a broken one", "RReG#11111111 ReG#22222222", "22222222", ""},
        {"case of the tag counts", "REG#12345678", "",
         "GETRNO: Cannot locate registration number."},
        {"five bytes after the tag", "ReG#12345", "", "GETRNO: Error reading VRLBASE.DLL!"},
        {"no library", "", "", "GETRNO: Error opening VRLBASE.DLL for input."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t;
        t.write("QXSERV.DOS", "");
        t.write("QXSZORVA.MSG", inst::optionFile({}));
        // An empty library string leaves the file out altogether, so this table cannot express a
        // library that exists with no bytes in it.
        if (!c.library.empty()) t.write("VRLBASE.DLL", c.library);
        inst::Outcome o = inst::runAuto(t);
        if (c.fatal.empty()) {
            EXPECT_EQ(o.result.exitCode, 0);
            // The line end on both sides makes this a whole-line match: for the case with a zero
            // byte, 12 must be followed directly by CR LF, not by the zero or 45678.
            EXPECT_TRUE(contains(o.report, "\r\nRegistration Number: " + c.number + "\r\n"));
        } else {
            EXPECT_EQ(o.result.exitCode, 90);
            EXPECT_TRUE(contains(e2e::readFile(t / "VRLCAT.OUT"), c.fatal));
            // The report holds its head and the method line, and nothing of the section.
            EXPECT_EQ(o.report, e2e::crlf(inst::head()));
        }
    }
}

TEST(SystemInformation, SystemName) {
    const std::string long60 = "The Sixty Character System Name Of A Very Big Board, Uptown.";
    struct Case {
        const char* name;
        std::vector<inst::Opt> options;
        std::string shown;
    };
    // A missing option and an empty one must stay apart: the first prints (null), the second
    // nothing after the label. The spaces around and inside the two-word value must survive
    // unchanged.
    const Case cases[] = {
        // The value buffer already holds 200 bytes from the colour lookup at start-up.
        {"sixty characters, written whole", {{"CRT", "COLOR"}, {"BBSTTL", long60}}, long60},
        {"the whole value, not its last word", {{"BBSTTL", "  Two  Words "}}, "  Two  Words "},
        {"missing", {{"CRT", "MONO"}}, "(null)"},
        {"empty", {{"BBSTTL", ""}}, ""},
    };
    // The first case is only worth its name at exactly 60 characters, so an edit to the text that
    // changes its length stops the test here.
    ASSERT_EQ(long60.size(), 60u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t = inst::dosServer(c.options);
        inst::Outcome o = inst::runAuto(t);
        EXPECT_EQ(o.result.exitCode, 0);
        // The search runs on into the label of the next line, which pins the end of the name too:
        // a cut value, a lost trailing space or extra text would all fail.
        EXPECT_TRUE(
            contains(o.report, "\r\n        System Name: " + c.shown + "\r\nRegistration Number: "))
            << o.report.substr(0, 400);
    }
}

// An entry named VER.TMP that the file search does not show (a hidden file, a directory)
// is still the installation's: the version text goes to a free name and the entry stays.
TEST(SystemInformation, VersionCommandAvoidsUnseenEntries) {
    struct Case {
        const char* name;
        bool directory;
        const char* attribute;  // user.DOSATTRIB, or null
    };
    // In the DOS attribute byte 0x2 is the hidden bit and 0x4 the system bit.
    const Case cases[] = {
        {"directory", true, nullptr},
        {"hidden file", false, "0x2"},
        {"system file", false, "0x4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t = inst::dosServer({{"BBSTTL", "Board"}});
        if (c.directory) {
            t.mkdir("VER.TMP");
        } else {
            t.write("VER.TMP", "mine");
            // The skip leaves the whole test, not just this case. The directory case comes first
            // and needs no attribute, so it has already run by then.
            if (setxattr((t / "VER.TMP").c_str(), "user.DOSATTRIB", c.attribute,
                         std::strlen(c.attribute), 0) != 0)
                GTEST_SKIP() << "this file system keeps no user extended attributes";
        }
        inst::Outcome o = inst::runAuto(t);
        EXPECT_EQ(o.result.exitCode, 0);
        // Both commands must carry the same free name; a del of VER.TMP would remove the entry
        // that was there before the run.
        const std::vector<std::string> want = {"run ver > VER00001.TMP", "run del VER00001.TMP"};
        EXPECT_EQ(inst::traceOf(o, {"run ver", "run del"}), want);
        EXPECT_FALSE(e2e::exists(t / "VER00001.TMP"));
        if (c.directory)
            EXPECT_TRUE(e2e::fs::is_directory(t / "VER.TMP"));
        else
            EXPECT_EQ(e2e::readFile(t / "VER.TMP"), "mine");
        EXPECT_TRUE(
            contains(o.report, e2e::crlf("         OS Version: " + inst::osVersionLine() + "\n")));
    }
}

// A kernel library that cannot be opened for appending gives no version line.
TEST(SystemInformation, SoftwareVersionOnlyFromAnAppendableKernelLibrary) {
    struct Case {
        const char* name;
        const char* attribute;  // user.DOSATTRIB of VRLKRN.DLL, or null
        bool ownerWrite;
        bool versionLine;
    };
    const Case cases[] = {
        {"an ordinary file", nullptr, true, true},
        {"read-only by its DOS attribute", "0x1", true, false},
        {"read-only by its mode", nullptr, false, false},
        {"hidden", "0x2", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t;
        t.write("BBSZORVA.MSG", inst::optionFile({{"BBSTTL", "Kernel Board"}}));
        t.write("VRLBASE.DLL", inst::baseLibrary());
        t.write("VRLKRN.DLL", "kernel");
        // The stamp is the source of the expected version: 3 and 7 appear as 3.07, with the second
        // number padded to two digits.
        inst::stampTime(t / "VRLKRN.DLL", 3, 7);
        // The null test comes first because strlen must not be given a null pointer.
        if (c.attribute && setxattr((t / "VRLKRN.DLL").c_str(), "user.DOSATTRIB", c.attribute,
                                    std::strlen(c.attribute), 0) != 0)
            GTEST_SKIP() << "this file system keeps no user extended attributes";
        // Only the owner's write bit is taken away and the other mode bits stay, so the file can
        // still be read. The attribute is set before this, since setting one needs write
        // permission on the file.
        if (!c.ownerWrite)
            fs::permissions(t / "VRLKRN.DLL", fs::perms::owner_write, fs::perm_options::remove);
        inst::Outcome o = inst::runAuto(t, {{"VRLDIAG_SPEAKER", "off"}});
        EXPECT_EQ(o.result.exitCode, 0) << o.result.err;
        std::string problem;
        std::string got = inst::normalised(o.report, &problem);
        EXPECT_EQ(problem, "");
        // An empty version stands for a block without that line, so the three refused cases still
        // check the system name and registration number around it.
        EXPECT_TRUE(contains(got, e2e::crlf(inst::systemBlock("Kernel Board", "12345678",
                                                              c.versionLine ? "3.07" : ""))))
            << got.substr(0, 600);
        // Trying the library for appending must not add to it or truncate it, whichever way the
        // attempt ends.
        EXPECT_EQ(e2e::readFile(t / "VRLKRN.DLL"), "kernel");
    }
}

}  // namespace
