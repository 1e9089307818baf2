// Positioned text, attributes and boxes. TEMPORARY STUB.
#include "console/boxes.h"

int16_t boxOriginColumn = 0, boxOriginRow = 0;

void showBox(const uint8_t*, int16_t, int16_t, int16_t, int16_t, int16_t dstLeft, int16_t dstTop) {
    boxOriginColumn = dstLeft;
    boxOriginRow = dstTop;
}
void setBoxOrigin(int16_t column, int16_t row) { boxOriginColumn = column; boxOriginRow = row; }
void printAt(int16_t, int16_t, const char*, ...) {}
int printHere(const char*, ...) { return 0; }
uint8_t* clearScreen(uint8_t* buffer, uint8_t) { return buffer; }
uint8_t monoAttribute(uint8_t attribute) { return attribute; }
