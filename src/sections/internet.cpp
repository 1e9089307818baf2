// Internet add-on summary: which add-on is installed and the options of its files.
#include <cstdio>

#include "driver/state.h"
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

void writeOptionLine(const char* file, const char* name) {
    std::fprintf(reportFile, "%19.19s: %s\n", name, orNull(findOption(file, name)));
}

// The option lines of a file that exists, else its not-found line.
bool writeOptionFile(const OptionFile& f) {
    if (!fileExists(f.file)) {
        std::fprintf(reportFile, "\n%s not found.\n", f.file);
        return false;
    }
    for (int i = 0; i < f.count; ++i) writeOptionLine(f.file, f.names[i]);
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

void writeKvo2() {
    std::fputs("\n\nKVO V2 Information\n------------------\n\n", reportFile);
    writeOptionFile({"VRLDNS.MSG", kvoDns, 3});
    writeOptionFile({"VRLTCPIP.MSG", kvo2Tcpip, 9});
    writeOptionFile({"VRLNNTP.MSG", kvoNntp, 2});
    writeOptionFile({"VRLSMTP.MSG", kvoSmtp, 1});
    if (writeOptionFile({"VRLSCP.MSG", kvoScp, 2})) {
        // The address lines belong only to installations that give users their own IPs.
        const char* userIps = findOption("VRLSCP.MSG", "USERIPS");
        if (userIps && sameText(userIps, "YES"))
            for (const char* name : kvoScpAddress) writeOptionLine("VRLSCP.MSG", name);
    }
    writeOptionFile({"VRLPOP3.MSG", kvoPop3, 1});
}

// The script name is kept for the script-and-log step; option values last only until
// the next lookup. The room is the option lookup's own, so nothing is cut.
char scriptName[201];

void writeKvo21() {
    std::fputs("\n\nKVO V2.1 Information\n--------------------\n\n", reportFile);
    writeOptionFile({"VRLDNS.MSG", kvoDns, 3});
    writeOptionFile({"VRLTCPIP.MSG", kvo21Tcpip, 3});
    writeOptionFile({"VRLNNTP.MSG", kvoNntp, 2});
    writeOptionFile({"VRLSMTP.MSG", kvoSmtp, 1});
    writeOptionFile({"VRLPOP3.MSG", kvoPop3, 1});
    const char* script = nullptr;
    if (!fileExists("VRLSLISP.MSG")) {
        std::fputs("\nVRLSLISP.MSG not found.\n", reportFile);
    } else {
        if (const char* value = findOption("VRLSLISP.MSG", "SCRFNM")) {
            copyBounded(scriptName, value, sizeof scriptName);
            script = scriptName;
        }
        writeOptionLine("VRLSLISP.MSG", "ISPCHAN");
        writeOptionLine("VRLSLISP.MSG", "SCRFNM");
    }
    appendScriptAndLog(script);
}

// The RDU files index one list of option names.
const char* const rduNames[14] = {"USEALS", "ALSLGN", "HOSTNAM",  "DOMAIN",  "IPNSVR",
                                  "SVRONL", "SMTRSD", "SMTUND",   "SMTTMO",  "MAXHOPS",
                                  "SMTDHOST", "IPADDR", "WEBPORT", "FANCHK"};
struct RduFile {
    const char* file;
    int16_t start, count;
};
const RduFile rduFiles[7] = {{"VRLALIAS.MSG", 0, 2}, {"VRLDNS.MSG", 2, 4},
                             {"VRLSMTP.MSG", 6, 3},  {"VRLSMTPD.MSG", 9, 2},
                             {"VRLTCPIP.MSG", 11, 1}, {"VRLWEBD.MSG", 12, 1},
                             {"VRLFTPD.MSG", 13, 1}};

void writeRdu() {
    std::fputs("\n\n\nRDU QX 3.x Information\n----------------------\n\n", reportFile);
    for (const RduFile& f : rduFiles) writeOptionFile({f.file, rduNames + f.start, f.count});
}

enum AddOn { NONE, KVO1, KVO2, RDU };

}  // namespace

void writeInternetSummary() {
    AddOn addOn = NONE;
    if (fileExists("VRLNETA.DLL")) addOn = KVO1;
    if (fileExists("VRLNETB.DLL")) addOn = KVO2;
    if (installationKind == 3) addOn = RDU;
    switch (addOn) {
    case NONE:
        std::fputs("\n\nInternet not detected on system.\n", reportFile);
        break;
    case KVO1:
        std::fputs("\n\nKVO 1.0/1.01 detected.\n", reportFile);
        break;
    case KVO2:
        if (fileExists("VRLTCPIP.MDF"))
            writeKvo2();
        else if (fileExists("VRLSLISP.MDF"))
            writeKvo21();
        break;
    case RDU:
        writeRdu();
        break;
    }
}
