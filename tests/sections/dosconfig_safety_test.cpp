// The section never harms what it inspects: every file of the C: drive and of the
// installation is byte for byte what it was, and no temporary copy is left behind.
#include <sys/xattr.h>

#include "tree.h"

namespace app {
namespace {

// The C: root is the installation: the start-up files and NET.CFG are appended in place.
TEST(DataSafety, InstallationAtTheDriveRootAppendsInPlace) {
    Tree tree;
    tree.installDir = "";
    tree.make(DOS);
    tree.here("AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    tree.here("CONFIG.SYS", "FILES=30\r\n");
    tree.here("NET.CFG", "root net\r\n");
    tree.onC("NET/NET.CFG", "net dir\r\n");  // a NET.CFG of that name is already in C:\ .
    tree.memProgram("DOS");
    Outcome o;
    ASSERT_NO_FATAL_FAILURE(runLeavingAsItWas(tree, tree.c(), o));
    EXPECT_EQ(afterDuplicates(o.report),
              crlf("\nOutput of MEM /d\n----------------\n") + "MEM of DOS /d\n" +
                  crlf("\n\nAUTOEXEC.BAT\n------------\n\nPATH C:\\DOS\n"
                       "\n\nCONFIG.SYS\n----------\n\nFILES=30\n"
                       "\n\nNET.CFG (C:\\)\n-------------\n\nroot net\n"
                       "\n\nNET.CFG (C:\\NET)\n----------------\n\nnet dir\n"));
    EXPECT_EQ(
        laterRuns(o),
        (std::vector<std::string>{
            "C:\\DOS\\mem /d > temp.txt", "copy /b VRLDIAG.TXT + TEMP.TXT >nul", "del temp.txt",
            "copy /b VRLDIAG.TXT + AUTOEXEC.BAT >nul", "copy /b VRLDIAG.TXT + CONFIG.SYS >nul",
            "copy /b VRLDIAG.TXT + NET.CFG >nul", "copy /b C:\\NET\\NET.CFG VRLTMP01.CFG >nul",
            "copy /b VRLDIAG.TXT + VRLTMP01.CFG >nul", "del VRLTMP01.CFG >nul"}));
}

// The installation has files of the temporary names already: the copies go to free
// names, only those are deleted, and the report holds the boot drive's files.
TEST(DataSafety, InstallationHoldingFilesOfTheCopiesNames) {
    Tree tree;
    tree.make(NT);
    tree.here("autoexec.bat", "the installation's own autoexec\r\n");
    tree.here("CONFIG.SYS", "own config\r\n");
    tree.here("NET.CFG", "own net\r\n");
    tree.here("temp.txt", "own temp\r\n");
    tree.here("VRLTMP01.BAT", "taken\r\n");
    tree.t.mkdir("c/BBS/VRLTMP01.TXT");  // a directory takes the name as well
    tree.onC("AUTOEXEC.BAT", "boot autoexec\r\n");
    tree.onC("CONFIG.SYS", "boot config\r\n");
    tree.onC("NWCLIENT/NET.CFG", "client\r\n");
    tree.memProgram("DOS");
    Outcome o;
    ASSERT_NO_FATAL_FAILURE(runLeavingAsItWas(tree, tree.c(), o));
    EXPECT_TRUE(fs::is_directory(tree.install() / "VRLTMP01.TXT"));
    EXPECT_EQ(afterDuplicates(o.report),
              crlf("\nOutput of MEM /d\n----------------\n") + "MEM of DOS /d\n" +
                  crlf("\n\nAUTOEXEC.BAT\n------------\n\nboot autoexec\n"
                       "\n\nCONFIG.SYS\n----------\n\nboot config\n"
                       "\n\nNET.CFG (C:\\NWCLIENT)\n---------------------\n\nclient\n"));
    EXPECT_EQ(
        laterRuns(o),
        (std::vector<std::string>{
            "C:\\DOS\\mem /d > VRLTMP02.TXT", "copy /b VRLDIAG.TXT + VRLTMP02.TXT >nul",
            "del VRLTMP02.TXT", "copy /b C:\\AUTOEXEC.BAT VRLTMP02.BAT >nul",
            "copy /b VRLDIAG.TXT + VRLTMP02.BAT >nul", "del VRLTMP02.BAT >nul",
            "copy /b C:\\CONFIG.SYS VRLTMP01.SYS >nul", "copy /b VRLDIAG.TXT + VRLTMP01.SYS >nul",
            "del VRLTMP01.SYS >nul", "copy /b C:\\NWCLIENT\\NET.CFG VRLTMP01.CFG >nul",
            "copy /b VRLDIAG.TXT + VRLTMP01.CFG >nul", "del VRLTMP01.CFG >nul"}));
}

// The installation is one of the network directories: its NET.CFG is appended in place;
// C:\'s NET.CFG, which it also holds by name, goes through a temporary copy.
TEST(DataSafety, InstallationInANetworkDirectory) {
    Tree tree;
    tree.installDir = "NWCLIENT";
    tree.make(DOS);
    tree.here("NET.CFG", "client\r\n");
    tree.onC("NET.CFG", "root\r\n");
    tree.onC("LAN/NET.CFG", "lan\r\n");
    Outcome o;
    ASSERT_NO_FATAL_FAILURE(runLeavingAsItWas(tree, tree.c(), o));
    EXPECT_EQ(afterDuplicates(o.report),
              crlf("\nCould not log MEM output.\n"
                   "\n\nNET.CFG (C:\\)\n-------------\n\nroot\n"
                   "\n\nNET.CFG (C:\\NWCLIENT)\n---------------------\n\nclient\n"
                   "\n\nNET.CFG (C:\\LAN)\n----------------\n\nlan\n"));
    EXPECT_EQ(
        laterRuns(o),
        (std::vector<std::string>{
            "copy /b C:\\NET.CFG VRLTMP01.CFG >nul", "copy /b VRLDIAG.TXT + VRLTMP01.CFG >nul",
            "del VRLTMP01.CFG >nul", "copy /b VRLDIAG.TXT + NET.CFG >nul",
            "copy /b C:\\LAN\\NET.CFG VRLTMP01.CFG >nul", "copy /b VRLDIAG.TXT + VRLTMP01.CFG >nul",
            "del VRLTMP01.CFG >nul"}));
}

// A hidden file of the name counts as taken although the file services do not show it.
TEST(DataSafety, HiddenTempFileIsNotOverwritten) {
    Tree tree;
    tree.make(DOS);
    tree.here("TEMP.TXT", "hidden temp\r\n");
    const char hidden[] = "0x2";
    if (setxattr((tree.install() / "TEMP.TXT").c_str(), "user.DOSATTRIB", hidden, 3, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user extended attributes";
    tree.memProgram("DOS");
    Outcome o;
    ASSERT_NO_FATAL_FAILURE(runLeavingAsItWas(tree, tree.c(), o));
    EXPECT_EQ(laterRuns(o).front(), "C:\\DOS\\mem /d > VRLTMP01.TXT");
}

}  // namespace
}  // namespace app
