// The diagnostic run: the report file's head, the progress window, the six section
// blocks with their Esc checks, and the course of each diagnostic method.
#include "driver/run.h"

#include <cstring>

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "driver/addons.h"
#include "driver/report_format.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "fatal/fatal.h"
#include "platform/process.h"
#include "sections/sections.h"
#include "support/files.h"
#include "support/keys.h"

namespace {

constexpr uint8_t kBorder = 0x1B;   // light cyan on blue
constexpr uint8_t kText = 0x1F;     // bright white on blue
constexpr uint8_t kBarEmpty = 0x17; // light grey on blue
constexpr uint8_t kBarCell = 0xFE;
constexpr int kBarFirst = 20, kBarLast = 54;
constexpr int kWorkColumn = 5, kWorkRow = 8;

// The progress window as a full screen image. Image column x, row y is shown at
// screen column x + 1, row y + 1 (image rectangle 10..69 x 5..17 at 11, 6).
struct ProgressImage {
    uint8_t cells[4000] = {};
    void put(int screenCol, int screenRow, uint8_t ch, uint8_t attr) {
        int x = screenCol - 1, y = screenRow - 1;
        if (x < 0 || x > 79 || y < 0 || y > 24) return;
        cells[(y * 80 + x) * 2] = ch;
        cells[(y * 80 + x) * 2 + 1] = attr;
    }
    void fill(int row, int from, int to, uint8_t ch, uint8_t attr) {
        for (int c = from; c <= to; ++c) put(c, row, ch, attr);
    }
    void text(int row, int from, const char* s, uint8_t attr) {
        for (int c = from; *s; ++s, ++c) put(c, row, static_cast<uint8_t>(*s), attr);
    }
    ProgressImage() {
        for (int row = 6; row <= 18; ++row) {
            put(11, row, 0xDB, kBorder);
            put(70, row, 0xDB, kBorder);
        }
        fill(6, 12, 69, 0xDF, kBorder);
        fill(7, 12, 29, ' ', kBorder);
        text(7, 30, "Running Diagnostic...", kText);
        fill(7, 51, 69, ' ', kText);
        fill(8, 12, 69, 0xC4, kBorder);
        for (int row = 9; row <= 15; ++row) fill(row, 12, 69, ' ', kBorder);
        fill(16, 12, 69, 0xC4, kBorder);
        put(12, 17, ' ', kBorder);
        text(17, 13, "Overall", kText);
        fill(17, 20, 69, ' ', kText);
        fill(18, 12, 69, 0xDC, kBorder);
    }
};

const ProgressImage& progressImage() {
    static const ProgressImage image;
    return image;
}

using Steps = void (*)();

struct SectionBlock {
    const char* title;
    const char* workingText;
    Steps steps;
    int fillFrom;
};

void guarded(void (*section)()) {
    checkEscape();
    section();
    checkEscape();
}

void equinoxStep() {
    if (!equinoxFlag) return;
    if (fileExists("EQXSST.MSG")) {
        printAt(kWorkColumn, kWorkRow, "        Found Equinox: writing setup info");
        guarded(writeEquinoxSettings);
    } else if (reportFile) {
        fprintf(reportFile, "\n\nEquinox in channel group setup,");
        fprintf(reportFile, "but EQXSST.MSG does not exist!\n\n");
    }
}

void systemSteps() { guarded(writeSystemInformation); }

void hardwareSteps() {
    guarded(writeHardwareSetup);
    equinoxStep();
}

void autoPortSteps() {
    checkEscape();
    writeStandardPorts();
    checkEscape();
    writeSetupPorts();
    checkEscape();
}

void portSteps() {
    if (diagnosticMethod) {
        autoPortSteps();
    } else if (portScanFlags[SCAN_STANDARD]) {
        guarded(writeStandardPorts);
    } else if (portScanFlags[SCAN_IN_SETUP]) {
        // The setup ports need the channel-group records.
        if (!sectionFlags[SEC_HARDWARE]) guarded(writeHardwareSetup);
        autoPortSteps();
    } else if (portScanFlags[SCAN_ALL]) {
        guarded(writeAllPorts);
    }
}

void optionSteps() { guarded(writeCriticalOptions); }
void internetSteps() { guarded(writeInternetSummary); }

void dosConfigSteps() {
    checkEscape();
    writeDuplicateModules();
    writeDosConfiguration();
    checkEscape();
}

const SectionBlock blocks[6] = {
    {" Analyzing system", "         Getting overall system info      ", systemSteps, 20},
    {"   Hardware Setup", "        Scanning channel groups 1-16       ", hardwareSteps, 35},
    {" Diagnosing ports", "      Scanning through a range of ports     ", portSteps, 20},
    {" Checking options", "  Getting critical options from CNF 1 and 4 ", optionSteps, 32},
    {"  Internet Search", "Looking for: RDU, KVO 2.0 or KVO 2.1 options", internetSteps, 20},
    {"DOS Configuration", "    Getting CONFIG.SYS, AUTOEXEC.BAT etc.   ", dosConfigSteps, 20},
};

void drawBar(int from, uint8_t attribute) {
    setTextAttribute(attribute);
    int16_t row = static_cast<int16_t>(progressRow());
    for (int c = from; c <= kBarLast; ++c) printAt(static_cast<int16_t>(c), row, "%c", kBarCell);
    setTextAttribute(kText);
}

void runBlock(const SectionBlock& block) {
    setTextAttribute(kText);
    printAt(1, static_cast<int16_t>(progressRow()), "%s", block.title);
    drawBar(kBarFirst, kBarEmpty);
    printAt(kWorkColumn, kWorkRow, "%s", block.workingText);
    block.steps();
    drawBar(block.fillFrom, kBorder);
    --remainingSections;
}

}  // namespace

