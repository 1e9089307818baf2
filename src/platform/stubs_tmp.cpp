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

namespace { Settings theSettings; std::string emptyRoot; }
std::string parseSettings(const std::function<const char*(const char*)>&, const std::string&,
                          Settings& out) { out = Settings(); out.driveRoot[2] = "/"; return ""; }
void loadSettings() { parseSettings(nullptr, "", theSettings); }
const Settings& settings() { return theSettings; }
Settings& mutableSettings() { return theSettings; }

void platformInit() { loadSettings(); }
void platformExit(int code) { fflush(nullptr); _exit(code); }
void setRunningChild(int) {}

bool isValid83(const char*) { return false; }
void initDrives() {}
bool driveMapped(int) { return false; }
const std::string& driveHostRoot(int) { return emptyRoot; }
int currentDrive() { return 2; }
bool setCurrentDrive(int) { return false; }
bool currentDirectory(int, char* out, std::size_t size) { if (size) out[0] = 0; return false; }
bool changeDirectory(const char*) { return false; }
bool resolvePath(const char* p, std::string& h, bool) { h = p; return true; }
uint8_t hostAttributes(const std::string&) { return 0; }
bool findFirst(FindData&, const char*, int) { return false; }
bool findNext(FindData&) { return false; }
FILE* dosOpen(const char* p, const char* m) { return fopen(p, m); }
bool dosFileTime(FILE*, uint16_t*, uint16_t*) { return false; }

int dosSystem(const char*) { return 1; }

void keyboardInit() {}
void keyboardRestore() {}
void keyboardResume() {}
bool keyWaiting() { return false; }
uint16_t readKeyCode() { return 0x1B; }
std::vector<uint16_t> decodeKeys(const unsigned char*, std::size_t, bool) { return {}; }

void portsInit() {}
uint8_t portIn(uint16_t) { return 0xFF; }
void portOut(uint16_t, uint8_t) {}

}  // namespace plat
