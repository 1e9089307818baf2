// The critical options of the main option file, under "Miscellaneous Options".
#include <cstdio>

#include "sections/sections.h"
#include "support/options.h"
#include "support/text.h"

void writeCriticalOptions(Report& report, ProgressWindow& progress,
                          const Installation& installation) {
    static const char* const options[kCriticalOptionMarks] = {
        "OUTATA", "GPHDLR", "LOCALP",  "POLRATE", "MULTSK", "CLISRV", "ADJGCS",
        "IDLZAP", "ZAPSER", "ZAPDLAN", "ZAPVLAN", "ZAPCSU", "NAKLIM"};
    // The legacy host has no NAKLIM.
    int count = installation.isServer() ? kCriticalOptionMarks : kCriticalOptionMarks - 1;
    report.print("\nMiscellaneous Options\n---------------------\n");
    for (int i = 0; i < count; ++i) {
        progress.mark(i);
        report.print("\n           %8.8s: %s", options[i],
                     orNull(findOption(installation.mainOptionFile, options[i])));
    }
}
