// One whole run of a DOS server installed under C:\QX\SRV with a populated boot drive:
// the report from the critical options to its end byte for byte, and every command and
// port access of the run in order.
#include <gtest/gtest.h>

#include <cstring>

#include "install.h"

namespace {

// The file is first created without execute permission, so the mode is set after the write. It
// replaces the whole mode: all for the owner, read and execute for the group, nothing for others.
void script(const e2e::TempTree& t, const std::string& rel, const std::string& body) {
    t.write(rel, "#!/bin/sh\n" + body + "\n");
    e2e::fs::permissions(t / rel, e2e::fs::perms::owner_all | e2e::fs::perms::group_read |
                                      e2e::fs::perms::group_exec);
}

TEST(WholeRun, DosServerOnItsBootDrive) {
    e2e::TempTree t;
    // The folder c inside the tree is handed to the program as drive C, so this prefix is
    // C:\QX\SRV. It ends in a slash because file names are appended to it directly.
    const std::string here = "c/QX/SRV/";
    std::vector<inst::Opt> o = {
        // MULTI with an offset that is no hexadecimal number (-1): 2E8, 2E7, 2E6
        {"GROUP1", "SERIAL"}, {"NUMBR1", "3"},      {"ADDR1", "2E8"}, {"HTYPE1", "MULTI"},
        {"CHOFF1", "3F8h"},   {"GROUP2", "MODEM"},  {"NUMBR2", "2"},  {"ADDR2", "3E8"},
        {"HTYPE2", "SINGLE"}, {"GROUP3", "SERIAL"}, {"NUMBR3", "4"},  {"ADDR3", "300"},
        {"HTYPE3", "eqxsst"}, {"OUTATA", "YES"},    {"NAKLIM", "3"}};
    // Groups 4 to 16 are set to <NONE>, which leaves the first three as the only ones that
    // describe ports.
    for (int n = 4; n <= 16; ++n) o.push_back({"GROUP" + std::to_string(n), "<NONE>"});
    t.write(here + "QXSZORVA.MSG", inst::optionFile(o));
    t.write(here + "EQXSST.MSG", inst::optionFile({{"EQXMEM", "C800"}}));
    t.write(here + "VRLDNS.MSG", inst::optionFile({{"HOSTNAM", "dossrv"}}));
    t.write(here + "VRLSCP.MSG",
            inst::optionFile({{"SCPMAX", "4"}, {"USERIPS", "yes"}, {"SCPIP", "10.3.0.1"}}));
    // These files count by name alone, so they are empty. VRLTCPIP.MDF and vrltcpip.dmd differ in
    // case yet must be reported as a pair; VRLSLISP.MDF has no partner and must not be listed.
    for (const char* f : {"QXSERV.DOS", "VRLNETA.DLL", "VRLNETB.DLL", "VRLTCPIP.MDF",
                          "VRLSLISP.MDF", "vrltcpip.dmd"})
        t.write(here + f, "");
    t.write(here + "VRLBASE.DLL", inst::baseLibrary());
    t.write(here + "QXSUP.BAT", "up\r\n");
    // The 0x1A byte is the DOS end-of-file mark. A text-mode copy would stop there, so the CR LF
    // behind it shows that the file was appended in binary.
    t.write(here + "QXSERV.CFG", "cfg\x1a\r\n");
    t.write(here + "MODULE.LOG", "mod\r\n");
    t.write(here + "STATE.LOG", "st\r\n");
    t.write(here + "a.tqd",
            "NOPRO please\r\nFILENAME: DSTOOL.EXE now\r\nDESCRIPTION: dos tool\r\n");
    // The script records its arguments in its working directory, which later proves that the tool
    // ran there and received the word after its name.
    script(t, here + "DSTOOL.EXE", "echo \"$*\" > TOOLRAN.OUT");
    // Both MEM directories hold MEM.EXE: the later one is used.
    script(t, "c/DOS/MEM.EXE", "echo dos");
    script(t, "c/WINDOWS/COMMAND/MEM.EXE", "printf 'cmd %s\\r\\n' \"$*\"");
    t.write("c/AUTOEXEC.BAT", "@ECHO OFF\r\n");
    t.write("c/NET.CFG", "root\r\n");
    t.write("c/NWCLIENT/NET.CFG", "nw\r\n");
    // This directory holds no NET.CFG, and the expected report has no section for it.
    t.mkdir("c/NET");

    e2e::Run r;
    r.program = VRLDIAG_BIN;
    r.cwd = t / here;
    // Ports left out of the VRLDIAG_IOPORTS list, such as 2F8, have no device and read FF.
    r.env = {{"VRLDIAG_DRIVE_C", (t / "c").string()},
             {"VRLDIAG_DOSBOX", "off"},
             {"VRLDIAG_IOPORTS", "2E8=16550A:rx,3E8=16550A,3F8=16550"},
             {"VRLDIAG_TRACE", (t / "trace.txt").string()}};
    e2e::Result res = e2e::run(r);
    ASSERT_EQ(res.exitCode, 0) << res.err;

    std::string want = "\nMiscellaneous Options\n---------------------\n\n             OUTATA: YES";
    // Names are right-aligned to eight characters so that the colons line up: POLRATE has seven
    // and gets one extra space. A name longer than eight would make the unsigned subtraction wrap.
    for (const char* n : {"GPHDLR", "LOCALP", "POLRATE", "MULTSK", "CLISRV", "ADJGCS", "IDLZAP",
                          "ZAPSER", "ZAPDLAN", "ZAPVLAN", "ZAPCSU"})
        want += "\n           " + std::string(8 - std::strlen(n), ' ') + n + ": (null)";
    want +=
        "\n             NAKLIM: 3"
        "\n\nKVO V2 Information\n------------------\n\n"
        "            HOSTNAM: dossrv\n             DOMAIN: (null)\n             IPNSVR: (null)\n"
        "\nVRLTCPIP.MSG not found.\n\nVRLNNTP.MSG not found.\n\nVRLSMTP.MSG not found.\n"
        "             SCPMAX: 4\n            USERIPS: yes\n              SCPIP: 10.3.0.1\n"
        "            SCPMASK: (null)\n             SCPMTU: (null)\n\nVRLPOP3.MSG not found.\n"
        "\n\nDuplicate .MDFs and .DMDs\n-------------------------"
        "\nBoth .MDF and .DMD are present for: VRLTCPIP"
        "\n\nNOTE: We recommended you delete the duplicate .DMD(s) or .MDF(s)"
        "\n\nQXSUP.BAT\n---------\n";
    // Only the expected headings go through crlf. The file contents already end in CR LF and would
    // come out as CR CR LF if they were converted as well.
    std::string tail = e2e::crlf(want) + "up\r\n" + e2e::crlf("\n\nQXSERV.CFG\n----------\n") +
                       "cfg\x1a\r\n" + e2e::crlf("\n\nMODULE.LOG\n----------\n\n") + "mod\r\n" +
                       e2e::crlf("\n\nSTATE.LOG\n---------\n\n") + "st\r\n" +
                       e2e::crlf("\nOutput of MEM /d\n----------------\n") + "cmd /d\r\n" +
                       e2e::crlf("\n\nAUTOEXEC.BAT\n------------\n\n") + "@ECHO OFF\r\n" +
                       e2e::crlf("\n\nNET.CFG (C:\\)\n-------------\n\n") + "root\r\n" +
                       e2e::crlf("\n\nNET.CFG (C:\\NWCLIENT)\n---------------------\n\n") +
                       "nw\r\n";
    std::string got = e2e::readFile(t / (here + "VRLDIAG.TXT"));
    std::size_t at = got.find("\r\nMiscellaneous Options");
    ASSERT_NE(at, std::string::npos);
    // Comparing up to the end of the report means that text after the last NET.CFG section fails
    // too.
    EXPECT_EQ(got.substr(at), tail);

    std::vector<std::string> events;
    // Cursor events are dropped; every other trace line is kept in its order and must be matched.
    for (const std::string& l : e2e::traceLines(t / "trace.txt"))
        if (l.rfind("cursor", 0) != 0) events.push_back(l);
    // Each probe reads base + 5 and goes on to base + 2 only if something answers: for 3F8 that is
    // 3FD, then a write and a read at 3FA. At 2F8 the first read gives FF, at 2E7 and 2E6 it gives
    // 00, and the probe ends there. The top two bits of the last read tell the chips apart: 81 has
    // 10, C1 has 11. The two NET.CFG rounds look alike here; the order of root and nw in the
    // report distinguishes them.
    const std::vector<std::string> wantEvents = {
        "run ver > ver.tmp", "run del ver.tmp",
        // standard ports: a 16550 whose FIFO bits read 10, nothing at 2F8, a 16550A, one with a
        // byte waiting
        "in 03FD 60", "out 03FA 01", "in 03FA 81", "in 02FD FF", "in 03ED 60", "out 03EA 01",
        "in 03EA C1", "in 02ED 61", "out 02EA 01", "in 02EA C1",
        // group 1 at 2E8, 2E7, 2E6: the latter two read the bank's other registers (0 at start)
        "in 02ED 61", "out 02EA 01", "in 02EA C1", "in 02EC 00", "in 02EB 00",
        // group 2, SINGLE: the same port twice; group 3 (EQXSST) untouched
        "in 03ED 60", "out 03EA 01", "in 03EA C1", "in 03ED 60", "out 03EA 01", "in 03EA C1",
        "run copy /b VRLDIAG.TXT + QXSUP.BAT >nul", "run copy /b VRLDIAG.TXT + QXSERV.CFG > nul",
        "run copy /b VRLDIAG.TXT + MODULE.LOG > nul", "run copy /b VRLDIAG.TXT + STATE.LOG > nul",
        "run C:\\WINDOWS\\COMMAND\\mem /d > temp.txt", "run copy /b VRLDIAG.TXT + TEMP.TXT >nul",
        "run del temp.txt", "run copy /b AUTOEXEC.BAT C:\\QX\\SRV >nul",
        "run copy /b VRLDIAG.TXT + AUTOEXEC.BAT >nul", "run del AUTOEXEC.BAT >nul",
        "run copy /b NET.CFG C:\\QX\\SRV >nul", "run copy /b VRLDIAG.TXT + NET.CFG >nul",
        "run del NET.CFG >nul", "run copy /b NET.CFG C:\\QX\\SRV >nul",
        "run copy /b VRLDIAG.TXT + NET.CFG >nul", "run del NET.CFG >nul", "run DSTOOL.EXE now",
        "tone 400 250", "tone 500 250", "tone 600 250", "tone 400 250", "exit 0"};
    EXPECT_EQ(events, wantEvents);

    EXPECT_EQ(e2e::readFile(t / (here + "TOOLRAN.OUT")), "now\n");
    // The boot files are copied into the server directory under their own names before being
    // appended, so these copies and the command output files must be gone afterwards.
    for (const char* gone : {"AUTOEXEC.BAT", "NET.CFG", "temp.txt", "ver.tmp"})
        EXPECT_FALSE(e2e::exists(t / (here + gone))) << gone;
    // The del commands name no directory, so the originals on the boot drive are checked to be
    // still there and unchanged.
    EXPECT_EQ(e2e::readFile(t / "c/AUTOEXEC.BAT"), "@ECHO OFF\r\n");
    EXPECT_EQ(e2e::readFile(t / "c/NWCLIENT/NET.CFG"), "nw\r\n");
}

}  // namespace
