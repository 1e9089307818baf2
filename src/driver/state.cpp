// Program-wide state: start-up names, section flags, the report stream and the
// progress row of the running section.
#include "driver/state.h"

#include "console/boxes.h"
#include "console/engine.h"
#include "fatal/fatal.h"
#include "platform/dosfs.h"

int16_t installationKind = 2;
char mainOptionFile[13];
char serverConfigFile[13];

int16_t sectionFlags[6] = {1, 1, 1, 1, 1, 1};
int16_t portScanFlags[3] = {1, 1, 1};

const char* const reportFileName = "VRLDIAG.TXT";
FILE* reportFile = nullptr;

int16_t remainingSections = 0;

bool openReportAppend() {
    if (reportFile) return true;
    reportFile = plat::dosOpen(reportFileName, "at");
    return reportFile != nullptr;
}

void closeReport() {
    if (!reportFile) return;
    FILE* f = reportFile;
    reportFile = nullptr;
    // A report that lost text on its way to the disk must not pass for a complete one.
    bool failed = fflush(f) != 0;
    failed = ferror(f) != 0 || failed;
    failed = fclose(f) != 0 || failed;
    if (failed) fatalError("Error writing GP file: %s.", reportFileName);
}

int progressRow() {
    int row = 6 - remainingSections;
    // The progress rows are window rows 0 to 5; whatever the count, a mark lands inside
    // the window (origin row 9) and so inside the screen.
    if (row < 0) row = 0;
    if (row > 6) row = 6;
    return row;
}

void progressMark(int column) {
    setTextAttribute(0x1B);
    printAt(static_cast<int16_t>(column), static_cast<int16_t>(progressRow()), "%c", 0xFE);
    setTextAttribute(0x1F);
}
