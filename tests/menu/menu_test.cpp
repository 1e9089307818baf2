// The menu's item tables, its marking keys, the port scan method dialog and the help boxes.
#include <cstdlib>
#include <vector>

#include <memory>

#include "driver/addons.h"
#include "menu/menu.h"
#include "screen_fixture.h"

using namespace menutest;

namespace {

// Feeds scripted keys to the menu, its port scan dialog and its help boxes, then checks the
// outcome in the selection, the add-on table and the screen's cell buffer. The fixture owns the
// selection and the add-on table and builds a menu over both, so a test that changes the table has
// to rebuild the menu before it sends keys. Dialogs and help boxes read from the same key queue as
// the menu loop, which is why an emptied or untouched queue shows whether one of them opened.
// Boxes stay on the screen after they close, so several checks depend on what was drawn earlier.
constexpr uint16_t kSpace = 32, kEnter = 13, kF1 = 0x3B00, kF8 = 0x4200, kF9 = 0x4300,
                   kF10 = 0x4400, kDown = 0x5000;

// Each test starts from a fresh selection and add-on table, as at load.
class MenuTest : public ScreenTest {
protected:
    Selection selection;
    // Zeroed, so no entry starts selected or has help. The table below refers to this array, and a
    // change made through either one shows in the other.
    AddOnEntry testEntries[AddOnTable::kMaxEntries] = {};
    AddOnTable addOns{.entries = testEntries};
    // Held by pointer so that rebuild can replace the whole menu. It is declared after the
    // selection and the table, so it is destroyed before them.
    std::unique_ptr<Menu> menu;
    // Shortcuts into the current menu's item tables. They are valid only until the next rebuild,
    // which replaces the menu and sets them again.
    const char** markedTexts = nullptr;
    const char** plainTexts = nullptr;
    const char** currentTexts = nullptr;

