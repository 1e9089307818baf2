// The scrolling list selector.
#pragma once
#include <cstdint>

struct ListState {
    const char** items;
    int16_t count, current, top, left, topRow, rows, width, escAllowed;
    int16_t typeStart, typeColumn;
    char typed[40];
    uint8_t savedRow[160];
    // The part of the row under the rectangle that lies on the screen and was saved.
    int16_t savedColumn, savedCells;
};
extern ListState listState;

// Where the list, the menu and its boxes read their keys: readKey; tests replace it.
extern uint16_t (*menuReadKey)();

void listSetUp(int16_t count, const char** items, int16_t left, int16_t top, int16_t right,
               int16_t bottom, int16_t escAllowed);
int16_t listPick(int16_t count, const char** items, int16_t left, int16_t top, int16_t right,
                 int16_t bottom, int16_t escAllowed);
int16_t listPickFrom(const char** items, int16_t start, int16_t left, int16_t top, int16_t right,
                     int16_t bottom, int16_t escAllowed);
int16_t listRun();
int16_t listKey(uint16_t key);
void listDraw();
void listSelect(int16_t index);
