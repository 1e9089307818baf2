// The registry of section blocks: their order, their progress fill columns and roles.
#include <gtest/gtest.h>

#include <string>

#include "sections/registry.h"

namespace {

// Holds the registry of section blocks to a fixed table, entry by entry, so that reordering,
// renaming or changing a role shows up as a failure. It then checks that looking up a role gives
// the same position as the table.
TEST(SectionRegistry, BlocksInReportOrderWithTheirFillColumns) {
    struct Case {
        const char* title;
        const char* menuName;
        int fillFrom;
        SectionRole role;
    };
    // Positions matter as well as contents. Titles are padded in front to 17 characters, and the
    // blanks are part of the comparison.
    const Case cases[] = {
        {.title = " Analyzing system",
         .menuName = "System Analysis",
         .fillFrom = 20,
         .role = SectionRole::Plain},
        {.title = "   Hardware Setup",
         .menuName = "Hardware Setup",
         .fillFrom = 35,
         .role = SectionRole::HardwareSetup},
        {.title = " Diagnosing ports",
         .menuName = "Port Diagnostic",
         .fillFrom = 20,
         .role = SectionRole::PortScan},
        {.title = " Checking options",
         .menuName = "Standard Options",
         .fillFrom = 32,
         .role = SectionRole::Plain},
        {.title = "  Internet Search",
         .menuName = "Internet Summary",
         .fillFrom = 20,
         .role = SectionRole::Plain},
        {.title = "DOS Configuration",
         .menuName = "DOS Configuration",
         .fillFrom = 20,
         .role = SectionRole::OwnsReport},
    };
    // This must stop the test: the loop uses the registry's count to index cases, and a longer
    // registry would read past its end.
    ASSERT_EQ(sectionBlockCount, std::size(cases));
    for (std::size_t i = 0; i < sectionBlockCount; ++i) {
        const SectionBlock& b = sectionBlocks[i];
        SCOPED_TRACE(b.title);
        EXPECT_EQ(std::string(b.title), cases[i].title);
        EXPECT_EQ(std::string(b.menuName), cases[i].menuName);
        EXPECT_EQ(ProgressWindow::fillFrom(b.marks), cases[i].fillFrom);
        EXPECT_EQ(b.role, cases[i].role);
        EXPECT_NE(b.steps, nullptr);
        // Help lines have a fixed width, so shorter text needs padding to exactly 42 characters.
        for (const char* line : b.help) EXPECT_EQ(std::string(line).size(), 42u);
    }
    EXPECT_EQ(sectionIndex(SectionRole::HardwareSetup), 1u);
    EXPECT_EQ(sectionIndex(SectionRole::PortScan), 2u);
}

}  // namespace
