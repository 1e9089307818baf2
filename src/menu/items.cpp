// The menu's item texts, built from the registry and the add-on tools.
#include "menu/items.h"

#include <cstring>

#include "sections/registry.h"

namespace {

constexpr int kWidth = MenuItems::kTextWidth;
const char kBlank[kWidth + 1] = "                                    ";

// Marked: a space, 0x10, eight spaces, the name padded to 24, 0x11 and a space.
// Plain: ten spaces and the name padded to 26. The name begins in the 11th column of both.
void itemText(char* text, const char* name, bool marked) {
    std::memset(text, ' ', kWidth);
    text[kWidth] = '\0';
    for (int i = 0; name[i] != '\0' && 10 + i < (marked ? 34 : kWidth); ++i) text[10 + i] = name[i];
    if (marked) {
        text[1] = '\x10';
        text[34] = '\x11';
    }
}

}  // namespace

MenuItems::MenuItems(const Selection& selection, const AddOnTable& addOns) {
    sections = static_cast<int16_t>(sectionBlockCount);
    for (int i = 0; i < kSlots; ++i) marked[i] = plain[i] = current[i] = kBlank;
    for (int i = 0; i < sections; ++i) {
        itemText(sectionMarked[i], sectionBlocks[i].menuName, true);
        itemText(sectionPlain[i], sectionBlocks[i].menuName, false);
        marked[i] = sectionMarked[i];
        plain[i] = sectionPlain[i];
        current[i] = selection.sections[i] ? marked[i] : plain[i];
    }
    int accepted = addOns.accepted < 0                         ? 0
                   : addOns.accepted > AddOnTable::kMaxEntries ? AddOnTable::kMaxEntries
                                                               : addOns.accepted;
    for (int k = 0; k < accepted; ++k) {
        const AddOnEntry& entry = addOns.entries[static_cast<std::size_t>(k)];
        marked[sections + k] = entry.markedText;
        plain[sections + k] = current[sections + k] = entry.plainText;
    }
    count = static_cast<int16_t>(sections + accepted);
}
