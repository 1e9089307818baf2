// The Equinox board settings from EQXSST.MSG: memory address, boards in use and the
// channel groups that run on them.
#include <cstdio>

#include "driver/state.h"
#include "sections/sections.h"
#include "support/options.h"
#include "support/text.h"

namespace {

const char* const equinoxFile = "EQXSST.MSG";

const char* equinoxOption(const char* prefix, int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", prefix, n);
    return findOption(equinoxFile, name);
}

bool isYes(const char* value) { return value && sameText(value, "YES"); }

}  // namespace

void writeEquinoxSettings() {
    std::fprintf(reportFile, "\n\nEquinox Settings\n----------------\n\n");
    std::fprintf(reportFile, "Equinox memory address: %s\n\n", orNull(findOption(equinoxFile, "EQXMEM")));
    // The board marks (35-42) and the group marks (39-54) overlap on 39-42.
    for (int n = 1; n <= 8; ++n) {
        progressMark(35 + (n - 1));
        if (isYes(equinoxOption("EQXBRD", n))) {
            std::fprintf(reportFile, "Equinox board %02d is being used\n\n", n);
            std::fprintf(reportFile, "               Address: %s\n\n", orNull(equinoxOption("EQXADR", n)));
        }
    }
    for (int n = 1; n <= 16; ++n) {
        progressMark(39 + (n - 1));
        if (isYes(equinoxOption("EQXGP", n))) {
            std::fprintf(reportFile, "Channel group %02d is using Equinox.\n\n", n);
            std::fprintf(reportFile, "         Equinox board: %s\n", orNull(equinoxOption("EQXBD", n)));
            std::fprintf(reportFile, "         Starting port: %s\n\n", orNull(equinoxOption("EQXPT", n)));
        }
    }
}
