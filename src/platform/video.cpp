// Video memory and BIOS on the host. TEMPORARY STUB.
#include "platform/video.h"

namespace plat {
static uint8_t cells[kScreenBytes];
uint8_t* videoMemory() { return cells; }
int biosVideoMode() { return 3; }
void biosSetCursorType(uint8_t, uint8_t) {}
void biosGetCursor(uint8_t* row, uint8_t* col) { *row = 0; *col = 0; }
void biosSetCursor(uint8_t, uint8_t) {}
void screenRefresh() {}
void screenSuspend() {}
void writeScreenDump() {}
const char* cp437ToUtf8(uint8_t) { return " "; }
}  // namespace plat
