// TEMPORARY STUBS until the real platform units land.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/dosfs.h"
#include "platform/interpreter.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace plat {


// Bare platform layer in which start-up only loads the settings, leaving flushes stdio first, and
// the keyboard never has a key waiting.
void platformInit() { loadSettings(); }
// _exit runs no atexit handlers and flushes no stdio buffers, so without the fflush buffered
// output would be lost.
void platformExit(int code) { fflush(nullptr); _exit(code); }
void setRunningChild(int) {}


int dosSystem(const char*) { return 1; }

void keyboardInit() {}
void keyboardRestore() {}
void keyboardResume() {}
bool keyWaiting() { return false; }
uint16_t readKeyCode() { return 0x1B; }
std::vector<uint16_t> decodeKeys(const unsigned char*, std::size_t, bool) { return {}; }


}  // namespace plat
