// DOS programs through the emulator: the configuration and environment it is started
// with (a stand-in emulator records them), the reasons it is not started, and one real
// DOSBox run of a tiny .COM program of our own.
#include <unistd.h>

#include "sections/tree.h"

namespace app {
namespace {

const std::string confHead =
    "[sdl]\nfullscreen=false\nautolock=false\nwaitonerror=false\n"
    "[mixer]\nnosound=true\n[midi]\nmpu401=none\nmididevice=none\n[sblaster]\nsbtype=none\n"
    "[gus]\ngus=false\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
    "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
    "[ipx]\nipx=false\n[autoexec]\n@echo off\n";

// A stand-in emulator that records what it was given into rec/ and, like the DOS
// program would, leaves output in the installation directory.
void fakeEmulator(const Tree& tree, const std::string& output) {
    fs::path rec = tree.t / "rec";
    fs::create_directories(rec);
    std::string script =
        "#!/bin/sh\n"
        "cp \"$2\" '" +
        (rec / "conf").string() +
        "'\n"
        "echo \"$1 $3\" > '" +
        (rec / "args").string() +
        "'\n"
        "echo \"$(pwd)|$HOME|$SDL_VIDEODRIVER|$SDL_AUDIODRIVER\" > '" +
        (rec / "env").string() +
        "'\n"
        "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
        "echo \"$fds\" > '" +
        (rec / "fds").string() + "'\n" + output;
    tree.t.write("bin/fakebox", script);
    fs::permissions(tree.t / "bin/fakebox", fs::perms::owner_all);
}

std::string firstLine(const fs::path& p) {
    std::string s = e2e::readFile(p);
    return s.substr(0, s.find('\n'));
}

TEST(Emulator, ConfigurationAndEnvironmentOfARun) {
    Tree tree;
    tree.make(DOS);
    tree.onC("DOS/MEM.EXE", std::string("MZ\x90\x00", 4));
    fakeEmulator(tree,
                 "printf 'FAKE MEM\\r\\n' > '" + (tree.install() / "TEMP.TXT").string() + "'\n");
    tree.env["VRLDIAG_DOSBOX"] = (tree.t / "bin/fakebox").string();
    Outcome o = tree.run();
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    EXPECT_EQ(e2e::readFile(tree.t / "rec/conf"), confHead + "mount C \"" + tree.c().string() +
                                                      "\"\nC:\ncd \\BBS\n"
                                                      "C:\\DOS\\mem /d > temp.txt\nexit\n");
    std::string dir = firstLine(tree.t / "rec/env");
    dir = dir.substr(0, dir.find('|'));
    EXPECT_EQ(firstLine(tree.t / "rec/env"), dir + "|" + dir + "|dummy|dummy");
    EXPECT_EQ(firstLine(tree.t / "rec/args"), "-conf -noconsole");
    EXPECT_EQ(e2e::readFile(tree.t / "rec/fds"), "/dev/null\n/dev/null\n/dev/null\n");
    EXPECT_FALSE(e2e::exists(dir)) << "the emulator's temporary directory is left";
    EXPECT_EQ(afterDuplicates(o.report), crlf("\nOutput of MEM /d\n----------------\nFAKE MEM\n"));
}

// Every mapped drive is mounted (quoted, so a blank in its path is kept); the current
// drive and directory are made current; a '%' of the command line is kept by doubling.
TEST(Emulator, DrivesAndCommandLineInTheAutoexec) {
    Tree tree;
    tree.installDir = "../dir with space/TOOLS";
    tree.make(DOS);
    tree.env["VRLDIAG_DRIVE_E"] = (tree.t / "dir with space").string();
    tree.here("HELLO.COM", "\xC3");
    tree.here("HELLO.TQD", "Filename: HELLO.COM 100%\r\nDescription: Hello\r\nNopro yes\r\n");
    fakeEmulator(tree, "");
    tree.env["VRLDIAG_DOSBOX"] = (tree.t / "bin/fakebox").string();
    Outcome o = tree.run();
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    EXPECT_EQ(e2e::readFile(tree.t / "rec/conf"),
              confHead + "mount C \"" + tree.c().string() + "\"\nmount E \"" +
                  (tree.t / "dir with space").string() +
                  "\"\nE:\ncd \\TOOLS\nHELLO.COM 100%%\nexit\n");
    EXPECT_EQ(o.runs.back(), "HELLO.COM 100%");
}

struct NotRunCase {
    const char* label;
    std::string setting;
    std::string message;
};

TEST(Emulator, WithoutAnEmulatorTheCommandCannotBeRun) {
    const std::vector<NotRunCase> cases = {
        {"turned off", "off",
         "vrldiag: cannot run DOS program MEM.EXE: emulator turned off (VRLDIAG_DOSBOX=off)\n"},
        {"no such program on PATH", "no-such-dosbox-here",
         "vrldiag: cannot run DOS program MEM.EXE: dosbox not found\n"},
        {"no such path", "/nonexistent/dosbox",
         "vrldiag: cannot run DOS program MEM.EXE: dosbox not found\n"},
    };
    for (const NotRunCase& c : cases) {
        SCOPED_TRACE(c.label);
        Tree tree;
        tree.make(DOS);
        tree.onC("DOS/MEM.EXE", std::string("MZ\x90\x00", 4));
        tree.env["VRLDIAG_DOSBOX"] = c.setting;
        Outcome o = tree.run();
        ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
        EXPECT_EQ(o.result.err, c.message);
        // The command was given to the interpreter and answered as DOS answers.
        EXPECT_EQ(laterRuns(o).front(), "C:\\DOS\\mem /d > temp.txt");
        EXPECT_EQ(afterDuplicates(o.report),
                  crlf("\nOutput of MEM /d\n----------------\n") + "Bad command or file name\r\n");
    }
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t colon = dirs.find(':', start);
        std::string dir =
            dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

// Whether DOSBox starts at all here: a run of its own that writes one file.
bool dosboxStarts(const e2e::TempTree& t) {
    t.mkdir("probe/home");
    t.write("probe/home/p.conf",
            "[autoexec]\nmount C \"" + (t / "probe").string() + "\"\nC:\necho ok > OK.TXT\nexit\n");
    e2e::Run r;
    r.program = "timeout";
    r.args = {"20", "dosbox", "-conf", "p.conf", "-noconsole"};
    r.cwd = t / "probe/home";
    r.env = {{"SDL_VIDEODRIVER", "dummy"},
             {"SDL_AUDIODRIVER", "dummy"},
             {"HOME", (t / "probe/home").string()}};
    r.timeoutSeconds = 30;
    e2e::run(r);
    return e2e::exists(t / "probe/OK.TXT");
}

// A .COM program of our own, assembled here, run by DOSBox through an add-on descriptor;
// its redirected output lands in the installation directory.
TEST(Emulator, RealDosboxRunsAComProgram) {
    if (!onPath("dosbox")) GTEST_SKIP() << "DOSBox is not installed (no dosbox on PATH)";
    if (!onPath("nasm")) GTEST_SKIP() << "nasm is not installed: cannot build the test program";
    Tree tree;
    tree.make(DOS);
    tree.t.write("hello.asm",
                 "org 100h\n"
                 "mov dx, msg\nmov ah, 09h\nint 21h\n"
                 "mov ax, 4C00h\nint 21h\n"
                 "msg db 'Hello from DOS', 13, 10, '$'\n");
    e2e::Run nasm;
    nasm.program = "nasm";
    nasm.args = {"-f", "bin", "-o", (tree.install() / "HELLO.COM").string(),
                 (tree.t / "hello.asm").string()};
    nasm.cwd = tree.t.root;
    const e2e::Result assembled = e2e::run(nasm);
    ASSERT_EQ(assembled.exitCode, 0) << assembled.err;
    tree.here("HELLO.TQD",
              "Filename: HELLO.COM > HELLO.OUT\r\nDescription: Hello\r\nNopro yes\r\n");
    tree.env["VRLDIAG_DOSBOX"] = "dosbox";
    Outcome o = tree.run();
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    EXPECT_EQ(o.runs.back(), "HELLO.COM > HELLO.OUT");
    std::string out = e2e::readFile(tree.install() / "HELLO.OUT");
    if (out.empty() && !dosboxStarts(tree.t))
        GTEST_SKIP() << "DOSBox is installed but cannot start here";
    EXPECT_EQ(out, "Hello from DOS\r\n");
}

// Output files of DOS programs that the emulator writes under a case of its own.
// A stand-in emulator that writes bytes into one host file, as a DOS program's redirected
// output lands there: under the upper-case name DOS gives a file it creates.
void emulatorWriting(Tree& tree, const fs::path& file, const std::string& bytes) {
    tree.t.write("bin/box", "#!/bin/sh\nprintf '" + bytes + "' >> '" + file.string() + "'\n");
    fs::permissions(tree.t / "bin/box", fs::perms::owner_all);
    tree.env["VRLDIAG_DOSBOX"] = (tree.t / "bin/box").string();
}

// The interpreter has already opened the line's output file under the name the line
// gives; the emulator's file of the same DOS name is gathered into it, so one file is
// left (or none, after the section's "del temp.txt").
TEST(EmulatorOutput, FileWrittenUnderAnotherCaseIsTheRedirectedFile) {
    struct Case {
        const char* label;
        std::map<std::string, std::string> own = {};    // installation files before the run
        const char* written;                            // the name the emulator writes
        std::map<std::string, std::string> after = {};  // changed installation files
        std::string report;                             // expected in the report
        std::vector<std::string> runs;
    };
    const std::vector<Case> cases = {
        {.label = "MEM output into temp.txt",
         .written = "TEMP.TXT",
         .report = "\r\nOutput of MEM /d\r\n----------------\r\nFAKE\r\n",
         .runs = {"C:\\DOS\\mem /d > temp.txt", "copy /b VRLDIAG.TXT + TEMP.TXT >nul",
                  "del temp.txt"}},
        {.label = "a tool appending to its log",
         .own = {{"out.log", "old\r\n"},
                 {"TOOL.COM", "\xC3"},
                 {"TOOL.TQD",
                  "Filename: TOOL.COM >> OUT.LOG\r\nDescription: Tool\r\nNopro yes\r\n"}},
         .written = "OUT.LOG",
         .after = {{"out.log", "old\r\nFAKE\r\n"}},
         .report = "\r\nCould not log MEM output.\r\n",
         .runs = {"TOOL.COM >> OUT.LOG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Tree tree;
        tree.make(DOS);
        for (const auto& [name, bytes] : c.own) tree.here(name, bytes);
        if (c.own.empty()) tree.onC("DOS/MEM.EXE", std::string("MZ\x90\x00", 4));
        emulatorWriting(tree, tree.install() / c.written, "FAKE\\r\\n");
        auto expected = untouched(tree.install());
        for (const auto& [name, bytes] : c.after) expected[name] = bytes;
        Outcome o = tree.run();
        ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
        EXPECT_EQ(untouched(tree.install()), expected);
        EXPECT_NE(afterDuplicates(o.report).find(c.report), std::string::npos) << o.report;
        EXPECT_EQ(laterRuns(o), c.runs);
    }
}

}  // namespace
}  // namespace app
