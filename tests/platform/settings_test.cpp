// The VRLDIAG_* settings: good values, bad values and the exit on a bad one.
#include <gtest/gtest.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include <map>

#include "e2e_support.h"
#include "platform/settings.h"

namespace {

using plat::Settings;

// Feeds invented environments to the settings parser and checks the fields it fills or the error
// text it returns, where an empty string means success. The helper wraps a map as the parser's
// lookup function: a name missing from the map gives nullptr, while a name with an empty value
// gives "", and the drive test depends on that difference. The later tests go further out, to the
// loader that reads the process environment and then to the program itself, and judge by exit
// code, standard error and the files left behind.
std::string parse(const std::map<std::string, std::string>& env, Settings& s,
                  const std::string& start = "/tmp") {
    return plat::parseSettings(
        [&](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        start, s);
}

TEST(Settings, DefaultsMapOnlyCToTheRoot) {
    Settings s;
    ASSERT_EQ(parse({}, s), "");
    // Drives are indexed from A = 0, so index 2 is C; the other 25 roots must be empty.
    for (int d = 0; d < 26; ++d) EXPECT_EQ(s.driveRoot[d], d == 2 ? "/" : "") << d;
    EXPECT_EQ(s.ports, plat::PortMode::None);
    EXPECT_EQ(s.videoMode, 3);
    EXPECT_EQ(s.speaker, plat::SpeakerMode::Auto);
    EXPECT_TRUE(s.screenDump.empty());
    EXPECT_TRUE(s.tracePath.empty());
    EXPECT_EQ(s.dosbox, "dosbox");
    EXPECT_FALSE(s.dosboxOff);
}

TEST(Settings, BadValuesNameTheirVariable) {
    struct Case {
        const char* var;
        const char* value;
        const char* message;  // a part of the message
    };
    // Each bank takes eight ports, which decides the range cases: 3F8 covers 3F8 to 3FF, so a
    // second bank at 3FC overlaps it, and FFFC would end at 10003, past FFFF.
    const Case cases[] = {
        {"VRLDIAG_DRIVE_D", "/no/such/dir/at/all", "VRLDIAG_DRIVE_D: no such directory"},
        {"VRLDIAG_DRIVE_E", "/etc/passwd", "VRLDIAG_DRIVE_E: not a directory: /etc/passwd"},
        {"VRLDIAG_DRIVE_E", "/etc/passwd/sub", "VRLDIAG_DRIVE_E: not a directory: /etc/passwd/sub"},
        {"VRLDIAG_DRIVE_F", "/no/such", "VRLDIAG_DRIVE_F: no such directory: /no/such"},
        {"VRLDIAG_IOPORTS", "banana", "VRLDIAG_IOPORTS: "},
        {"VRLDIAG_IOPORTS", "3F8", "VRLDIAG_IOPORTS: "},
        {"VRLDIAG_IOPORTS", "XYZ=16550A", "bad port"},
        {"VRLDIAG_IOPORTS", "3F8=16650", "unknown UART model"},
        {"VRLDIAG_IOPORTS", "3F8=16550A:tx", "unknown flag"},
        {"VRLDIAG_IOPORTS", "3F8=8250,3F8=16450", "overlap"},
        {"VRLDIAG_IOPORTS", "3F8=8250,3FC=16450", "overlap"},
        {"VRLDIAG_IOPORTS", "3F8=8250,", "VRLDIAG_IOPORTS: "},
        {"VRLDIAG_IOPORTS", "FFFC=8250", "past port FFFF"},
        {"VRLDIAG_IOPORTS", "10000=8250", "bad port"},
        {"VRLDIAG_VIDEO_MODE", "2", "VRLDIAG_VIDEO_MODE: "},
        {"VRLDIAG_VIDEO_MODE", "33", "VRLDIAG_VIDEO_MODE: "},
        {"VRLDIAG_SPEAKER", "loud", "VRLDIAG_SPEAKER: "},
        {"VRLDIAG_SPEAKER", "wav:", "VRLDIAG_SPEAKER: "},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps one case's values out of the next.
        Settings s;
        std::string err = parse({{c.var, c.value}}, s);
        // A bad value that is wrongly accepted returns "", in which no message is found, so that
        // fails here too.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.var << "=" << c.value << ": " << err;
    }
}

TEST(Settings, PortBanks) {
    Settings s;
    // One list mixes the accepted spellings: with and without 0x, either letter case, and a space
    // after a comma.
    ASSERT_EQ(
        parse({{"VRLDIAG_IOPORTS", "3F8=16550A,0x2f8=8250, 2E8=16550a:rx,300=16450:ERR,3e0=16550"}},
              s),
        "");
    ASSERT_EQ(s.ports, plat::PortMode::Banks);
    // Must stop the test on a mismatch, since the loop below indexes five banks.
    ASSERT_EQ(s.banks.size(), 5u);
    struct Want {
        uint16_t base;
        plat::UartModel model;
        uint8_t lsr;
    };
    // Banks keep the order of the list. Line status starts at 0x60; the rx flag sets bit 0, giving
    // 0x61, and the err flag sets bit 1, giving 0x62.
    const Want want[] = {{0x3F8, plat::UartModel::U16550A, 0x60},
                         {0x2F8, plat::UartModel::U8250, 0x60},
                         {0x2E8, plat::UartModel::U16550A, 0x61},
                         {0x300, plat::UartModel::U16450, 0x62},
                         {0x3E0, plat::UartModel::U16550, 0x60}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s.banks[i].base, want[i].base) << i;
        EXPECT_EQ(s.banks[i].model, want[i].model) << i;
        EXPECT_EQ(s.banks[i].lineStatus, want[i].lsr) << i;
    }
    // Adjacent 8-port ranges do not overlap.
    EXPECT_EQ(parse({{"VRLDIAG_IOPORTS", "3F8=8250,3F0=8250,400=8250"}}, s), "");
    // The same object is parsed into again, so each mode word has to replace the mode left by the
    // call before. Parsing accepts the hardware word without needing port access.
    EXPECT_EQ(parse({{"VRLDIAG_IOPORTS", "HARDWARE"}}, s), "");
    EXPECT_EQ(s.ports, plat::PortMode::Hardware);
    EXPECT_EQ(parse({{"VRLDIAG_IOPORTS", "none"}}, s), "");
    EXPECT_EQ(s.ports, plat::PortMode::None);
}

TEST(Settings, DrivesAndPaths) {
    e2e::TempTree t;
    t.mkdir("inst/sub");
    std::string start = (t.root / "inst").string();
    char real[4096];
    // Drive roots are compared in resolved form, because the temporary directory may itself be
    // reached through a symbolic link.
    ASSERT_NE(realpath(t.root.c_str(), real), nullptr);
    std::string root = real;
    Settings s;
    // Relative values are taken from start, which is inst: "sub" becomes inst/sub and ".." becomes
    // the tree's root.
    ASSERT_EQ(parse({{"VRLDIAG_DRIVE_C", ""},
                     {"VRLDIAG_DRIVE_D", "sub"},
                     {"VRLDIAG_DRIVE_E", ".."},
                     {"VRLDIAG_DRIVE_F", root + "/inst/./sub/"},
                     {"VRLDIAG_VIDEO_MODE", "7"},
                     {"VRLDIAG_SCREEN_DUMP", "screen.bin"},
                     {"VRLDIAG_TRACE", "/x/trace.txt"},
                     {"VRLDIAG_SPEAKER", "wav:out.wav"},
                     {"VRLDIAG_DOSBOX", "OFF"}},
                    s, start),
              "");
    // An empty value removes the default mapping of C to "/".
    EXPECT_EQ(s.driveRoot[2], "");
    EXPECT_EQ(s.driveRoot[3], root + "/inst/sub");
    EXPECT_EQ(s.driveRoot[4], root);
    EXPECT_EQ(s.driveRoot[5], root + "/inst/sub");
    EXPECT_EQ(s.videoMode, 7);
    EXPECT_EQ(s.screenDump, start + "/screen.bin");  // kept absolute: the program changes directory
    EXPECT_EQ(s.tracePath, "/x/trace.txt");
    EXPECT_EQ(s.speaker, plat::SpeakerMode::Wav);
    // The path after "wav:" is made absolute in the same way as the dump path.
    EXPECT_EQ(s.wavPath, start + "/out.wav");
    EXPECT_TRUE(s.dosboxOff);
    ASSERT_EQ(parse({{"VRLDIAG_DOSBOX", "/opt/emu/dosbox"}, {"VRLDIAG_SPEAKER", "Off"}}, s, start),
              "");
    EXPECT_EQ(s.dosbox, "/opt/emu/dosbox");
    EXPECT_EQ(s.speaker, plat::SpeakerMode::Off);
}

TEST(Settings, BadValueExitsWithCodeTwo) {
    // The statement runs in a child process, so neither the variable nor the exit reaches the
    // other tests.
    EXPECT_EXIT(
        {
            setenv("VRLDIAG_VIDEO_MODE", "9", 1);
            plat::loadSettings();
        },
        testing::ExitedWithCode(2), "vrldiag: VRLDIAG_VIDEO_MODE: ");
}

// The program itself: a bad setting ends it before anything happens; not even the trace.
TEST(Settings, ProgramTouchesNoFileOnABadSetting) {
    e2e::TempTree t;
    t.write("QXSZORVA.MSG", "{BBSTTL Test}\n");
    e2e::Run r;
    r.program = VRLDIAG_BIN;
    r.cwd = t.root;
    // The trace and dump paths are writable, so their absence afterwards shows that the program
    // stopped before creating them.
    r.env = {{"VRLDIAG_IOPORTS", "3F8=16550A,3F8=8250"},
             {"VRLDIAG_TRACE", (t / "trace.txt").string()},
             {"VRLDIAG_SCREEN_DUMP", (t / "screen.bin").string()}};
    e2e::Result res = e2e::run(r);
    EXPECT_EQ(res.exitCode, 2);
    EXPECT_NE(res.err.find("vrldiag: VRLDIAG_IOPORTS: "), std::string::npos) << res.err;
    EXPECT_FALSE(e2e::exists(t / "trace.txt"));
    EXPECT_FALSE(e2e::exists(t / "screen.bin"));
    EXPECT_FALSE(e2e::exists(t / "VRLDIAG.TXT"));
}

// Where neither ioperm nor /dev/port can be had, "hardware" ends the program at start.
TEST(Settings, HardwarePortsWithoutAccessExitWithCodeTwo) {
    // The node's existence alone is enough to skip, whether or not this user may open it.
    if (access("/dev/port", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/port";
#if defined(__x86_64__) || defined(__i386__)
    // Probes by asking for a single port; if that is granted, it is given back before skipping, so
    // the test process does not keep the access.
    if (ioperm(0x80, 1, 1) == 0) {
        ioperm(0x80, 1, 0);
        GTEST_SKIP() << "this machine grants ioperm";
    }
#endif
    e2e::TempTree t;
    e2e::Run r;
    r.program = VRLDIAG_BIN;
    r.cwd = t.root;
    r.env = {{"VRLDIAG_IOPORTS", "hardware"}};
    e2e::Result res = e2e::run(r);
    EXPECT_EQ(res.exitCode, 2);
    EXPECT_NE(res.err.find(
                  "vrldiag: VRLDIAG_IOPORTS=hardware: no port access (needs ioperm or /dev/port)"),
              std::string::npos)
        << res.err;
    // No report file means the program ended before its normal work began.
    EXPECT_FALSE(e2e::exists(t / "VRLDIAG.TXT"));
}

}  // namespace
