// The text-file scanner: walks the lines of every file matching a wildcard.
#pragma once
#include "support/files.h"

struct TfscanState {
    char path[80];
    int namePos;
    FindRecord find;
    FILE* file;
    char line[129];
    char* value;   // set by tfscanKey
    int state;     // 0 done, 1 started, 2 next file, 3 line read, 4 file ended
};
extern TfscanState tfscan;

int tfscanBegin(const char* pattern);  // number of matching files
int tfscanNext();                      // new state: 0, 2, 3 or 4
int tfscanKey(const char* key);        // 1 when the line starts with key and a value follows
