// The three item text tables of the menu and its item count.
#include "menu/items.h"

namespace {

constexpr int kTextWidth = 36;
struct ItemText {
    char text[kTextWidth + 1];
};

// Marked: a space, 0x10, eight spaces, the name padded to 24, 0x11 and a space.
// Plain: ten spaces and the name padded to 26. The name begins in the 11th column of both.
constexpr ItemText itemText(const char* name, bool marked) {
    ItemText t{};
    for (int i = 0; i < kTextWidth; ++i) t.text[i] = ' ';
    for (int i = 0; name[i] != '\0' && 10 + i < (marked ? 34 : kTextWidth); ++i)
        t.text[10 + i] = name[i];
    if (marked) {
        t.text[1] = '\x10';
        t.text[34] = '\x11';
    }
    return t;
}

constexpr const char* kSectionNames[6] = {"System Analysis",  "Hardware Setup",
                                          "Port Diagnostic",  "Standard Options",
                                          "Internet Summary", "DOS Configuration"};
constexpr ItemText kMarked[6] = {itemText(kSectionNames[0], true), itemText(kSectionNames[1], true),
                                 itemText(kSectionNames[2], true), itemText(kSectionNames[3], true),
                                 itemText(kSectionNames[4], true), itemText(kSectionNames[5], true)};
constexpr ItemText kPlain[6] = {itemText(kSectionNames[0], false), itemText(kSectionNames[1], false),
                                itemText(kSectionNames[2], false), itemText(kSectionNames[3], false),
                                itemText(kSectionNames[4], false), itemText(kSectionNames[5], false)};
// Slots 6-21 until readDescriptors sets up the add-on items.
constexpr ItemText kBlank = itemText("", false);

}  // namespace

const char* markedTexts[22] = {kMarked[0].text, kMarked[1].text, kMarked[2].text,
                               kMarked[3].text, kMarked[4].text, kMarked[5].text,
                               kBlank.text, kBlank.text, kBlank.text, kBlank.text, kBlank.text,
                               kBlank.text, kBlank.text, kBlank.text, kBlank.text, kBlank.text,
                               kBlank.text, kBlank.text, kBlank.text, kBlank.text, kBlank.text,
                               kBlank.text};
const char* plainTexts[22] = {kPlain[0].text, kPlain[1].text, kPlain[2].text,
                              kPlain[3].text, kPlain[4].text, kPlain[5].text,
                              kBlank.text, kBlank.text, kBlank.text, kBlank.text, kBlank.text,
                              kBlank.text, kBlank.text, kBlank.text, kBlank.text, kBlank.text,
                              kBlank.text, kBlank.text, kBlank.text, kBlank.text, kBlank.text,
                              kBlank.text};
// At load every built-in section is selected, so the list shows the marked texts.
const char* currentTexts[22] = {kMarked[0].text, kMarked[1].text, kMarked[2].text,
                                kMarked[3].text, kMarked[4].text, kMarked[5].text,
                                kBlank.text, kBlank.text, kBlank.text, kBlank.text, kBlank.text,
                                kBlank.text, kBlank.text, kBlank.text, kBlank.text, kBlank.text,
                                kBlank.text, kBlank.text, kBlank.text, kBlank.text, kBlank.text,
                                kBlank.text};
int16_t menuItemCount = 6;
