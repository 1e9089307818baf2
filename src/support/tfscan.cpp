// TFSCAN: walks the lines of every file that matches a wildcard, one step per call.
#include "support/tfscan.h"

#include <cstring>

#include "support/fail.h"
#include "support/text.h"

// Walks text files matching a wildcard as a state machine over one shared record, so only one scan
// runs at a time. tfscanBegin counts the matches and must come first; tfscanNext then opens, reads
// and closes the files in turn, and tfscanKey tests the line it last read.
TfscanState tfscan;

int tfscanBegin(const char* pattern) {
    if (!pattern) pattern = "";
    if (tfscan.file) {  // a scan given up half-way leaves no file open
        std::fclose(tfscan.file);
        tfscan.file = nullptr;
    }
    copyPadded(tfscan.path, pattern, sizeof tfscan.path);
    char last[13];
    fileNamePart(pattern, last, sizeof last);
    // Each match's name goes where the pattern's last component begins, so a component
    // cut by fileNamePart (a long name) does not shift it.
    std::size_t dirLen = lastComponentStart(pattern);
    // Thirteen bytes must remain for the match's name: a 67-character directory part just fits (67
    // + 13 = 80), 68 is fatal.
    if (std::strlen(pattern) > 79 || dirLen + 13 > sizeof tfscan.path)
        supportFatal("TFSCAN:  Path too long:\n\"%s\"", pattern);
    tfscan.namePos = static_cast<int>(dirLen);
    tfscan.value = nullptr;
    tfscan.line[0] = '\0';
    if (!plat::findFirst(tfscan.find, pattern, 0)) {
        tfscan.state = kTfscanDone;
        return 0;
    }
    int count = 1;
    while (plat::findNext(tfscan.find)) ++count;
    // Counting ran the search to its end, so it restarts to put the first match back in
    // tfscan.find.
    plat::findFirst(tfscan.find, pattern, 0);
    tfscan.state = kTfscanStarted;
    return count;
}

TfscanStep tfscanNext() {
    tfscan.line[0] = '\0';
    switch (tfscan.state) {
    case kTfscanStarted: tfscan.state = kTfscanNextFile; return kTfscanNextFile;
    case kTfscanNextFile:
        copyBounded(tfscan.path + tfscan.namePos, tfscan.find.name,
                    static_cast<int>(sizeof tfscan.path) - tfscan.namePos);
        tfscan.file = plat::dosOpen(tfscan.path, "rt");
        if (!tfscan.file) supportFatal("TFSCAN: Cannot find \"%s\" file", tfscan.path);
        tfscan.state = kTfscanLine;
        [[fallthrough]];
    case kTfscanLine:
        // Reads at most 128 characters, so a longer line arrives as several kTfscanLine steps.
        if (std::fgets(tfscan.line, sizeof tfscan.line, tfscan.file)) {
            std::size_t n = std::strlen(tfscan.line);
            if (n > 0 && tfscan.line[n - 1] == '\n') tfscan.line[n - 1] = '\0';
            trimEnd(tfscan.line);
            return kTfscanLine;
        }
        tfscan.line[0] = '\0';
        std::fclose(tfscan.file);
        tfscan.file = nullptr;
        tfscan.state = kTfscanFileEnded;
        return kTfscanFileEnded;
    case kTfscanFileEnded:
        // The search advances only here, after the file's end was reported.
        tfscan.state = plat::findNext(tfscan.find) ? kTfscanNextFile : kTfscanDone;
        return static_cast<TfscanStep>(tfscan.state);
    default: return static_cast<TfscanStep>(tfscan.state);
    }
}

int tfscanKey(const char* key) {
    tfscan.value = nullptr;
    if (!key || !startsWithText(key, tfscan.line)) return 0;
    // Points into tfscan.line, so the next tfscanNext overwrites it. A key with nothing after it
    // returns 0 but leaves an empty value, not null.
    tfscan.value = skipSpaces(tfscan.line + std::strlen(key));
    return *tfscan.value != '\0' ? 1 : 0;
}

const char* tfscanValue() { return tfscan.value; }
