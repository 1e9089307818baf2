// The registry of the section blocks and the steps of each: a new section is a file of
// its own and one line here.
#include "sections/registry.h"

#include "context/selection.h"
#include "sections/sections.h"
#include "support/files.h"

namespace {

// Binds the section writers to the table of blocks that make up a run. A block's steps function
// takes the run context, hands each writer just the parts it needs, and calls checkEscape around
// the writers, mostly through guarded, so the checks made here fall between sections and not
// inside one. Blocks share state through c.hardware: the hardware setup gets it to fill, and the
// Equinox step and the setup ports read it afterwards, so the order of calls and of table rows
// matters. Other code can find a block by its role through sectionIndex instead of relying on a
// fixed position.
void guarded(RunContext& c, void (*section)(RunContext&)) {
    c.checkEscape();
    section(c);
    c.checkEscape();
}

// The writers take different parameters; these wrappers give them the one signature that guarded
// accepts as a function pointer.
void systemInformation(RunContext& c) { writeSystemInformation(c.report, c.installation); }
void hardwareSetup(RunContext& c) {
    writeHardwareSetup(c.report, c.progress, c.installation, c.hardware);
}
void equinoxSettings(RunContext& c) { writeEquinoxSettings(c.report, c.progress); }
void standardPorts(RunContext& c) { writeStandardPorts(c.report, c.installation); }
void setupPorts(RunContext& c) { writeSetupPorts(c.report, c.installation, c.hardware); }
void allPorts(RunContext& c) { writeAllPorts(c.report, c.installation); }
void criticalOptions(RunContext& c) { writeCriticalOptions(c.report, c.progress, c.installation); }
void internetSummary(RunContext& c) { writeInternetSummary(c.report, c.installation); }

// Must come after hardwareSetup, which receives c.hardware for writing, because the equinox flag
// is read here. With the flag clear the report gets nothing, not even the message about the file.
void equinoxStep(RunContext& c) {
    if (!c.hardware.equinox) return;
    if (fileExists("EQXSST.MSG")) {
        c.progress.note("        Found Equinox: writing setup info");
        guarded(c, equinoxSettings);
    } else {
        // "setup," then "but" with no space between: the report keeps it on purpose.
        c.report.print("\n\nEquinox in channel group setup,");
        c.report.print("but EQXSST.MSG does not exist!\n\n");
    }
}

void systemSteps(RunContext& c) { guarded(c, systemInformation); }

void hardwareSteps(RunContext& c) {
    guarded(c, hardwareSetup);
    equinoxStep(c);
}

// Calls the wrappers directly because two guarded calls in a row would check Escape twice between
// them. The three checks cover the start, the gap and the end.
void autoPortSteps(RunContext& c) {
    c.checkEscape();
    standardPorts(c);
    c.checkEscape();
    setupPorts(c);
    c.checkEscape();
}

// An automatic run ignores the chosen scan method and takes standard and setup ports. Otherwise
// the method decides, and when none of the three matches, the block writes nothing.
void portSteps(RunContext& c) {
    const Selection& s = c.selection;
    if (c.isAuto()) {
        autoPortSteps(c);
    } else if (s.scan(PortScan::Standard)) {
        guarded(c, standardPorts);
    } else if (s.scan(PortScan::InSetup)) {
        // The setup ports need the channel-group records.
        if (!s.sections[sectionIndex(SectionRole::HardwareSetup)]) guarded(c, hardwareSetup);
        // The records are ready here either from the call above or from the Hardware Setup block,
        // which stands earlier in the table. The call above leaves out equinoxStep, so an unmarked
        // hardware block adds no Equinox text.
        autoPortSteps(c);
    } else if (s.scan(PortScan::All)) {
        guarded(c, allPorts);
    }
}

void optionSteps(RunContext& c) { guarded(c, criticalOptions); }
void internetSteps(RunContext& c) { guarded(c, internetSummary); }

// Escape is checked before and after the pair but not between the two writers.
void dosConfigSteps(RunContext& c) {
    c.checkEscape();
    writeDuplicateModules(c.report);
    writeDosConfiguration(c.report, c.installation);
    c.checkEscape();
}

}  // namespace

// Keep Hardware Setup ahead of Port Diagnostic: portSteps skips its own hardware scan when that
// block is marked and counts on its records. A row without .role gets SectionRole::Plain from the
// struct's default.
const SectionBlock sectionBlocks[] = {
    // The help names a CPU type and free disk space that the section does not write: the
    // screen keeps the text on purpose.
    {.menuName = "System Analysis",
     .help = {"     System information: system name,     ",
              "     registration number, time, date,     ",
              "    CPU type, free disk space and path    "},
     .title = " Analyzing system",
     .workingText = "         Getting overall system info      ",
     .marks = 0,
     .steps = systemSteps},
    {.menuName = "Hardware Setup",
     .help = {"     Logs all channel groups and looks    ",
              "     for Equinox hardware.  If present,   ",
              "            logs Equinox setup            "},
     .title = "   Hardware Setup",
     .workingText = "        Scanning channel groups 1-16       ",
     .marks = kHardwareSetupMarks,
     .steps = hardwareSteps,
     .role = SectionRole::HardwareSetup},
    {.menuName = "Port Diagnostic",
     .help = {"     Detects UARTs on system (standard    ",
              "       and non-standard) and reports      ",
              "         16550 or non-16550 status        "},
     .title = " Diagnosing ports",
     .workingText = "      Scanning through a range of ports     ",
     .marks = 0,
     .steps = portSteps,
     .role = SectionRole::PortScan},
    {.menuName = "Standard Options",
     .help = {"  The values of OUTATA, POLRATE, GPHDLR   ",
              "  and other critical CNF Level 1 and 4    ",
              "           options are recorded           "},
     .title = " Checking options",
     .workingText = "  Getting critical options from CNF 1 and 4 ",
     .marks = kCriticalOptionMarks,
     .steps = optionSteps},
    {.menuName = "Internet Summary",
     .help = {"    Scans for any internet options such   ",
              "    as IPADDR, ETHMETH, IPROUT etc. and   ",
              "           logs them if present           "},
     .title = "  Internet Search",
     .workingText = "Looking for: RDU, KVO 2.0 or KVO 2.1 options",
     .marks = 0,
     .steps = internetSteps},
    {.menuName = "DOS Configuration",
     .help = {"   Logs the following files if present:   ",
              "   AUTOEXEC.BAT, CONFIG.SYS, MODULE.LOG   ",
              "      STATE.LOG, ZRVBBS.CFG, NET.CFG      "},
     .title = "DOS Configuration",
     .workingText = "    Getting CONFIG.SYS, AUTOEXEC.BAT etc.   ",
     .marks = 0,
     .steps = dosConfigSteps,
     .role = SectionRole::OwnsReport},
};
const std::size_t sectionBlockCount = sizeof sectionBlocks / sizeof sectionBlocks[0];
// Selection's section marks are looked up by a block's position in this table, so the table must
// not outgrow kMaxSections.
static_assert(sizeof sectionBlocks / sizeof sectionBlocks[0] <= Selection::kMaxSections);

// Returns the first match: HardwareSetup gives 1, PortScan 2 and OwnsReport 5. Plain is shared by
// several blocks and gives 0, so it cannot identify one. Moving a row changes these numbers, and
// callers follow without edits.
std::size_t sectionIndex(SectionRole role) {
    for (std::size_t i = 0; i < sectionBlockCount; ++i)
        if (sectionBlocks[i].role == role) return i;
    return sectionBlockCount;
}
