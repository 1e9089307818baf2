// The byte-at-a-time console engine kept as a reference for the differential test: the same
// operations as console/engine.h, in namespace reference, with its own state.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/engine.h"

namespace reference {

void consoleWrite(const char* text);
void consoleWriteBytes(const char* bytes, std::size_t n);
void setTextAttribute(int attribute);
uint8_t textAttribute();
void moveCursor(int column, int row);
void returnCursor();
int cursorColumn();
int cursorRow();
void setWindow(uint8_t* buffer, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
               uint8_t scroll);
void restoreWindow();
void clearLineEnd();
void setCharDelay(uint16_t count);
void setAnsiMode(int on);
void setBellTone(uint16_t divisor);
void setCursorTracking(uint8_t on);
void resetConsoleEngine();
ConsoleEngineState consoleEngineState();

}  // namespace reference
