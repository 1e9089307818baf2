// The diagnostic run: the report file's head, the progress window, the section blocks of
// the registry with their Esc checks, and the course of each diagnostic method.
#include "driver/run.h"

#include "console/video.h"
#include "driver/addons.h"
#include "driver/report_format.h"
#include "driver/startup.h"
#include "fatal/fatal.h"
#include "sections/registry.h"

namespace {

void runBlock(RunContext& c, const SectionBlock& block) {
    c.progress.beginBlock(block.title, block.workingText);
    block.steps(c);
    c.progress.endBlock(block.marks);
}

}  // namespace

int16_t countSelectedSections(const Selection& selection) {
    int16_t n = 0;
    // Bounded by the registry, not by kMaxSections: all 16 flags start at 1, so slots without a
    // block would be counted too.
    for (std::size_t b = 0; b < sectionBlockCount; ++b)
        if (selection.sections[b]) ++n;
    return n;
}

void writeMethodLine(RunContext& c) {
    c.report.put(c.isAuto() ? "\nDiagnostic Method: Auto" : "\nDiagnostic Method: Manual");
}

void writeReport(RunContext& c) {
    // The Manual course reuses the context for each run, so the last run's value is cleared.
    c.hardware.equinox = 0;
    c.report.create();
    c.report.print("%s - LOG\n", kReportFormat);
    c.report.print("%s\n", "------------------------------------------------------------");
    c.progress.open(countSelectedSections(c.selection));
    writeMethodLine(c);
    for (std::size_t b = 0; b < sectionBlockCount; ++b) {
        const SectionBlock& block = sectionBlocks[b];
        // Done even when the block is not selected. print and put drop text while the report is
        // closed, so a later block must re-open it first.
        if (block.role == SectionRole::OwnsReport) c.report.close();
        if (c.selection.sections[b]) runBlock(c, block);
    }
    if (c.isAuto()) releaseVideo();
    c.report.close();
    // Set after close, so a write error there is still announced with the report as incomplete.
    setReportStage(ReportStage::Complete);
}

void startDiagnosticsAuto(RunContext& c) {
    writeReport(c);
    // Under Auto, examineLine sets selected together with runWithoutPrompt, so this test agrees
    // with the one in runAddOnTools.
    if (c.addOns.anySelected()) runAddOnTools(c);
    finishProgram();
}

void startDiagnostics(RunContext& c) {
    if (c.isAuto())
        startDiagnosticsAuto(c);
    else
        startDiagnosticsManual(c);
}
