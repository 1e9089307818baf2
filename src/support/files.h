// Finding files by wildcard and the file existence test.
#pragma once
#include "platform/dosfs.h"

using FindRecord = plat::FindData;
int findFirst(FindRecord* rec, const char* pattern, int attrMask);  // 1 when a file matched
int findNext(FindRecord* rec);
int fileExists(const char* name);  // 1 when an ordinary file matches (path and wildcards allowed)
char* fileNamePart(const char* path, char* dest, int size);
// Index where a path's last component begins (after its last '\\', '/' or drive colon).
std::size_t lastComponentStart(const char* path);
