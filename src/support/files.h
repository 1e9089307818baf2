// The file existence test and the parts of a path. Finding files by wildcard is the
// platform's plat::findFirst and plat::findNext (platform/dosfs.h).
#pragma once
#include <cstddef>

#include "platform/dosfs.h"

int fileExists(const char* name);  // 1 when an ordinary file matches (path and wildcards allowed)
char* fileNamePart(const char* path, char* dest, int size);
// Index where a path's last component begins (after its last '\\', '/' or drive colon).
std::size_t lastComponentStart(const char* path);