    // The base set-up has to run first: it clears listState, which rebuild then fills through
    // menuListSetUp. In the other order the list would be left empty.
    void SetUp() override {
        ScreenTest::SetUp();
        rebuild();
    }
    // A menu over the table as it stands.
    void rebuild() {
        menu = std::make_unique<Menu>(selection, addOns);
        markedTexts = menu->items.marked;
        plainTexts = menu->items.plain;
        currentTexts = menu->items.current;
        // Points listState at the new menu's items. Without this the list would still refer to the
        // menu that was just destroyed.
        menuListSetUp(*menu);
    }
    // Two accepted add-on tools, as readDescriptors leaves them.
    void addTools() {
        for (int k = 0; k < 2; ++k) {
            AddOnEntry& e = testEntries[k];
            buildMenuText(k ? "Second Tool" : "First Tool", 0, e.plainText);
            buildMenuText(k ? "Second Tool" : "First Tool", 1, e.markedText);
        }
        // The count is set before the rebuild so that the new menu shows the tools as items 6 and
        // 7, after the six built-in ones.
        addOns.accepted = 2;
        rebuild();
    }
    // The leading :: matters in these wrappers: without it the name would find the member itself
    // instead of the menu's own function.
    void toggleItem(int16_t item) { ::toggleItem(*menu, item); }
    std::optional<MenuAction> menuKey(uint16_t key) { return ::menuKey(*menu, key); }
    void portScanDialog() { ::portScanDialog(selection); }
    // Add-on items follow the six built-in ones, so item 7 becomes entry 1.
    void addOnHelp(int16_t item) { ::addOnHelp(addOns, static_cast<int16_t>(item - 6)); }
    int anyAddOnSelected() const { return addOns.anySelected() ? 1 : 0; }
};

TEST_F(MenuTest, BuiltInTextsAtLoad) {
    const char* names[] = {"System Analysis",  "Hardware Setup",   "Port Diagnostic",
                           "Standard Options", "Internet Summary", "DOS Configuration"};
    // Both forms fill 36 cells. For "System Analysis", 15 characters long, the marked text is 2 +
    // 8 + 15 + 9 + 2 and the plain one 10 + 15 + 11, so the name starts in column 10 either way
    // and does not shift when toggled.
    for (int i = 0; i < 6; ++i) {
        std::string name = names[i];
        EXPECT_EQ(std::string(markedTexts[i]), std::string(" \x10") + std::string(8, ' ') + name +
                                                   std::string(24 - name.size(), ' ') + "\x11 ");
        EXPECT_EQ(std::string(plainTexts[i]),
                  std::string(10, ' ') + name + std::string(26 - name.size(), ' '));
    }
    // Items 6 to 21 are the 16 add-on slots. With no tool accepted they hold blanks of full width
    // rather than null pointers.
    for (int i = 6; i < 22; ++i) {
        EXPECT_EQ(std::string(markedTexts[i]), std::string(36, ' '));
        EXPECT_EQ(std::string(plainTexts[i]), std::string(36, ' '));
    }
}

TEST_F(MenuTest, ListSitsInTheMenuAtWindowOriginOneThree) {
    EXPECT_EQ(boxOrigin().column, 1);
    EXPECT_EQ(boxOrigin().row, 3);
    EXPECT_EQ(listState.count, 6);
    EXPECT_EQ(listState.width, 36);
    EXPECT_EQ(listState.rows, 6);
    // Compares the pointers: the list reads the menu's current texts in place, so a toggle needs
    // no copy into the list.
    EXPECT_EQ(listState.items, currentTexts);
}

TEST_F(MenuTest, ToggleFlipsSectionsAndShowsTheirText) {
    const int row = listState.topRow, left = listState.left;
    // Sections are marked at load, so the first toggle unmarks.
    toggleItem(0);
    EXPECT_EQ(selection.sections[0], 0);
    // A pointer comparison again: toggling switches the item between its two ready-made texts and
    // builds no new string.
    EXPECT_EQ(currentTexts[0], plainTexts[0]);
    EXPECT_EQ(text(left, row, 36), std::string(plainTexts[0]));
    // Item 0 is the current one and keeps the highlight colour 0x70 when redrawn. Item 5 below is
    // toggled without being current, so its row is painted in the normal 0x1F.
    EXPECT_EQ(attr(left, row), 0x70);
    toggleItem(0);
    EXPECT_EQ(selection.sections[0], 1);
    EXPECT_EQ(text(left, row, 36), std::string(markedTexts[0]));
    EXPECT_TRUE(pendingKeys.empty());
    toggleItem(5);
    EXPECT_EQ(selection.sections[5], 0);
    EXPECT_EQ(text(left, row + 5, 36), std::string(plainTexts[5]));
    EXPECT_EQ(attr(left, row + 5), 0x1F);
}

TEST_F(MenuTest, MarkingPortDiagnosticOpensTheDialogUnmarkingDoesNot) {
    pendingKeys = {'x'};  // would be read by a dialog
    toggleItem(2);        // marked at load: unmarks
    EXPECT_EQ(selection.sections[2], 0);
    // The key is still queued, which proves that no dialog opened to read it.
    EXPECT_EQ(pendingKeys.size(), 1u);
    // Space moves the dialog from its first choice to the second and F10 closes it.
    pendingKeys = {kSpace, kF10};
    toggleItem(2);
    EXPECT_EQ(selection.sections[2], 1);
    EXPECT_TRUE(pendingKeys.empty());
    EXPECT_EQ(dialogChoice, PortScan::InSetup);
    // The three flags mirror dialogChoice, with exactly one of them set.
    EXPECT_EQ(selection.portScan[0], 0);
    EXPECT_EQ(selection.portScan[1], 1);
    EXPECT_EQ(selection.portScan[2], 0);
    // The closed dialog stays on the screen; the next list key redraws only the list rows.
    EXPECT_EQ(text(32, 7, 16), "Port Scan Method");
    // The window is still the dialog's. The next list key has to set it back to the menu's, or the
    // rows would be drawn at the wrong place.
    EXPECT_EQ(boxOrigin().column, 20);
    menuKey(kDown);
    EXPECT_EQ(boxOrigin().column, 1);
    EXPECT_EQ(text(listState.left, listState.topRow + 2, 36), std::string(markedTexts[2]));
    EXPECT_EQ(attr(listState.left, listState.topRow + 1), 0x70);
    // Row 13 lies outside the six list rows, so the dialog's text there survives the redraw.
    EXPECT_EQ(text(29, 13, 22), "    ports in setup    ");
}

TEST_F(MenuTest, EnterTogglesTheCurrentItemLikeSpace) {
    menuKey(kDown);
    menuKey(kEnter);
    EXPECT_EQ(selection.sections[1], 0);
    menuKey(kSpace);
    EXPECT_EQ(selection.sections[1], 1);
    // Item 4 is the one whose name starts with I. Its section stays marked, as the next checks
    // show.
    menuKey('i');  // typed letters only move, from the names' first column
    EXPECT_EQ(listState.current, 4);
    EXPECT_EQ(selection.sections[4], 1);
    menuKey('d');
    EXPECT_EQ(listState.current, 5);
    // The search wraps: from item 5, the last, it goes on from the top and stops at item 1.
    menuKey('h');
    EXPECT_EQ(listState.current, 1);
}

TEST_F(MenuTest, AddOnItemsToggleTheirEntryOnly) {
    addTools();
    toggleItem(7);
    EXPECT_EQ(testEntries[1].selected, 1);
    EXPECT_EQ(currentTexts[7], markedTexts[7]);
    EXPECT_EQ(anyAddOnSelected(), 1);
    toggleItem(7);
    EXPECT_EQ(testEntries[1].selected, 0);
    EXPECT_EQ(currentTexts[7], plainTexts[7]);
    // Items 8 and 21 have slots but no accepted tool, 22 is past the last slot and -1 is before
    // the first. None of them may change an entry.
    for (int16_t beyond : std::initializer_list<int16_t>{8, 21, 22, -1}) toggleItem(beyond);
    for (const AddOnEntry& e : addOns.entries) EXPECT_EQ(e.selected, 0);
    EXPECT_EQ(anyAddOnSelected(), 0);
}

TEST_F(MenuTest, MarkAllAndMarkNone) {
    addTools();
    pendingKeys = {kSpace, kSpace, 27};  // the dialog F8 opens: all possible ports
    menuKey(kF8);
    // All three keys are used up, so F8 did open the dialog.
    EXPECT_TRUE(pendingKeys.empty());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(selection.sections[i], 1) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(currentTexts[i], markedTexts[i]) << i;
    // All 16 entries are selected although only two were accepted: marking works on the whole
    // table, not on the accepted count.
    for (int e = 0; e < 16; ++e) EXPECT_EQ(testEntries[e].selected, 1) << e;
    EXPECT_EQ(selection.portScan[2], 1);
    // The list was redrawn before the dialog, which stays over its lower rows.
    EXPECT_EQ(text(listState.left, listState.topRow, 36), std::string(markedTexts[0]));
    EXPECT_EQ(text(29, 13, 22), "  all possible ports  ");

    menuKey(kF9);
    EXPECT_TRUE(pendingKeys.empty());  // no dialog
    for (int i = 0; i < 6; ++i) EXPECT_EQ(selection.sections[i], 0) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(currentTexts[i], plainTexts[i]) << i;
    EXPECT_EQ(anyAddOnSelected(), 0);
    EXPECT_EQ(text(listState.left, listState.topRow, 36), std::string(plainTexts[0]));
    // An add-on text is 34 characters long and the row 36 cells wide, so the list pads it with two
    // blanks. Built-in texts fill the row by themselves.
    EXPECT_EQ(text(listState.left, listState.topRow + 7, 36), std::string(plainTexts[7]) + "  ");
}

TEST_F(MenuTest, MarkAllSelectsEveryEntryEvenWithoutTools) {
    pendingKeys = {27};  // close the dialog F8 opens
    menuKey(kF8);
    // anySelected goes by the flags alone: it reports a selection here although no tool was
    // accepted.
    EXPECT_EQ(anyAddOnSelected(), 1);
    for (int e = 0; e < 16; ++e) EXPECT_EQ(testEntries[e].selected, 1) << e;
}

TEST_F(MenuTest, PortScanDialogCyclesItsChoices) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        int choice;  // by PortScan
    };
    // Space and Enter both step to the next choice and wrap after the third, so three Spaces go 0,
    // 1, 2 and back to 0. Esc and F10 both close the dialog and keep the choice reached.
    const Case cases[] = {
        {.name = "Esc at once", .keys = {27}, .choice = 0},
        {.name = "F10 at once", .keys = {kF10}, .choice = 0},
        {.name = "one Space", .keys = {kSpace, 27}, .choice = 1},
        {.name = "Enter twice", .keys = {kEnter, kEnter, 27}, .choice = 2},
        {.name = "three Spaces", .keys = {kSpace, kSpace, kSpace, 27}, .choice = 0},
        {.name = "other keys ignored", .keys = {'a', kF1, kDown, kSpace, kF10}, .choice = 1},
    };
    const char* names[] = {"    standard ports    ", "    ports in setup    ",
                           "  all possible ports  "};
    const char* third[] = {"                          ", "    Forces Hardware scan.    ",
                           "      Use with caution.      "};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillScreen('.', 0x07);
        // Starts from a value the dialog must not keep: closing it at once has to give choice 0,
        // so it begins at the standard ports each time.
        dialogChoice = PortScan::All;
        pendingKeys.assign(c.keys.begin(), c.keys.end());
        portScanDialog();
        EXPECT_TRUE(pendingKeys.empty());
        EXPECT_EQ(static_cast<int>(dialogChoice), c.choice);
        // The earlier case's flag has to be cleared as well, since the selection is shared by all
        // the cases.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(selection.portScan[i], i == c.choice ? 1 : 0);
        EXPECT_EQ(text(32, 7, 16), "Port Scan Method");
        EXPECT_EQ(attr(32, 7), 0x1F);
        EXPECT_EQ(text(29, 13, 22), names[c.choice]);
        EXPECT_EQ(attr(29, 13), 0x3F);
        EXPECT_EQ(text(26, 11, static_cast<int>(std::strlen(third[c.choice]))), third[c.choice]);
        EXPECT_EQ(attr(26, 9), 0x1B);
        // A plain box over columns 20 to 59, rows 7 to 19, with its shadow.
        EXPECT_EQ(text(20, 19, 40), std::string(40, ' '));
        EXPECT_EQ(attr(59, 19), 0x1F);
        // The background dot just left of the box is untouched, so the box starts at column 20.
        EXPECT_EQ(text(19, 10, 1), ".");
        EXPECT_EQ(attr(60, 8), 0x07);
        EXPECT_EQ(textAttribute(), 0x1F);
    }
    // After choice 1 the third line of choice 0 is blank from column 26 over 26 cells.
    pendingKeys = {kSpace, kSpace, kSpace, 27};
    portScanDialog();
    // The longest visible text of the other choices runs from column 30 to 50, so 26 blanks from
    // column 26, up to column 51, wipe it. The checked 29 cells also cover the blank tail of the
    // longer lines.
    EXPECT_EQ(text(26, 11, 29), std::string(29, ' '));
    EXPECT_EQ(text(26, 10, 29), "  ports: 3F8, 2F8, 3E8, 2E8  ");
}

