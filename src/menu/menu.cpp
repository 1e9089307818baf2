// The Manual menu: its screen, its key table and the marking of items.
#include "menu/menu.h"

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "menu/list.h"
#include "sections/registry.h"

namespace {

constexpr uint16_t kEsc = 27, kSpace = 32, kF1 = 0x3B00, kF8 = 0x4200, kF9 = 0x4300, kF10 = 0x4400;
constexpr int16_t kOriginColumn = 1, kOriginRow = 3;
constexpr int kEntries = AddOnTable::kMaxEntries;

// The menu box in the progress window's style: block borders in 0x1B, texts in 0x1F.
// On the screen it covers columns 11 to 70 and rows 2 to 22; the list runs in it from
// column 23, row 6, at most 12 rows, with the "(more)" row under it.
constexpr int kBoxLeft = 11, kBoxTop = 2, kBoxRight = 70, kBoxBottom = 22;
constexpr int kListLeft = 22, kListTop = 3, kListWidth = 36,
              kListMaxRows = 12;  // window coordinates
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
        uint8_t fill = row == kBoxTop            ? 0xDF
                       : row == kBoxBottom       ? 0xDC
                       : (row == 4 || row == 19) ? 0xC4
                                                 : ' ';
        putCell(kBoxLeft, row, 0xDB, kBorder);
        putCell(kBoxRight, row, 0xDB, kBorder);
        for (int column = kBoxLeft + 1; column < kBoxRight; ++column)
            putCell(column, row, fill, kBorder);
    }
    for (const Label& label : kLabels) {
        int length = 0;
        for (const char* p = label.text; *p; ++p) length += *p != '|';
        int column = kBoxLeft + 1 + (kBoxRight - kBoxLeft - 1 - length) / 2;
        bool key = true;
        for (const char* p = label.text; *p; ++p) {
            if (*p == '|') {
                key = !key;
                continue;
            }
            putCell(column++, label.row, static_cast<uint8_t>(*p), key ? kBorder : kText);
        }
    }
}

void markAll(Menu& menu, int16_t flag) {
    for (int16_t& f : menu.selection.sections) f = flag;
    MenuItems& items = menu.items;
    for (int i = 0; i < MenuItems::kSlots; ++i)
        items.current[i] = flag ? items.marked[i] : items.plain[i];
    // Mark all sets the selected flag of every one of the 16 entries, used or not; an
    // unused entry has no program file, so running the tools skips it.
    for (AddOnEntry& e : menu.addOns.entries) e.selected = flag;
}

}  // namespace

void menuListSetUp(Menu& menu) {
    MenuItems& items = menu.items;
    setBoxOrigin(kOriginColumn, kOriginRow);
    const int16_t count = static_cast<int16_t>(items.count < 0                   ? 0
                                               : items.count > MenuItems::kSlots ? MenuItems::kSlots
                                                                                 : items.count);
    int16_t rows = static_cast<int16_t>(count < kListMaxRows ? count : kListMaxRows);
    if (rows < 1) rows = 1;
    listSetUp(count, items.current, kListLeft, kListTop, kListLeft + kListWidth - 1,
              static_cast<int16_t>(kListTop + rows - 1), 0);
    // Typed letters are compared from the column where the names begin. A marked first
    // item begins with one space and its mark, which would make that column the mark's.
    int16_t nameColumn = 0;
    while (items.plain[0][nameColumn] == ' ') ++nameColumn;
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

void toggleItem(Menu& menu, int16_t item) {
    MenuItems& items = menu.items;
    if (item >= 0 && item < items.sections) {
        int16_t& flag = menu.selection.sections[item];
        if (flag) {
            items.current[item] = items.plain[item];
            listDraw();
            flag = 0;
        } else {
            items.current[item] = items.marked[item];
            listDraw();
            flag = 1;
            if (sectionBlocks[item].role == SectionRole::PortScan) portScanDialog(menu.selection);
        }
        return;
    }
    const AddOnTable& table = menu.addOns;
    int accepted = table.accepted < 0 ? 0 : table.accepted > kEntries ? kEntries : table.accepted;
    if (item < items.sections || item >= items.sections + accepted) return;
    AddOnEntry& entry = menu.addOns.entries[static_cast<std::size_t>(item - items.sections)];
    if (entry.selected) {
        items.current[item] = items.plain[item];
        entry.selected = 0;
    } else {
        items.current[item] = items.marked[item];
        entry.selected = 1;
    }
    listDraw();
}

// A help box, the port scan method dialog or a run's progress window stays on the screen
// when it closes: only the list rows that a later key changes are drawn again.
std::optional<MenuAction> menuKey(Menu& menu, uint16_t key) {
    switch (key) {
    case kEsc: return MenuAction::Quit;
    case kF1:
        if (listState.current < menu.items.sections)
            sectionHelp(listState.current);
        else
            addOnHelp(menu.addOns, static_cast<int16_t>(listState.current - menu.items.sections));
        setBoxOrigin(kOriginColumn, kOriginRow);
        return std::nullopt;
    case kSpace: toggleItem(menu, listState.current); return std::nullopt;
    case kF8:
        setBoxOrigin(kOriginColumn, kOriginRow);
        markAll(menu, 1);
        listDraw();
        portScanDialog(menu.selection);
        return std::nullopt;
    case kF9:
        setBoxOrigin(kOriginColumn, kOriginRow);
        markAll(menu, 0);
        listDraw();
        return std::nullopt;
    case kF10: return MenuAction::Run;
    default: {
        setBoxOrigin(kOriginColumn, kOriginRow);
        int16_t result = listKey(key);
        if (result >= 0 && result < listState.count) toggleItem(menu, result);
        return std::nullopt;
    }
    }
}

void waitForMenuKey() { menuReadKey(); }

MenuAction menuLoop(Menu& menu) {
    setCursorShape(kCursorHidden);
    if (!menu.drawn) {
        menu.drawn = true;
        drawMenuBox();  // the box first: the list saves the row under it
        menuListSetUp(menu);
        drawMenu();
    }
    for (;;)
        if (std::optional<MenuAction> action = menuKey(menu, menuReadKey())) return *action;
}
