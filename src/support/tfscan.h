// The text-file scanner: walks the lines of every file matching a wildcard.
#pragma once
#include "support/files.h"

// What a step of the scan reports; the scan's state is the step it last reported.
enum TfscanStep : int {
    kTfscanDone = 0,       // no files are left
    kTfscanStarted = 1,    // tfscanBegin found files
    kTfscanNextFile = 2,   // a file was found; the next step opens it
    kTfscanLine = 3,       // a line is available in tfscan.line
    kTfscanFileEnded = 4,  // the current file has ended and is closed
};

struct TfscanState {
    char path[80];
    int namePos;
    plat::FindData find;
    FILE* file;
    char line[129];
    char* value;  // set by tfscanKey
    int state;    // a TfscanStep
};
// The scan in progress: support's own; other layers use the functions below.
extern TfscanState tfscan;

int tfscanBegin(const char* pattern);  // number of matching files
TfscanStep tfscanNext();               // the new state: done, next file, line or file ended
int tfscanKey(const char* key);        // 1 when the line starts with key and a value follows
const char* tfscanValue();             // the value tfscanKey found last (null before)
