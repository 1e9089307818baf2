// Fatal errors. TEMPORARY STUB.
#include "fatal/fatal.h"
#include <cstdlib>
#include "platform/process.h"

int16_t errorDepth = 0;
static void noHook(const char*) {}
void (*afterLogHook)(const char* fileName) = noHook;

void fatalError(const char*, ...) { plat::platformExit(90); }
void outOfMemory() { plat::platformExit(90); }
void catastropheLog(int, const char*) {}
