// Esc around the add-on tools under Auto.
#include <gtest/gtest.h>

#include "install.h"

namespace {

namespace fs = e2e::fs;

using e2e::contains;

// The report's blocks check for Esc 13 times before the add-on phase (2 each, 3 for the
// ports); each check swallows one waiting key that is not Esc.
constexpr int kChecksBeforeTools = 13;

TEST(AddOnPhase, EscAtTheChecksAroundEachTool) {
    struct Case {
        const char* name;
        int keysBeforeEsc;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"Esc at the check before the first tool", kChecksBeforeTools, {}},
        {"Esc at the check after the first tool", kChecksBeforeTools + 1, {"run A.SH one"}},
        {"Esc at the check before the second tool", kChecksBeforeTools + 2, {"run A.SH one"}},
        {"Esc at the check after the second tool",
         kChecksBeforeTools + 3,
         {"run A.SH one", "run B.SH two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t;
        t.write("BBSZORVA.MSG", inst::optionFile({{"BBSTTL", "Esc Board"}}));
        t.write("VRLBASE.DLL", inst::baseLibrary());
        for (const char* n : {"A", "B"}) {
            std::string script = std::string(n) + ".SH";
            t.write(script, "#!/bin/sh\necho \"$@\" > " + std::string(n) + ".OUT\n");
            fs::permissions(t / script, fs::perms::owner_all, fs::perm_options::add);
        }
        t.write("A.TQD", "Nopro x\nFilename: A.SH one\nDescription: First\n");
        t.write("B.TQD", "Nopro x\nFilename: B.SH two\nDescription: Second\n");
        inst::Outcome o =
            inst::runAuto(t, {{"VRLDIAG_SPEAKER", "off"}},
                          std::string(static_cast<std::size_t>(c.keysBeforeEsc), 'x') + "\x1b");
        EXPECT_EQ(o.result.exitCode, 0) << o.result.err;
        std::vector<std::string> runs;
        for (const std::string& l : inst::traceOf(o, {"run "}))
            if (contains(l, ".SH")) runs.push_back(l);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(e2e::exists(t / "B.OUT"), c.runs.size() == 2);
        // The report was complete and closed: no note. Esc ends without the tune.
        EXPECT_TRUE(contains(o.report, "No duplicates found."));
        EXPECT_FALSE(contains(o.report, "terminated by user"));
        EXPECT_TRUE(inst::traceOf(o, {"tone"}).empty());
        ASSERT_GE(o.trace.size(), 2u);
        EXPECT_EQ(o.trace[o.trace.size() - 2], "cursor 1");
        EXPECT_EQ(o.trace.back(), "exit 0");
    }
}

}  // namespace
