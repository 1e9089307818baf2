// The Manual menu, the port scan method dialog and the help boxes.
#pragma once
#include <cstdint>
#include <optional>

#include "context/selection.h"
#include "menu/items.h"

// What the user asked for when the menu returns.
enum class MenuAction { Run, Quit };

// The menu of one program run: the selection it changes, the add-on tools it marks and
// its items. It is drawn whole the first time its loop runs; afterwards only the rows
// that change are drawn again, so a run's progress window stays under it.
struct Menu {
    Menu(Selection& chosen, AddOnTable& tools)
        : selection(chosen), addOns(tools), items(chosen, tools) {}
    Selection& selection;
    AddOnTable& addOns;
    MenuItems items;
    bool drawn = false;
};

// Hides the cursor, draws the menu the first time, and reads keys until F10 (Run) or Esc
// (Quit).
MenuAction menuLoop(Menu& menu);
// One key of the menu's key table: an action for F10 and Esc, nothing for the others.
std::optional<MenuAction> menuKey(Menu& menu, uint16_t key);
void toggleItem(Menu& menu, int16_t item);
// The port scan method dialog: sets the selection's port scan methods.
void portScanDialog(Selection& selection);
void sectionHelp(int16_t item);
void addOnHelp(const AddOnTable& addOns, int16_t entry);

// Waits for one key, read where the menu reads its keys.
void waitForMenuKey();
// Draws the menu's box with its title and key legend (no list).
void drawMenuBox();
// Draws the whole menu screen: its box, title, key legend and the list.
void drawMenu();
// Sets the list up over the current texts at its place in the menu box.
void menuListSetUp(Menu& menu);
// The port scan method the dialog shows now.
extern PortScan dialogChoice;
