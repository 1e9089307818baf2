// Internet add-on summary: which add-on is installed and the options of its files.
#include <cstdio>

#include "sections/sections.h"
#include "support/files.h"
#include "support/options.h"
#include "support/text.h"

namespace {

// One option file and the options written from it, in order.
struct OptionFile {
    const char* file;
    const char* const* names;
    int count;
};

void writeOptionLine(Report& report, const char* file, const char* name) {
    report.print("%19.19s: %s\n", name, orNull(findOption(file, name)));
}

// The option lines of a file that exists, else its not-found line.
bool writeOptionFile(Report& report, const OptionFile& f) {
    if (!fileExists(f.file)) {
        report.print("\n%s not found.\n", f.file);
        return false;
    }
    for (int i = 0; i < f.count; ++i) writeOptionLine(report, f.file, f.names[i]);
    return true;
}

const char* const kvoDns[] = {"HOSTNAM", "DOMAIN", "IPNSVR"};
const char* const kvo2Tcpip[] = {"MAXSOCK", "ETHMETH", "ODIBRD", "ODIVEC", "PKTVEC",
                                 "IPADDR",  "NETMASK", "IPROUT", "NETMTU"};
const char* const kvo21Tcpip[] = {"MAXSOCK", "IPADDR", "NETMTU"};
const char* const kvoNntp[] = {"NNTNSVR", "NNTIHST"};
const char* const kvoSmtp[] = {"SMTIHST"};
const char* const kvoScp[] = {"SCPMAX", "USERIPS"};
const char* const kvoScpAddress[] = {"SCPIP", "SCPMASK", "SCPMTU"};
const char* const kvoPop3[] = {"POP3ONL"};

void writeKvo2(Report& report) {
    report.put("\n\nKVO V2 Information\n------------------\n\n");
    writeOptionFile(report, {"VRLDNS.MSG", kvoDns, 3});
    writeOptionFile(report, {"VRLTCPIP.MSG", kvo2Tcpip, 9});
    writeOptionFile(report, {"VRLNNTP.MSG", kvoNntp, 2});
    writeOptionFile(report, {"VRLSMTP.MSG", kvoSmtp, 1});
    if (writeOptionFile(report, {"VRLSCP.MSG", kvoScp, 2})) {
        // The address lines belong only to installations that give users their own IPs.
        const char* userIps = findOption("VRLSCP.MSG", "USERIPS");
        if (userIps && sameText(userIps, "YES"))
            for (const char* name : kvoScpAddress) writeOptionLine(report, "VRLSCP.MSG", name);
    }
    writeOptionFile(report, {"VRLPOP3.MSG", kvoPop3, 1});
}

// The script name is kept for the script-and-log step; option values last only until
// the next lookup. The room is the option lookup's own, so nothing is cut.
char scriptName[201];

void writeKvo21(Report& report) {
    report.put("\n\nKVO V2.1 Information\n--------------------\n\n");
    writeOptionFile(report, {"VRLDNS.MSG", kvoDns, 3});
    writeOptionFile(report, {"VRLTCPIP.MSG", kvo21Tcpip, 3});
    writeOptionFile(report, {"VRLNNTP.MSG", kvoNntp, 2});
    writeOptionFile(report, {"VRLSMTP.MSG", kvoSmtp, 1});
    writeOptionFile(report, {"VRLPOP3.MSG", kvoPop3, 1});
    const char* script = nullptr;
    if (!fileExists("VRLSLISP.MSG")) {
        report.put("\nVRLSLISP.MSG not found.\n");
    } else {
        if (const char* value = findOption("VRLSLISP.MSG", "SCRFNM")) {
            copyBounded(scriptName, value, sizeof scriptName);
            script = scriptName;
        }
        writeOptionLine(report, "VRLSLISP.MSG", "ISPCHAN");
        writeOptionLine(report, "VRLSLISP.MSG", "SCRFNM");
    }
    appendScriptAndLog(report, script);
}

// The RDU files index one list of option names.
const char* const rduNames[14] = {"USEALS",   "ALSLGN", "HOSTNAM", "DOMAIN", "IPNSVR",
                                  "SVRONL",   "SMTRSD", "SMTUND",  "SMTTMO", "MAXHOPS",
                                  "SMTDHOST", "IPADDR", "WEBPORT", "FANCHK"};
struct RduFile {
    const char* file;
    int16_t start, count;
};
const RduFile rduFiles[7] = {
    {"VRLALIAS.MSG", 0, 2},  {"VRLDNS.MSG", 2, 4},   {"VRLSMTP.MSG", 6, 3}, {"VRLSMTPD.MSG", 9, 2},
    {"VRLTCPIP.MSG", 11, 1}, {"VRLWEBD.MSG", 12, 1}, {"VRLFTPD.MSG", 13, 1}};

void writeRdu(Report& report) {
    // Three line feeds before this heading, two before the others: the report keeps it on purpose.
    report.put("\n\n\nRDU QX 3.x Information\n----------------------\n\n");
    for (const RduFile& f : rduFiles)
        writeOptionFile(report, {f.file, rduNames + f.start, f.count});
}

enum class AddOn { None, Kvo1, Kvo2, Rdu };

}  // namespace

void writeInternetSummary(Report& report, const Installation& installation) {
    AddOn addOn = AddOn::None;
    if (fileExists("VRLNETA.DLL")) addOn = AddOn::Kvo1;
    if (fileExists("VRLNETB.DLL")) addOn = AddOn::Kvo2;
    if (installation.isNtServer()) addOn = AddOn::Rdu;
    switch (addOn) {
    case AddOn::None: report.put("\n\nInternet not detected on system.\n"); break;
    case AddOn::Kvo1: report.put("\n\nKVO 1.0/1.01 detected.\n"); break;
    case AddOn::Kvo2:
        if (fileExists("VRLTCPIP.MDF"))
            writeKvo2(report);
        else if (fileExists("VRLSLISP.MDF"))
            writeKvo21(report);
        break;
    case AddOn::Rdu: writeRdu(report); break;
    }
}
