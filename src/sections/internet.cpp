// Internet add-on summary (temporary stub).
#include "sections/sections.h"

void writeInternetSummary() {}
