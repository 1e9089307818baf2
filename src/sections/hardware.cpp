// The hardware setup: the settings of the 16 channel groups, and the channel-group
// records that the port probing works from.
#include <cstdio>

#include "driver/state.h"
#include "sections/sections.h"
#include "support/options.h"
#include "support/text.h"

ChannelGroup* channelGroups = nullptr;
int16_t channelGroupCount = 0;
int16_t equinoxFlag = 0;

namespace {

// The option of a setting for group n: its prefix followed by n in decimal.
const char* groupOption(const char* prefix, int n) {
    static char name[16];
    std::snprintf(name, sizeof name, "%s%d", prefix, n);
    return findOption(mainOptionFile, name);
}

// One value line: the label comes with the format; the value is looked up for group n.
void valueLine(const char* format, const char* prefix, int n) {
    std::fprintf(reportFile, format, orNull(groupOption(prefix, n)));
}

void startAndNumber(int n) {
    valueLine("              Start: %s\n", "START", n);
    valueLine("             Number: %s\n", "NUMBR", n);
}

void serialBlock(int n, const char* heading) {
    std::fprintf(reportFile, heading, n);
    ChannelGroup& rec = channelGroups[channelGroupCount];
    rec.group = static_cast<int16_t>(n);
    valueLine("              Start: %s\n", "START", n);
    const char* number = groupOption("NUMBR", n);
    std::fprintf(reportFile, "             Number: %s\n", orNull(number));
    rec.channels = decimalValue(number);
    const char* address = groupOption("ADDR", n);
    if (installationKind != 3) std::fprintf(reportFile, "            Address: %s\n", orNull(address));
    rec.basePort = parseHexAddress(address);
    valueLine("               Baud: %s\n", "BAUD", n);
    valueLine("               Lock: %s\n", "LOCK", n);
    valueLine("             Duplex: %s\n", "DUPLX", n);
    const char* type = groupOption("HTYPE", n);
    if (installationKind != 3) std::fprintf(reportFile, "      Hardware type: %s\n", orNull(type));
    bool multi = type && sameText(type, "MULTI");
    bool single = type && sameText(type, "SINGLE");
    bool equinox = type && sameText(type, "EQXSST");
    if (!multi && !single) rec.unprobed = 1;   // not probed by the port sections
    if (equinox) equinoxFlag = 1;
    if (multi) {
        const char* offset = groupOption("CHOFF", n);
        rec.channelOffset = parseHexAddress(offset);
        std::fprintf(reportFile, "     Channel offset: %s\n", orNull(offset));
    }
    valueLine("        Init string: %s\n", "INIT", n);
    if (installationKind == 3) valueLine("        Device Name: %s\n", "DEVNAM", n);
    ++channelGroupCount;
}

void lanBlock(int n) {
    std::fprintf(reportFile, "\nChannel group %02d is: LAN\n", n);
    const char* lanType = groupOption("LANTYP", n);
    std::fprintf(reportFile, "           LAN type: %s\n", orNull(lanType));
    bool ipxd = lanType && sameText(lanType, "IPXD");
    bool sap = lanType && (sameText(lanType, "SPX") || sameText(lanType, "IPXV"));
    startAndNumber(n);
    if (ipxd) valueLine("      IPX addresses: %s\n", "IPXADDR", n);
    if (sap) valueLine("             SAP ID: %s\n", "SAPNAM", n);
    valueLine("               ECBs: %s\n", "NUMECB", n);
}

void x25Block(int n) {
    static const struct { const char* format; const char* prefix; } lines[] = {
        {"               Card: %s\n", "CARD"},  {"               Line: %s\n", "LINE"},
        {"                LCN: %s\n", "LCN"},   {"               echo: %s\n", "ECHO"},
        {"              x3par: %s\n", "X3PAR"}, {"              x3mor: %s\n", "X3MOR"},
        {"              kCHAR: %s\n", "KCHAR"}, {"               kpak: %s\n", "KPAK"},
        {"               kdec: %s\n", "KSEC"},
    };
    std::fprintf(reportFile, "\nChannel group %02d is: X.25\n", n);
    startAndNumber(n);
    for (const auto& line : lines) valueLine(line.format, line.prefix, n);
}

enum GroupType { T_NONE, T_MODEM, T_LAN, T_TCPIP, T_SERIAL, T_X25, T_UNKNOWN };

GroupType groupType(const char* value) {
    if (!value) return T_UNKNOWN;
    if (sameText(value, "<NONE>")) return T_NONE;
    if (sameText(value, "MODEM")) return T_MODEM;
    if (sameText(value, "LAN") || sameText(value, "SPX")) return T_LAN;
    if (sameText(value, "TCP/IP")) return T_TCPIP;
    if (sameText(value, "SERIAL")) return T_SERIAL;
    if (sameText(value, "X.25")) return T_X25;
    return T_UNKNOWN;
}

}  // namespace

int16_t parseHexAddress(const char* text) {
    if (!text) return -1;
    uint16_t value = 0;
    int digits = 0;
    const char* p = text;
    for (;; ++p) {
        char c = *p;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else break;
        value = static_cast<uint16_t>(value * 16u + static_cast<unsigned>(d));
        ++digits;
    }
    if (digits == 0 || (*p != 0 && *p != ' ')) return -1;
    return static_cast<int16_t>(value);
}

int16_t decimalValue(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (isBlank(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint16_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
    if (negative) value = static_cast<uint16_t>(0u - value);
    return static_cast<int16_t>(value);
}

void writeHardwareSetup() {
    std::fprintf(reportFile, "\nHardware Setup\n--------------\n");
    channelGroupCount = 0;
    for (int n = 1; n <= 16; ++n) {
        progressMark(20 + (n - 1));
        const char* value = groupOption("GROUP", n);
        if (!value) std::fprintf(reportFile, "\nChannel group %02d cannot be found!\n", n);
        switch (groupType(value)) {
            case T_NONE: std::fprintf(reportFile, "\nChannel group %02d is: <NONE>\n", n); break;
            case T_MODEM: serialBlock(n, "\nChannel group %02d is: MODEM\n"); break;
            case T_SERIAL: serialBlock(n, "\nChannel group %02d is: SERIAL\n"); break;
            case T_LAN: lanBlock(n); break;
            case T_TCPIP:
                std::fprintf(reportFile, "\nChannel group %02d is: TCP/IP\n", n);
                startAndNumber(n);
                break;
            case T_X25: x25Block(n); break;
            case T_UNKNOWN: std::fprintf(reportFile, "\nChannel group %02d is: <Unknown>\n", n); break;
        }
    }
}
