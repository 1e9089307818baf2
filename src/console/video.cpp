// Video set-up, colour choice, cursor shapes and screen byte copies. TEMPORARY STUB.
#include "console/video.h"
#include "platform/video.h"

uint8_t* videoPointer = nullptr;
char* formatBuffer = nullptr;
int16_t colourDisplay = 1;
int16_t cursorShape = 1;
int16_t shapeHistory[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

void setupVideo() { videoPointer = plat::videoMemory(); static char buf[8192]; formatBuffer = buf; }
void releaseVideo() {}
void setupGuard() {}
void chooseColourMode() {}
int16_t detectColourMode() { return colourDisplay; }
uint16_t screenSegment() { return 0xB800; }
void setCursorShape(int16_t shape) { cursorShape = shape; }
void restoreCursorShape() {}
void saveScreenBytes(uint8_t*, uint16_t, uint16_t) {}
void restoreScreenBytes(const uint8_t*, uint16_t, uint16_t) {}
void moveScreenBytes(uint16_t, uint16_t, uint16_t) {}
uint8_t readScreenByte(uint16_t) { return 0; }
void writeScreenByte(uint16_t, uint8_t) {}
void moveBytes(const void*, void*, uint16_t) {}