TEST_F(MenuTest, SectionHelpShowsThreeLinesAndWaitsForAKey) {
    pendingKeys = {'k'};
    sectionHelp(2);
    EXPECT_TRUE(pendingKeys.empty());
    EXPECT_EQ(text(19, 11, 42), "     Detects UARTs on system (standard    ");
    EXPECT_EQ(text(19, 12, 42), "       and non-standard) and reports      ");
    EXPECT_EQ(text(19, 13, 42), "         16550 or non-16550 status        ");
    EXPECT_EQ(attr(19, 11), 0x1F);
    EXPECT_EQ(text(30, 15, 21), "Hit a key to continue");
    EXPECT_EQ(attr(30, 15), 0x7E);
    EXPECT_EQ(text(17, 9, 47), std::string(47, ' '));  // plain box, columns 17 to 63
    // Dots on both sides fix the width: columns 17 to 63 are the box's 47 cells.
    EXPECT_EQ(text(16, 9, 1), ".");
    EXPECT_EQ(text(64, 9, 1), ".");
    // The window begins one cell inside the box's corner at column 17, row 9.
    EXPECT_EQ(boxOrigin().column, 18);
    EXPECT_EQ(boxOrigin().row, 10);
}

TEST_F(MenuTest, AddOnHelpShowsTheDescriptorLines) {
    addTools();
    // Only the second of the three help lines is filled. The other two stay empty and have to show
    // as blanks.
    centreHelpLine("Only the second", testEntries[1].help2);
    testEntries[1].hasHelp = 1;
    // No key is scripted here, so the wait ends with the Esc that the empty queue gives.
    sectionHelp(0);  // something under the box's lines first
    addOnHelp(7);
    // Blank although the section help has just written here: the lines are cleared before the new
    // text appears.
    EXPECT_EQ(text(19, 11, 43), std::string(43, ' '));
    EXPECT_EQ(text(19, 12, 43), std::string(testEntries[1].help2) +
                                    std::string(43 - std::strlen(testEntries[1].help2), ' '));
    EXPECT_EQ(text(19, 13, 43), std::string(43, ' '));
    EXPECT_NE(std::string(testEntries[1].help2).find("Only the second"), std::string::npos);

    // Entry 0 has no help flag, so the fallback line appears instead of three blank ones.
    addOnHelp(6);
    EXPECT_EQ(text(21, 12, 39), "No help is available for this operation");
    EXPECT_EQ(text(30, 15, 21), "Hit a key to continue");
}

