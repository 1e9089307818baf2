// Option files: items "free text NAME {value}", looked up by name.
#pragma once
#include <cstdint>

// The LAST WORD of the value, not the whole value (capacity request 200), or null when the
// file or the option is missing. Good until the next lookup.
char* findOption(const char* file, const char* name);
// Whole value with the given capacity request, or null.
char* findOptionText(const char* file, const char* name, uint16_t capacity);
