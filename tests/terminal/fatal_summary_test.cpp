// The one line a fatal stop leaves on standard error, for a user without a terminal (or
// one the shell draws over): what stopped the run, where it was logged, and what became of
// the report. The programs run with no terminal at all; the box, the log entry and the
// exit code are as ever.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/engine.h"
#include "console/video.h"
#include "e2e/install.h"
#include "e2e_support.h"
#include "fatal/fatal.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "terminal/run_tree.h"

namespace {

struct StopCase {
    const char* name;
    // The installation directory's files (none when not given).
    std::function<void(const e2e::TempTree&)> setup = [](const e2e::TempTree&) {};
    std::string program = VRLDIAG_BIN;
    std::string line;         // all of standard error
    std::string oldReport{};  // a report of an earlier run, which must stay as it is
};

// A DOS server's installation files up to its option file, which holds one option.
void serverWithOption(const e2e::TempTree& t, const char* name) {
    t.write("QXSERV.DOS", "");
    t.write("QXSZORVA.MSG", inst::optionFile({{name, "x"}}));
}

const StopCase kStops[] = {
    {.name = "no installation",
     .line = "vrldiag: Fatal Error - BBSZORVA.MSG not found! (logged in VRLCAT.OUT); "
             "VRLDIAG.TXT was not written\n"},
    {.name = "the Manual program says its own name",
     .program = VRLDIAG_MANUAL_BIN,
     .line = "vrldiag-manual: Fatal Error - BBSZORVA.MSG not found! (logged in VRLCAT.OUT); "
             "VRLDIAG.TXT was not written\n"},
    {.name = "an option name over 8 characters leaves the earlier report",
     .setup = [](const e2e::TempTree& t) { serverWithOption(t, "TOOLONGNAME"); },
     .line = "vrldiag: Option name \"TOOLONGN...\" is too long in the .MSG file (logged in "
             "VRLCAT.OUT); VRLDIAG.TXT was not written\n",
     .oldReport = "the report of an earlier run\r\n"},
    {.name = "no registration library: the report is begun",
     .setup = [](const e2e::TempTree& t) { serverWithOption(t, "BBSTTL"); },
     .line = "vrldiag: GETRNO: Error opening VRLBASE.DLL for input. (logged in VRLCAT.OUT); "
             "VRLDIAG.TXT is incomplete\n"},
    {.name = "the log cannot be written",
     .setup = [](const e2e::TempTree& t) { t.mkdir("VRLCAT.OUT"); },
     .line = "vrldiag: Fatal Error - BBSZORVA.MSG not found! (VRLCAT.OUT could not be written: "
             "Is a directory); VRLDIAG.TXT was not written\n"},
    {.name = "the report cannot be created",
     .setup =
         [](const e2e::TempTree& t) {
             serverWithOption(t, "BBSTTL");
             t.mkdir("VRLDIAG.TXT");
         },
     .line = "vrldiag: Error opening GP file: VRLDIAG.TXT. (logged in VRLCAT.OUT); "
             "VRLDIAG.TXT was not written\n"},
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class FatalSummary : public ::testing::TestWithParam<StopCase> {};

TEST_P(FatalSummary, OneLineOnStandardError) {
    const StopCase& c = GetParam();
    e2e::TempTree t;
    c.setup(t);
    if (!c.oldReport.empty()) t.write("VRLDIAG.TXT", c.oldReport);
    e2e::Run r;
    r.program = c.program;
    r.cwd = t.root;
    r.env = {{"VRLDIAG_DRIVE_C", t.root.string()}, {"VRLDIAG_DOSBOX", "off"}};
    const e2e::Result res = e2e::run(r);
    EXPECT_EQ(res.exitCode, 90);
    EXPECT_EQ(res.err, c.line);
    if (!c.oldReport.empty()) {
        EXPECT_EQ(e2e::readFile(t / "VRLDIAG.TXT"), c.oldReport);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, FatalSummary, ::testing::ValuesIn(kStops),
                         runtree::caseName<StopCase>);

// The stops no installation brings about, in the program's own process: memory gone, a
// second error while the first is shown, a stop after the report was finished.
struct InProcessCase {
    const char* name;
    std::function<void()> body;
    int code;
    const char* line;  // regular expression for standard error
};

void secondError(const char*) { fatalError("second"); }
void memoryGone(const char*) { outOfMemory(); }

const InProcessCase kInProcess[] = {
    {.name = "out of memory",
     .body = [] { outOfMemory(); },
     .code = 90,
     .line =
         "^test_terminal: There is not enough memory to continue\\. \\(logged in VRLCAT\\.OUT\\); "
         "VRLDIAG\\.TXT was not written\n$"},
    {.name = "a second error while the first is shown: the first is said",
     .body =
         [] {
             afterLogHook = secondError;
             fatalError("first");
         },
     .code = 80,
     .line =
         "^test_terminal: first \\(logged in VRLCAT\\.OUT\\); VRLDIAG\\.TXT was not written\n$"},
    {.name = "memory gone while the first is shown",
     .body =
         [] {
             afterLogHook = memoryGone;
             setReportStage(ReportStage::Created);
             fatalError("first");
         },
     .code = 80,
     .line = "^test_terminal: first \\(logged in VRLCAT\\.OUT\\); VRLDIAG\\.TXT is incomplete\n$"},
    {.name = "a stop after the report was finished",
     .body =
         [] {
             setReportStage(ReportStage::Complete);
             fatalError("late");
         },
     .code = 90,
     .line = "^test_terminal: late \\(logged in VRLCAT\\.OUT\\)\n$"},
    {.name = "control bytes in a message",
     .body = [] { fatalError("TFSCAN:  Path too long:\n\"%s\"", "A\x1b[2JB"); },
     .code = 90,
     .line = "^test_terminal: TFSCAN:  Path too long: \"A \\[2JB\" \\(logged in VRLCAT\\.OUT\\); "
             "VRLDIAG\\.TXT was not written\n$"},
};

void PrintTo(const InProcessCase& c, std::ostream* os) { *os << c.name; }

[[noreturn]] void stopIn(const e2e::fs::path& dir, const std::function<void()>& body) {
    if (chdir(dir.c_str()) != 0) _exit(3);
    if (!freopen("/dev/null", "r", stdin)) _exit(3);  // the key wait sees the end of input
    setenv("TERM", "dumb", 1);
    plat::loadSettings();
    plat::mutableSettings().speaker = plat::SpeakerMode::Off;
    plat::initDrives();
    setupVideo();
    body();
    _exit(4);
}

class FatalSummaryInProcess : public ::testing::TestWithParam<InProcessCase> {};

TEST_P(FatalSummaryInProcess, OneLineForTheFirstStop) {
    const InProcessCase& c = GetParam();
    e2e::TempTree t;
    EXPECT_EXIT(stopIn(t.root, c.body), ::testing::ExitedWithCode(c.code), c.line);
}

INSTANTIATE_TEST_SUITE_P(Terminal, FatalSummaryInProcess, ::testing::ValuesIn(kInProcess),
                         runtree::caseName<InProcessCase>);

}  // namespace

namespace {

// A fatal stop between MEM's output and its delete (the report cannot be opened again
// after MEM ran): the stop says the report is incomplete and removes MEM's temp.txt.
TEST(FatalStop, AStopDuringMemRemovesItsTemporary) {
    runtree::RunTree tree;
    tree.writeExecutable("c/DOS/MEM.EXE",
                         "#!/bin/sh\necho listing\nrm VRLDIAG.TXT && mkdir VRLDIAG.TXT\n");
    e2e::Run r;
    r.program = VRLDIAG_BIN;
    r.cwd = tree.inst();
    r.env = {{"VRLDIAG_DRIVE_C", (tree.t / "c").string()}, {"VRLDIAG_DOSBOX", "off"}};
    const e2e::Result res = e2e::run(r);
    EXPECT_EQ(res.exitCode, 90);
    EXPECT_EQ(res.err,
              "vrldiag: Error re-opening GP file for MEM /D: VRLDIAG.TXT. (logged in "
              "VRLCAT.OUT); VRLDIAG.TXT is incomplete\n");
    EXPECT_TRUE(e2e::exists(tree.inst() / "VRLDIAG.TXT"));  // the folder MEM made of it
    EXPECT_FALSE(e2e::exists(tree.inst() / "temp.txt"));
}

}  // namespace
