// The Manual menu: its screen, its key table and the marking of items.
#include "menu/menu.h"

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "driver/addons.h"
#include "driver/run.h"
#include "driver/state.h"
#include "menu/items.h"
#include "menu/list.h"
#include "platform/process.h"

int16_t menuEntered = 0;

namespace {

constexpr uint16_t kEsc = 27, kSpace = 32, kF1 = 0x3B00, kF8 = 0x4200, kF9 = 0x4300,
                   kF10 = 0x4400;
constexpr int16_t kOriginColumn = 1, kOriginRow = 3;
constexpr int kBuiltInItems = 6, kEntries = 16;

// The menu box in the progress window's style: block borders in 0x1B, texts in 0x1F.
// On the screen it covers columns 11 to 70 and rows 2 to 22; the list runs in it from
// column 23, row 6, at most 12 rows, with the "(more)" row under it.
constexpr int kBoxLeft = 11, kBoxTop = 2, kBoxRight = 70, kBoxBottom = 22;
constexpr int kListLeft = 22, kListTop = 3, kListWidth = 36, kListMaxRows = 12;  // window coordinates
constexpr uint8_t kBorder = 0x1B, kText = 0x1F;

struct Label {
    int row;
    const char* text;  // keys in 0x1B, their meaning in 0x1F: '|' switches
};
constexpr Label kLabels[] = {
    {3, "|Diagnostic Menu"},
    {20, "Space| or |Enter| mark/unmark   |F8| mark all   |F9| mark none"},
    {21, "Up|/|Down| move   |F1| help   |F10| run diagnostic   |Esc| quit"},
};

uint8_t menuImage[4000];

void putCell(int column, int row, uint8_t ch, uint8_t attribute) {
    menuImage[(row * 80 + column) * 2] = ch;
    menuImage[(row * 80 + column) * 2 + 1] = attribute;
}

void buildMenuImage() {
    for (int row = kBoxTop; row <= kBoxBottom; ++row) {
        uint8_t fill = row == kBoxTop ? 0xDF : row == kBoxBottom ? 0xDC : (row == 4 || row == 19) ? 0xC4 : ' ';
        putCell(kBoxLeft, row, 0xDB, kBorder);
        putCell(kBoxRight, row, 0xDB, kBorder);
        for (int column = kBoxLeft + 1; column < kBoxRight; ++column) putCell(column, row, fill, kBorder);
    }
    for (const Label& label : kLabels) {
        int length = 0;
        for (const char* p = label.text; *p; ++p) length += *p != '|';
        int column = kBoxLeft + 1 + (kBoxRight - kBoxLeft - 1 - length) / 2;
        bool key = true;
        for (const char* p = label.text; *p; ++p) {
            if (*p == '|') { key = !key; continue; }
            putCell(column++, label.row, static_cast<uint8_t>(*p), key ? kBorder : kText);
        }
    }
}

void markAll(int16_t flag) {
    for (int16_t& f : sectionFlags) f = flag;
    for (int i = 0; i < 22; ++i) currentTexts[i] = flag ? markedTexts[i] : plainTexts[i];
    if (!addOnEntries) return;
    // Mark all sets the selected flag of every one of the 16 entries, used or not; an
    // unused entry has no program file, so running the tools skips it.
    for (int e = 0; e < kEntries; ++e) addOnEntries[e].selected = flag;
}

}  // namespace

void menuListSetUp() {
    setBoxOrigin(kOriginColumn, kOriginRow);
    int16_t count = menuItemCount < 0 ? 0 : menuItemCount > 22 ? 22 : menuItemCount;
    int16_t rows = count < kListMaxRows ? count : kListMaxRows;
    if (rows < 1) rows = 1;
    listSetUp(count, currentTexts, kListLeft, kListTop, kListLeft + kListWidth - 1,
              static_cast<int16_t>(kListTop + rows - 1), 0);
    // Typed letters are compared from the column where the names begin. A marked first
    // item begins with one space and its mark, which would make that column the mark's.
    int16_t nameColumn = 0;
    while (plainTexts[0][nameColumn] == ' ') ++nameColumn;
    listState.typeStart = listState.typeColumn = nameColumn;
}

void drawMenuBox() {
    if (menuImage[0] == 0) buildMenuImage();
    setTextAttribute(kText);
    showBox(menuImage, kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, kBoxLeft, kBoxTop);
    setBoxOrigin(kOriginColumn, kOriginRow);
}

void drawMenu() {
    drawMenuBox();
    listDraw();
    setTextAttribute(kText);
}

void toggleItem(int16_t item) {
    if (item >= 0 && item < kBuiltInItems) {
        int16_t& flag = sectionFlags[item];
        if (flag) {
            currentTexts[item] = plainTexts[item];
            listDraw();
            flag = 0;
        } else {
            currentTexts[item] = markedTexts[item];
            listDraw();
            flag = 1;
            if (item == SEC_PORTS) portScanDialog();
        }
        return;
    }
    int accepted = acceptedCount < 0 ? 0 : acceptedCount > kEntries ? kEntries : acceptedCount;
    if (item < kBuiltInItems || item >= kBuiltInItems + accepted || !addOnEntries) return;
    AddOnEntry& entry = addOnEntries[item - kBuiltInItems];
    if (entry.selected) {
        currentTexts[item] = plainTexts[item];
        entry.selected = 0;
    } else {
        currentTexts[item] = markedTexts[item];
        entry.selected = 1;
    }
    listDraw();
}

// A help box, the port scan method dialog or a run's progress window stays on the screen
// when it closes: only the list rows that a later key changes are drawn again.
void menuKey(uint16_t key) {
    switch (key) {
    case kEsc:
        setCursorShape(1);
        plat::platformExit(0);
    case kF1:
        if (listState.current < kBuiltInItems)
            sectionHelp(listState.current);
        else
            addOnHelp(listState.current);
        setBoxOrigin(kOriginColumn, kOriginRow);
        return;
    case kSpace:
        toggleItem(listState.current);
        return;
    case kF8:
        setBoxOrigin(kOriginColumn, kOriginRow);
        markAll(1);
        listDraw();
        portScanDialog();
        return;
    case kF9:
        setBoxOrigin(kOriginColumn, kOriginRow);
        markAll(0);
        listDraw();
        return;
    case kF10:
        startDiagnostics();
        return;
    default: {
        setBoxOrigin(kOriginColumn, kOriginRow);
        int16_t result = listKey(key);
        if (result >= 0 && result < listState.count) toggleItem(result);
        return;
    }
    }
}

void menuLoop() {
    setCursorShape(0);
    if (!menuEntered) {
        menuEntered = 1;
        drawMenuBox();  // the box first: the list saves the row under it
        menuListSetUp();
    }
    drawMenu();
    for (;;) menuKey(menuReadKey());
}
