// The hardware setup, Equinox and setup-port sections run in-process: the records they
// leave, the report text they write and the progress marks they draw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "context/run_context.h"
#include "context/run_tables.h"
#include "e2e_support.h"
#include "platform/dosfs.h"
#include "platform/ports.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "sections/sections.h"
#include "support/text.h"

namespace {

// Runs three report sections and the UART probe in-process and compares the records, report text
// and screen cells they leave. The hardware and Equinox tests write an option file into an
// InstallDir, pass a small adapter to run, and then check the returned text and the records in the
// context. The setup-port test skips the option file and puts its channel-group records and
// simulated UART banks in directly. The current directory, drive mapping and port settings belong
// to the whole process, so the fixture restores the first two and the port tests reset the third.
struct Rec {
    int16_t group, channels, basePort, channelOffset, unprobed;
    bool operator==(const Rec&) const = default;
};

// gtest uses this to print records when a comparison fails; without it they would show as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "{" << r.group << "," << r.channels << "," << r.basePort << "," << r.channelOffset
              << "," << r.unprobed << "}";
}

// Writes one "NAME {value}" line per pair, in the order given, so {"GROUP1", "MODEM"} becomes
// "GROUP1 {MODEM}" and CR LF. Values go in unescaped, and an empty list gives an empty file.
std::string options(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string s;
    for (const auto& [name, value] : items) s += name + " {" + value + "}\r\n";
    return s;
}

// The sections take different parameters; this and the next two adapters give them the one
// signature that InstallDir::run accepts.
void hardwareSetup(RunContext& c) {
    writeHardwareSetup(c.report, c.progress, c.installation, c.hardware);
}
void equinoxSettings(RunContext& c) { writeEquinoxSettings(c.report, c.progress); }
void setupPorts(RunContext& c) { writeSetupPorts(c.report, c.installation, c.hardware); }

// A temporary installation directory made current, with the drives mapped for it, the
// progress window's origin set and a fresh run context.
struct InstallDir {
    // Members are destroyed in reverse order and only after the destructor's body, so the process
    // has left the directory before tree goes, and tables outlives the context it was lent to.
    e2e::TempTree tree;
    char oldDir[4096] = {};
    RunTables tables;
    RunContext context;
    // The old directory has to be read before chdir, or the destructor would return to the
    // temporary one. The drives are mapped after chdir so that they follow the new directory. The
    // checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor.
    InstallDir() {
        tables.lendTo(context);
        EXPECT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        EXPECT_EQ(chdir(tree.root.c_str()), 0);
        plat::initDrives();
        setupVideo();
        setBoxOrigin(13, 9);
        context.progress.remaining = 5;  // the hardware block: window row 1
        copyBounded(context.installation.mainOptionFile, "QXSZORVA.MSG",
                    sizeof context.installation.mainOptionFile);
    }
    // The same order as on the way in: first the directory, then the drives mapped again from it,
    // so that the next test does not start with drives set up for this tree.
    ~InstallDir() {
        EXPECT_EQ(chdir(oldDir), 0);
        plat::initDrives();
    }
    // The number is cast without a range check, which lets the case tables use plain integers.
    void kind(int16_t k) { context.installation.kind = static_cast<InstallationKind>(k); }
    // Each run gets a new temporary stream, so the returned text is that of this run alone. The
    // rest of the context is kept, and the tests of a second run and of hand-made records depend
    // on that.
    std::string run(void (*section)(RunContext&)) {
        context.report = Report(std::tmpfile());
        section(context);
        return e2e::readStream(context.report.stream());
    }
    // Copies only the first groupCount entries, in array order; a count of zero gives an empty
    // vector. Entries past the count are ignored even if an earlier run filled them.
    std::vector<Rec> filled() const {
        std::vector<Rec> v;
        for (int i = 0; i < context.hardware.groupCount; ++i) {
            const ChannelGroup& g = context.hardware.groups[static_cast<std::size_t>(i)];
            v.push_back({g.group, g.channels, g.basePort, g.channelOffset, g.unprobed});
        }
        return v;
    }
};

