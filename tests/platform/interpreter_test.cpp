// The command interpreter: the line parser, the built-ins, redirection, host programs.
#include <sys/stat.h>

#include "fixture.h"
#include "platform/interpreter.h"
#include "platform/trace.h"

namespace {

using platfix::Machine;

// Tests the line parser alone through plat::parseCommandLine, then whole commands through
// plat::dosSystem inside a temporary tree whose c directory serves as drive C. A fixture test
// writes files, runs command lines, then compares the returned status and the exact bytes left on
// the host. What a command says is seen by redirecting it into a file. Steps in one test build on
// files left by earlier ones, so their order matters. The current directory, PATH and umask belong
// to the whole process, so a test that changes one for a step puts it back.
TEST(CommandLine, Parsing) {
    struct Case {
        const char* line;
        bool ok;
        const char* command;
        const char* tail;
        const char* input;
        const char* output;
        bool append;
    };
    // A redirection is taken out wherever it stands: "tool a>>log.txt b" leaves the tail "a  b",
    // the text on both sides kept apart. Of two outputs the last counts. A slash ends the command
    // name, so "copy/b" is copy with /b, while a backslash belongs to the path.
    const Case cases[] = {
        {"ver > ver.tmp", true, "ver", "", "", "ver.tmp", false},
        {"ver>ver.tmp", true, "ver", "", "", "ver.tmp", false},
        {"copy /b VRLDIAG.TXT + QXSERV.CFG > nul", true, "copy", "/b VRLDIAG.TXT + QXSERV.CFG", "",
         "nul", false},
        {"copy /b VRLDIAG.TXT + A.BAT >nul", true, "copy", "/b VRLDIAG.TXT + A.BAT", "", "nul",
         false},
        {"  C:\\DOS\\mem /d > temp.txt  ", true, "C:\\DOS\\mem", "/d", "", "temp.txt", false},
        {"tool a>>log.txt b", true, "tool", "a  b", "", "log.txt", true},
        {"sort < in.txt > out.txt", true, "sort", "", "in.txt", "out.txt", false},
        {"x >a >b", true, "x", "", "", "b", false},
        {"copy/b a b", true, "copy", "/b a b", "", "", false},
        {"TOOL.EXE /x", true, "TOOL.EXE", "/x", "", "", false},
        {"", true, "", "", "", "", false},
        {"ver >", false, "", "", "", "", false},
        {"ver > ", false, "", "", "", "", false},
        {"a | b", false, "", "", "", "", false},
        {"x >> >y", false, "", "", "", "", false},
    };
    for (const Case& c : cases) {
        plat::ParsedCommand p;
        ASSERT_EQ(plat::parseCommandLine(c.line, p), c.ok) << c.line;
        // For a refused line only the result is checked; the other columns of its row are fillers.
        if (!c.ok) continue;
        EXPECT_EQ(p.command, c.command) << c.line;
        EXPECT_EQ(p.tail, c.tail) << c.line;
        EXPECT_EQ(p.input, c.input) << c.line;
        EXPECT_EQ(p.output, c.output) << c.line;
        EXPECT_EQ(p.append, c.append) << c.line;
    }
    plat::ParsedCommand p;
    // Blanks and tabs split arguments and quotes do not group: 'three four' becomes two arguments,
    // each keeping its quote mark.
    ASSERT_TRUE(plat::parseCommandLine("prog  one\ttwo  'three four'", p));
    EXPECT_EQ(p.args, (std::vector<std::string>{"one", "two", "'three", "four'"}));
}

// Adds a second directory, c/other, as a copy target and a place for programs outside the current
// directory, c/inst. It is made after the base has set up the tree and before boot().
struct Interp : Machine {
    void SetUp() override {
        Machine::SetUp();
        tree.mkdir("c/other");
        boot();
    }
    // Reads by host path, past the interpreter's own name lookup, so the letter case given here
    // must be the one on disk.
    std::string file(const std::string& rel) const { return e2e::readFile(tree / rel); }
    // The status is 0 or 1 from a built-in, or the exit status of a host program.
    int run(const std::string& line) { return plat::dosSystem(line.c_str()); }
};

TEST_F(Interp, CopyAppendsByteForByte) {
    // The lengths are given because both strings hold a zero byte, where a plain literal would
    // end. The 0x1A is the DOS end-of-text mark, which a /b copy has to pass over like any other
    // byte.
    const std::string report("Report\r\nline\x1A\0 end", 18), cfg("cfg\0\xff\x1A\r\n", 8);
    tree.write("c/inst/VRLDIAG.TXT", report);
    tree.write("c/inst/QXSERV.CFG", cfg);
    // With no destination named, the first source is also the destination and the second is added
    // to its end.
    EXPECT_EQ(run("copy /b VRLDIAG.TXT + qxserv.cfg > nul"), 0);
    EXPECT_EQ(file("c/inst/VRLDIAG.TXT"), report + cfg);
    EXPECT_EQ(file("c/inst/QXSERV.CFG"), cfg);
    EXPECT_EQ(run("copy /b VRLDIAG.TXT+QXSERV.CFG >out.txt"), 0);
    EXPECT_EQ(file("c/inst/VRLDIAG.TXT"), report + cfg + cfg);
    // The count is of files made, not of sources read: two sources joined into one give 1.
    EXPECT_EQ(file("c/inst/out.txt"), "        1 file(s) copied\r\n");
    // Concatenation into a third file, a missing later source adding nothing.
    EXPECT_EQ(run("copy /b QXSERV.CFG + NOPE.TXT + QXSERV.CFG BOTH.CFG > nul"), 0);
    EXPECT_EQ(file("c/inst/BOTH.CFG"), cfg + cfg);
}

TEST_F(Interp, CopyIntoADirectoryAndItsRefusals) {
    tree.write("c/AUTOEXEC.BAT", "@echo off\r\n");
    // From the root, AUTOEXEC.BAT without a path means the file in c, and the copies have to find
    // their way into other directories.
    ASSERT_TRUE(plat::changeDirectory("\\"));
    EXPECT_EQ(run("copy /b AUTOEXEC.BAT C:\\INST >nul"), 0);
    EXPECT_EQ(file("c/inst/AUTOEXEC.BAT"), "@echo off\r\n");
    EXPECT_EQ(run("copy AUTOEXEC.BAT c:\\other\\ > c:\\inst\\msg.txt"), 0);
    EXPECT_EQ(file("c/other/AUTOEXEC.BAT"), "@echo off\r\n");
    // The table below needs this directory: its msg.txt and AUTOEXEC.BAT are named without a path.
    ASSERT_TRUE(plat::changeDirectory("\\INST"));

    struct Case {
        const char* line;
        int status;
        const char* message;
    };
    // The second case names one file twice in different letter case and is refused. In the third
    // the first source is the destination too, so its second mention is skipped with a message,
    // yet one file counts as copied. In the fourth the destination has already been overwritten
    // when its turn as a source comes.
    const Case cases[] = {
        {"copy /b MISSING.TXT X.TXT > msg.txt", 1,
         "File not found - MISSING.TXT\r\n        0 file(s) copied\r\n"},
        {"copy /b AUTOEXEC.BAT autoexec.bat > msg.txt", 1,
         "File cannot be copied onto itself\r\n        0 file(s) copied\r\n"},
        {"copy /b AUTOEXEC.BAT + AUTOEXEC.BAT > msg.txt", 0,
         "Content of destination lost before copy\r\n        1 file(s) copied\r\n"},
        {"copy /b ..\\AUTOEXEC.BAT + AUTOEXEC.BAT AUTOEXEC.BAT > msg.txt", 0,
         "Content of destination lost before copy\r\n        1 file(s) copied\r\n"},
        {"copy > msg.txt", 1, "Required parameter missing\r\n"},
        {"copy AUTOEXEC.BAT \\NODIR\\X.BAT > msg.txt", 1,
         "File creation error\r\n        0 file(s) copied\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.status) << c.line;
        EXPECT_EQ(file("c/inst/msg.txt"), c.message) << c.line;
    }
    // Never appended to itself, and the last case copied the root's file over the copy.
    EXPECT_EQ(file("c/inst/AUTOEXEC.BAT"), "@echo off\r\n");
}

// A read-only file keeps its bytes whatever writes to it, also for a program run as root.
TEST_F(Interp, ReadOnlyFilesAreNeitherWrittenNorRemoved) {
    const std::string kept = "kept\r\n";
    tree.write("c/inst/RO.TXT", kept);
    tree.write("c/inst/SRC.TXT", "new\r\n");
    tree.write("c/inst/RW.TXT", "old\r\n");
    // Root may write to a file in spite of its mode bits, so the refusals below cannot be left to
    // the host's open call.
    ASSERT_EQ(chmod((tree / "c/inst/RO.TXT").c_str(), 0444), 0);
    struct Case {
        const char* line;
        const char* message;  // what the command says, in msg.txt
    };
    // In the first two cases the read-only file is itself the output, so there is no message file
    // to compare.
    const Case cases[] = {
        {"ver > RO.TXT", nullptr},
        {"ver >> ro.txt", nullptr},
        {"copy /b SRC.TXT RO.TXT > msg.txt", "File creation error\r\n        0 file(s) copied\r\n"},
        {"copy /b RO.TXT + SRC.TXT > msg.txt",
         "File creation error\r\n        0 file(s) copied\r\n"},
        {"del RO.TXT > msg.txt", "Access denied\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), 1) << c.line;
        if (c.message) {
            EXPECT_EQ(file("c/inst/msg.txt"), c.message) << c.line;
        }
        EXPECT_EQ(file("c/inst/RO.TXT"), kept) << c.line;
    }
    // "r+b" is here because it does not empty the file on opening but would still allow writing.
    for (const char* mode : {"wt", "at", "wb", "r+b"}) {
        FILE* f = plat::dosOpen("RO.TXT", mode);
        EXPECT_EQ(f, nullptr) << mode;
        if (f) std::fclose(f);
    }
    EXPECT_EQ(file("c/inst/RO.TXT"), kept);
    FILE* f = plat::dosOpen("RO.TXT", "rt");  // reading it is as ever
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A writable file is still replaced, and a new file made read-only by the umask opens.
    EXPECT_EQ(run("copy /b SRC.TXT RW.TXT > nul"), 0);
    EXPECT_EQ(file("c/inst/RW.TXT"), "new\r\n");
    // With this umask a file asked for with mode 0666 comes out as 0400. The read-only check must
    // therefore look at a file that was there before, not at the one this open makes.
    mode_t old = umask(0277);
    f = plat::dosOpen("FRESH.TXT", "wt");
    umask(old);
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
}

TEST_F(Interp, VerDelAndRedirection) {
    EXPECT_EQ(run("ver > ver.tmp"), 0);
    std::string ver = file("c/inst/ver.tmp");
    // Two bytes for the leading line end and four for the closing ones. With fewer than four,
    // size() - 4 would wrap round and substr would throw.
    ASSERT_GE(ver.size(), 6u);
    EXPECT_EQ(ver.substr(0, 2), "\r\n");
    EXPECT_NE(ver.find(" version "), std::string::npos);
    EXPECT_EQ(ver.substr(ver.size() - 4), "\r\n\r\n");
    EXPECT_EQ(run("VER >> VER.TMP"), 0);  // appends, the name matched without regard to case
    EXPECT_EQ(file("c/inst/ver.tmp"), ver + ver);
    EXPECT_EQ(run("del ver.tmp"), 0);
    EXPECT_FALSE(e2e::exists(tree / "c/inst/ver.tmp"));
    EXPECT_EQ(run("del ver.tmp >msg.txt"), 1);
    EXPECT_EQ(file("c/inst/msg.txt"), "File not found\r\n");
    EXPECT_EQ(run("ver > NUL"), 0);
    EXPECT_EQ(run("ver > c:\\nodir\\x.txt"), 1);
    // "> file" is made before the command runs, even when it cannot be run.
    EXPECT_EQ(run("NOSUCH.EXE /x > made.txt"), 1);
    EXPECT_EQ(file("c/inst/made.txt"), "Bad command or file name\r\n");
    // A file with a program's name but no program in it gets the same answer as a missing one.
    tree.write("c/inst/DATA.EXE", "not a program");
    EXPECT_EQ(run("data > made.txt"), 1);
    EXPECT_EQ(file("c/inst/made.txt"), "Bad command or file name\r\n");
}

TEST_F(Interp, HostScriptRunsWithArgumentsAndRedirection) {
    // The script prints the argument count and each argument with a bar after it, then its
    // directory, then whether it could read a line, so one output file shows all that was handed
    // over.
    tree.write(
        "c/other/TOOL",
        "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\"; pwd; read l && echo \"got $l\" || echo no-input\n");
    ASSERT_EQ(chmod((tree / "c/other/TOOL").c_str(), 0755), 0);
    // No shell sees the line: the quotes group nothing and $(id) is passed on as text, which makes
    // three arguments. Input from nul ends at once, hence no-input.
    EXPECT_EQ(run("C:\\OTHER\\tool one 'two  $(id)' < nul > out.txt"), 0);
    EXPECT_EQ(file("c/inst/out.txt"),
              "3|one|'two|$(id)'|" + platfix::realOf(tree / "c/inst") + "\nno-input\n");
    tree.write("c/inst/IN.TXT", "hello\n");
    EXPECT_EQ(run("C:\\OTHER\\TOOL <in.txt >out.txt"), 0);
    EXPECT_EQ(file("c/inst/out.txt"), "0|" + platfix::realOf(tree / "c/inst") + "\ngot hello\n");
    // On a terminal the child would have that terminal as its input and wait for someone to type.
    if (!isatty(0)) {  // a child never reads our piped keys
        EXPECT_EQ(run("C:\\OTHER\\TOOL > out.txt"), 0);
        EXPECT_NE(file("c/inst/out.txt").find("no-input"), std::string::npos);
    }
    // Found on PATH (a DOS entry) without its path, the exit status passed back.
    tree.write("c/other/FAIL.BIN", "#!/bin/sh\nexit 7\n");
    ASSERT_EQ(chmod((tree / "c/other/FAIL.BIN").c_str(), 0755), 0);
    const char* old = getenv("PATH");
    std::string saved = old ? old : "";
    // The missing directory has to be passed over, and the colon after the drive letter must not
    // split C:\OTHER in two.
    setenv("PATH", ("/nonexistent:C:\\OTHER;" + saved).c_str(), 1);
    // 7 cannot be mistaken for the interpreter's own 0 or 1.
    EXPECT_EQ(run("fail.bin >nul"), 7);
    EXPECT_EQ(run("TOOL < nul > out2.txt"), 0);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_NE(file("c/inst/out2.txt").find("0|"), std::string::npos);
    // Without its run bit a script is no program.
    ASSERT_EQ(chmod((tree / "c/other/TOOL").c_str(), 0644), 0);
    EXPECT_EQ(run("C:\\OTHER\\TOOL > out.txt"), 1);
    EXPECT_EQ(file("c/inst/out.txt"), "Bad command or file name\r\n");
}

TEST_F(Interp, AStoppedChildIsLetGoOn) {
    // The script stops itself, so its last line is reached only if the waiting side notices the
    // stop and continues it; otherwise run() would not return.
    tree.write("c/inst/STOPS.SH", "#!/bin/sh\nkill -STOP $$\necho resumed\n");
    ASSERT_EQ(chmod((tree / "c/inst/STOPS.SH").c_str(), 0755), 0);
    EXPECT_EQ(run("STOPS.SH < nul > out.txt"), 0);
    EXPECT_EQ(file("c/inst/out.txt"), "resumed\n");
}

TEST_F(Interp, EveryLineIsTracedFirst) {
    // The second line is refused by the parser and the third names files that do not exist, yet
    // both are traced as given, redirection included.
    plat::traceOpen((tree / "trace").c_str());
    run("ver > nul");
    run("bogus | x");
    run("copy /b A + B > nul");
    plat::traceClose();
    EXPECT_EQ(
        e2e::traceLines(tree / "trace"),
        (std::vector<std::string>{"run ver > nul", "run bogus | x", "run copy /b A + B > nul"}));
}

TEST_F(Interp, CopyOfSomeMegabytesIsOneLoop) {
    std::string big(6 << 20, 'x');
    // Each block of 4096 bytes starts with its own number, modulo 256, so a block lost, repeated
    // or out of place makes the comparison fail.
    for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>(i / 4096);
    tree.write("c/inst/BIG.DAT", big);
    tree.write("c/inst/R.TXT", "r");
    EXPECT_EQ(run("copy /b R.TXT + BIG.DAT > nul"), 0);
    EXPECT_EQ(file("c/inst/R.TXT"), "r" + big);
}

TEST_F(Interp, HostPathDirectoriesAreSearchedWithoutRegardToCase) {
    tree.mkdir("bin");
    struct Tool {
        const char* rel;
        const char* says;
    };
    const Tool tools[] = {
        {"bin/mytool", "bare"},       // no extension: only a host program answers to it
        {"bin/Other.EXE", "upper"},   // of two names that differ only in case, the first
        {"bin/other.exe", "lower"},   //   in byte order
        {"bin/plain.com", "script"},  // a .COM that is a host script runs as one
    };
    for (const Tool& t : tools) {
        tree.write(t.rel, std::string("#!/bin/sh\necho ") + t.says + "\n");
        ASSERT_EQ(chmod((tree / t.rel).c_str(), 0755), 0);
    }
    struct Case {
        const char* line;
        int status;
        const char* out;
    };
    // "OTHER.exe" matches neither file name exactly, and still Other.EXE is taken, since 'O'
    // (0x4F) sorts before 'o' (0x6F).
    const Case cases[] = {
        {"MYTOOL > out.txt", 0, "bare\n"},
        {"other > out.txt", 0, "upper\n"},
        {"OTHER.exe > out.txt", 0, "upper\n"},
        {"PLAIN > out.txt", 0, "script\n"},
        {"NOTHERE > out.txt", 1, "Bad command or file name\r\n"},
    };
    const char* old = getenv("PATH");
    std::string saved = old ? old : "";
    // Only these two directories are searched, so no tool installed on the host can answer to a
    // name in the table. The scripts need no PATH: they name /bin/sh in full and echo is built
    // into it.
    setenv("PATH", (platfix::realOf(tree / "bin") + ":/nonexistent").c_str(), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.status) << c.line;
        EXPECT_EQ(file("c/inst/out.txt"), c.out) << c.line;
    }
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
