// Add-on tools under Auto: which descriptors' tools run after the report, in order.
#include <gtest/gtest.h>

#include "install.h"

namespace {

namespace fs = e2e::fs;

// A host script that leaves its name and arguments in a marker file.
void tool(const e2e::TempTree& t, const std::string& name, const std::string& marker) {
    // echo joins its arguments with single spaces, so the marker shows how the command line was
    // split. The redirection overwrites the file, so it holds only the latest run.
    t.write(name, "#!/bin/sh\necho \"$@\" > " + marker + "\n");
    // The add option sets the owner's bits on top of the present ones; without execute permission
    // the script could not be started directly.
    fs::permissions(t / name, fs::perms::owner_all, fs::perm_options::add);
}

e2e::TempTree server() { return inst::dosServer({{"BBSTTL", "Tools Board"}}); }

// Other programs may also leave "run " lines in the trace, so only lines naming this test's
// scripts are kept. The second pattern is for ABCDEFGH.ABC, which has no .SH in its name.
std::vector<std::string> toolRuns(const inst::Outcome& o) {
    std::vector<std::string> runs;
    for (const std::string& l : inst::traceOf(o, {"run "}))
        if (l.find(".SH") != std::string::npos || l.find("ABCDEFGH") != std::string::npos)
            runs.push_back(l);
    return runs;
}

// A tool runs unattended only if its descriptor has a Nopro line with something after the word:
// "Nopro x" is enough, trailing spaces are not, and "Noprotect" counts. Keywords match in either
// case. F follows a rejected descriptor that had Nopro, and must not inherit it.
TEST(AddOns, WhichToolsRunUnderAuto) {
    struct Descriptor {
        const char* file;
        std::string body;
        const char* marker;  // the tool's marker file, or null when none was made
        bool runs;
    };
    // These sit on either side of the description limit: 30 characters are accepted, and 31 reject
    // the whole descriptor.
    const std::string d30(30, 'D'), d31(31, 'E');
    const Descriptor descriptors[] = {
        {"A.TQD", "filename: TOOLA.SH one  two\ndescription: Lower case\nnopro yes\n", "A.OUT",
         true},
        {"B.TQD", "Filename: TOOLB.SH\nDescription: Never unattended\n", "B.OUT", false},
        {"C.TQD", "Filename: TOOLC.SH\nDescription: Bare nopro\nNopro\nNopro   \n", "C.OUT", false},
        {"D.TQD", "Filename: TOOLD.SH\nDescription: Noprotect\nNoprotect\n", "D.OUT", true},
        {"E.TQD", "Nopro x\nFilename: TOOLE.SH\nDescription: " + d31 + "\n", "E.OUT", false},
        {"F.TQD", "Filename: TOOLF.SH\nDescription: After a rejected one\n", "F.OUT", false},
        {"G.TQD", "Filename: TOOLG\nDescription: No extension\nNopro x\n", nullptr, false},
        {"H.TQD",
         "Nopro x\nFilename: TOOLH.SH\nDescription: " + d30 + "\n1: " + std::string(45, 'h') + "\n",
         "H.OUT", true},
        {"I.TQD", "Nopro x\nFilename: MISSING.SH\nDescription: Missing program\n", nullptr, false},
        {"K.TQD", "Nopro x\nFilename: ABCDEFGH.ABC\nDescription: Twelve\n", "K.OUT", true},
        {"L.TQD", "Nopro x\nFilename: T5.SH\nDescription: Five after twelve\n", "L.OUT", true},
    };
    e2e::TempTree t = server();
    // This list runs parallel to descriptors by position, so a new row needs an entry at the same
    // place in both. The null belongs to I.TQD, whose program must not exist.
    const char* scripts[] = {"TOOLA.SH", "TOOLB.SH",     "TOOLC.SH", "TOOLD.SH",
                             "TOOLE.SH", "TOOLF.SH",     "TOOLG.SH", "TOOLH.SH",
                             nullptr,    "ABCDEFGH.ABC", "T5.SH"};
    int i = 0;
    for (const Descriptor& d : descriptors) {
        t.write(d.file, d.body);
        // TOOLG.SH is created although G.TQD names just TOOLG, so a run that supplied the
        // extension itself would leave G.OUT behind.
        if (scripts[i]) tool(t, scripts[i], d.marker ? d.marker : "G.OUT");
        ++i;
    }
    inst::Outcome o = inst::runAuto(t);
    EXPECT_EQ(o.result.exitCode, 0) << o.result.err;
    std::vector<std::string> want = {"run TOOLA.SH one  two", "run TOOLD.SH", "run TOOLH.SH",
                                     "run ABCDEFGH.ABC", "run T5.SH"};
    // The trace keeps both spaces of "one  two", as written in the descriptor, whereas A.OUT below
    // has one because the shell split the arguments.
    EXPECT_EQ(toolRuns(o), want);
    for (const Descriptor& d : descriptors)
        if (d.marker) {
            EXPECT_EQ(e2e::exists(t / d.marker), d.runs) << d.file;
        }
    EXPECT_FALSE(e2e::exists(t / "G.OUT"));
    EXPECT_EQ(e2e::readFile(t / "A.OUT"), "one two\n");
    // The tools run after the report is complete, and the tune follows them.
    EXPECT_NE(o.report.find("Miscellaneous Options"), std::string::npos);
    std::vector<std::string> order = inst::traceOf(o, {"run T5.SH", "tone"});
    // front() on an empty vector is undefined, so the test stops here if neither line was traced.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "run T5.SH");
}

// All 17 descriptors start the same script and differ only in the number passed, which identifies
// the descriptor behind each run.
TEST(AddOns, SixteenOfSeventeen) {
    e2e::TempTree t = server();
    tool(t, "T.SH", "LAST.OUT");
    std::vector<std::string> want;
    for (int n = 1; n <= 17; ++n) {
        char name[16];
        // The zero padding makes name order agree with number order: T02 sorts before T10, where
        // T2 would not.
        std::snprintf(name, sizeof name, "T%02d.TQD", n);
        t.write(name, "Nopro x\nFilename: T.SH " + std::to_string(n) + "\nDescription: Tool\n");
        if (n <= 16) want.push_back("run T.SH " + std::to_string(n));
    }
    inst::Outcome o = inst::runAuto(t);
    EXPECT_EQ(o.result.exitCode, 0);
    EXPECT_EQ(toolRuns(o), want);
    // Each run overwrites the marker, so 16 here means that the sixteenth tool ran last and the
    // seventeenth never did.
    EXPECT_EQ(e2e::readFile(t / "LAST.OUT"), "16\n");
}

TEST(AddOns, ProgramGoneBeforeItsTurnIsSkipped) {
    e2e::TempTree t = server();
    // The first tool removes the second one's program after start-up accepted both.
    t.write("A.SH", "#!/bin/sh\nrm -f B.SH\n");
    // This script is written by hand rather than through tool(), because it has to delete a file
    // instead of leaving a marker.
    fs::permissions(t / "A.SH", fs::perms::owner_all, fs::perm_options::add);
    tool(t, "B.SH", "B.OUT");
    t.write("A.TQD", "Nopro x\nFilename: A.SH\nDescription: Remover\n");
    t.write("B.TQD", "Nopro x\nFilename: B.SH\nDescription: Removed\n");
    inst::Outcome o = inst::runAuto(t);
    EXPECT_EQ(o.result.exitCode, 0);
    // The skipped tool leaves no "run" line at all, so its absence is noticed before the run is
    // traced, and the program still exits with 0.
    EXPECT_EQ(toolRuns(o), std::vector<std::string>{"run A.SH"});
    EXPECT_FALSE(e2e::exists(t / "B.OUT"));
}

}  // namespace
