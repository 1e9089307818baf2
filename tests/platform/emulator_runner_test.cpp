// The emulator runner called directly: the time limit and the command lines it refuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "e2e_support.h"
#include "platform/dosfs.h"
#include "platform/interpreter.h"
#include "platform/settings.h"

namespace plat {
extern int emulatorTimeLimitSeconds;  // emulator.cpp: 60 seconds
}

namespace {

// Drive C: on a temporary directory that is also the working directory, and a
// stand-in emulator; the process's own state is put back afterwards.
struct InProcess : ::testing::Test {
    e2e::TempTree t;
    std::string oldCwd;
    plat::Settings oldSettings;
    void SetUp() override {
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf) ? buf : "/";
        oldSettings = plat::settings();
        t.mkdir("c");
        // C: only: a drive an earlier start-up gave the test's own directory goes too.
        for (std::string& root : plat::mutableSettings().driveRoot) root.clear();
        plat::mutableSettings().driveRoot[2] = (t / "c").string();
        plat::mutableSettings().dosboxOff = false;
        ASSERT_EQ(chdir((t / "c").c_str()), 0);
        plat::initDrives();
    }
    void TearDown() override {
        plat::mutableSettings() = oldSettings;
        plat::emulatorTimeLimitSeconds = 60;
        if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldCwd;
        plat::initDrives();
    }
    void emulator(const std::string& script) {
        t.write("fakebox", "#!/bin/sh\n" + script);
        e2e::fs::permissions(t / "fakebox", e2e::fs::perms::owner_all);
        plat::mutableSettings().dosbox = (t / "fakebox").string();
    }
};

// A program that does not end is stopped at the limit, its whole process group with it,
// and the command counts as run.
TEST_F(InProcess, RunOverTheLimitIsStopped) {
    emulator("echo $$ > '" + (t / "pid").string() + "'\nsleep 30\n");
    plat::emulatorTimeLimitSeconds = 1;
    testing::internal::CaptureStderr();
    bool ran = plat::runInEmulator((t / "c/HANG.COM").string(), "HANG.COM");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    EXPECT_EQ(err, "vrldiag: DOS program HANG.COM stopped at the time limit of 1 s\n");
    int pid = std::stoi(e2e::readFile(t / "pid"));
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// Bytes that would start another command in the autoexec or end it are refused before
// the emulator starts.
TEST_F(InProcess, CommandLinesTheAutoexecWouldReadOtherwise) {
    emulator("touch '" + (t / "started").string() + "'\n");
    const std::vector<std::string> lines = {
        "HELLO.COM\nDEL *.*", "HELLO.COM\rDEL X", std::string("HELLO.COM\x1A", 10),
        "HELLO.COM | MORE",   "HELLO.COM\tX",     "HELLO.COM " + std::string(120, 'A'),
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(plat::runInEmulator((t / "c/HELLO.COM").string(), line.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vrldiag: cannot run DOS program HELLO.COM: command line not accepted\n");
        EXPECT_FALSE(e2e::exists(t / "started"));
    }
}

// A drive whose host path cannot be quoted in a mount line is not mounted wrongly.
TEST_F(InProcess, DrivePathThatCannotBeQuoted) {
    emulator("touch '" + (t / "started").string() + "'\n");
    t.mkdir("q\"uote");
    plat::mutableSettings().driveRoot[4] = (t / "q\"uote").string();
    plat::initDrives();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plat::runInEmulator((t / "c/HELLO.COM").string(), "HELLO.COM"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vrldiag: cannot run DOS program HELLO.COM: drive E: cannot be mounted\n");
    EXPECT_FALSE(e2e::exists(t / "started"));
}

// A program the interpreter found along PATH is named by its full path in the autoexec,
// since the emulator looks only in the current directory and on its own Z:; one under no
// drive (or under a name no DOS program can give) gets a drive of its own for the run;
// a batch file is called, so the autoexec gets back to its exit.
TEST_F(InProcess, ProgramFoundAlongPathIsNamedByItsPath) {
    emulator("sed -n '/^@echo off$/,$p' \"$2\" | tail -n +2 > '" + (t / "autoexec").string() +
             "'\n");
    struct PathCase {
        const char* label;
        std::string program;  // relative to the temporary tree
        std::string line;
        std::string autoexec;  // after the C: mount; @T@ stands for the tree
    };
    const std::vector<PathCase> cases = {
        {.label = "on a drive",
         .program = "c/TOOLS/TOOL.COM",
         .line = "TOOL /Q > OUT.TXT",
         .autoexec = "C:\ncd \\\nC:\\TOOLS\\TOOL.COM /Q > OUT.TXT\nexit\n"},
        {.label = "host names in lower case",
         .program = "c/util/sub/tool.exe",
         .line = " tool 100%",
         .autoexec = "C:\ncd \\\n C:\\UTIL\\SUB\\TOOL.EXE 100%%\nexit\n"},
        {.label = "under no drive",
         .program = "host bin/TOOL.BAT",
         .line = "TOOL.BAT",
         .autoexec = "mount D \"@T@/host bin\"\nC:\ncd \\\ncall D:\\TOOL.BAT\nexit\n"},
        {.label = "a '%' of its path kept",
         .program = "c/100%/TOOL.COM",
         .line = "TOOL",
         .autoexec = "C:\ncd \\\nC:\\100%%\\TOOL.COM\nexit\n"},
        {.label = "a batch file here is called",
         .program = "c/TOOLS.bat",
         .line = "tools x",
         .autoexec = "C:\ncd \\\ncall tools x\nexit\n"},
        {.label = "under a name DOS cannot give",
         .program = "c/long-directory/TOOL.COM",
         .line = "TOOL",
         .autoexec = "mount D \"@T@/c/long-directory\"\nC:\ncd \\\nD:\\TOOL.COM\nexit\n"},
        {.label = "in the current directory: as written",
         .program = "c/TOOL.COM",
         .line = "TOOL /Q",
         .autoexec = "C:\ncd \\\nTOOL /Q\nexit\n"},
        {.label = "named with its path: as written",
         .program = "c/TOOLS/TOOL.COM",
         .line = "C:\\TOOLS\\TOOL /Q",
         .autoexec = "C:\ncd \\\nC:\\TOOLS\\TOOL /Q\nexit\n"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.label);
        t.write(c.program, "MZ");
        ASSERT_TRUE(plat::runInEmulator((t / c.program).string(), c.line.c_str()));
        std::string expected = "mount C \"" + (t / "c").string() + "\"\n" + c.autoexec;
        for (std::size_t at; (at = expected.find("@T@")) != std::string::npos;)
            expected.replace(at, 3, t.root.string());
        EXPECT_EQ(e2e::readFile(t / "autoexec"), expected);
    }
}

// An emulator found through a relative PATH entry is started although it runs in a
// directory of its own.
TEST_F(InProcess, EmulatorFoundThroughARelativePathEntry) {
    t.write("c/bin/fakebox", "#!/bin/sh\ntouch '" + (t / "started").string() + "'\n");
    e2e::fs::permissions(t / "c/bin/fakebox", e2e::fs::perms::owner_all);
    plat::mutableSettings().dosbox = "fakebox";
    const char* old = std::getenv("PATH");
    std::string saved = old ? old : "";
    setenv("PATH", ("bin:" + saved).c_str(), 1);
    bool ran = plat::runInEmulator((t / "c/HELLO.COM").string(), "HELLO.COM");
    setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(e2e::exists(t / "started"));
}

}  // namespace
