// Reading the add-on descriptors of a directory into the entry table and the menu items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/addons.h"
#include "e2e_support.h"
#include "menu/items.h"
#include "platform/dosfs.h"
#include "platform/settings.h"

namespace {

// What one table entry must hold after reading. The three flags have no defaults, so each case
// names them; the help lines may be left out and are then expected empty.
struct Expected {
    std::string command, plain, marked;
    std::string help1 = "", help2 = "", help3 = "";  // none unless given
    int16_t selected, noPrompt, hasHelp;
};

// accepted is the count for the whole directory; entries may list fewer than that, and the rest
// are then checked only against the menu items.
struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    int16_t accepted;
    std::vector<Expected> entries;  // the first entries, checked in full
};

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// Stops at the NUL or at the field's end, so a field filled to its last byte is not read past.
std::string text(const char* p, std::size_t size) { return std::string(p, strnlen(p, size)); }

std::vector<Case> cases() {
    // Together with "TOOL.EXE " this makes a command line of 45 characters, the longest accepted
    // here; the rejections below have one of 46.
    const std::string args36(36, 'a');
    std::vector<Case> v;
    // Texts are centred with blanks. The ten characters of the description give 13 + 10 + 12 = 35
    // in the plain text and 2 + 11 + 10 + 11 + 1 = 35 in the marked one. Help of 18 characters
    // comes to 43, of one character to 42. The help line of 45 characters is expected empty, yet
    // hasHelp is set by the others.
    v.push_back({"one descriptor with every keyword",
                 {{"TOOL.EXE", "MZ"},
                  {"NET.TQD",
                   "Filename: TOOL.EXE /x\r\nDescription: Net Tester\r\n1: Checks the network\r\n"
                   "2: " +
                       std::string(45, 'h') + "\r\n3: x\r\nNopro please\r\n\x1A"}},
                 1,
                 {{.command = "TOOL.EXE /x",
                   .plain = sp(13) + "Net Tester" + sp(12),
                   .marked = " \x10" + sp(11) + "Net Tester" + sp(11) + "\x11",
                   .help1 = sp(13) + "Checks the network" + sp(12),
                   .help2 = "",
                   .help3 = sp(21) + "x" + sp(20),
                   .selected = 1,
                   .noPrompt = 1,
                   .hasHelp = 1}}});
    // The lines end in LF alone here, and both the blank and the tab after the second description
    // are cut before centring: 15 + 6 + 14 = 35.
    v.push_back({"lower-case keywords, the later line wins, trailing blanks dropped",
                 {{"T.COM", ""},
                  {"A.TQD", "filename: T.COM\ndescription: First   \ndescription: Second\t \n"}},
                 1,
                 {{.command = "T.COM",
                   .plain = sp(15) + "Second" + sp(14),
                   .marked = " \x10" + sp(13) + "Second" + sp(13) + "\x11",
                   .selected = 0,
                   .noPrompt = 0,
                   .hasHelp = 0}}});
    // A.TQD fails on its description of 31 characters after its Nopro was read. B.TQD must take
    // the first slot with selected, noPrompt and hasHelp all 0, so nothing read from A may carry
    // over.
    v.push_back({"a rejected descriptor with Nopro leaves nothing for the next",
                 {{"T.COM", ""},
                  {"A.TQD", "Nopro x\nFilename: T.COM\nDescription: " + std::string(31, 'd') +
                                "\n1: help\n"},
                  {"B.TQD", "Filename: T.COM\nDescription: Tool\n"}},
                 1,
                 {{.command = "T.COM",
                   .plain = sp(16) + "Tool" + sp(15),
                   .marked = " \x10" + sp(14) + "Tool" + sp(14) + "\x11",
                   .selected = 0,
                   .noPrompt = 0,
                   .hasHelp = 0}}});
    // A help line of 44 characters is cut to 43, where the one of 45 in the first case is left out
    // entirely.
    v.push_back({"a command line of 45 characters keeps its help line",
                 {{"TOOL.EXE", ""},
                  {"A.TQD", "Filename: TOOL.EXE " + args36 +
                                "\nDescription: Long\n1: " + std::string(44, 'k') + "\n"}},
                 1,
                 {{.command = "TOOL.EXE " + args36,
                   .plain = sp(16) + "Long" + sp(15),
                   .marked = " \x10" + sp(14) + "Long" + sp(14) + "\x11",
                   .help1 = std::string(43, 'k'),
                   .selected = 0,
                   .noPrompt = 0,
                   .hasHelp = 1}}});
    // TOOL.SH exists, so the descriptors that name it fail for their own reason and not for a
    // missing file. With accepted at 0, the test below expects all sixteen records to be still
    // zero.
    v.push_back({"rejections",
                 {{"TOOL.SH", ""},
                  {"A.TQD", "Filename: TOOL\nDescription: No extension\n"},  // no file TOOL
                  {"B.TQD", "Filename:\tTOOL.SH\nDescription: Tab\n"},       // tab is not skipped
                  {"C.TQD", "Filename: TOOL.SH " + std::string(38, 'z') + "\nDescription: 46\n"},
                  {"D.TQD", "Filename: TOOL.SH\n"},  // no description
                  {"E.TQD", "Description: Nothing to run\n"},
                  {"F.TQD", "Filename:    \nDescription: Empty value\n"},
                  {"G.TQD", ""}},
                 0,
                 {}});
    std::vector<std::pair<std::string, std::string>> many = {{"T.COM", ""}};
    // One descriptor more than the table has room for. The two-digit names put name order and
    // number order together; with T2 and T10 the two would differ.
    for (int i = 1; i <= 17; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%02d.TQD", i);
        many.push_back({name, "Filename: T.COM " + std::to_string(i) + "\nDescription: Tool " +
                                  std::to_string(i) + "\nNopro x\n"});
    }
    v.push_back({"seventeen descriptors give sixteen entries",
                 many,
                 16,
                 {{.command = "T.COM 1",
                   .plain = sp(15) + "Tool 1" + sp(14),
                   .marked = " \x10" + sp(13) + "Tool 1" + sp(13) + "\x11",
                   .selected = 1,
                   .noPrompt = 1,
                   .hasHelp = 0}}});
    return v;
}

