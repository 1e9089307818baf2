// The Esc checks of a whole Auto run, one row per check: where the report stops, whether
// the note ends it, and what the progress window shows of the block that was running.
#include <gtest/gtest.h>

#include "install.h"
#include "screen_image.h"

namespace {

// A DOS server whose channel group 1 runs on Equinox hardware, with EQXSST.MSG, so the
// hardware block carries the Equinox step and its two checks.
e2e::TempTree equinoxServer() {
    std::vector<inst::Opt> opts = {{"GROUP1", "MODEM"}, {"HTYPE1", "EQXSST"}};
    for (int n = 2; n <= 16; ++n) opts.push_back({"GROUP" + std::to_string(n), "<NONE>"});
    e2e::TempTree t;
    t.write("QXSERV.DOS", "");
    t.write("QXSZORVA.MSG", inst::optionFile(opts));
    t.write("EQXSST.MSG", inst::optionFile({{"EQXMEM", "D000"}}));
    t.write("VRLBASE.DLL", inst::baseLibrary());
    return t;
}

TEST(RunChecks, EscAtEachCheckStopsTheRunThere) {
    const char* titles[] = {" Analyzing system", "   Hardware Setup", " Diagnosing ports",
                            " Checking options", "  Internet Search", "DOS Configuration"};
    const std::string work[] = {"         Getting overall system info      ",
                                "        Scanning channel groups 1-16       ",
                                "      Scanning through a range of ports     ",
                                "  Getting critical options from CNF 1 and 4 ",
                                "Looking for: RDU, KVO 2.0 or KVO 2.1 options",
                                "    Getting CONFIG.SYS, AUTOEXEC.BAT etc.   "};
    const std::string equinox = "        Found Equinox: writing setup info";
    struct Case {
        int keys;             // other keys before the Esc: the Esc is seen at check keys + 1
        int block;            // the block running then
        const char* present;  // the last text the report holds
        const char* absent;   // the next text, never written
        bool note;
        std::string working;  // the working line from screen column 18
    };
    const Case cases[] = {
        {0, 0, "Diagnostic Method: Auto", "System Information", true, work[0]},
        {1, 0, "Path: ", "Hardware Setup", true, work[0]},
        {2, 1, "Path: ", "Hardware Setup", true, work[1]},
        {3, 1, "Channel group 16 is: <NONE>", "Equinox Settings", true, work[1]},
        {4, 1, "Channel group 16 is: <NONE>", "Equinox Settings", true, equinox},
        {5, 1, "Equinox memory address: D000", "Standard ports", true, equinox},
        {6, 2, "Equinox memory address: D000", "Standard ports", true, work[2]},
        {7, 2, "Standard ports on system", "Ports defined", true, work[2]},
        {8, 2, "Ports defined in hardware setup", "Miscellaneous Options", true, work[2]},
        {9, 3, "Ports defined in hardware setup", "Miscellaneous Options", true, work[3]},
        {10, 3, "NAKLIM: (null)", "Internet", true, work[3]},
        {11, 4, "NAKLIM: (null)", "Internet", true, work[4]},
        {12, 4, "Internet not detected on system.", "Duplicate", true, work[4]},
        // The report is closed before the last block: its checks end the run without the note.
        {13, 5, "Internet not detected on system.", "Duplicate", false, work[5]},
        {14, 5, "Could not log MEM output.", "terminated by user", false, work[5]},
    };
    const std::string note = e2e::crlf("\n\n*** Output terminated by user ***\n\n");
    for (const Case& c : cases) {
        SCOPED_TRACE("keys before the Esc: " + std::to_string(c.keys));
        e2e::TempTree t = equinoxServer();
        inst::Outcome o =
            inst::runAuto(t, {}, std::string(static_cast<std::size_t>(c.keys), 'k') + "\x1b");
        ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
        EXPECT_NE(o.report.find(c.present), std::string::npos) << c.present;
        EXPECT_EQ(o.report.find(c.absent), std::string::npos) << c.absent;
        bool endsWithNote = o.report.size() >= note.size() &&
                            o.report.compare(o.report.size() - note.size(), note.size(), note) == 0;
        EXPECT_EQ(endsWithNote, c.note);
        if (c.note) {
            EXPECT_EQ(o.report.find(note), o.report.size() - note.size());
        }
        EXPECT_EQ(inst::traceOf(o, {"tone"}).size(), 0u);
        std::vector<std::string> end = inst::traceOf(o, {"cursor", "exit"});
        ASSERT_GE(end.size(), 2u);
        EXPECT_EQ(end[end.size() - 2], "cursor 1");
        EXPECT_EQ(end.back(), "exit 0");
        ASSERT_EQ(o.screen.size(), 4000u);
        const screen::Image shown{o.screen};
        EXPECT_EQ(shown.text(14, 9 + c.block, 17), titles[c.block]);
        if (c.block < 5) {
            EXPECT_EQ(shown.text(14, 10 + c.block, 17), std::string(17, ' '));
        }
        EXPECT_EQ(shown.text(18, 17, c.working.size()), c.working);
    }
}

}  // namespace