TEST_F(MenuTest, HelpKeyGoesBackToTheMenu) {
    pendingKeys = {'k'};
    menuKey(kF1);
    EXPECT_TRUE(pendingKeys.empty());
    // After the help box closes the window is the list's again, unlike after the port scan dialog,
    // where the next list key restores it.
    EXPECT_EQ(boxOrigin().column, 1);
    EXPECT_EQ(boxOrigin().row, 3);
    // The closed box stays; a list key then redraws only the list rows.
    EXPECT_EQ(text(19, 11, 42), "     System information: system name,     ");
    menuKey(kDown);
    EXPECT_EQ(text(listState.left, listState.topRow, 36), std::string(markedTexts[0]));
    EXPECT_EQ(attr(listState.left, listState.topRow + 1), 0x70);
    EXPECT_EQ(text(30, 15, 21), "Hit a key to continue");
    EXPECT_EQ(attr(30, 15), 0x7E);
}

TEST_F(MenuTest, ManyToolsScrollWithMore) {
    for (int k = 0; k < 16; ++k) {
        buildMenuText("Tool", 0, testEntries[k].plainText);
        buildMenuText("Tool", 1, testEntries[k].markedText);
    }
    // With 16 tools the list has 22 items, more than fit on the screen, so it shows fewer rows
    // than it has items.
    addOns.accepted = 16;
    rebuild();
    drawMenuBox();  // as the menu's first entry: the box, then the list over it
    menuListSetUp(*menu);
    drawMenu();
    int below = listState.topRow + listState.rows;
    // The row below the list carries the (more) mark and must still be on the 25-row screen, whose
    // last row is 24.
    EXPECT_LE(below, 24);
    EXPECT_NE(text(listState.left, below, 36).find("(more)"), std::string::npos);
    // From item 0, 21 steps reach the last item, 21. Nothing is left below it, so the mark has to
    // be gone.
    for (int i = 0; i < 21; ++i) menuKey(kDown);
    EXPECT_EQ(listState.current, 21);
    EXPECT_EQ(text(listState.left, below, 36).find("(more)"), std::string::npos);
}

}  // namespace

