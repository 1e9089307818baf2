// Positioned text, attributes and boxes with shadows.
#pragma once
#include <cstdint>

// The corner that printAt counts from; other layers read it through boxOrigin.
extern int16_t boxOriginColumn, boxOriginRow;
struct BoxOrigin {
    int16_t column, row;
};
BoxOrigin boxOrigin();

void showBox(const uint8_t* image, int16_t srcLeft, int16_t srcTop, int16_t srcRight,
             int16_t srcBottom, int16_t dstLeft, int16_t dstTop);
void setBoxOrigin(int16_t column, int16_t row);
void printAt(int16_t x, int16_t y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int printHere(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
uint8_t* clearScreen(uint8_t* buffer, uint8_t attribute);
uint8_t monoAttribute(uint8_t attribute);
