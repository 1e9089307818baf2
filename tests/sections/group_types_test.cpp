// Group types as the hardware setup tells them apart, and the records it fills.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/boxes.h"
#include "console/video.h"
#include "e2e_support.h"
#include "platform/dosfs.h"
#include "sections/sections.h"
#include "support/text.h"

namespace {

// One option file describes sixteen channel groups, a single call of writeHardwareSetup reads it,
// and both the report's headings and the filled records are checked against the table. A case's
// place in the table is its group number, and the other options are derived from that number, so
// each record can be traced to its group. The option file is found through the current directory,
// which the test changes before the call and restores before the checks.
TEST(GroupTypes, HeadingsAndRecords) {
    struct Case {
        const char* value;    // GROUPn's value; null: no such option
        const char* heading;  // what follows "Channel group nn"
        bool record;
    };
    const Case cases[] = {
        {"<NONE>", " is: <NONE>", false},
        {"<none>", " is: <NONE>", false},
        {"modem", " is: MODEM", true},
        {"Serial", " is: SERIAL", true},
        {"LAN", " is: LAN", false},
        {"spx", " is: LAN", false},
        {"TCP/IP", " is: TCP/IP", false},
        {"tcp/ip", " is: TCP/IP", false},
        {"x.25", " is: X.25", false},
        {"X25", " is: <Unknown>", false},
        {"Dial MODEM", " is: MODEM", true},   // the last word of the value counts
        {"MODEM ", " is: <Unknown>", false},  // a blank after the word stays with it
        {"", " is: <Unknown>", false},
        {"FAX", " is: <Unknown>", false},
        {nullptr, " cannot be found!", false},
        {"SERIAL", " is: SERIAL", true},
    };
    char oldDir[4096];
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    e2e::TempTree t;
    std::string file;
    for (int n = 1; n <= 16; ++n) {
        const Case& c = cases[n - 1];
        if (c.value) file += "GROUP" + std::to_string(n) + " {" + c.value + "}\n";
        file += "HTYPE" + std::to_string(n) + " {" + (n % 2 ? "MULTI" : "SINGLE") + "}\n";
        file += "NUMBR" + std::to_string(n) + " {" + std::to_string(n) + "}\n";
        // The digits run from 101 to 116 and are read as hexadecimal: group 3 has ADDR3 {103},
        // which is port 259.
        file += "ADDR" + std::to_string(n) + " {" + std::to_string(100 + n) + "}\n";
        file += "CHOFF" + std::to_string(n) + " {8}\n";
    }
    t.write("QXSZORVA.MSG", file);
    ASSERT_EQ(chdir(t.root.c_str()), 0);
    plat::initDrives();
    setupVideo();
    setBoxOrigin(13, 9);
    ChannelGroup records[HardwareFacts::kMaxGroups] = {};
    HardwareFacts hardware{.groups = records};
    Installation server{.kind = InstallationKind::DosServer};
    copyBounded(server.mainOptionFile, "QXSZORVA.MSG", sizeof server.mainOptionFile);
    Report report(std::tmpfile());
    ProgressWindow progress;
    writeHardwareSetup(report, progress, server, hardware);
    std::string out = e2e::readStream(report.stream());
    ASSERT_EQ(chdir(oldDir), 0);

    int filled = 0;
    for (int n = 1; n <= 16; ++n) {
        const Case& c = cases[n - 1];
        char head[40];
        std::snprintf(head, sizeof head, "\nChannel group %02d%s\n", n, c.heading);
        EXPECT_NE(out.find(head), std::string::npos) << n << ": " << head;
        // A group without its option gets two headings, first that it cannot be found and then
        // that it is unknown. Group 15 is the one here.
        if (!c.value) {
            std::snprintf(head, sizeof head, "\nChannel group %02d is: <Unknown>\n", n);
            EXPECT_NE(out.find(head), std::string::npos) << n;
        }
        if (c.record) {
            // Records are packed in group order with no gaps: groups 3, 4, 11 and 16 land in
            // records 0 to 3.
            const ChannelGroup& r = records[filled++];
            EXPECT_EQ(r.group, n);
            EXPECT_EQ(r.channels, n);
            EXPECT_EQ(r.basePort,
                      std::stoi(std::to_string(100 + n), nullptr, 16));  // read as hexadecimal
            // CHOFF is 8 for every group but counts only for MULTI, which the odd groups have:
            // group 3 gets 8 and group 4 gets 0.
            EXPECT_EQ(r.channelOffset, n % 2 ? 8 : 0);
            EXPECT_EQ(r.unprobed, 0);
        }
    }
    EXPECT_EQ(hardware.groupCount, filled);
    EXPECT_EQ(hardware.equinox, 0);
}

}  // namespace
