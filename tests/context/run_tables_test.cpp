// Start-up's tables: sixteen zero-filled records each, in blocks of their own that the
// sections and the menu index up to the design's bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "context/run_context.h"
#include "support/memory.h"

namespace {

template <class Record>
bool allZero(const Record& r) {
    static const Record zero{};
    return std::memcmp(&r, &zero, sizeof r) == 0;
}

TEST(RunTables, SixteenZeroFilledRecordsEach) {
    RunContext c;
    createRunTables(c);
    ASSERT_EQ(c.hardware.groups.size(), std::size_t{HardwareFacts::kMaxGroups});
    ASSERT_EQ(c.addOns.entries.size(), std::size_t{AddOnTable::kMaxEntries});
    for (const ChannelGroup& g : c.hardware.groups) EXPECT_TRUE(allZero(g));
    for (const AddOnEntry& e : c.addOns.entries) EXPECT_TRUE(allZero(e));
    EXPECT_EQ(c.hardware.groupCount, 0);
    EXPECT_EQ(c.addOns.accepted, 0);
    EXPECT_FALSE(c.addOns.anySelected());
    // Two separate blocks: writing the last record of one leaves the other alone.
    c.hardware.groups.back().unprobed = 1;
    std::memset(&c.addOns.entries.back(), 0xFF, sizeof(AddOnEntry));
    EXPECT_TRUE(allZero(c.hardware.groups.front()));
    EXPECT_TRUE(allZero(c.addOns.entries.front()));
    EXPECT_EQ(c.hardware.groups.back().unprobed, 1);
    // The program never gives them back; a test does.
    freeBlock(c.hardware.groups.data());
    freeBlock(c.addOns.entries.data());
}

}  // namespace
