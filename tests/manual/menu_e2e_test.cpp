// The Manual build driven by piped keys: marking, the port scan method, runs and leaving.
#include <sys/stat.h>

#include "manual_fixture.h"

using namespace manual;

namespace {

// Plays whole menu sessions by piping all keys at once, then judges what the ended process left:
// exit code, trace, report and screen image. A new installation is built for each run, so nothing
// carries over between cases. Key strings start with Dismiss because the first report waits for a
// key, and the end of the keys closes an open box and leaves the menu as Esc would. The arrow
// counts rely on the item order: counted from 0, the port item is 2, DOS Configuration 5 and the
// add-on tool 6.
TEST(ManualMenu, EscLeavesWithCodeZeroAndNoTune) {
    Installation inst;
    e2e::Result r = inst.run(Dismiss + Esc + Dismiss);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    auto trace = e2e::traceLines(inst.trace());
    // The checks below index from the end, and size() - 2 would wrap around on a shorter trace.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace.back(), "exit 0");
    EXPECT_EQ(trace[trace.size() - 2], "cursor 1");
    EXPECT_EQ(indexOf(trace, "tone "), -1);
    // The first pass wrote the whole report; the menu is on the screen at exit.
    EXPECT_TRUE(contains(inst.report(), "Diagnostic Method: Manual"));
    std::string screen = inst.screenText();
    EXPECT_TRUE(contains(screen, "Diagnostic Menu"));
    EXPECT_TRUE(contains(inst.screenRow(6), " \x10        System Analysis"));
    EXPECT_TRUE(contains(inst.screenRow(11), "DOS Configuration       \x11"));
    // The first pass ends with this notice, so its absence shows that the menu has replaced it.
    EXPECT_FALSE(contains(screen, "Diagnostic process is complete"));
}

TEST(ManualMenu, MarkNoneAndMarkAllChangeTheItemTexts) {
    struct Case {
        const char* name;
        std::string keys;
        bool marked;
    };
    // F8 marks the port item too and so opens the port dialog, which Esc closes. A closed box
    // stays on the screen over row 11 until the list is drawn again, which Down brings about.
    const Case cases[] = {
        {"F9 unmarks every item", Dismiss + F9, false},
        {"F8 after F9 marks them again", Dismiss + F9 + F8 + Esc + Down, true},
        {"Space unmarks the current item", Dismiss + repeat(Down, 5) + " ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        e2e::Result r = inst.run(c.keys);
        EXPECT_EQ(r.exitCode, 0);
        std::string row = inst.screenRow(11);  // DOS Configuration
        // A marked item has the arrow in the second of the ten cells before its text, an unmarked
        // one has ten blanks. The text does not shift, and the unmarked pattern cannot match a
        // marked row.
        EXPECT_TRUE(contains(
            row, c.marked ? " \x10        DOS Configuration" : "          DOS Configuration"))
            << row;
        EXPECT_EQ(contains(row, "\x11"), c.marked) << row;
    }
}

TEST(ManualMenu, NothingChosenGivesOnlyTheBell) {
    Installation inst;
    e2e::Result r = inst.run(Dismiss + F9 + F10);
    EXPECT_EQ(r.exitCode, 0);
    auto trace = e2e::traceLines(inst.trace());
    int bell = indexOf(trace, "bell 850");
    // Needed before the next check, where a first and a last index of -1 would also be equal.
    ASSERT_NE(bell, -1);
    EXPECT_EQ(indexOf(trace, "bell ", true), bell);  // one bell
    // No report was written: the first pass's report is still there, whole.
    std::string report = inst.report();
    EXPECT_TRUE(contains(report, "Standard ports on system"));
    EXPECT_EQ(report.find("Vorlanic Tarnhollow Diagnostic"), 0u);
}

TEST(ManualMenu, PortScanMethodChoosesThePortSections) {
    // F9 comes first so that the port item is the only one marked and the next report is about the
    // ports alone.
    const std::string portItem = Dismiss + F9 + repeat(Down, 2) + " ";  // marking opens the dialog
    struct Case {
        const char* name;
        std::string keys;
        std::vector<std::string> present, absent;
    };
    // Each further Space in the dialog moves the choice on: none leaves standard ports, one gives
    // ports in setup, two all possible ports, three standard again. Esc and F10 both close the
    // dialog and keep the choice, so the next F10 starts the run and Dismiss answers the wait
    // after it.
    const Case cases[] = {
        {"standard ports",
         portItem + Esc + F10 + Dismiss,
         {"Standard ports on system", "UART detected at 03F8"},
         {"Hardware Setup", "Ports defined in hardware setup", "\nPorts on system"}},
        {"ports in setup, closed with Esc",
         portItem + " " + Esc + F10 + Dismiss,
         {"Diagnostic Method: Manual\r\nHardware Setup\r\n", "Standard ports on system",
          "Ports defined in hardware setup", "Channel group 1\r\n", "UART detected at 03F8"},
         {"\nPorts on system"}},
        {"ports in setup, closed with F10",
         portItem + " " + F10 + F10 + Dismiss,
         {"Diagnostic Method: Manual\r\nHardware Setup\r\n", "Ports defined in hardware setup"},
         {"\nPorts on system"}},
        {"all possible ports",
         portItem + "  " + Esc + F10 + Dismiss,
         {"\r\nPorts on system\r\n", "UART detected at 03F8"},
         {"Standard ports on system", "Hardware Setup", "Ports defined in hardware setup"}},
        {"three choices come back to standard",
         portItem + "   " + Esc + F10 + Dismiss,
         {"Standard ports on system"},
         {"Hardware Setup", "\nPorts on system"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        // The fixture's default is no ports. The UART is put at 3F8, the address its options file
        // names for channel group 1, so the scan of the setup ports can find it as well.
        e2e::Result r = inst.run(c.keys, "3F8=16550A");
        EXPECT_EQ(r.exitCode, 0);
        std::string report = inst.report();
        // Stops on a missing report, for which the checks for absent texts would pass without
        // meaning anything.
        ASSERT_TRUE(contains(report, "Diagnostic Method: Manual"));
        for (const std::string& s : c.present) EXPECT_TRUE(contains(report, s)) << s;
        for (const std::string& s : c.absent) EXPECT_FALSE(contains(report, s)) << s;
    }
}

TEST(ManualMenu, MarkedToolRunsAfterTheNextReport) {
    const std::string toTool = repeat(Down, 6);
    struct Case {
        const char* name;
        std::string keys;
        bool runs, newReport;
    };
    // A new report ends in a wait for a key, so Dismiss follows F10 in those entries. With the
    // sections unmarked there is no report and no wait, so that entry ends on F10.
    const Case cases[] = {
        {"unmarked, though the descriptor says Nopro", Dismiss, false, false},
        {"marked with Space", Dismiss + toTool + " " + F10 + Dismiss, true, true},
        {"marked with Enter, sections unmarked", Dismiss + F9 + toTool + "\r" + F10, true, false},
        {"marked with F8", Dismiss + F8 + Esc + F10 + Dismiss, true, true},
        {"marked and unmarked", Dismiss + toTool + "  " + F10 + Dismiss, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        inst.tree.write("inst/MARKER.TQD",
                        "Filename: MARKER.SH one two\nDescription: Marker Tool\nNopro yes\n");
        // The script writes its arguments to a file, so marker.txt shows both that it ran and that
        // the words after the file name reached it.
        inst.tree.write("inst/MARKER.SH", "#!/bin/sh\necho \"$@\" > marker.txt\n");
        chmod((inst.dir / "MARKER.SH").c_str(), 0755);
        e2e::Result r = inst.run(c.keys);
        EXPECT_EQ(r.exitCode, 0);
        auto trace = e2e::traceLines(inst.trace());
        int run = indexOf(trace, "run MARKER.SH one two");
        EXPECT_EQ(run != -1, c.runs);
        EXPECT_EQ(e2e::exists(inst.dir / "marker.txt"), c.runs);
        if (c.runs) {
            EXPECT_EQ(e2e::readFile(inst.dir / "marker.txt"), "one two\n");
            EXPECT_GT(run, indexOf(trace, "in 02ED", true));
        }
        // Two reports probe the standard ports twice; the tool runs after the last probe.
        int probes = 0;
        // The count also catches a trace without probes, where the order check above would compare
        // with -1 and pass.
        for (const std::string& l : trace) probes += l.rfind("in 02ED", 0) == 0;
        EXPECT_EQ(probes, c.newReport ? 2 : 1);
    }
}

// A box closed by the end of the keys stays on the screen image written at exit.
TEST(ManualMenu, ClosedBoxesStayOnTheScreen) {
    // Unlike the string of the same name in the tool test, this one already includes Dismiss.
    const std::string toTool = Dismiss + repeat(Down, 6);
    struct Case {
        const char* name;
        std::string descriptor, keys;
        std::vector<std::pair<int, std::string>> rows;  // screen row, text from column 17
    };
    // The help text area is 43 cells wide and starts two cells after column 17. Lines are centred
    // in it: "Only the second" has 15 characters, which leaves (43 - 15) / 2 = 14 blanks on either
    // side.
    const std::string blank(43, ' ');
    // The keys run out with the box still open. The last entry opens the dialog with one Space and
    // goes once round its three choices with three more.
    const Case cases[] = {
        {"add-on help with only a second line",
         "2: Only the second\n",
         toTool + F1,
         {{11, "  " + blank},
          {12, "  " + std::string(14, ' ') + "Only the second" + std::string(14, ' ')},
          {13, "  " + blank},
          {15, std::string(13, ' ') + "Hit a key to continue"}}},
        {"add-on help without lines",
         "",
         toTool + F1,
         {{12, "    No help is available for this operation"}}},
        {"section help",
         "",
         Dismiss + Down + F1,
         {{11, "       Logs all channel groups and looks    "}}},
        {"dialog back on standard ports",
         "",
         Dismiss + F9 + repeat(Down, 2) + " " + "   ",
         {{7, std::string(15, ' ') + "Port Scan Method"},
          {9, std::string(9, ' ') + "    Scans standard serial    "},
          {11, std::string(9, ' ') + std::string(29, ' ')},
          {13, std::string(12, ' ') + "    standard ports    "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        inst.tree.write("inst/MARKER.TQD",
                        "Filename: MARKER.SH\nDescription: Marker Tool\n" + c.descriptor);
        inst.tree.write("inst/MARKER.SH", "#!/bin/sh\n");
        chmod((inst.dir / "MARKER.SH").c_str(), 0755);
        e2e::Result r = inst.run(c.keys);
        EXPECT_EQ(r.exitCode, 0);
        for (const auto& [row, want] : c.rows)
            EXPECT_EQ(inst.screenRow(row).substr(17, want.size()), want) << row;
    }
}

}  // namespace
