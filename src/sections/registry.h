// The section blocks of a run, in the order of the report: one line of the registry each.
#pragma once
#include <cstddef>

#include "context/run_context.h"

// What a block is to the rest of the program beside its steps.
enum class SectionRole {
    Plain,
    HardwareSetup,  // fills the channel-group records that the setup ports read
    PortScan,       // marking it in the menu asks for the port scan method
    OwnsReport,     // runs with the report closed: its steps open and close it themselves
};

struct SectionBlock {
    const char* menuName;     // the Manual menu's item
    const char* help[3];      // the item's help box lines
    const char* title;        // its row of the progress window
    const char* workingText;  // the line under the bars while it runs
    int marks;                // progress marks its steps draw; the bar fills from the last
    void (*steps)(RunContext& context);
    SectionRole role = SectionRole::Plain;
};

extern const SectionBlock sectionBlocks[];
extern const std::size_t sectionBlockCount;

// Index of the block with that role; sectionBlockCount when none has it.
std::size_t sectionIndex(SectionRole role);
