// The duplicate module check end to end.
#include <sys/xattr.h>

#include "sections/appended.h"
#include "tree.h"

namespace app {
namespace {

// Two independent checks are made here. The first fills an installation with module files, runs
// the whole program and compares the report's section on names that exist as both .MDF and .DMD;
// its table gives the files, the hidden ones among them and the expected text. The second calls
// isPlainScriptName directly with names that must be accepted or refused, without a tree or a run.
struct DuplicateCase {
    const char* label;
    std::vector<std::string> files;
    std::vector<std::string> hidden;  // present but hidden
    std::string expected;             // after the heading and its dashes
};

// Pairs match on the whole name without regard to case, so FORUM.MDF and FORUMX.DMD are no pair.
// The files of the two-pair case are created with zeta first, yet ALPHA is expected first. The
// closing note appears once, however many pairs there are.
TEST(DuplicateModules, PairsInDirectoryOrder) {
    const std::vector<DuplicateCase> cases = {
        {.label = "one pair among others",
         .files = {"FORUM.MDF", "FORUM.DMD", "GAMES.MDF"},
         .hidden = {},
         .expected = "\nBoth .MDF and .DMD are present for: FORUM"
                     "\n\nNOTE: We recommended you delete the duplicate .DMD(s) or .MDF(s)"},
        {.label = "no module file",
         .files = {},
         .hidden = {},
         .expected = "\nNo duplicates found."},
        {.label = "no pair",
         .files = {"FORUM.MDF", "GAMES.DMD", "FORUMX.DMD"},
         .hidden = {},
         .expected = "\nNo duplicates found."},
        {.label = "two pairs by the order of the .MDF names, any case",
         .files = {"zeta.mdf", "ALPHA.DMD", "ZETA.DMD", "Alpha.Mdf", "MID.DMD"},
         .hidden = {},
         .expected =
             "\nBoth .MDF and .DMD are present for: ALPHA\nBoth .MDF and .DMD are present for: ZETA"
             "\n\nNOTE: We recommended you delete the duplicate .DMD(s) or .MDF(s)"},
        {.label = "a hidden .DMD is not seen",
         .files = {"FORUM.MDF", "GAMES.MDF", "GAMES.DMD"},
         .hidden = {"FORUM.DMD"},
         .expected = "\nBoth .MDF and .DMD are present for: GAMES"
                     "\n\nNOTE: We recommended you delete the duplicate .DMD(s) or .MDF(s)"},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.label);
        Tree tree;
        tree.make(DOS);
        for (const std::string& f : c.files) tree.here(f, "module\r\n");
        for (const std::string& f : c.hidden) {
            tree.here(f, "module\r\n");
            // The file must be there before it can be marked hidden. Skipping ends the whole test,
            // not just this case.
            if (setxattr((tree.install() / f).c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0)
                GTEST_SKIP() << "this file system keeps no user extended attributes";
        }
        Outcome o = tree.run();
        ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
        EXPECT_EQ(dosPart(o.report),
                  crlf("\n\nDuplicate .MDFs and .DMDs\n-------------------------" + c.expected +
                       "\nCould not log MEM output.\n"));
    }
}

// A plain name has at most eight characters and an extension of at most three: NINECHARS.SCR and
// DIAL.SCRX each go one over. Blanks at the end are ignored, but one inside is refused. Device
// names are refused with or without an extension, and so is the report's own name, VRLDIAG.TXT.
TEST(ScriptName, PlainNamesOnly) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"DIAL.SCR", true},      {"dial.scr", true},
        {"DIAL", true},          {"DIAL.SCR  ", true},
        {"A$B~1.{}", true},      {"", false},
        {"   ", false},          {".SCR", false},
        {"DIAL.SCR.X", false},   {"NINECHARS.SCR", false},
        {"DIAL.SCRX", false},    {"C:DIAL.SCR", false},
        {"\\DIAL.SCR", false},   {"SUB\\DIAL.SCR", false},
        {"SUB/DIAL", false},     {"..", false},
        {"A B", false},          {"A>B", false},
        {"A<B", false},          {"A|B", false},
        {"A+B", false},          {"A;B", false},
        {"A,B", false},          {"A=B", false},
        {"A\tB", false},         {"*.SCR", false},
        {"DIAL?", false},        {"VRLDIAG.TXT", false},
        {"Vrldiag.Txt ", false}, {"NUL", false},
        {"nul.scr", false},      {"COM1", false},
        {"LPT3.TXT", false},     {"CLOCK$", false},
        {"PRN", false},          {"COM5", true},
    };
    for (const auto& [name, plain] : cases) EXPECT_EQ(isPlainScriptName(name), plain) << name;
    // A null pointer is valid input and counts as no name.
    EXPECT_FALSE(isPlainScriptName(nullptr));
}

}  // namespace
}  // namespace app
