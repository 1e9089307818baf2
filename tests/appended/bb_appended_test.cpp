// Appended files as the DOS file services see them, and output files of DOS programs
// that the emulator writes under a case of its own.
#include <sys/xattr.h>

#include "tree.h"

namespace app {
namespace {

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
        std::map<std::string, std::string> own;  // installation files before the run
        const char* written;                      // the name the emulator writes
        std::map<std::string, std::string> after; // changed installation files
        std::string report;                       // expected in the report
        std::vector<std::string> runs;
    };
    const std::vector<Case> cases = {
        {"MEM output into temp.txt", {}, "TEMP.TXT", {},
         "\r\nOutput of MEM /d\r\n----------------\r\nFAKE\r\n",
         {"C:\\DOS\\mem /d > temp.txt", "copy /b VRLDIAG.TXT + TEMP.TXT >nul", "del temp.txt"}},
        {"a tool appending to its log",
         {{"out.log", "old\r\n"}, {"TOOL.COM", "\xC3"},
          {"TOOL.TQD", "Filename: TOOL.COM >> OUT.LOG\r\nDescription: Tool\r\nNopro yes\r\n"}},
         "OUT.LOG", {{"out.log", "old\r\nFAKE\r\n"}},
         "\r\nCould not log MEM output.\r\n",
         {"TOOL.COM >> OUT.LOG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Tree tree;
        tree.make(DOS);
        for (const auto& [name, bytes] : c.own) tree.here(name, bytes);
        if (c.own.empty()) tree.onC("DOS/MEM.EXE", std::string("MZ\x90\x00", 4));
        emulatorWriting(tree, tree.install() / c.written, "FAKE\\r\\n");
        auto expected = snapshot(tree.install());
        for (const auto& [name, bytes] : c.after) expected[name] = bytes;
        Outcome o = tree.run();
        ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
        EXPECT_EQ(snapshot(tree.install()), expected);
        EXPECT_NE(afterDuplicates(o.report).find(c.report), std::string::npos) << o.report;
        EXPECT_EQ(laterRuns(o), c.runs);
    }
}

// Names are matched without regard to case; hidden files and directories of a file's
// name are not files, so nothing is appended for them.
TEST(DosConfiguration, FilesAsTheFileServicesSeeThem) {
    Tree tree;
    tree.make(NT);
    tree.here("qxsdn.bat", "dn\r\n");
    tree.t.mkdir("c/BBS/QXSUP.BAT");
    tree.onC("AUTOEXEC.BAT", "hidden\r\n");
    if (setxattr((tree.c() / "AUTOEXEC.BAT").c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user extended attributes";
    tree.onC("config.sys", "FILES=40\r\n");
    tree.onC("nwclient/net.cfg", "nw\r\n");
    tree.t.mkdir("c/NET/NET.CFG");
    tree.onC("dos/mem.exe", "#!/bin/sh\necho mem $*\n");
    fs::permissions(tree.c() / "dos/mem.exe", fs::perms::owner_all);
    auto before = snapshot(tree.c());
    Outcome o = tree.run();
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    std::size_t at = o.report.find("\r\n\r\nQXSDN.BAT");
    ASSERT_NE(at, std::string::npos) << o.report;
    EXPECT_EQ(o.report.substr(at),
              crlf("\n\nQXSDN.BAT\n---------\ndn\n\nOutput of MEM /d\n----------------\n") +
                  "mem /d\n" +  // the program's own bytes
                  crlf("\n\nCONFIG.SYS\n----------\n\nFILES=40\n"
                       "\n\nNET.CFG (C:\\NWCLIENT)\n---------------------\n\nnw\n"));
    EXPECT_EQ(laterRuns(o), (std::vector<std::string>{
                                "copy /b VRLDIAG.TXT + QXSDN.BAT >nul", "C:\\DOS\\mem /d > temp.txt",
                                "copy /b VRLDIAG.TXT + TEMP.TXT >nul", "del temp.txt",
                                "copy /b CONFIG.SYS C:\\BBS >nul",
                                "copy /b VRLDIAG.TXT + CONFIG.SYS >nul", "del CONFIG.SYS >nul",
                                "copy /b NET.CFG C:\\BBS >nul", "copy /b VRLDIAG.TXT + NET.CFG >nul",
                                "del NET.CFG >nul"}));
    EXPECT_EQ(snapshot(tree.c()), before);
}

}  // namespace
}  // namespace app
