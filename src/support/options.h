// Option files: items "free text NAME {value}", looked up by name.
#pragma once
#include <cstdint>

// The LAST WORD of the value, not the whole value (capacity request 200), or null when the
// file or the option is missing. Good until the next lookup. A malformed file met on
// the way to the option stops the program.
char* findOption(const char* file, const char* name);
// The whole value with the given capacity request, or null.
char* findOptionText(const char* file, const char* name, uint16_t capacity);

// For tests: how many times an option file was read from the file system so far.
unsigned long optionFileReads();
// For tests: take the time stamps of files changed a moment ago as proof of their
// contents too, so that what is kept is used for them (a test then changes a file's
// size or time stamp with its contents).
void optionFilesSettled(bool on);
