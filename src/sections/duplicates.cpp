// Duplicate module definitions (temporary stub).
#include "sections/sections.h"

void writeDuplicateModules() {}
