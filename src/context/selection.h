// What a run does: the sections and port scan methods chosen (all at load; only the Manual
// menu changes them) and the add-on tools with their menu texts and selection.
#pragma once
#include <cstdint>
#include <span>

// Port scan methods, in the order of the menu's dialog.
enum class PortScan { Standard, InSetup, All };

struct AddOnEntry {
    char commandLine[46];  // room for 45 characters and the zero
    char help1[44];
    char help2[44];
    char help3[44];
    char markedText[36];
    char plainText[36];
    int16_t selected;
    int16_t runWithoutPrompt;
    int16_t hasHelp;
};

struct AddOnTable {
    static constexpr int kMaxEntries = 16;
    std::span<AddOnEntry> entries;  // the add-on entry table: kMaxEntries entries
    int16_t accepted = 0;           // entries 0 to accepted - 1 hold the accepted descriptors

    bool anySelected() const {
        for (const AddOnEntry& e : entries)
            if (e.selected) return true;
        return false;
    }
};

struct Selection {
    static constexpr int kMaxSections = 16;  // room for the registry's blocks
    int16_t sections[kMaxSections];          // by the registry's index of the block
    int16_t portScan[3] = {1, 1, 1};         // by PortScan

    Selection() {
        for (int16_t& f : sections) f = 1;
    }

    int16_t& scan(PortScan method) { return portScan[static_cast<int>(method)]; }
    int16_t scan(PortScan method) const { return portScan[static_cast<int>(method)]; }
};
