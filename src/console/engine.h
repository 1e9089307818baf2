// The console output engine: text into the cells, plain and ANSI modes.
#pragma once
#include <cstddef>
#include <cstdint>

void consoleWrite(const char* text);
void consoleWriteBytes(const char* bytes,
                       std::size_t n);  // same, for a counted run (may hold no NUL)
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
void resetConsoleEngine();  // back to the load-time state (tests, vrlansi)

// The engine's inner state, for the tests that hold the engine against a reference.
struct ConsoleEngineState {
    struct Window {
        uint8_t left, top, right, bottom, scroll;
        bool operator==(const Window&) const = default;
    };
    uint8_t attribute, modeBits;
    int16_t paramCount;
    uint8_t params[20];
    uint8_t savedRow, savedColumn, finalLetter, ansiAttribute;
    uint8_t rememberedRow, rememberedColumn, tracking;
    uint8_t virtualRow, virtualColumn, switchRow, switchColumn;
    uint16_t bellDivisor;
    Window window, previousWindow;
    uint8_t regionTop, regionBottom;
    uint16_t charDelay;
    uint8_t indexMove;
    bool operator==(const ConsoleEngineState&) const = default;
};
ConsoleEngineState consoleEngineState();

// The code path that scans and stores text: "scalar" (portable), "sse2" (the x86-64
// baseline), "avx2", "avx512" (AVX-512 BW and VL), or "auto" (the best this CPU runs). The first
// text takes it from VRLDIAG_SIMD ("baseline" is sse2 on x86-64 and scalar elsewhere; unset or
// anything else is auto). Returns false, changing nothing, for a path this build or CPU lacks.
bool useConsoleEnginePath(const char* name);
const char* consoleEnginePath();  // the path in force
// How many texts were drawn from the part at their end that paints the whole screen again
// (a long text whose earlier part leaves nothing else behind), since the program started.
unsigned long consoleEngineTailDraws();
