// Start-up and the end of the program: installation kinds, the missing main option
// file, Esc, the closing tune, a report that cannot be written, the version file.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "install.h"

namespace {

using e2e::contains;

// Shows how marker files choose the kind of installation, and with it the option file that is
// read. Each case lists the files to create and the texts the report must or must not hold, or
// else the fatal message that takes the report's place.
TEST(Startup, InstallationKinds) {
    const std::string legacy = inst::optionFile({{"BBSTTL", "Legacy Board"}, {"NAKLIM", "4"}});
    const std::string server = inst::optionFile({{"BBSTTL", "Server Board"}, {"NAKLIM", "4"}});
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> dirs;
        int exitCode;
        std::vector<std::string> present, absent;  // texts of the report
        // Empty when the run is expected to complete; otherwise the checks for a failed start
        // apply too.
        std::string fatal;                         // message in VRLCAT.OUT
    };
    const std::string na = "Not applicable on an NT system.";
    // The two spaces belong to the column alignment. Both option files set NAKLIM to 4, so its
    // absence on a legacy host is due to the kind of host and not to a missing value.
    const std::string nak = "  NAKLIM: 4";
    // NT wins when both markers exist, names match in any case, and a directory named like a
    // marker is ignored. The fatal message shows which kind was chosen: BBSZORVA.MSG for legacy,
    // QXSZORVA.MSG for a server. An NT server without its own file does not fall back on the
    // legacy one.
    const Case cases[] = {
        {"nt marker",
         {{"QXSERV.NT", ""}, {"QXSZORVA.MSG", server}},
         {},
         0,
         {"System Name: Server Board", na, nak},
         {},
         ""},
        {"dos marker",
         {{"QXSERV.DOS", ""}, {"QXSZORVA.MSG", server}},
         {},
         0,
         {"System Name: Server Board", nak},
         {na},
         ""},
        {"both markers are nt",
         {{"QXSERV.DOS", "x"}, {"QXSERV.NT", "x"}, {"QXSZORVA.MSG", server}},
         {},
         0,
         {na},
         {},
         ""},
        {"markers in lower case",
         {{"qxserv.nt", ""}, {"qxszorva.msg", server}},
         {},
         0,
         {na},
         {},
         ""},
        {"no marker is legacy",
         {{"BBSZORVA.MSG", legacy}, {"QXSZORVA.MSG", server}},
         {},
         0,
         {"System Name: Legacy Board"},
         {na, nak},
         ""},
        {"nt without its option file",
         {{"QXSERV.NT", ""}, {"BBSZORVA.MSG", legacy}},
         {},
         90,
         {},
         {},
         "Fatal Error - QXSZORVA.MSG not found!"},
        {"marker directory does not count",
         {{"QXSZORVA.MSG", server}},
         {"QXSERV.NT"},
         90,
         {},
         {},
         "Fatal Error - BBSZORVA.MSG not found!"},
        {"nothing at all", {}, {}, 90, {}, {}, "Fatal Error - BBSZORVA.MSG not found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t;
        // Present in every case, so that only the markers and option files make the difference.
        t.write("VRLBASE.DLL", inst::baseLibrary());
        for (const auto& [n, b] : c.files) t.write(n, b);
        for (const std::string& d : c.dirs) t.mkdir(d);
        inst::Outcome o = inst::runAuto(t);
        EXPECT_EQ(o.result.exitCode, c.exitCode) << o.result.err;
        for (const std::string& p : c.present) EXPECT_TRUE(contains(o.report, p)) << p;
        for (const std::string& a : c.absent) EXPECT_FALSE(contains(o.report, a)) << a;
        // A failed start leaves its message in VRLCAT.OUT, creates no report and plays no tune.
        if (!c.fatal.empty()) {
            EXPECT_TRUE(contains(e2e::readFile(t / "VRLCAT.OUT"), c.fatal + "\r\n"));
            EXPECT_FALSE(e2e::exists(t / "VRLDIAG.TXT"));
            EXPECT_EQ(inst::traceOf(o, {"tone"}).size(), 0u);
        }
    }
}

TEST(Startup, HiddenOptionFileIsMissing) {
    e2e::TempTree t;
    t.write("BBSZORVA.MSG", inst::optionFile({{"BBSTTL", "Hidden"}}));
    t.write("VRLBASE.DLL", inst::baseLibrary());
    // The hidden attribute is bit 2, stored as text in an extended attribute. The length 3 passed
    // below leaves out the terminating null.
    const char attr[] = "0x2";
    // Not every file system takes user attributes, and without one the file would not be hidden,
    // so the test is skipped there.
    if (setxattr((t / "BBSZORVA.MSG").c_str(), "user.DOSATTRIB", attr, 3, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    inst::Outcome o = inst::runAuto(t);
    EXPECT_EQ(o.result.exitCode, 90);
    EXPECT_TRUE(contains(e2e::readFile(t / "VRLCAT.OUT"), "Fatal Error - BBSZORVA.MSG not found!"));
}

e2e::TempTree dosServer() { return inst::dosServer({{"BBSTTL", "Quiet Board"}}); }

TEST(Startup, CompletedRunPlaysTheTuneAndExitsZero) {
    e2e::TempTree t = dosServer();
    // A key other than Esc is swallowed at a check and changes nothing.
    inst::Outcome o = inst::runAuto(t, {}, "x");
    EXPECT_EQ(o.result.exitCode, 0) << o.result.err;
    std::vector<std::string> want = {"cursor 1",     "tone 400 250", "tone 500 250",
                                     "tone 600 250", "tone 400 250", "exit 0"};
    std::vector<std::string> tail = inst::traceOf(o, {"cursor", "tone", "exit"});
    ASSERT_GE(tail.size(), want.size());
    // Earlier cursor lines may come first, so only the last six entries are kept. The size check
    // above keeps the iterator from going before the beginning; the cast makes the subtraction
    // signed.
    tail.erase(tail.begin(), tail.end() - static_cast<long>(want.size()));
    EXPECT_EQ(tail, want);
    EXPECT_TRUE(contains(o.report, "Miscellaneous Options"));
    EXPECT_FALSE(contains(o.report, "terminated by user"));
    // Nothing after the release of video at the end of the run uses the console.
    EXPECT_FALSE(contains(o.result.err, "VIDEO NOT INITIALIZED")) << o.result.err;
}

TEST(Startup, EscBeforeTheFirstCheckEndsWithTheNote) {
    e2e::TempTree t = dosServer();
    // A lone Esc, the last byte of the piped input.
    inst::Outcome o = inst::runAuto(t, {}, "\x1b");
    EXPECT_EQ(o.result.exitCode, 0);
    // The whole report is compared, so not even the system information may have been written
    // before the Esc was seen.
    EXPECT_EQ(o.report, e2e::crlf(inst::head() + "\n\n*** Output terminated by user ***\n\n"));
    EXPECT_EQ(inst::traceOf(o, {"tone"}).size(), 0u);
    std::vector<std::string> end = inst::traceOf(o, {"cursor", "exit"});
    // Guards the two index accesses that follow.
    ASSERT_GE(end.size(), 2u);
    EXPECT_EQ(end[end.size() - 2], "cursor 1");
    EXPECT_EQ(end.back(), "exit 0");
}

TEST(Startup, OtherKeysAreDroppedOnePerCheck) {
    e2e::TempTree t = dosServer();
    // The first check drops the x; the check after the system information sees the Esc.
    inst::Outcome o = inst::runAuto(t, {}, "x\x1b");
    EXPECT_EQ(o.result.exitCode, 0);
    std::string problem;
    // The system block is complete because the Esc waits behind the x until the second check. It
    // has no version line, as this tree holds no VRLKRN.DLL.
    EXPECT_EQ(inst::normalised(o.report, &problem),
              e2e::crlf(inst::head() + inst::systemBlock("Quiet Board", "12345678") +
                        "\n\n*** Output terminated by user ***\n\n"));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(inst::traceOf(o, {"tone"}).size(), 0u);
}

TEST(Startup, EscOnceTheReportIsClosedLeavesNoNote) {
    e2e::TempTree t = dosServer();
    // Eleven checks come before the last block's first one: 2 + 2 + 3 + 2 + 2.
    inst::Outcome o = inst::runAuto(t, {}, std::string(11, 'k') + "\x1b");
    EXPECT_EQ(o.result.exitCode, 0);
    EXPECT_NE(o.report.find("Miscellaneous Options"), std::string::npos);
    EXPECT_EQ(o.report.find("terminated by user"), std::string::npos);
    EXPECT_EQ(o.report.find("Duplicate"), std::string::npos);  // the last block never ran
    EXPECT_EQ(inst::traceOf(o, {"tone"}).size(), 0u);
}

TEST(Startup, ReportThatCannotBeWrittenIsAFatalError) {
    e2e::TempTree t = dosServer();
    std::error_code ec;
    // Opening /dev/full succeeds but each write to it fails as on a full disk, so this reaches the
    // write error and not the open error. runAuto does not follow the link when it looks for a
    // report, so it never tries to read the endless device.
    e2e::fs::create_symlink("/dev/full", t / "VRLDIAG.TXT", ec);
    ASSERT_FALSE(ec);
    inst::Outcome o = inst::runAuto(t);
    // A program that kept retrying the write would show up here, as runAuto limits the run to 60
    // seconds.
    EXPECT_FALSE(o.result.timedOut);
    EXPECT_EQ(o.result.exitCode, 90) << o.result.err;
    EXPECT_TRUE(contains(e2e::readFile(t / "VRLCAT.OUT"), "Error writing GP file: VRLDIAG.TXT."));
    EXPECT_EQ(inst::traceOf(o, {"tone"}).size(), 0u);
}

TEST(Startup, ReportThatCannotBeCreatedIsAFatalError) {
    e2e::TempTree t = dosServer();
    // A directory holding the report's name makes the file impossible to create.
    t.mkdir("VRLDIAG.TXT");
    inst::Outcome o = inst::runAuto(t);
    EXPECT_EQ(o.result.exitCode, 90);
    EXPECT_TRUE(contains(e2e::readFile(t / "VRLCAT.OUT"), "Error opening GP file: VRLDIAG.TXT."));
    // The report is created before the progress window is drawn.
    std::string characters;
    // Each screen cell is a character byte followed by an attribute byte, so taking every second
    // byte turns 4000 bytes into 2000 characters that can be searched as text.
    for (std::size_t i = 0; i < o.screen.size(); i += 2) characters += o.screen[i];
    ASSERT_EQ(characters.size(), 2000u);
    EXPECT_TRUE(contains(characters, "Error opening GP file: VRLDIAG.TXT."));
    EXPECT_FALSE(contains(characters, "Running Diagnostic..."));
    EXPECT_EQ(inst::traceOf(o, {"tone"}).size(), 0u);
}

// The output of ver goes through a temporary file in the installation directory. The test checks
// that a user's file of the same name makes the program pick another name and is left untouched.
TEST(Startup, VersionCommandLeavesUserFilesAlone) {
    struct Case {
        const char* name;
        std::string userFile;  // "" for none
        const char* tempName;
    };
    // The clash is found whatever the case of the user's file, so both spellings lead to
    // VER00001.TMP.
    const Case cases[] = {
        {"no file of that name", "", "ver.tmp"},
        {"user's own VER.TMP", "VER.TMP", "VER00001.TMP"},
        {"user's own ver.tmp, lower case", "ver.tmp", "VER00001.TMP"},
    };
    // The explicit length is needed because of the null byte in the middle, which would otherwise
    // end the string after ten characters.
    const std::string bytes("my notes\r\n\x00\x1A tail", 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t = dosServer();
        if (!c.userFile.empty()) t.write(c.userFile, bytes);
        inst::Outcome o = inst::runAuto(t);
        EXPECT_EQ(o.result.exitCode, 0);
        std::vector<std::string> runs = inst::traceOf(o, {"run ver", "run del"});
        // Exactly one ver and one del; the two index accesses below rely on it.
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0], std::string("run ver > ") + c.tempName);
        EXPECT_EQ(runs[1], std::string("run del ") + c.tempName);
        if (!c.userFile.empty()) {
            EXPECT_EQ(e2e::readFile(t / c.userFile), bytes);
        }
        EXPECT_FALSE(e2e::exists(t / c.tempName));
        // The version line must still be in the report, which shows that the temporary file was
        // read before it was deleted.
        EXPECT_TRUE(
            contains(o.report, e2e::crlf("         OS Version: " + inst::osVersionLine() + "\n")));
    }
}

}  // namespace
