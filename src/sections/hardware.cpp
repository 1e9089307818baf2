// The hardware setup: the settings of the 16 channel groups, and the channel-group
// records that the port probing works from.
#include <cstdio>

#include "sections/sections.h"
#include "support/options.h"
#include "support/text.h"

namespace {

// What the steps of one hardware setup write to and read from.
struct Setup {
    Report& report;
    const Installation& installation;
    // A const Setup still lets the steps write here, since constness does not pass through a
    // reference member.
    HardwareFacts& hardware;
};

// The option of a setting for group n: its prefix followed by n in decimal.
const char* groupOption(const Setup& s, const char* prefix, int n) {
    // One buffer serves every call, so each name overwrites the one before. The longest prefix
    // used here, IPXADDR, makes nine characters with a two-digit group, well within 16.
    static char name[16];
    std::snprintf(name, sizeof name, "%s%d", prefix, n);
    return findOption(s.installation.mainOptionFile, name);
}

// One value line: the label comes with the format; the value is looked up for group n.
void valueLine(const Setup& s, const char* format, const char* prefix, int n) {
    s.report.print(format, orNull(groupOption(s, prefix, n)));
}

// Serial groups do not use this pair, because serialBlock must also parse the number it prints.
void startAndNumber(const Setup& s, int n) {
    valueLine(s, "              Start: %s\n", "START", n);
    valueLine(s, "             Number: %s\n", "NUMBR", n);
}

// Prints one modem or serial group and fills the next free record for writeSetupPorts. An option
// value lasts only until the next lookup, so each one is printed and parsed before another is
// fetched.
void serialBlock(const Setup& s, int n, const char* heading) {
    s.report.print(heading, n);
    ChannelGroup& rec = s.hardware.groups[static_cast<std::size_t>(s.hardware.groupCount)];
    // Records are packed, so the index does not give the group: if group 1 is LAN and group 2 is
    // MODEM, record 0 holds group 2.
    rec.group = static_cast<int16_t>(n);
    valueLine(s, "              Start: %s\n", "START", n);
    const char* number = groupOption(s, "NUMBR", n);
    s.report.print("             Number: %s\n", orNull(number));
    rec.channels = decimalValue(number);
    const char* address = groupOption(s, "ADDR", n);
    if (!s.installation.isNtServer()) s.report.print("            Address: %s\n", orNull(address));
    // Parsed on NT as well, where only the printed line is left out.
    rec.basePort = parseHexAddress(address);
    valueLine(s, "               Baud: %s\n", "BAUD", n);
    valueLine(s, "               Lock: %s\n", "LOCK", n);
    valueLine(s, "             Duplex: %s\n", "DUPLX", n);
    const char* type = groupOption(s, "HTYPE", n);
    if (!s.installation.isNtServer()) s.report.print("      Hardware type: %s\n", orNull(type));
    // The type is reduced to flags now because the CHOFF lookup below ends the life of its value.
    bool multi = type && sameText(type, "MULTI");
    bool single = type && sameText(type, "SINGLE");
    bool equinox = type && sameText(type, "EQXSST");
    if (!multi && !single) rec.unprobed = 1;  // not probed by the port sections
    if (equinox) s.hardware.equinox = 1;
    if (multi) {
        const char* offset = groupOption(s, "CHOFF", n);
        // Distance between the ports of neighbouring channels: base 100 and offset 8 give 100, 108
        // and 110 (hex) for three channels.
        rec.channelOffset = parseHexAddress(offset);
        s.report.print("     Channel offset: %s\n", orNull(offset));
    }
    valueLine(s, "        Init string: %s\n", "INIT", n);
    if (s.installation.isNtServer()) valueLine(s, "        Device Name: %s\n", "DEVNAM", n);
    ++s.hardware.groupCount;
}

void lanBlock(const Setup& s, int n) {
    s.report.print("\nChannel group %02d is: LAN\n", n);
    const char* lanType = groupOption(s, "LANTYP", n);
    s.report.print("           LAN type: %s\n", orNull(lanType));
    // Both tests must come before startAndNumber, whose lookups replace the LANTYP value.
    bool ipxd = lanType && sameText(lanType, "IPXD");
    bool sap = lanType && (sameText(lanType, "SPX") || sameText(lanType, "IPXV"));
    startAndNumber(s, n);
    if (ipxd) valueLine(s, "      IPX addresses: %s\n", "IPXADDR", n);
    if (sap) valueLine(s, "             SAP ID: %s\n", "SAPNAM", n);
    valueLine(s, "               ECBs: %s\n", "NUMECB", n);
}

void x25Block(const Setup& s, int n) {
    // The labels' own case (echo, kCHAR, kpak) is the report's: it keeps them on purpose.
    static const struct {
        const char* format;
        const char* prefix;
    } lines[] = {
        {"               Card: %s\n", "CARD"},  {"               Line: %s\n", "LINE"},
        {"                LCN: %s\n", "LCN"},   {"               echo: %s\n", "ECHO"},
        {"              x3par: %s\n", "X3PAR"}, {"              x3mor: %s\n", "X3MOR"},
        {"              kCHAR: %s\n", "KCHAR"}, {"               kpak: %s\n", "KPAK"},
        {"               kdec: %s\n", "KSEC"},  // the report keeps this label for KSEC on purpose
    };
    s.report.print("\nChannel group %02d is: X.25\n", n);
    startAndNumber(s, n);
    for (const auto& line : lines) valueLine(s, line.format, line.prefix, n);
}

enum class GroupType { None, Modem, Lan, TcpIp, Serial, X25, Unknown };

// A missing option counts as Unknown, so such a group gets both the "cannot be found" line and the
// <Unknown> line.
GroupType groupType(const char* value) {
    if (!value) return GroupType::Unknown;
    if (sameText(value, "<NONE>")) return GroupType::None;
    if (sameText(value, "MODEM")) return GroupType::Modem;
    if (sameText(value, "LAN") || sameText(value, "SPX")) return GroupType::Lan;
    if (sameText(value, "TCP/IP")) return GroupType::TcpIp;
    if (sameText(value, "SERIAL")) return GroupType::Serial;
    if (sameText(value, "X.25")) return GroupType::X25;
    return GroupType::Unknown;
}

}  // namespace

