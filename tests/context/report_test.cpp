// The report type: the append-a-file sequence through the interpreter, the re-open with
// its fatal message, the write check at close, and writes while closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "console/video.h"
#include "context/report.h"
#include "e2e_support.h"
#include "platform/dosfs.h"
#include "platform/settings.h"

namespace {

// A DOS drive C: made current in a temporary tree, for the report and the interpreter.
class ReportTest : public ::testing::Test {
protected:
    e2e::TempTree tree;
    char oldDir[4096] = {};
    plat::Settings saved = plat::settings();

    void SetUp() override {
        ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        plat::Settings& s = plat::mutableSettings();
        s.driveRoot[2] = tree.root.string();
        s.dosboxOff = true;
        s.speaker = plat::SpeakerMode::Off;
        ASSERT_EQ(chdir(tree.root.c_str()), 0);
        plat::initDrives();
        setupVideo();
    }
    void TearDown() override {
        plat::mutableSettings() = saved;
        ASSERT_EQ(chdir(oldDir), 0);
        plat::initDrives();
    }
    std::string report() const { return e2e::readFile(tree / "VRLDIAG.TXT"); }
};

TEST_F(ReportTest, AppendFileWritesTheHeadingThenTheFileAndLeavesTheReportClosed) {
    tree.write("STATE.LOG", "line one\r\n");
    tree.write("MODULE.LOG", "mod");
    Report r;
    r.create();
    r.put("head");
    r.appendFile("\n\nSTATE.LOG\n", "STATE.LOG", NullRedirect::Spaced);
    EXPECT_FALSE(r.isOpen());
    r.appendStep(ReopenFailure::ForFile, "MODULE.LOG", "\n[m]\n", "MODULE.LOG",
                 NullRedirect::Tight);
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(report(), "head\r\n\r\nSTATE.LOG\r\nline one\r\n\r\n[m]\r\nmod");
    EXPECT_EQ(e2e::readFile(tree / "STATE.LOG"), "line one\r\n");  // the source is untouched
}

TEST_F(ReportTest, WritesWhileClosedAreDropped) {
    Report r;
    r.create();
    r.put("kept");
    r.close();
    r.print("%s", "dropped");
    r.put("dropped");
    EXPECT_EQ(report(), "kept");
}

TEST_F(ReportTest, CreateEmptiesAnEarlierReport) {
    tree.write("VRLDIAG.TXT", "an earlier run");
    Report r;
    r.create();
    r.close();
    EXPECT_EQ(report(), "");
}

// A report that cannot be opened again ends the program with its step's message.
TEST_F(ReportTest, FailedReopenStopsWithItsMessage) {
    struct Case {
        ReopenFailure failure;
        const char* what;
        const char* message;
    };
    const Case cases[] = {
        {.failure = ReopenFailure::ForFile,
         .what = "STATE.LOG",
         .message = "Error re-opening GP file for STATE.LOG: VRLDIAG.TXT."},
        {.failure = ReopenFailure::DiagFile,
         .what = nullptr,
         .message = "Error re-opening diag file: VRLDIAG.TXT."},
        {.failure = ReopenFailure::NetConfig,
         .what = "NET.CFG",
         .message = "Error re-opening GP file NET.CFG: VRLDIAG.TXT."},
    };
    tree.mkdir("VRLDIAG.TXT");  // a folder of that name: the report cannot be opened
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::remove((tree / "VRLCAT.OUT").c_str());
        EXPECT_EXIT(
            {
                Report r;
                r.reopenOrStop(c.failure, c.what);
            },
            ::testing::ExitedWithCode(90), "");
        EXPECT_NE(e2e::readFile(tree / "VRLCAT.OUT").find(std::string(" ") + c.message + "\r\n"),
                  std::string::npos);
    }
}

// Text lost on its way to the disk is not taken for a complete report.
TEST_F(ReportTest, WriteErrorAtCloseStops) {
    EXPECT_EXIT(
        {
            Report r(std::fopen("/dev/full", "w"));
            r.print("%s", std::string(100000, 'x').c_str());
            r.close();
        },
        ::testing::ExitedWithCode(90), "");
    EXPECT_NE(e2e::readFile(tree / "VRLCAT.OUT").find(" Error writing GP file: VRLDIAG.TXT.\r\n"),
              std::string::npos);
}

}  // namespace
