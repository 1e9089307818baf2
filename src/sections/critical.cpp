// The critical options of the main option file, under "Miscellaneous Options".
#include <cstdio>

#include "driver/state.h"
#include "sections/sections.h"
#include "support/options.h"
#include "support/text.h"

void writeCriticalOptions() {
    static const char* const options[13] = {"OUTATA", "GPHDLR",  "LOCALP",  "POLRATE", "MULTSK",
                                            "CLISRV", "ADJGCS",  "IDLZAP",  "ZAPSER",  "ZAPDLAN",
                                            "ZAPVLAN", "ZAPCSU", "NAKLIM"};
    // The legacy host has no NAKLIM.
    int count = installationKind == 2 ? 12 : 13;
    std::fprintf(reportFile, "\nMiscellaneous Options\n---------------------\n");
    for (int i = 0; i < count; ++i) {
        progressMark(20 + i);
        std::fprintf(reportFile, "\n           %8.8s: %s", options[i],
                     orNull(findOption(mainOptionFile, options[i])));
    }
}
