// The internet add-on summary end to end: detection, the three option blocks, the
// script-and-log step and the checks on the script's name.
#include <unistd.h>

#include "tree.h"

namespace app {
namespace {

// Runs the program on small made-up installations and checks the internet part of its report
// together with the commands it ran. A test builds a Tree of some Kind, adds files, runs it, and
// takes the section's text and the later commands from the Outcome. The shared constants and
// helpers hold the blocks of expected text that several cases have in common. The first test
// covers detection and options, and the other two cover how the script name from VRLSLISP.MSG is
// judged and used.
struct InternetCase {
    const char* label;
    Kind kind;
    Files files;
    std::string expected;           // the section's text, "\n" for CR LF
    std::vector<std::string> runs;  // the commands it ran
};

// The V2 block when none of its six option files exists. Each missing file leaves a note and the
// section goes on to the next, so the order of the notes is the order of reading.
const std::string kvo2Missing =
    "\n\nKVO V2 Information\n------------------\n\n\nVRLDNS.MSG not found.\n"
    "\nVRLTCPIP.MSG not found.\n\nVRLNNTP.MSG not found.\n\nVRLSMTP.MSG not found.\n"
    "\nVRLSCP.MSG not found.\n\nVRLPOP3.MSG not found.\n";

// These two lines appear whenever VRLSCP.MSG exists, whatever USERIPS holds. The caller adds the
// address lines when it expects them.
std::string scpLines(const std::string& userIps) {
    return optionLine("SCPMAX", "4") + optionLine("USERIPS", userIps);
}

// The same block as kvo2Missing with the VRLSCP.MSG note replaced by the given lines, between SMTP
// and POP3. A change to the order or wording of the notes has to be made in both.
std::string kvo2WithScp(const std::string& scp) {
    return "\n\nKVO V2 Information\n------------------\n\n\nVRLDNS.MSG not found.\n"
           "\nVRLTCPIP.MSG not found.\n\nVRLNNTP.MSG not found.\n\nVRLSMTP.MSG not found.\n" +
           scp + "\nVRLPOP3.MSG not found.\n";
}

// V2.1 has no VRLSCP.MSG step. The text stops where VRLSLISP.MSG is read, so each case appends
// either its note or its option lines.
const std::string kvo21Head =
    "\n\nKVO V2.1 Information\n--------------------\n\n\nVRLDNS.MSG not found.\n"
    "\nVRLTCPIP.MSG not found.\n\nVRLNNTP.MSG not found.\n\nVRLSMTP.MSG not found.\n"
    "\nVRLPOP3.MSG not found.\n";

// Detection goes by the presence of these files, so they can be empty. VRLTCPIP.MDF is left out on
// purpose: with it the program would choose the V2 block.
const Files kvo21Files = {{"VRLNETB.DLL", ""}, {"VRLSLISP.MDF", ""}};

// The base is taken by value, so appending does not change the shared kvo21Files. The extra files
// come last and are therefore written last.
Files with(Files base, const Files& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The name goes into the option file as given; ISPCHAN is always 3, which the expected texts
// repeat.
std::string slispMsg(const std::string& script) {
    return optionFile({{"ISPCHAN", "3"}, {"SCRFNM", script}});
}

// The cases show an order of precedence: an NT server gets the RDU block whatever libraries exist,
// VRLNETB.DLL wins over VRLNETA.DLL, and VRLTCPIP.MDF wins over VRLSLISP.MDF. Each case needs the
// exact text and the exact list of commands, so an extra step fails it too.
TEST(InternetSummary, DetectionAndBlocks) {
    // An option missing from an existing file prints as "(null)", while an empty one prints as
    // empty. "port 80" prints as 80, without the words before the number. USERIPS adds its address
    // lines for "yes" but not for "NO", an empty value or a missing option. The log is appended
    // even without VRLSLISP.MSG, whereas the script needs a name whose file exists. "dial.scr"
    // finds DIAL.SCR, and the heading and command keep the spelling of the option.
    const std::vector<InternetCase> cases = {
        {.label = "nothing installed",
         .kind = DOS,
         .files = {},
         .expected = "\n\nInternet not detected on system.\n",
         .runs = {}},
        {.label = "VRLNETA.DLL",
         .kind = LEGACY,
         .files = {{"VRLNETA.DLL", ""}},
         .expected = "\n\nKVO 1.0/1.01 detected.\n",
         .runs = {}},
        {.label = "both libraries: version 2 wins",
         .kind = DOS,
         .files = {{"VRLNETA.DLL", ""}, {"VRLNETB.DLL", ""}, {"VRLTCPIP.MDF", ""}},
         .expected = kvo2Missing,
         .runs = {}},
        {.label = "version 2 without either module: nothing at all",
         .kind = DOS,
         .files = {{"VRLNETB.DLL", ""}},
         .expected = "",
         .runs = {}},
        {.label = "both modules: the V2 block only",
         .kind = LEGACY,
         .files = {{"VRLNETB.DLL", ""}, {"VRLTCPIP.MDF", ""}, {"VRLSLISP.MDF", ""}},
         .expected = kvo2Missing,
         .runs = {}},
        {.label = "NT server without libraries: RDU",
         .kind = NT,
         .files = {},
         .expected =
             "\n\n\nRDU QX 3.x Information\n----------------------\n\n\nVRLALIAS.MSG not found.\n"
             "\nVRLDNS.MSG not found.\n\nVRLSMTP.MSG not found.\n\nVRLSMTPD.MSG not found.\n"
             "\nVRLTCPIP.MSG not found.\n\nVRLWEBD.MSG not found.\n\nVRLFTPD.MSG not found.\n",
         .runs = {}},
        {.label = "NT server wins over the libraries; RDU options",
         .kind = NT,
         .files = {{"VRLNETB.DLL", ""},
                   {"VRLTCPIP.MDF", ""},
                   {"VRLDNS.MSG",
                    optionFile({{"HOSTNAM", "bbs"}, {"DOMAIN", "example.com"}, {"SVRONL", "YES"}})},
                   {"VRLSMTPD.MSG",
                    optionFile({{"MAXHOPS", "12"}, {"SMTDHOST", "mail.example.com"}})},
                   {"VRLWEBD.MSG", optionFile({{"WEBPORT", "port 80"}})}},
         .expected =
             "\n\n\nRDU QX 3.x Information\n----------------------\n\n\nVRLALIAS.MSG not found.\n"
             "            HOSTNAM: bbs\n" +
             optionLine("DOMAIN", "example.com") + optionLine("IPNSVR", "(null)") +
             optionLine("SVRONL", "YES") + "\nVRLSMTP.MSG not found.\n" +
             optionLine("MAXHOPS", "12") + optionLine("SMTDHOST", "mail.example.com") +
             "\nVRLTCPIP.MSG not found.\n" + optionLine("WEBPORT", "80") +
             "\nVRLFTPD.MSG not found.\n",
         .runs = {}},
        {.label = "KVO V2 options",
         .kind = DOS,
         .files = {{"VRLNETB.DLL", ""},
                   {"VRLTCPIP.MDF", ""},
                   {"VRLDNS.MSG", optionFile({{"HOSTNAM", "bbs"}, {"IPNSVR", "10.0.0.1"}})},
                   {"VRLTCPIP.MSG", optionFile({{"MAXSOCK", "64"},
                                                {"ETHMETH", "ODI"},
                                                {"ODIBRD", "NE2000"},
                                                {"ODIVEC", "60"},
                                                {"PKTVEC", "61"},
                                                {"IPADDR", "10.0.0.2"},
                                                {"NETMASK", "255.0.0.0"},
                                                {"IPROUT", "10.0.0.1"},
                                                {"NETMTU", "1500"}})},
                   {"VRLSMTP.MSG", optionFile({{"SMTIHST", "mail"}})},
                   {"VRLPOP3.MSG", optionFile({{"POP3ONL", "NO"}})}},
         .expected = "\n\nKVO V2 Information\n------------------\n\n" +
                     optionLine("HOSTNAM", "bbs") + optionLine("DOMAIN", "(null)") +
                     optionLine("IPNSVR", "10.0.0.1") + optionLine("MAXSOCK", "64") +
                     optionLine("ETHMETH", "ODI") + optionLine("ODIBRD", "NE2000") +
                     optionLine("ODIVEC", "60") + optionLine("PKTVEC", "61") +
                     optionLine("IPADDR", "10.0.0.2") + optionLine("NETMASK", "255.0.0.0") +
                     optionLine("IPROUT", "10.0.0.1") + optionLine("NETMTU", "1500") +
                     "\nVRLNNTP.MSG not found.\n" + optionLine("SMTIHST", "mail") +
                     "\nVRLSCP.MSG not found.\n" + optionLine("POP3ONL", "NO"),
         .runs = {}},
        {.label = "USERIPS yes adds the address lines",
         .kind = DOS,
         .files = {{"VRLNETB.DLL", ""},
                   {"VRLTCPIP.MDF", ""},
                   {"VRLSCP.MSG", optionFile({{"SCPMAX", "4"},
                                              {"USERIPS", "yes"},
                                              {"SCPIP", "1.2.3.4"},
                                              {"SCPMASK", "255.255.255.0"},
                                              {"SCPMTU", "576"}})}},
         .expected =
             kvo2WithScp(scpLines("yes") + optionLine("SCPIP", "1.2.3.4") +
                         optionLine("SCPMASK", "255.255.255.0") + optionLine("SCPMTU", "576")),
         .runs = {}},
        {.label = "USERIPS NO",
         .kind = DOS,
         .files = {{"VRLNETB.DLL", ""},
                   {"VRLTCPIP.MDF", ""},
                   {"VRLSCP.MSG",
                    optionFile({{"SCPMAX", "4"}, {"USERIPS", "NO"}, {"SCPIP", "1.2.3.4"}})}},
         .expected = kvo2WithScp(scpLines("NO")),
         .runs = {}},
        {.label = "USERIPS empty",
         .kind = DOS,
         .files = {{"VRLNETB.DLL", ""},
                   {"VRLTCPIP.MDF", ""},
                   {"VRLSCP.MSG",
                    optionFile({{"SCPMAX", "4"}, {"USERIPS", ""}, {"SCPIP", "1.2.3.4"}})}},
         .expected = kvo2WithScp(scpLines("")),
         .runs = {}},
        {.label = "USERIPS missing",
         .kind = DOS,
         .files = {{"VRLNETB.DLL", ""},
                   {"VRLTCPIP.MDF", ""},
                   {"VRLSCP.MSG", optionFile({{"SCPMAX", "4"}, {"SCPIP", "1.2.3.4"}})}},
         .expected = kvo2WithScp(scpLines("(null)")),
         .runs = {}},
        {.label = "V2.1 without VRLSLISP.MSG: the log still follows",
         .kind = DOS,
         .files =
             with(kvo21Files, {{"VRLSLISP.LOG", "log line\r\n"}, {"VRLSLISP.SCR", "script\r\n"}}),
         .expected =
             kvo21Head + "\nVRLSLISP.MSG not found.\n\n\nVRLSLISP.LOG\n-----------\n\nlog line\n",
         .runs = {"copy /b VRLDIAG.TXT + VRLSLISP.LOG > nul"}},
        {.label = "V2.1 with its script and log",
         .kind = LEGACY,
         .files = with(kvo21Files, {{"VRLSLISP.MSG", slispMsg("dial.scr")},
                                    {"DIAL.SCR", "ATZ\r\nraw\x1A\n"},
                                    {"VRLSLISP.LOG", "log\r\n"}}),
         .expected = kvo21Head + optionLine("ISPCHAN", "3") + optionLine("SCRFNM", "dial.scr") +
                     "\n\ndial.scr\n-----------\nATZ\r\nraw\x1A\n" +
                     "\n\nVRLSLISP.LOG\n-----------\n\nlog\n",
         .runs = {"copy /b VRLDIAG.TXT + dial.scr >nul",
                  "copy /b VRLDIAG.TXT + VRLSLISP.LOG > nul"}},
        {.label = "V2.1 with a script name of no file and no log",
         .kind = DOS,
         .files = with(kvo21Files, {{"VRLSLISP.MSG", slispMsg("NONE.SCR")}}),
         .expected = kvo21Head + optionLine("ISPCHAN", "3") + optionLine("SCRFNM", "NONE.SCR"),
         .runs = {}},
        {.label = "V2.1 without SCRFNM",
         .kind = DOS,
         .files = with(kvo21Files, {{"VRLSLISP.MSG", optionFile({{"ISPCHAN", "2"}})}}),
         .expected = kvo21Head + optionLine("ISPCHAN", "2") + optionLine("SCRFNM", "(null)"),
         .runs = {}},
    };
    for (const InternetCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a new tree, so the report and files of one case cannot affect the
        // detection in the next.
        Tree tree;
        tree.make(c.kind);
        for (const auto& [name, bytes] : c.files) tree.here(name, bytes);
        Outcome o = tree.run();
        // A failed run ends the whole test here, with the program's error output as the message,
        // because the report would mean little.
        ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
        // The expected text is written with "\n"; appended files keep their own bytes.
        std::string expected;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            // A line feed stays bare after CR or 0x1A. In "ATZ\r\nraw\x1A\n" the first one already
            // has its CR and the second belongs to the script's own bytes, so neither gains one;
            // the one after "log" does. The test i > 0 keeps the look back inside the string,
            // since most of these texts start with a line feed.
            bool raw = c.expected[i] == '\n' && i > 0 &&
                       (c.expected[i - 1] == '\r' || c.expected[i - 1] == '\x1A');
            if (c.expected[i] == '\n' && !raw) expected += '\r';
            expected += c.expected[i];
        }
        EXPECT_EQ(internetPart(o.report), expected);
        // An empty list is a real expectation here: no append command may have run.
        EXPECT_EQ(laterRuns(o), c.runs);
        // The text checked here is the same in every case, which shows that the report carries on
        // normally after the internet part, whatever that part held.
        EXPECT_EQ(afterDuplicates(o.report), crlf("\nCould not log MEM output.\n"));
    }
}

// A script name that is no plain file name of the installation directory gets a note;
// nothing is run for it and nothing outside reaches the report.
TEST(InternetSummary, ScriptNamesThatAreNotPlainFileNames) {
    // The names fall into groups: paths and drives, wildcards, characters with a meaning in a copy
    // command, names longer than 8.3 (TOOLONGNAME has 11 characters, SCRIPT has 6), the report
    // file itself in either letter case, and DOS devices, which keep their meaning with an
    // extension. LINK.SCR looks like a plain name and is refused for what it is on disk.
    const std::vector<std::string> names = {
        "C:\\AUTOEXEC.BAT",
        "..\\SECRET.TXT",
        "C:SECRET.TXT",
        "\\SECRET.TXT",
        "SUB/DIAL.SCR",
        "*.SCR",
        "DIAL?.SCR",
        "A>B",
        "A<B",
        "A|B",
        "A+B",
        "A;B",
        "A,B",
        "A=B",
        "TOOLONGNAME.SCR",
        "DIAL.SCRIPT",
        "VRLDIAG.TXT",
        "vrldiag.txt",
        "NUL",
        "con.scr",
        "A\"B",
        "LINK.SCR",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Tree tree;
        tree.make(DOS);
        // Many of the names are given something real to reach, with text of its own. If such a
        // name were accepted, that text would turn up in the report instead of the name just
        // failing as a missing file.
        tree.onC("AUTOEXEC.BAT", "boot file\r\n");
        tree.onC("SECRET.TXT", "outside\r\n");
        tree.onC("BBS/SUB/DIAL.SCR", "sub\r\n");
        // This file matches both "*.SCR" and "DIAL?.SCR", so the wildcards are not refused merely
        // for want of a match. A and B do the same for names such as "A+B".
        tree.here("DIAL1.SCR", "one\r\n");
        tree.here("A", "a\r\n");
        tree.here("B", "b\r\n");
        for (const auto& [n, bytes] : Files(kvo21Files)) tree.here(n, bytes);
        tree.here("VRLSLISP.MSG", slispMsg(name));
        // The link lies in the installation directory but leads to a file outside it, so a check
        // of the spelling alone would let it through.
        ASSERT_EQ(symlink((tree.c() / "SECRET.TXT").c_str(), (tree.install() / "LINK.SCR").c_str()),
                  0);
        tree.here("VRLSLISP.LOG", "log\r\n");
        Outcome o;
        // An ASSERT that fails inside a helper ends only that helper. The wrapper passes the
        // failure on, so the checks below never look at an unfilled Outcome.
        ASSERT_NO_FATAL_FAILURE(runLeavingAsItWas(tree, tree.c(), o));
        // The refused name still shows in its option line, the note takes the place of the script,
        // and the log follows as usual. Comparing the whole text also proves that nothing from the
        // other files got in. Plain crlf is enough because no raw file bytes are expected here.
        EXPECT_EQ(internetPart(o.report),
                  crlf(kvo21Head + optionLine("ISPCHAN", "3") + optionLine("SCRFNM", name) +
                       "\n\nScript file name not valid: " + name + "\n" +
                       "\n\nVRLSLISP.LOG\n-----------\n\nlog\n"));
        // The log's append must be the first later command, which leaves no room for a script
        // command before it. The log exists in every tree here, so a command is expected for front
        // to return.
        EXPECT_EQ(laterRuns(o).front(), "copy /b VRLDIAG.TXT + VRLSLISP.LOG > nul");
    }
}

// The name's trailing blanks are not part of it.
TEST(InternetSummary, ScriptNameWithTrailingBlanks) {
    Tree tree;
    tree.make(DOS);
    for (const auto& [n, bytes] : Files(kvo21Files)) tree.here(n, bytes);
    // The line is written out by hand with three blanks inside the braces, after the name.
    tree.here("VRLSLISP.MSG", "Item ISPCHAN {3}\r\nItem SCRFNM {DIAL.SCR   }\r\n");
    tree.here("DIAL.SCR", "ATZ\r\n");
    Outcome o = tree.run();
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    // The heading must hold the trimmed name directly before the line end. A search is used
    // because only the script's part matters here.
    EXPECT_NE(internetPart(o.report).find(crlf("\n\nDIAL.SCR\n-----------\nATZ\n")),
              std::string::npos)
        << internetPart(o.report);
    // The command uses the trimmed name as well. It is the only one, since this tree has no
    // VRLSLISP.LOG.
    EXPECT_EQ(laterRuns(o), (std::vector<std::string>{"copy /b VRLDIAG.TXT + DIAL.SCR >nul"}));
}

}  // namespace
}  // namespace app
