// Add-on tool descriptors (*.tqd) and the tools run after the report.
#pragma once
#include <cstdint>

struct AddOnEntry {
    char commandLine[46];   // room for 45 characters and the zero
    char help1[44];
    char help2[44];
    char help3[44];
    char markedText[36];
    char plainText[36];
    int16_t selected;
    int16_t runWithoutPrompt;
    int16_t hasHelp;
};
extern AddOnEntry* addOnEntries;   // 16 entries, created at start-up
extern int16_t acceptedCount;

void readDescriptors();
int anyAddOnSelected();
void runAddOnTools();
const char* commandName(const char* commandLine);
// Centred forms; dest gets the bounded copy as the descriptor rules give it.
void centreHelpLine(const char* value, char* dest /*44*/);
void buildMenuText(const char* value, int marked, char* dest /*36*/);
