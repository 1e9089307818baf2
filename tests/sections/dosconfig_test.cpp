// The DOS configuration section end to end: batch files, configuration file and logs,
// MEM output, the start-up files and NET.CFG, with the commands the trace shows, and files
// as the DOS file services see them.
#include <sys/xattr.h>

#include "tree.h"

namespace app {
namespace {

// Each test lays out an installation and its drives in a Tree, runs the program on it and checks
// two results: the report text after the duplicate module section, and the list of commands the
// run issued. The two are compared in full in nearly every test, so an extra heading, a missing
// deletion or a changed order fails as surely as wrong content. The expected text follows the
// order of the section itself: batch files, configuration file, logs, MEM output, start-up files,
// then the NET.CFG files. Tables drive the tests that vary one input; the others each build one
// situation by hand.
struct BatchCase {
    const char* label;
    Kind kind;
    Files files;  // in the installation directory
    std::string expected;
    std::vector<std::string> runs;
};

// The expected text gives a heading only to names that belong to the installation's kind, so some
// cases add a file of another kind that must stay out: BBSUP.BAT on the NT server, QXSUP.BAT on
// the legacy host and ZRVBBS.CFG on the DOS server. The DOS server's files are listed out of
// order, QXSDN.BAT first, to show that the report's order does not come from the order of
// creation.
TEST(DosConfiguration, BatchFilesConfigurationAndLogsByKind) {
    const std::vector<BatchCase> cases = {
        {.label = "NT server: its names only, one dash per character",
         .kind = NT,
         .files = {{"QXSEVT2.BAT", "evt2\r\n"},
                   {"QXSDN.BAT", "down\r\n"},
                   {"BBSUP.BAT", "legacy\r\n"}},
         .expected = "\n\nQXSEVT2.BAT\n-----------\nevt2\n\n\nQXSDN.BAT\n---------\ndown\n",
         .runs = {"copy /b VRLDIAG.TXT + QXSEVT2.BAT >nul",
                  "copy /b VRLDIAG.TXT + QXSDN.BAT >nul"}},
        {.label = "legacy host: BBS names and ZRVBBS.CFG with ten dashes",
         .kind = LEGACY,
         .files = {{"BBSCLEAN.BAT", "c\r\n"},
                   {"BBSDN.BAT", "d\r\n"},
                   {"QXSUP.BAT", "x\r\n"},
                   {"ZRVBBS.CFG", "cfg\r\n"}},
         .expected = "\n\nBBSCLEAN.BAT\n------------\nc\n\n\nBBSDN.BAT\n---------\nd\n"
                     "\n\nZRVBBS.CFG\n----------\ncfg\n",
         .runs = {"copy /b VRLDIAG.TXT + BBSCLEAN.BAT >nul", "copy /b VRLDIAG.TXT + BBSDN.BAT >nul",
                  "copy /b VRLDIAG.TXT + ZRVBBS.CFG > nul"}},
        {.label = "DOS server: every list name in order, QXSERV.CFG",
         .kind = DOS,
         .files = {{"QXSDN.BAT", "7\r\n"},
                   {"QXSUP.BAT", "6\r\n"},
                   {"QXSEVT4.BAT", "5\r\n"},
                   {"QXSEVT3.BAT", "4\r\n"},
                   {"QXSEVT1.BAT", "2\r\n"},
                   {"QXSCLEAN.BAT", "1\r\n"},
                   {"QXSERV.CFG", "server\r\n"},
                   {"ZRVBBS.CFG", "not this\r\n"}},
         .expected = "\n\nQXSCLEAN.BAT\n------------\n1\n\n\nQXSEVT1.BAT\n-----------\n2\n"
                     "\n\nQXSEVT3.BAT\n-----------\n4\n\n\nQXSEVT4.BAT\n-----------\n5\n"
                     "\n\nQXSUP.BAT\n---------\n6\n\n\nQXSDN.BAT\n---------\n7\n"
                     "\n\nQXSERV.CFG\n----------\nserver\n",
         .runs = {"copy /b VRLDIAG.TXT + QXSCLEAN.BAT >nul",
                  "copy /b VRLDIAG.TXT + QXSEVT1.BAT >nul",
                  "copy /b VRLDIAG.TXT + QXSEVT3.BAT >nul",
                  "copy /b VRLDIAG.TXT + QXSEVT4.BAT >nul", "copy /b VRLDIAG.TXT + QXSUP.BAT >nul",
                  "copy /b VRLDIAG.TXT + QXSDN.BAT >nul",
                  "copy /b VRLDIAG.TXT + QXSERV.CFG > nul"}},
        {.label = "QXSERVER.OUT present: MODULE.LOG left out",
         .kind = DOS,
         .files = {{"MODULE.LOG", "modules\r\n"},
                   {"QXSERVER.OUT", "server out\r\n"},
                   {"STATE.LOG", "state\r\n"}},
         .expected =
             "\n\nQXSERVER.OUT\n------------\n\nserver out\n\n\nSTATE.LOG\n---------\n\nstate\n",
         .runs = {"copy /b VRLDIAG.TXT + QXSERVER.OUT > nul",
                  "copy /b VRLDIAG.TXT + STATE.LOG > nul"}},
        {.label = "no QXSERVER.OUT: MODULE.LOG appended",
         .kind = LEGACY,
         .files = {{"module.log", "modules\r\n"}, {"STATE.LOG", "state\r\n"}},
         .expected = "\n\nMODULE.LOG\n----------\n\nmodules\n\n\nSTATE.LOG\n---------\n\nstate\n",
         .runs = {"copy /b VRLDIAG.TXT + MODULE.LOG > nul",
                  "copy /b VRLDIAG.TXT + STATE.LOG > nul"}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new tree for each case keeps one case's files from turning up in the next case's
        // report.
        Tree tree;
        tree.make(c.kind);
        for (const auto& [name, bytes] : c.files) tree.here(name, bytes);
        Outcome o = tree.run();
        ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
        // No case here creates a MEM directory, so each report ends with the line about missing
        // MEM output, and c.runs holds no MEM command.
        EXPECT_EQ(afterDuplicates(o.report), crlf(c.expected + "\nCould not log MEM output.\n"));
        EXPECT_EQ(laterRuns(o), c.runs);
    }
}

// Appends are byte for byte: CR LF, bare LF and 0x1A stay as they are.
TEST(DosConfiguration, AppendedBytesAreRaw) {
    Tree tree;
    tree.make(NT);
    const std::string raw("one\r\ntwo\nthree\x1A four\r\n\x1A", 22);
    tree.here("QXSUP.BAT", raw);
    tree.onC("AUTOEXEC.BAT", raw);
    Outcome o = tree.run();
    // The raw bytes stay outside crlf(), which is meant for the headings alone; passing them
    // through it would hide a change to the bare LF. A batch file follows its dashes directly,
    // while a start-up file has a blank line in between.
    EXPECT_EQ(afterDuplicates(o.report), crlf("\n\nQXSUP.BAT\n---------\n") + raw +
                                             crlf("\nCould not log MEM output.\n") +
                                             crlf("\n\nAUTOEXEC.BAT\n------------\n\n") + raw);
}

// One layout of MEM directories and the directory whose MEM is expected to run. Names are host
// paths under C:, with forward slashes and in the case used on the host. A directory listed in
// dirs but not in withMem exists without a MEM.EXE.
struct MemCase {
    const char* label;
    std::vector<std::string> dirs;     // MEM directories that exist
    std::vector<std::string> withMem;  // those of them holding MEM.EXE
    std::string winner;                // "" when no MEM command may run
};

// The directory is chosen by its existence alone, before MEM.EXE is looked for. With DOS and
// WINDOWS\COMMAND both there and MEM.EXE only in DOS, the later WINDOWS\COMMAND still wins, and
// the report says that MEM output could not be logged instead of falling back to DOS.
TEST(DosConfiguration, MemOutputFromTheLastExistingDirectory) {
    const std::vector<MemCase> cases = {
        {.label = "none of the directories", .dirs = {}, .withMem = {}, .winner = ""},
        {.label = "DOS only", .dirs = {"DOS"}, .withMem = {"DOS"}, .winner = "DOS"},
        {.label = "DOS and WINDOWS\\COMMAND both with MEM",
         .dirs = {"DOS", "WINDOWS/COMMAND"},
         .withMem = {"DOS", "WINDOWS/COMMAND"},
         .winner = "WINDOWS/COMMAND"},
        {.label = "no MEM.EXE in the winner",
         .dirs = {"DOS", "WINDOWS/COMMAND"},
         .withMem = {"DOS"},
         .winner = ""},
        {.label = "WINNT35 and WINNT",
         .dirs = {"WINNT35/SYSTEM32", "WINNT/SYSTEM32"},
         .withMem = {"WINNT35/SYSTEM32", "WINNT/SYSTEM32"},
         .winner = "WINNT/SYSTEM32"},
        {.label = "lower-case host directory",
         .dirs = {"dos"},
         .withMem = {"dos"},
         .winner = "dos"},
    };
    for (const MemCase& c : cases) {
        SCOPED_TRACE(c.label);
        Tree tree;
        tree.make(DOS);
        // Directories are made separately from the programs so that a case can have one without
        // MEM.EXE.
        for (const std::string& d : c.dirs) tree.t.mkdir("c/" + d);
        for (const std::string& d : c.withMem) tree.memProgram(d);
        Outcome o = tree.run();
        ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
        std::vector<std::string> runs = laterRuns(o);
        if (c.winner.empty()) {
            EXPECT_EQ(afterDuplicates(o.report), crlf("\nCould not log MEM output.\n"));
            // The streamed front() is evaluated only when the expectation fails, that is when runs
            // is not empty, so it never reads from an empty vector.
            EXPECT_TRUE(runs.empty()) << runs.front();
        } else {
            std::string dos = "C:\\" + c.winner;
            // The command shows the DOS form of the path: WINDOWS/COMMAND becomes
            // C:\WINDOWS\COMMAND, and dos becomes C:\DOS. The report line below keeps c.winner as
            // it is, because the MEM program of the tree prints the host spelling.
            for (char& ch : dos) ch = ch == '/' ? '\\' : static_cast<char>(std::toupper(ch));
            EXPECT_EQ(afterDuplicates(o.report), crlf("\nOutput of MEM /d\n----------------\n") +
                                                     "MEM of " + c.winner + " /d\n");
            EXPECT_EQ(runs, (std::vector<std::string>{dos + "\\mem /d > temp.txt",
                                                      "copy /b VRLDIAG.TXT + TEMP.TXT >nul",
                                                      "del temp.txt"}));
        }
        // This holds for both outcomes: the temporary file is deleted after the append, and
        // without a MEM command it is not created.
        EXPECT_FALSE(e2e::exists(tree.install() / "temp.txt"));
    }
}

// Four NET.CFG files are found, in the order C:\, NWCLIENT, NET and NOVELL, and each heading names
// its directory. The dashes match the heading's length: NET.CFG (C:\) has 13 characters and 13
// dashes. The LAN directory has no NET.CFG and gets neither a heading nor a command.
TEST(DosConfiguration, StartupFilesAndNetConfigsWithTheirDashes) {
    Tree tree;
    tree.make(DOS);
    tree.onC("AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    tree.onC("config.sys", "FILES=40\r\n");
    tree.onC("NET.CFG", "root\r\n");
    tree.onC("NWCLIENT/NET.CFG", "client\r\n");
    tree.onC("NET/NET.CFG", "net\r\n");
    tree.onC("NOVELL/net.cfg", "novell\r\n");
    tree.t.mkdir("c/LAN");  // a network directory without NET.CFG
    // An add-on tool run after the report tells where the program stands then.
    tree.here("WHERE.TQD", "Filename: WHERE.EXE\r\nDescription: Where\r\nNopro yes\r\n");
    // The script writes its working directory to a file outside the installation, where the test
    // can read it after the run.
    tree.here("WHERE.EXE", "#!/bin/sh\npwd > '" + (tree.t / "where").string() + "'\n");
    // A file written by the tree needs the execute permission before it can be started as a
    // program.
    fs::permissions(tree.install() / "WHERE.EXE", fs::perms::owner_all);
    Outcome o = tree.run();
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    EXPECT_EQ(afterDuplicates(o.report),
              crlf("\nCould not log MEM output.\n"
                   "\n\nAUTOEXEC.BAT\n------------\n\nPATH C:\\DOS\n"
                   "\n\nCONFIG.SYS\n----------\n\nFILES=40\n"
                   "\n\nNET.CFG (C:\\)\n-------------\n\nroot\n"
                   "\n\nNET.CFG (C:\\NWCLIENT)\n---------------------\n\nclient\n"
                   "\n\nNET.CFG (C:\\NET)\n----------------\n\nnet\n"
                   "\n\nNET.CFG (C:\\NOVELL)\n-------------------\n\nnovell\n"));
    // A boot file takes three steps: copy it into the installation directory, append the copy to
    // the report, delete the copy. The copy command names its source without a directory, so the
    // program must stand in the source's directory when it issues it.
    std::vector<std::string> expected = {"copy /b AUTOEXEC.BAT C:\\BBS >nul",
                                         "copy /b VRLDIAG.TXT + AUTOEXEC.BAT >nul",
                                         "del AUTOEXEC.BAT >nul",
                                         "copy /b CONFIG.SYS C:\\BBS >nul",
                                         "copy /b VRLDIAG.TXT + CONFIG.SYS >nul",
                                         "del CONFIG.SYS >nul"};
    // The same three commands come four times, once per NET.CFG. They do not tell which directory
    // each file came from; only the headings and contents in the report show that.
    for (int i = 0; i < 4; ++i)
        for (const char* cmd : {"copy /b NET.CFG C:\\BBS >nul",
                                "copy /b VRLDIAG.TXT + NET.CFG >nul", "del NET.CFG >nul"})
            expected.push_back(cmd);
    // The tool comes last, so the directory it records is the one the section leaves the program
    // in.
    expected.push_back("WHERE.EXE");
    EXPECT_EQ(laterRuns(o), expected);
    // Back in the installation directory, with no copy of a boot file left in it.
    EXPECT_EQ(e2e::readFile(tree.t / "where"), fs::canonical(tree.install()).string() + "\n");
    for (const char* name : {"AUTOEXEC.BAT", "CONFIG.SYS", "NET.CFG", "TEMP.TXT"})
        EXPECT_FALSE(e2e::exists(tree.install() / name)) << name;
}

// The installation on another drive: the walk goes down to C:, the copies name D:.
TEST(DosConfiguration, InstallationOnAnotherDriveTakesTheBootFilesFromC) {
    Tree tree;
    // MEM and CONFIG.SYS are still placed on C:, so the expected commands mix both drives: MEM
    // runs from C:\DOS, while the copy's target is D:\BBS.
    tree.makeOnDrive('D', "BBS", DOS);
    tree.onC("CONFIG.SYS", "FILES=40\r\n");
    tree.memProgram("DOS");
    Outcome o = tree.run();
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    EXPECT_EQ(afterDuplicates(o.report), crlf("\nOutput of MEM /d\n----------------\n") +
                                             "MEM of DOS /d\n" +
                                             crlf("\n\nCONFIG.SYS\n----------\n\nFILES=40\n"));
    EXPECT_EQ(laterRuns(o), (std::vector<std::string>{
                                "C:\\DOS\\mem /d > temp.txt", "copy /b VRLDIAG.TXT + TEMP.TXT >nul",
                                "del temp.txt", "copy /b CONFIG.SYS D:\\BBS >nul",
                                "copy /b VRLDIAG.TXT + CONFIG.SYS >nul", "del CONFIG.SYS >nul"}));
}

// Without a C: drive the walk ends at B:, which is not mapped either: nothing is taken
// from a boot drive and no command runs.
TEST(DosConfiguration, NoBootDriveWithoutC) {
    Tree tree;
    tree.makeOnDrive('D', "BBS", DOS);
    // This file and the one at the root of D: are there to be passed over. If either drive were
    // taken for the boot drive, a CONFIG.SYS heading would follow the MEM line.
    tree.here("CONFIG.SYS", "the installation's own\r\n");
    tree.t.write("d/CONFIG.SYS", "root of D:\r\n");
    tree.env["VRLDIAG_DRIVE_C"] = "";
    Outcome o = tree.run();
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    EXPECT_EQ(afterDuplicates(o.report), crlf("\nCould not log MEM output.\n"));
    EXPECT_TRUE(laterRuns(o).empty());
}

// Below the walk's stop: from A: the boot drive is C: when it is mapped; with no C: the
// installation's own drive stays current and nothing is taken from elsewhere.
TEST(DosConfiguration, BootDriveFromADrive) {
    {
        Tree tree;
        tree.makeOnDrive('A', "", DOS);
        tree.onC("CONFIG.SYS", "FILES=40\r\n");
        Outcome o = tree.run();
        ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
        EXPECT_EQ(afterDuplicates(o.report),
                  crlf("\nCould not log MEM output.\n\n\nCONFIG.SYS\n----------\n\nFILES=40\n"));
        EXPECT_EQ(laterRuns(o).front(), "copy /b CONFIG.SYS A:\\ >nul");
    }
    {
        Tree tree;
        tree.makeOnDrive('A', "", DOS);
        tree.here("CONFIG.SYS", "the installation's own\r\n");
        tree.env["VRLDIAG_DRIVE_C"] = "";
        Outcome o;
        // A fatal assertion inside a helper only returns from that helper. The macro passes the
        // failure on and ends the test before o is read without a finished run.
        ASSERT_NO_FATAL_FAILURE(runLeavingAsItWas(tree, tree.install(), o));
        // A: is its own boot drive: its root is the installation, appended in place.
        EXPECT_EQ(afterDuplicates(o.report),
                  crlf("\nCould not log MEM output.\n\n\nCONFIG.SYS\n----------\n\n"
                       "the installation's own\n"));
        // One append and nothing else: a copy would have the same file as source and target, and
        // the deletion after it would remove the installation's own CONFIG.SYS.
        EXPECT_EQ(laterRuns(o),
                  (std::vector<std::string>{"copy /b VRLDIAG.TXT + CONFIG.SYS >nul"}));
    }
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A report that cannot be opened again after a command ends the run with the step's
// message; here the MEM program leaves a directory in the report's place.
TEST(DosConfiguration, ReportThatCannotBeReopenedIsFatal) {
    // The CONFIG.SYS on C: would be the next file to be logged after the MEM output. It is there
    // so that a run which carried on past the failure would show further commands.
    Tree tree;
    tree.make(DOS);
    // The script acts on VRLDIAG.TXT by its bare name, so it relies on being started in the
    // installation directory. With the report replaced by a directory of that name, opening it for
    // writing fails.
    tree.onC("DOS/MEM.EXE", "#!/bin/sh\necho mem\nrm -f VRLDIAG.TXT\nmkdir VRLDIAG.TXT\n");
    fs::permissions(tree.c() / "DOS/MEM.EXE", fs::perms::owner_all);
    tree.onC("CONFIG.SYS", "FILES=40\r\n");
    Outcome o = tree.run();
    // The exit code and the message are both checked, so that a run ending for some other reason
    // does not pass.
    EXPECT_EQ(o.result.exitCode, 90);
    EXPECT_NE(e2e::readFile(tree.install() / "VRLCAT.OUT")
                  .find("Error re-opening GP file for MEM /D: VRLDIAG.TXT."),
              std::string::npos);
    // The run stops right after MEM: neither the append of TEMP.TXT nor its deletion is issued.
    EXPECT_EQ(laterRuns(o), (std::vector<std::string>{"C:\\DOS\\mem /d > temp.txt"}));
}

// Names are matched without regard to case; hidden files and directories of a file's
// name are not files, so nothing is appended for them.
TEST(DosConfiguration, FilesAsTheFileServicesSeeThem) {
    // Names that count and names that do not are mixed on purpose. Files in lower case such as
    // qxsdn.bat are found and headed in upper case; the directories QXSUP.BAT and NET\NET.CFG and
    // the hidden AUTOEXEC.BAT leave no trace in the report or the commands.
    Tree tree;
    tree.make(NT);
    tree.here("qxsdn.bat", "dn\r\n");
    tree.t.mkdir("c/BBS/QXSUP.BAT");
    tree.onC("AUTOEXEC.BAT", "hidden\r\n");
    // The attribute value is the three characters 0x2, without a terminating null; bit 2 is the
    // DOS hidden attribute. The file has to exist before the attribute can be set, and without
    // support for such attributes the test cannot make its point, so it is skipped.
    if (setxattr((tree.c() / "AUTOEXEC.BAT").c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user extended attributes";
    tree.onC("config.sys", "FILES=40\r\n");
    tree.onC("nwclient/net.cfg", "nw\r\n");
    tree.t.mkdir("c/NET/NET.CFG");
    // The script echoes its arguments, so the line mem /d in the report proves that the switch
    // reached the program. The line ends in a bare LF, which is why the expected text keeps it
    // outside crlf().
    tree.onC("dos/mem.exe", "#!/bin/sh\necho mem $*\n");
    fs::permissions(tree.c() / "dos/mem.exe", fs::perms::owner_all);
    Outcome o;
    ASSERT_NO_FATAL_FAILURE(runLeavingAsItWas(tree, tree.c(), o));
    std::size_t at = o.report.find("\r\n\r\nQXSDN.BAT");
    // This has to end the test: substr() throws when it is given npos as its start.
    ASSERT_NE(at, std::string::npos) << o.report;
    EXPECT_EQ(o.report.substr(at),
              crlf("\n\nQXSDN.BAT\n---------\ndn\n\nOutput of MEM /d\n----------------\n") +
                  "mem /d\n" +  // the program's own bytes
                  crlf("\n\nCONFIG.SYS\n----------\n\nFILES=40\n"
                       "\n\nNET.CFG (C:\\NWCLIENT)\n---------------------\n\nnw\n"));
    // The heading and command for each missing name would stand between these entries, so
    // comparing the whole list also proves that nothing was attempted for them.
    EXPECT_EQ(laterRuns(o),
              (std::vector<std::string>{
                  "copy /b VRLDIAG.TXT + QXSDN.BAT >nul", "C:\\DOS\\mem /d > temp.txt",
                  "copy /b VRLDIAG.TXT + TEMP.TXT >nul", "del temp.txt",
                  "copy /b CONFIG.SYS C:\\BBS >nul", "copy /b VRLDIAG.TXT + CONFIG.SYS >nul",
                  "del CONFIG.SYS >nul", "copy /b NET.CFG C:\\BBS >nul",
                  "copy /b VRLDIAG.TXT + NET.CFG >nul", "del NET.CFG >nul"}));
}

}  // namespace
}  // namespace app
