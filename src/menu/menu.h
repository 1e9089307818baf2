// The Manual menu, the port scan method dialog and the help boxes.
#pragma once
#include <cstdint>

[[noreturn]] void menuLoop();
void toggleItem(int16_t item);
void portScanDialog();
void sectionHelp(int16_t item);
void addOnHelp(int16_t item);

// One key of the menu's key table (menuLoop reads keys and hands each here). Esc ends the
// program; every other key returns.
void menuKey(uint16_t key);
// Draws the menu's box with its title and key legend (no list).
void drawMenuBox();
// Draws the whole menu screen: its box, title, key legend and the list.
void drawMenu();
// Sets the list up over the current texts at its place in the menu box.
void menuListSetUp();
// 1 once menuLoop runs: a run started from the menu then returns to its loop.
extern int16_t menuEntered;
// The port scan method dialog's choice: 0 standard, 1 in setup, 2 all possible ports.
extern int16_t dialogChoice;
