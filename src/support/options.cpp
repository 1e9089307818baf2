// TEMPORARY STUB: option lookups.
#include "support/options.h"
char* findOption(const char*, const char*) { return nullptr; }
char* findOptionText(const char*, const char*, uint16_t) { return nullptr; }