namespace {

// F10 and Esc hand an action back to the caller; every other key stays in the menu.
TEST_F(MenuTest, KeysThatEndTheLoop) {
    EXPECT_EQ(menuKey(kF10), MenuAction::Run);
    EXPECT_EQ(menuKey(27), MenuAction::Quit);
    // An empty result means the key was handled and the loop should read the next one.
    EXPECT_EQ(menuKey(kDown), std::nullopt);
    // Down gives no action, so the loop goes on to F10. An empty queue afterwards shows that both
    // keys were read.
    pendingKeys = {kDown, kF10};
    EXPECT_EQ(menuLoop(*menu), MenuAction::Run);
    EXPECT_TRUE(pendingKeys.empty());
}

// Coming back after a run draws nothing: the run's window stays under the menu until a
// key changes a list row.
TEST_F(MenuTest, ComingBackAfterARunDrawsNothing) {
    pendingKeys = {kF10};
    EXPECT_EQ(menuLoop(*menu), MenuAction::Run);  // the first entry draws the menu
    EXPECT_EQ(text(listState.left, listState.topRow, 36), std::string(markedTexts[0]));
    // Wipes the first drawing so that anything the second call paints would stand out among the
    // dots.
    fillScreen('.', 0x07);
    pendingKeys = {27};
    // The same menu is entered again, since a newly built one would not test coming back.
    EXPECT_EQ(menuLoop(*menu), MenuAction::Quit);
    EXPECT_EQ(text(0, 0, 80), std::string(80, '.'));
    EXPECT_EQ(text(listState.left, listState.topRow, 36), std::string(36, '.'));
}

}  // namespace
