// DOS configuration, logs and batch files (temporary stub).
#include "sections/sections.h"

void writeDosConfiguration() {}
void appendScriptAndLog(const char*) {}
