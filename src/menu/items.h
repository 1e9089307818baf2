// The menu's items: one per section of the registry, then one per accepted add-on tool,
// each with a marked and a plain text and the text shown now.
#pragma once
#include <cstdint>

#include "context/selection.h"

struct MenuItems {
    static constexpr int kTextWidth = 36;
    static constexpr int kSlots = Selection::kMaxSections + AddOnTable::kMaxEntries;

    // Built from the registry's section names and the table's accepted entries; the
    // sections show their selection, an add-on item starts out unmarked.
    MenuItems(const Selection& selection, const AddOnTable& addOns);
    MenuItems(const MenuItems&) = delete;
    MenuItems& operator=(const MenuItems&) = delete;

    int16_t sections;  // items 0 to sections - 1
    int16_t count;     // sections + accepted add-on tools
    const char* marked[kSlots];
    const char* plain[kSlots];
    const char* current[kSlots];

private:
    char sectionMarked[Selection::kMaxSections][kTextWidth + 1];
    char sectionPlain[Selection::kMaxSections][kTextWidth + 1];
};
