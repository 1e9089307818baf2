// The console output engine. TEMPORARY STUB.
#include "console/engine.h"

void consoleWrite(const char*) {}
void consoleWriteBytes(const char*, std::size_t) {}
void setTextAttribute(int) {}
uint8_t textAttribute() { return 7; }
void moveCursor(int, int) {}
void returnCursor() {}
int cursorColumn() { return 0; }
int cursorRow() { return 0; }
void setWindow(uint8_t*, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void restoreWindow() {}
void clearLineEnd() {}
void setCharDelay(uint16_t) {}
void setAnsiMode(int) {}
void setBellTone(uint16_t) {}
void setCursorTracking(uint8_t) {}
void resetConsoleEngine() {}
