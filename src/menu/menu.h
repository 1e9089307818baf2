// The Manual menu, the port scan method dialog and the help boxes.
#pragma once
#include <cstdint>

[[noreturn]] void menuLoop();
void toggleItem(int16_t item);
void portScanDialog();
void sectionHelp(int16_t item);
void addOnHelp(int16_t item);