class Descriptors : public ::testing::Test {
protected:
    char oldDir[4096] = {};
    void SetUp() override { ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr); }
    void TearDown() override { ASSERT_EQ(chdir(oldDir), 0); }
};

TEST_F(Descriptors, EntriesAndMenuItems) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t;
        for (const auto& [n, b] : c.files) t.write(n, b);
        ASSERT_EQ(chdir(t.root.c_str()), 0);
        // Comes after the change of directory: readDescriptors is given no path, so the drives
        // have to be set up on this case's tree.
        plat::initDrives();
        // Zero-filled anew for each case, which the check of the unused entries below depends on.
        // addOns only borrows this storage, so the table is declared first and outlives it.
        AddOnEntry table[AddOnTable::kMaxEntries] = {};
        AddOnTable addOns{.entries = table};
        readDescriptors(addOns, DiagnosticMethod::Auto);
        ASSERT_EQ(addOns.accepted, c.accepted);
        const Selection selection;
        const MenuItems items(selection, addOns);
        // Six items come before the add-ons, so entry k is item 6 + k and the sixteenth entry is
        // item 21.
        EXPECT_EQ(items.count, 6 + c.accepted);
        for (std::size_t k = 0; k < c.entries.size(); ++k) {
            const AddOnEntry& e = table[k];
            const Expected& x = c.entries[k];
            EXPECT_EQ(text(e.commandLine, sizeof e.commandLine), x.command);
            EXPECT_EQ(text(e.plainText, sizeof e.plainText), x.plain);
            EXPECT_EQ(text(e.markedText, sizeof e.markedText), x.marked);
            EXPECT_EQ(text(e.help1, sizeof e.help1), x.help1);
            EXPECT_EQ(text(e.help2, sizeof e.help2), x.help2);
            EXPECT_EQ(text(e.help3, sizeof e.help3), x.help3);
            EXPECT_EQ(e.selected, x.selected);
            EXPECT_EQ(e.runWithoutPrompt, x.noPrompt);
            EXPECT_EQ(e.hasHelp, x.hasHelp);
        }
        for (int k = 0; k < 16; ++k) {
            if (k < c.accepted) {
                EXPECT_EQ(items.marked[6 + k], table[k].markedText);
                EXPECT_EQ(items.plain[6 + k], table[k].plainText);
                // The text currently shown starts out as the plain one, also for an entry that
                // Nopro has already selected.
                EXPECT_EQ(items.current[6 + k], table[k].plainText);
            } else {
                AddOnEntry zero{};
                // Slots past the accepted count must be untouched to the last byte, so a
                // descriptor rejected halfway may not leave part of its text behind.
                EXPECT_EQ(std::memcmp(&table[k], &zero, sizeof zero), 0) << "entry " << k;
            }
        }
        if (c.accepted == 16) {
            // The last slot holds the sixteenth descriptor, so the seventeenth was left out rather
            // than written over it.
            EXPECT_EQ(text(table[15].commandLine, 46), "T.COM 16");
        }
    }
}

}  // namespace
