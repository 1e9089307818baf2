// The Equinox board settings from EQXSST.MSG: memory address, boards in use and the
// channel groups that run on them.
#include <cstdio>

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

void writeEquinoxSettings(Report& report, ProgressWindow& progress) {
    report.print("\n\nEquinox Settings\n----------------\n\n");
    report.print("Equinox memory address: %s\n\n", orNull(findOption(equinoxFile, "EQXMEM")));
    // The marks go on the hardware setup's bar from its last mark: the board marks
    // (columns 35-42) and the group marks (39-54) overlap on 39-42.
    constexpr int kBoardMarks = kHardwareSetupMarks - 1, kGroupMarks = kBoardMarks + 4;
    for (int n = 1; n <= 8; ++n) {
        progress.mark(kBoardMarks + (n - 1));
        if (isYes(equinoxOption("EQXBRD", n))) {
            report.print("Equinox board %02d is being used\n\n", n);
            report.print("               Address: %s\n\n", orNull(equinoxOption("EQXADR", n)));
        }
    }
    for (int n = 1; n <= 16; ++n) {
        progress.mark(kGroupMarks + (n - 1));
        if (isYes(equinoxOption("EQXGP", n))) {
            report.print("Channel group %02d is using Equinox.\n\n", n);
            report.print("         Equinox board: %s\n", orNull(equinoxOption("EQXBD", n)));
            report.print("         Starting port: %s\n\n", orNull(equinoxOption("EQXPT", n)));
        }
    }
}