// The number is padded to two digits, so group 1 reads "01". The buffer leaves room for a type of
// 24 characters; snprintf would cut a longer one and lose the line end.
std::string heading(int n, const char* type) {
    char s[48];
    std::snprintf(s, sizeof s, "\nChannel group %02d is: %s\n", n, type);
    return s;
}

// Each case gives a kind and its options, and expects one record per MODEM or SERIAL group,
// whatever the letter case. Other types, such as LAN or X.25, leave no record, so record index and
// group number can differ.
TEST(HardwareSetup, RecordsByKind) {
    struct Case {
        const char* name;
        int16_t kind;
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<Rec> records;
        int16_t equinox;
    };
    std::vector<std::pair<std::string, std::string>> allNone;
    for (int n = 1; n <= 16; ++n) allNone.push_back({"GROUP" + std::to_string(n), "<NONE>"});
    // Addresses and offsets are read as hex and channel counts as decimal, all kept in 16 bits:
    // "10000" becomes 0, "FFFF" becomes -1, and "70000" becomes 70000 - 65536 = 4464. A missing
    // address gives -1 and a missing count 0. For MULTI, a missing offset or one like "8h" gives
    // -1, while SINGLE leaves the offset of a fresh record at 0. A type other than MULTI or
    // SINGLE, or none, sets unprobed to 1, and "eqxsst" also sets the equinox flag.
    const Case cases[] = {
        {.name = "every group <NONE>", .kind = 4, .items = allNone, .records = {}, .equinox = 0},
        {.name = "NT server: no Address or Hardware type line, the record filled all the same",
         .kind = 3,
         .items = {{"GROUP1", "MODEM"},
                   {"NUMBR1", "4"},
                   {"ADDR1", "2a0"},
                   {"HTYPE1", "Multi"},
                   {"CHOFF1", "10"},
                   {"GROUP2", "SERIAL"},
                   {"NUMBR2", "1"},
                   {"ADDR2", "3F8"},
                   {"HTYPE2", "eqxsst"},
                   {"GROUP3", "MODEM"}},
         .records = {{1, 4, 0x2A0, 0x10, 0}, {2, 1, 0x3F8, 0, 1}, {3, 0, -1, 0, 1}},
         .equinox = 1},
        {.name = "five serial groups among others, in group order",
         .kind = 2,
         .items = {{"GROUP1", "LAN"},    {"GROUP2", "MODEM"},  {"NUMBR2", "2"},
                   {"ADDR2", "100"},     {"HTYPE2", "SINGLE"}, {"GROUP3", "TCP/IP"},
                   {"GROUP4", "serial"}, {"NUMBR4", "-1"},     {"ADDR4", "10000"},
                   {"HTYPE4", "MULTI"},  {"CHOFF4", "8h"},     {"GROUP5", "X.25"},
                   {"GROUP7", "Modem"},  {"NUMBR7", "70000"},  {"ADDR7", "FFFF"},
                   {"HTYPE7", "SINGLE"}, {"GROUP9", "SERIAL"}, {"HTYPE9", "DIGI"},
                   {"GROUP16", "MODEM"}, {"ADDR16", "2E8"},    {"HTYPE16", "MULTI"}},
         .records = {{2, 2, 0x100, 0, 0},
                     {4, -1, 0, -1, 0},
                     {7, 4464, -1, 0, 0},
                     {9, 0, -1, 0, 1},
                     {16, 0, 0x2E8, -1, 0}},
         .equinox = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case matters because records outlive a run: fields left by one case
        // could otherwise show up in the next.
        InstallDir dir;
        dir.kind(c.kind);
        dir.tree.write("QXSZORVA.MSG", options(c.items));
        dir.context.hardware.groupCount = 7;  // a run starts its count afresh
        std::string out = dir.run(hardwareSetup);
        EXPECT_EQ(dir.filled(), c.records);
        EXPECT_EQ(dir.context.hardware.equinox, c.equinox);
        // With no records the whole text is predictable: the title and sixteen headings. The other
        // cases are judged mainly by their records.
        if (c.records.empty()) {
            std::string want = "\nHardware Setup\n--------------\n";
            for (int n = 1; n <= 16; ++n) want += heading(n, "<NONE>");
            EXPECT_EQ(out, want);
        }
        // Kind 3 drops two lines from the text although the record still holds the address. The
        // offset is printed as written, "10", while the record holds 0x10, and options absent from
        // the file print as "(null)".
        if (c.kind == 3) {
            EXPECT_EQ(out.find("Address:"), std::string::npos);
            EXPECT_EQ(out.find("Hardware type:"), std::string::npos);
            EXPECT_NE(out.find("     Channel offset: 10\n        Init string: (null)\n"
                               "        Device Name: (null)\n"),
                      std::string::npos);
        }
    }
}

// A field that a run does not write keeps what an earlier run left in it.
TEST(HardwareSetup, SecondRunKeepsFieldsItDoesNotWrite) {
    // One fixture serves both runs, so the second one writes over the records of the first.
    InstallDir dir;
    dir.kind(4);
    dir.tree.write("QXSZORVA.MSG", options({{"GROUP1", "MODEM"},
                                            {"HTYPE1", "DIGI"},
                                            {"GROUP2", "MODEM"},
                                            {"HTYPE2", "MULTI"},
                                            {"CHOFF2", "8"}}));
    dir.run(hardwareSetup);
    dir.tree.write("QXSZORVA.MSG", options({{"GROUP1", "SERIAL"},
                                            {"HTYPE1", "MULTI"},
                                            {"CHOFF1", "20"},
                                            {"GROUP2", "SERIAL"},
                                            {"HTYPE2", "single"}}));
    dir.run(hardwareSetup);
    // Group 1 gets its new offset 0x20, but MULTI does not clear the unprobed mark that DIGI set.
    // Group 2 keeps offset 8 from its MULTI run because SINGLE does not write one. Address and
    // count are written every time, here with their values for a missing option, -1 and 0.
    EXPECT_EQ(dir.filled(), (std::vector<Rec>{{1, 0, -1, 0x20, 1}, {2, 0, -1, 8, 0}}));
}

// The extra line follows LANTYP and not the group type: an SPX group with NETBIOS gets none. IPXD
// brings the addresses, SPX and IPXV the SAP ID, in any letter case. Both group types are headed
// "LAN".
TEST(HardwareSetup, LanTypeDecidesTheExtraLine) {
    struct Case {
        const char* group;
        const char* lanType;  // null: no LANTYP option
        const char* extra;    // the line between Number and ECBs
    };
    const Case cases[] = {
        {"LAN", "IPXD", "      IPX addresses: 00000001\n"},
        {"lan", "ipxd", "      IPX addresses: 00000001\n"},
        {"SPX", "SPX", "             SAP ID: HOST\n"},
        {"LAN", "IpXv", "             SAP ID: HOST\n"},
        {"SPX", "NETBIOS", ""},
        {"LAN", "IPX", ""},
        {"LAN", nullptr, ""},
    };
    InstallDir dir;
    dir.kind(2);
    // Naming another main option file shows that the section reads the file named in the context
    // and not a fixed one.
    copyBounded(dir.context.installation.mainOptionFile, "BBSZORVA.MSG",
                sizeof dir.context.installation.mainOptionFile);
    std::vector<std::pair<std::string, std::string>> items;
    std::string want = "\nHardware Setup\n--------------\n";
    int n = 1;
    for (const Case& c : cases) {
        std::string k = std::to_string(n);
        items.push_back({"GROUP" + k, c.group});
        if (c.lanType) items.push_back({"LANTYP" + k, c.lanType});
        // Every group gets both the address and the SAP name, so only the LAN type can decide
        // which of them is printed.
        items.insert(items.end(), {{"START" + k, k},
                                   {"NUMBR" + k, "2"},
                                   {"IPXADDR" + k, "00000001"},
                                   {"SAPNAM" + k, "HOST"},
                                   {"NUMECB" + k, "12"}});
        // The expected text grows in the same loop as the options, which keeps group numbers and
        // order in step when a case is added.
        want += heading(n, "LAN") + "           LAN type: " + (c.lanType ? c.lanType : "(null)") +
                "\n              Start: " + k + "\n             Number: 2\n" + c.extra +
                "               ECBs: 12\n";
        ++n;
    }
    for (; n <= 16; ++n) {
        items.push_back({"GROUP" + std::to_string(n), "<none>"});
        want += heading(n, "<NONE>");
    }
    dir.tree.write("BBSZORVA.MSG", options(items));
    EXPECT_EQ(dir.run(hardwareSetup), want);
    // LAN groups print their details but add no channel-group record.
    EXPECT_EQ(dir.context.hardware.groupCount, 0);
}

// The text is compared whole, so a board or group that is not in use must leave no trace. Only a
// full "yes", in any letter case, counts as in use; "Y" and "YESS" do not.
TEST(Equinox, SectionText) {
    const std::string head = "\n\nEquinox Settings\n----------------\n\n";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> items;
        std::string body;
    };
    // An address given for a board that is not in use is ignored, as with EQXADR2 in the second
    // case. For one in use, a missing value prints as "(null)" and does not suppress the entry.
    const Case cases[] = {
        {"empty file", {}, "Equinox memory address: (null)\n\n"},
        {"nothing in use",
         {{"EQXMEM", "C800"},
          {"EQXBRD1", "NO"},
          {"EQXBRD2", "Y"},
          {"EQXADR2", "300"},
          {"EQXGP1", "no"},
          {"EQXGP2", "YESS"},
          {"EQXBD2", "1"}},
         "Equinox memory address: C800\n\n"},
        {"boards and groups, values missing",
         {{"EQXMEM", "D000"},
          {"EQXBRD3", "yes"},
          {"EQXADR3", "2A0"},
          {"EQXBRD8", "YES"},
          {"EQXGP2", "Yes"},
          {"EQXBD2", "3"},
          {"EQXPT2", "9"},
          {"EQXGP10", "YES"},
          {"EQXPT10", "1"}},
         "Equinox memory address: D000\n\n"
         "Equinox board 03 is being used\n\n               Address: 2A0\n\n"
         "Equinox board 08 is being used\n\n               Address: (null)\n\n"
         "Channel group 02 is using Equinox.\n\n         Equinox board: 3\n         Starting port: 9\n\n"
         "Channel group 10 is using Equinox.\n\n         Equinox board: (null)\n         Starting port: 1\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallDir dir;
        dir.tree.write("EQXSST.MSG", options(c.items));
        EXPECT_EQ(dir.run(equinoxSettings), head + c.body);
    }
}

// Board marks at window columns 35-42 and group marks at 39-54 of the progress row, each
// in 0x1B, with the attribute back at 0x1F afterwards.
TEST(Equinox, ProgressMarks) {
    InstallDir dir;
    // An empty file is enough, since the marks show progress through the boards and groups and do
    // not depend on what is found.
    dir.tree.write("EQXSST.MSG", "");
    uint8_t* screen = plat::videoMemory();
    // Cleared after the fixture has set up the screen, so any nonzero byte in the row comes from
    // the section itself.
    std::memset(screen, 0, plat::kScreenBytes);
    dir.run(equinoxSettings);
    const int row = 9 + 1;
    for (int col = 0; col < 80; ++col) {
        // A cell is two bytes, character then attribute, in rows of 80. The first mark, at column
        // 13 + 35 = 48 of row 10, is at byte (10 * 80 + 48) * 2 = 1696.
        const uint8_t* cell = screen + (row * 80 + col) * 2;
        // The board and group ranges overlap at 39 to 42, so together they form one unbroken run,
        // screen columns 48 to 67.
        bool mark = col >= 13 + 35 && col <= 13 + 54;
        EXPECT_EQ(cell[0], mark ? 0xFE : 0) << col;
        EXPECT_EQ(cell[1], mark ? 0x1B : 0) << col;
    }
    EXPECT_EQ(textAttribute(), 0x1F);
}

TEST(SetupPorts, RecordsAsTheyStand) {
    InstallDir dir;
    dir.kind(4);
    plat::Settings& s = plat::mutableSettings();
    s.ports = plat::PortMode::Banks;
    // Each bank is a base port, a UART model and a line status. Ports without a bank, such as
    // 0x2A0, act as if nothing were there.
    s.banks = {{0x2A8, plat::UartModel::U16550A, 0x60},
               {0x2B8, plat::UartModel::U16550, 0x61},
               {0x0000, plat::UartModel::U8250, 0x60},
               {0x3F8, plat::UartModel::U16450, 0x62}};
    plat::portsInit();
    const ChannelGroup recs[] = {
        {3, 4, 0x2A0, 8, 0},   // MULTI: 2A0, 2A8, 2B0, 2B8
        {5, -2, 0x3F8, 8, 0},  // no channels: the heading alone
        {6, 2, 0x3E8, 8, 1},   // not probed at all
        {7, 2, -8, 8, 0},      // FFF8, then 0000 (16-bit wrap)
        {9, 1, 0x3F8, 0, 0},   // line error: not detected
        {11, 1, 0x2A8, 0, 0},  // beyond the count
    };
    // The records are copied as raw bytes over the start of the array, in place of a hardware
    // setup run.
    std::memcpy(dir.context.hardware.groups.data(), recs, sizeof recs);
    // The sixth record points at 0x2A8, which has a working 16550A, so a section that ignored the
    // count would report it as detected.
    dir.context.hardware.groupCount = 5;
    std::string out = dir.run(setupPorts);
    // The settings are shared by the whole process; without this reset later tests would still
    // find these banks.
    s.banks.clear();
    s.ports = plat::PortMode::None;
    plat::portsInit();
    // Group 6 is missing altogether, heading included, while group 5 keeps its heading with no
    // ports below it.
    EXPECT_EQ(out,
              "\n\nPorts defined in hardware setup\n-------------------------------\n"
              "\n\nChannel group 3\n---------------\n"
              "\nUART not detected at 02A0, but defined."
              "\nUART detected at 02A8 -\t16550 UART type."
              "\nUART not detected at 02B0, but defined."
              "\nUART detected at 02B8 -\tNon-16550 UART type."
              "\n\nChannel group 5\n---------------\n"
              "\n\nChannel group 7\n---------------\n"
              "\nUART not detected at FFF8, but defined."
              "\nUART detected at 0000 -\tNon-16550 UART type."
              "\n\nChannel group 9\n---------------\n"
              "\nUART not detected at 03F8, but defined.\n\n");
}

// Only the 16550A counts as a 16550; the plain 16550 is reported as Other, like the 16450 and
// 8250. Status 0x61 does not change the result, but 0x62 makes even a 16550A come out as None, as
// does a port with no bank.
TEST(UartProbe, ResultByModelAndLineStatus) {
    plat::Settings& s = plat::mutableSettings();
    s.ports = plat::PortMode::Banks;
    s.banks = {{0x3F8, plat::UartModel::U16550A, 0x60}, {0x2F8, plat::UartModel::U16550, 0x60},
               {0x3E8, plat::UartModel::U16450, 0x61},  {0x2E8, plat::UartModel::U8250, 0x60},
               {0x300, plat::UartModel::U16550A, 0x61}, {0x308, plat::UartModel::U16550A, 0x62}};
    plat::portsInit();
    const struct {
        uint16_t port;
        UartResult result;
    } cases[] = {
        {0x3F8, UartResult::Uart16550}, {0x2F8, UartResult::Other},     {0x3E8, UartResult::Other},
        {0x2E8, UartResult::Other},     {0x300, UartResult::Uart16550}, {0x308, UartResult::None},
        {0x310, UartResult::None},
    };
    for (const auto& c : cases) EXPECT_EQ(probeUart(c.port), c.result) << std::hex << c.port;
    s.banks.clear();
    s.ports = plat::PortMode::None;
    plat::portsInit();
}

}  // namespace