int16_t countSelectedSections() {
    int16_t n = 0;
    for (int16_t f : sectionFlags)
        if (f) ++n;
    return n;
}

void writeMethodLine() {
    if (!reportFile) return;
    fprintf(reportFile, diagnosticMethod ? "\nDiagnostic Method: Auto" : "\nDiagnostic Method: Manual");
}

int escapePressed() {
    if (!keyReady()) return 0;
    return readKey() == 27 ? 1 : 0;
}

void checkEscape() {
    if (!diagnosticMethod) return;
    if (!escapePressed()) return;
    if (reportFile) {
        fprintf(reportFile, "\n\n*** Output terminated by user ***\n\n");
        closeReport();
    }
    setCursorShape(1);
    plat::platformExit(0);
}

void writeReport() {
    equinoxFlag = 0;
    closeReport();  // a stream left open by an earlier run is finished first
    reportFile = plat::dosOpen(reportFileName, "wt");
    if (!reportFile) fatalError("Error opening GP file: %s.", reportFileName);
    setReportStage(ReportStage::Created);
    fprintf(reportFile, "%s - LOG\n", kReportFormat);
    fprintf(reportFile, "%s\n", "------------------------------------------------------------");
    showBox(progressImage().cells, 10, 5, 69, 17, 11, 6);
    setBoxOrigin(13, 9);
    remainingSections = countSelectedSections();
    writeMethodLine();
    for (int b = 0; b < 5; ++b)
        if (sectionFlags[b]) runBlock(blocks[b]);
    closeReport();
    if (sectionFlags[SEC_DOSCONFIG]) runBlock(blocks[SEC_DOSCONFIG]);
    if (diagnosticMethod) releaseVideo();
    closeReport();
    setReportStage(ReportStage::Complete);
}

void startDiagnosticsAuto() {
    if (anyAddOnSelected()) {
        writeReport();
        runAddOnTools();
    } else {
        writeReport();
    }
    finishProgram();
}

void startDiagnostics() {
    if (diagnosticMethod)
        startDiagnosticsAuto();
    else
        startDiagnosticsManual();
}
