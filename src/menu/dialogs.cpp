// The port scan method dialog and the help boxes of the menu.
#include <cstring>

#include "console/boxes.h"
#include "console/engine.h"
#include "menu/list.h"
#include "menu/menu.h"
#include "sections/registry.h"

PortScan dialogChoice = PortScan::Standard;

namespace {

constexpr uint16_t kEsc = 27, kEnter = 13, kSpace = 32, kF10 = 0x4400;

struct ScanChoice {
    const char* name;
    const char* lines[3];  // the third is null for a choice of two lines
    int16_t flags[3];      // standard, in setup, all possible ports
};
constexpr ScanChoice kChoices[3] = {
    {"    standard ports    ",
     {"    Scans standard serial    ", "  ports: 3F8, 2F8, 3E8, 2E8  ", nullptr},
     {1, 0, 0}},
    {"    ports in setup    ",
     {"   Scans through all ports   ", "  defined in Hardware Setup. ",
      "    Forces Hardware scan.    "},
     {0, 1, 0}},
    {"  all possible ports  ",
     {"  Thorough port diagnostic.  ", " Can cause system lock-ups.  ",
      "      Use with caution.      "},
     {0, 0, 1}},
};

// The boxes are plain: every cell of the image a space in 0x1F.
uint8_t boxImage[4000];

const uint8_t* plainBoxImage() {
    if (boxImage[1] == 0)
        for (int i = 0; i < 4000; i += 2) {
            boxImage[i] = ' ';
            boxImage[i + 1] = 0x1F;
        }
    return boxImage;
}

void showChoice(Selection& selection) {
    const ScanChoice& choice = kChoices[static_cast<int>(dialogChoice)];
    setTextAttribute(0x3F);
    printAt(9, 6, "%s", choice.name);
    setTextAttribute(0x1B);
    for (int i = 0; i < 3; ++i)
        if (choice.lines[i]) printAt(6, static_cast<int16_t>(2 + i), "%s", choice.lines[i]);
    if (!choice.lines[2]) printAt(6, 4, "%26s", "");
    for (int i = 0; i < 3; ++i) selection.portScan[i] = choice.flags[i];
}

// The help box: its frame and "Hit a key to continue"; then the caller writes its lines.
void openHelpBox() {
    setTextAttribute(0x1F);
    showBox(plainBoxImage(), 15, 7, 61, 13, 17, 9);
    setBoxOrigin(18, 10);
    setTextAttribute(0x7E);
    printAt(12, 5, "Hit a key to continue");
    setTextAttribute(0x1F);
}

}  // namespace

void portScanDialog(Selection& selection) {
    setTextAttribute(0x1F);
    showBox(plainBoxImage(), 19, 7, 58, 19, 20, 7);
    setBoxOrigin(20, 7);
    printAt(12, 0, "Port Scan Method");
    dialogChoice = PortScan::Standard;
    showChoice(selection);
    for (;;) {
        uint16_t key = menuReadKey();
        if (key == kEsc || key == kF10) break;
        if (key == kSpace || key == kEnter) {
            dialogChoice = static_cast<PortScan>((static_cast<int>(dialogChoice) + 1) % 3);
            showChoice(selection);
        }
    }
    setTextAttribute(0x1F);
}

void sectionHelp(int16_t item) {
    openHelpBox();
    if (item >= 0 && static_cast<std::size_t>(item) < sectionBlockCount)
        for (int i = 0; i < 3; ++i)
            printAt(1, static_cast<int16_t>(1 + i), "%s", sectionBlocks[item].help[i]);
    menuReadKey();
}

void addOnHelp(const AddOnTable& addOns, int16_t entry) {
    openHelpBox();
    if (entry >= 0 && entry < std::ssize(addOns.entries) &&
        addOns.entries[static_cast<std::size_t>(entry)].hasHelp) {
        const AddOnEntry& e = addOns.entries[static_cast<std::size_t>(entry)];
        // The fields are bounded copies; the precision keeps a read inside each field.
        printAt(1, 1, "%.*s", static_cast<int>(sizeof e.help1), e.help1);
        printAt(1, 2, "%.*s", static_cast<int>(sizeof e.help2), e.help2);
        printAt(1, 3, "%.*s", static_cast<int>(sizeof e.help3), e.help3);
    } else {
        printAt(3, 2, "No help is available for this operation");
    }
    menuReadKey();
}
