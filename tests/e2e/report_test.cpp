// Whole runs in small installations: the report from its head to the end of the
// critical options, byte for byte (date and time matched by form).
#include <gtest/gtest.h>

#include "install.h"

namespace {

using inst::Opt;

// The number is padded to two digits, so 1 gives "Channel group 01". The buffer has room for two
// digits and the terminating null, which is enough for the groups 1 to 16 used here; a three-digit
// number would be cut short.
std::string groupLine(int n, const std::string& rest) {
    char num[3];
    std::snprintf(num, sizeof num, "%02d", n);
    return "\nChannel group " + std::string(num) + rest + "\n";
}

// The expected lines for the options that noneOptions yields. Both must be called with the same
// first group, or the expected report no longer fits the option file.
std::string noneGroups(int from) {
    std::string s;
    for (int n = from; n <= 16; ++n) s += groupLine(n, " is: <NONE>");
    return s;
}

// Option names carry the plain number (GROUP2), unlike the padded number in the report's headings.
std::vector<Opt> noneOptions(int from) {
    std::vector<Opt> v;
    for (int n = from; n <= 16; ++n) v.push_back({"GROUP" + std::to_string(n), "<NONE>"});
    return v;
}

// Names are right-aligned in eight columns after eleven spaces, so GPHDLR gets two more spaces. A
// name longer than eight characters would make the unsigned subtraction wrap and the string
// constructor throw.
std::string option(const std::string& name, const std::string& value) {
    return "\n           " + std::string(8 - name.size(), ' ') + name + ": " + value;
}

// In the order the report lists them. The loops below index into this array, and NAKLIM has to
// stay last because the NT and legacy cases stop before index 12 and treat it separately.
const char* const criticalNames[13] = {"OUTATA",  "GPHDLR", "LOCALP", "POLRATE", "MULTSK",
                                       "CLISRV",  "ADJGCS", "IDLZAP", "ZAPSER",  "ZAPDLAN",
                                       "ZAPVLAN", "ZAPCSU", "NAKLIM"};

// One tree to build and the report it must give. The expected text uses plain line feeds and the
// <DATE> and <TIME> marks; the test converts the line ends and normalises the real report before
// comparing.
struct Installation {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    int stampHour, stampMinute;  // VRLKRN.DLL's time of day (-1: no such file)
    // Passed on as VRLDIAG_IOPORTS; "none" stands for a machine without any UART.
    std::string ioPorts;
    std::string expected;  // the report up to the end of the critical options
};

// Every block writes an option file and, beside it, the report expected from it, so a change to
// one needs the matching change to the other. The expected text also takes in the OS version and
// PATH of the machine running the test, through systemBlock.
std::vector<Installation> installations() {
    std::vector<Installation> v;

    // A DOS server with every group type, a missing group, an unknown type and an
    // Equinox group without EQXSST.MSG.
    {
        // Group types come in mixed case ("Serial", "spx", "x.25") to show that headings are
        // normalised, while values such as 2a0 and ipxv must appear as typed. GROUP9, KPAK6,
        // ZAPCSU and several options of group 7 are left out on purpose, to bring out the
        // missing-group and (null) texts.
        std::vector<Opt> o = {
            {"BBSTTL", "The Harbour Lights BBS"},
            {"GROUP1", "MODEM"},
            {"START1", "0"},
            {"NUMBR1", "1"},
            {"ADDR1", "3F8"},
            {"BAUD1", "19200"},
            {"LOCK1", "YES"},
            {"DUPLX1", "FULL"},
            {"HTYPE1", "SINGLE"},
            {"INIT1", "AT&F E0 V1"},
            {"GROUP2", "Serial"},
            {"START2", "1"},
            {"NUMBR2", "2"},
            {"ADDR2", "2a0"},
            {"BAUD2", "38400"},
            {"LOCK2", "NO"},
            {"DUPLX2", "HALF"},
            {"HTYPE2", "multi"},
            {"CHOFF2", "8"},
            {"INIT2", "ATZ"},
            {"GROUP3", "LAN"},
            {"LANTYP3", "IPXD"},
            {"START3", "3"},
            {"NUMBR3", "4"},
            {"IPXADDR3", "00000001"},
            {"NUMECB3", "20"},
            {"GROUP4", "spx"},
            {"LANTYP4", "ipxv"},
            {"START4", "7"},
            {"NUMBR4", "2"},
            {"SAPNAM4", "HARBOUR"},
            {"NUMECB4", "10"},
            {"GROUP5", "TCP/IP"},
            {"START5", "9"},
            {"NUMBR5", "8"},
            {"GROUP6", "x.25"},
            {"START6", "17"},
            {"NUMBR6", "2"},
            {"CARD6", "1"},
            {"LINE6", "0"},
            {"LCN6", "1"},
            {"ECHO6", "NO"},
            {"X3PAR6", "2"},
            {"X3MOR6", "0"},
            {"KCHAR6", "1"},
            {"KSEC6", "5"},
            {"GROUP7", "MODEM"},
            {"NUMBR7", "8"},
            {"ADDR7", "100"},
            {"HTYPE7", "EQXSST"},
            {"GROUP8", "FAX"},
            {"OUTATA", "YES"},
            {"GPHDLR", "NO"},
            {"LOCALP", "1"},
            {"POLRATE", "55"},
            {"MULTSK", "YES"},
            {"CLISRV", "NO"},
            {"ADJGCS", "YES"},
            {"IDLZAP", "30"},
            {"ZAPSER", "NO"},
            {"ZAPDLAN", "NO"},
            {"ZAPVLAN", "NO"},
            {"NAKLIM", "3"},
        };
        // Starts at 10 because group 8 has an unknown type and group 9 must stay absent.
        for (const Opt& n : noneOptions(10)) o.push_back(n);
        // Some lines differ from the options they come from. INIT1 is "AT&F E0 V1" but only V1 is
        // expected, the spx group is headed LAN, and the absent group 9 gives two lines, first
        // "cannot be found!" and then <Unknown>. The channel offset shows only for the multi
        // group. In the port section group 2 covers 2A0, where nothing answers, and 2A8, where the
        // 8250 does; group 7 is on Equinox hardware and gets no heading there.
        std::string e =
            inst::head() + inst::systemBlock("The Harbour Lights BBS", "12345678", "3.07") +
            "\nHardware Setup\n--------------\n" + groupLine(1, " is: MODEM") +
            "              Start: 0\n             Number: 1\n            Address: 3F8\n"
            "               Baud: 19200\n               Lock: YES\n             Duplex: FULL\n"
            "      Hardware type: SINGLE\n        Init string: V1\n" +
            groupLine(2, " is: SERIAL") +
            "              Start: 1\n             Number: 2\n            Address: 2a0\n"
            "               Baud: 38400\n               Lock: NO\n             Duplex: HALF\n"
            "      Hardware type: multi\n     Channel offset: 8\n        Init string: ATZ\n" +
            groupLine(3, " is: LAN") +
            "           LAN type: IPXD\n              Start: 3\n             Number: 4\n"
            "      IPX addresses: 00000001\n               ECBs: 20\n" +
            groupLine(4, " is: LAN") +
            "           LAN type: ipxv\n              Start: 7\n             Number: 2\n"
            "             SAP ID: HARBOUR\n               ECBs: 10\n" +
            groupLine(5, " is: TCP/IP") + "              Start: 9\n             Number: 8\n" +
            groupLine(6, " is: X.25") +
            "              Start: 17\n             Number: 2\n               Card: 1\n"
            "               Line: 0\n                LCN: 1\n               echo: NO\n"
            "              x3par: 2\n              x3mor: 0\n              kCHAR: 1\n"
            "               kpak: (null)\n               kdec: 5\n" +
            groupLine(7, " is: MODEM") +
            "              Start: (null)\n             Number: 8\n            Address: 100\n"
            "               Baud: (null)\n               Lock: (null)\n             Duplex: (null)\n"
            "      Hardware type: EQXSST\n        Init string: (null)\n" +
            groupLine(8, " is: <Unknown>") + groupLine(9, " cannot be found!") +
            groupLine(9, " is: <Unknown>") + noneGroups(10) +
            "\n\nEquinox in channel group setup,but EQXSST.MSG does not exist!\n\n"
            "\n\nStandard ports on system\n------------------------\n"
            "\nUART detected at 03F8 -\t16550 detected\n\n"
            "\n\nPorts defined in hardware setup\n-------------------------------\n"
            "\n\nChannel group 1\n---------------\n\nUART detected at 03F8 -\t16550 UART type."
            "\n\nChannel group 2\n---------------\n\nUART not detected at 02A0, but defined."
            "\nUART detected at 02A8 -\tNon-16550 UART type.\n\n"
            "\nMiscellaneous Options\n---------------------\n";
        // Runs parallel to criticalNames: index 11 is ZAPCSU, which the option file lacks, and
        // index 12 is NAKLIM.
        const char* values[13] = {"YES", "NO", "1",  "55", "YES",    "NO", "YES",
                                  "30",  "NO", "NO", "NO", "(null)", "3"};
        for (int i = 0; i < 13; ++i) e += option(criticalNames[i], values[i]);
        // The stamp 3:07 is what makes the expected software version 3.07, with the hour unpadded
        // and the minutes in two digits.
        v.push_back({"dos server",
                     {{"QXSERV.DOS", ""},
                      {"QXSZORVA.MSG", inst::optionFile(o)},
                      {"VRLBASE.DLL", inst::baseLibrary()}},
                     3,
                     7,
                     "3F8=16550A,2A8=8250",
                     e});
    }

    // An NT server: no Address or Hardware type lines, a Device Name line, and no port
    // touched even with a UART present.
    {
        // ADDR1 and HTYPE1 are set although the report must leave them out, so their absence comes
        // from the NT marker and not from a missing option.
        std::vector<Opt> o = {
            {"BBSTTL", "NT Gateway"}, {"GROUP1", "MODEM"}, {"START1", "0"},  {"NUMBR1", "4"},
            {"ADDR1", "3F8"},         {"BAUD1", "57600"},  {"LOCK1", "YES"}, {"DUPLX1", "FULL"},
            {"HTYPE1", "MULTI"},      {"CHOFF1", "8"},     {"INIT1", "ATZ"}, {"DEVNAM1", "COM5"},
            {"NAKLIM", "5"},
        };
        for (const Opt& n : noneOptions(2)) o.push_back(n);
        // No version is passed to systemBlock, which then drops the Software Version line; this
        // tree has no VRLKRN.DLL to take it from.
        std::string e =
            inst::head() + inst::systemBlock("NT Gateway", "NT000042") +
            "\nHardware Setup\n--------------\n" + groupLine(1, " is: MODEM") +
            "              Start: 0\n             Number: 4\n               Baud: 57600\n"
            "               Lock: YES\n             Duplex: FULL\n     Channel offset: 8\n"
            "        Init string: ATZ\n        Device Name: COM5\n" +
            noneGroups(2) +
            "\n\nStandard ports on system\n------------------------\n"
            "\nNot applicable on an NT system.\n\n"
            "\n\nPorts defined in hardware setup\n-------------------------------\n"
            "\nNot applicable on an NT system.\n\n"
            "\nMiscellaneous Options\n---------------------\n";
        // Only NAKLIM is in the option file, so the twelve names before it are expected as (null).
        for (int i = 0; i < 12; ++i) e += option(criticalNames[i], "(null)");
        e += option("NAKLIM", "5");
        v.push_back({"nt server",
                     {{"QXSERV.NT", ""},
                      {"QXSZORVA.MSG", inst::optionFile(o)},
                      {"VRLBASE.DLL", inst::baseLibrary("NT000042")}},
                     -1,
                     0,
                     "3F8=16550A",
                     e});
    }

    // A legacy host with an Equinox group and EQXSST.MSG, no system name, and NAKLIM in
    // its file that the legacy host does not list.
    {
        // BBSTTL is missing, which gives the system name (null). The hardware type is spelled
        // EqxSst to show that the Equinox test ignores case while the report keeps the spelling.
        std::vector<Opt> o = {
            {"GROUP1", "MODEM"}, {"START1", "0"}, {"NUMBR1", "2"},    {"ADDR1", "3F8"},
            {"BAUD1", "2400"},   {"LOCK1", "NO"}, {"DUPLX1", "FULL"}, {"HTYPE1", "EqxSst"},
            {"INIT1", "ATZ"},    {"NAKLIM", "9"}, {"OUTATA", "NO"},
        };
        for (const Opt& n : noneOptions(2)) o.push_back(n);
        // "Yes", "YES" and "yes" switch a board or group on, but "Y" does not: board 2 has an
        // address and still gets no text. Board 8 and group 16 are switched on without their
        // details, which therefore read (null).
        std::vector<Opt> eqx = {
            {"EQXMEM", "D000"}, {"EQXBRD1", "Yes"}, {"EQXADR1", "300"}, {"EQXBRD2", "Y"},
            {"EQXADR2", "310"}, {"EQXBRD8", "YES"}, {"EQXGP1", "yes"},  {"EQXBD1", "1"},
            {"EQXPT1", "17"},   {"EQXGP16", "YES"},
        };
        // With no UART on the machine and its one hardware group on Equinox, both port sections
        // are expected to hold nothing below their headings.
        std::string e =
            inst::head() + inst::systemBlock("(null)", "00000001", "14.05") +
            "\nHardware Setup\n--------------\n" + groupLine(1, " is: MODEM") +
            "              Start: 0\n             Number: 2\n            Address: 3F8\n"
            "               Baud: 2400\n               Lock: NO\n             Duplex: FULL\n"
            "      Hardware type: EqxSst\n        Init string: ATZ\n" +
            noneGroups(2) +
            "\n\nEquinox Settings\n----------------\n\n"
            "Equinox memory address: D000\n\n"
            "Equinox board 01 is being used\n\n               Address: 300\n\n"
            "Equinox board 08 is being used\n\n               Address: (null)\n\n"
            "Channel group 01 is using Equinox.\n\n         Equinox board: 1\n"
            "         Starting port: 17\n\n"
            "Channel group 16 is using Equinox.\n\n         Equinox board: (null)\n"
            "         Starting port: (null)\n\n"
            "\n\nStandard ports on system\n------------------------\n\n\n"
            "\n\nPorts defined in hardware setup\n-------------------------------\n\n\n"
            "\nMiscellaneous Options\n---------------------\n";
        // Index 0 is written by hand and the loop stops at 11, so the expected text ends with
        // ZAPCSU and has no NAKLIM line.
        e += option("OUTATA", "NO");
        for (int i = 1; i < 12; ++i) e += option(criticalNames[i], "(null)");
        // There is no marker file, so BBSZORVA.MSG is the main option file. QXSZORVA.MSG is a
        // decoy: its title would replace the (null) system name if it were read instead. The stamp
        // 14:05 gives version 14.05.
        v.push_back({"legacy host",
                     {{"BBSZORVA.MSG", inst::optionFile(o)},
                      {"QXSZORVA.MSG", inst::optionFile({{"BBSTTL", "Not this one"}})},
                      {"EQXSST.MSG", inst::optionFile(eqx)},
                      {"VRLBASE.DLL", inst::baseLibrary("00000001")}},
                     14,
                     5,
                     "none",
                     e});
    }
    return v;
}

// Builds each tree, runs the program in it and compares the start of its report with the expected
// text. What follows the critical options is not compared.
TEST(Report, InstallationsGiveTheirReports) {
    for (const Installation& in : installations()) {
        SCOPED_TRACE(in.name);
        e2e::TempTree t;
        for (const auto& [name, bytes] : in.files) t.write(name, bytes);
        if (in.stampHour >= 0) {
            t.write("VRLKRN.DLL", "kernel");
            // The stamp must come after the write, which would otherwise set the file's time back
            // to now.
            inst::stampTime(t / "VRLKRN.DLL", in.stampHour, in.stampMinute);
        }
        inst::Outcome o = inst::runAuto(t, {{"VRLDIAG_IOPORTS", in.ioPorts}});
        EXPECT_EQ(o.result.exitCode, 0) << o.result.err;
        std::string problem;
        // The date and time change from run to run, so they are replaced by marks. A line of the
        // wrong form leaves its reason in problem, which the next check expects to be empty.
        std::string got = inst::normalised(o.report, &problem);
        EXPECT_EQ(problem, "");
        std::string want = e2e::crlf(in.expected);
        // A report shorter than the expected text is compared as it is and fails without an
        // exception, since substr starts at 0.
        EXPECT_EQ(got.substr(0, want.size()), want);
        if (in.stampHour >= 0) {
            // The version comes from the file's time alone; its contents must be left as they
            // were.
            EXPECT_EQ(e2e::readFile(t / "VRLKRN.DLL"), "kernel");
        }
    }
}

// Drives the manual program through its menu with piped keys and checks that the one chosen
// section is all that reaches the report.
TEST(Report, ManualRunOfOneSectionHoldsOnlyItsBlock) {
    e2e::TempTree t = inst::dosServer({{"BBSTTL", "Menu Board"}});
    // Past the first pass's message: mark none, mark DOS Configuration, run, dismiss, leave.
    std::string keys = "x\x1b[20~";
    // Five cursor-down sequences move from the first entry to the sixth, DOS Configuration. The
    // sequences before and after the loop are the terminal codes of F9 and F10.
    for (int i = 0; i < 5; ++i) keys += "\x1b[B";
    keys += " \x1b[21~x\x1b";
    inst::Outcome o = inst::runAuto(t, {}, keys, VRLDIAG_MANUAL_BIN);
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    // Spelled out because inst::head() ends with the Auto method.
    const std::string head =
        e2e::crlf("Vorlanic Tarnhollow Diagnostic V2.0 Rev 4, 09/08/97 - LOG\n" +
                  std::string(60, '-') + "\n\nDiagnostic Method: Manual");
    EXPECT_EQ(o.report.substr(0, head.size()), head);
    for (const char* absent : {"System Information", "Hardware Setup", "Standard ports",
                               "Miscellaneous Options", "Internet", "terminated by user"})
        EXPECT_EQ(o.report.find(absent), std::string::npos) << absent;
    // The chosen section did run: with VRLDIAG_DOSBOX set to off by runAuto, the line saying that
    // MEM output could not be logged is expected in its place.
    EXPECT_NE(o.report.find("Could not log MEM output."), std::string::npos);
}

}  // namespace