// Reads hex digits up to the end of the text or a space. Null, a leading blank, no digits or any
// other trailing character gives -1: "3F8" is 1016, but "3F8h" is -1. "FFFF" also comes back as
// -1, so callers cannot tell it from a failure.
int16_t parseHexAddress(const char* text) {
    if (!text) return -1;
    uint16_t value = 0;
    int digits = 0;
    const char* p = text;
    for (;; ++p) {
        char c = *p;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        // Keeps the low 16 bits, so "12345" becomes 0x2345.
        value = static_cast<uint16_t>(value * 16u + static_cast<unsigned>(d));
        ++digits;
    }
    if (digits == 0 || (*p != 0 && *p != ' ')) return -1;
    // Addresses from 8000 hex up turn negative here; writeSetupPorts casts back to unsigned to
    // recover them.
    return static_cast<int16_t>(value);
}

// Skips blanks, takes an optional sign and stops at the first non-digit, so "16 ports" gives 16.
// Null or no digits gives 0, which leaves a group with no channels to probe.
int16_t decimalValue(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (isBlank(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Unsigned arithmetic makes overflow wrap instead of being undefined: "40000" ends as -25536.
    uint16_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
    if (negative) value = static_cast<uint16_t>(0u - value);
    return static_cast<int16_t>(value);
}

// Must run before writeSetupPorts, which reads the records gathered here.
void writeHardwareSetup(Report& report, ProgressWindow& progress, const Installation& installation,
                        HardwareFacts& hardware) {
    const Setup s{report, installation, hardware};
    report.print("\nHardware Setup\n--------------\n");
    // Restarts the packing at record 0; only serialBlock raises the count, at most once per group.
    hardware.groupCount = 0;
    for (int n = 1; n <= HardwareFacts::kMaxGroups; ++n) {
        progress.mark(n - 1);
        const char* value = groupOption(s, "GROUP", n);
        if (!value) s.report.print("\nChannel group %02d cannot be found!\n", n);
        // The value is classified before any block runs, as their own lookups would replace it.
        switch (groupType(value)) {
        case GroupType::None: s.report.print("\nChannel group %02d is: <NONE>\n", n); break;
        case GroupType::Modem: serialBlock(s, n, "\nChannel group %02d is: MODEM\n"); break;
        case GroupType::Serial: serialBlock(s, n, "\nChannel group %02d is: SERIAL\n"); break;
        case GroupType::Lan: lanBlock(s, n); break;
        case GroupType::TcpIp:
            s.report.print("\nChannel group %02d is: TCP/IP\n", n);
            startAndNumber(s, n);
            break;
        case GroupType::X25: x25Block(s, n); break;
        case GroupType::Unknown: s.report.print("\nChannel group %02d is: <Unknown>\n", n); break;
        }
    }
}
