// Video set-up, colour choice, cursor shapes and screen byte copies.
#pragma once
#include <cstdint>

extern uint8_t* videoPointer;    // null before setupVideo and after releaseVideo
extern char* formatBuffer;       // 8192 bytes, null likewise
extern int16_t colourDisplay;    // 1 colour, 0 monochrome; other layers ask displayIsColour
extern int16_t cursorShape;      // shape now in force
extern int16_t shapeHistory[9];  // most recent first

void setupVideo();
void releaseVideo();
void setupGuard();   // sets video up with the warning when videoPointer is null
void formatGuard();  // the same for formatted output, when formatBuffer is null
// What the installation says of its display: detect it from the video mode, or colour or
// monochrome whatever the mode. The caller reads it from the installation (the CRT option).
enum class DisplayKind { Detect, Colour, Mono };
void chooseColourMode(DisplayKind kind);
int16_t detectColourMode();
int16_t displayIsColour();  // 1 colour, 0 monochrome: the mode chosen last
uint16_t screenSegment();
// Cursor shapes by their traced numbers ("cursor N"); others show the normal cursor.
enum CursorShape : int16_t { kCursorHidden = 0, kCursorNormal = 1, kCursorHalfBlock = 2 };
void setCursorShape(int16_t shape);  // traced "cursor N"
void restoreCursorShape();
void saveScreenBytes(uint8_t* buffer, uint16_t offset, uint16_t count);
void restoreScreenBytes(const uint8_t* buffer, uint16_t offset, uint16_t count);
void moveScreenBytes(uint16_t from, uint16_t to, uint16_t count);
uint8_t readScreenByte(uint16_t offset);
void writeScreenByte(uint16_t offset, uint8_t value);
void moveBytes(const void* source, void* destination, uint16_t count);
