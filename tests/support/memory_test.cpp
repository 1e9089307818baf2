// The allocator: zeroed blocks and blocks that keep their bytes when resized.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/memory.h"

namespace {

// Takes blocks through shrinking and growing and checks that the bytes common to both sizes
// survive, then tries a null block and a zero size.
TEST(Alloc, ZeroedAndResized) {
    auto* z = static_cast<uint8_t*>(allocZeroed(80));
    for (int i = 0; i < 80; ++i) EXPECT_EQ(z[i], 0);
    auto* block = static_cast<uint8_t*>(allocOrStop(100));
    for (int i = 0; i < 100; ++i) block[i] = static_cast<uint8_t>(i);
    // The caller passes the old size as well as the new one; only 50 bytes carry over from here.
    auto* smaller = static_cast<uint8_t*>(reallocOrStop(block, 100, 50));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(smaller[i], i);
    auto* larger = static_cast<uint8_t*>(reallocOrStop(smaller, 50, 200));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(larger[i], i);
    // Resizing null acts as a fresh allocation.
    void* fresh = reallocOrStop(nullptr, 0, 10);
    EXPECT_NE(fresh, nullptr);
    void* empty = allocOrStop(0);
    EXPECT_NE(empty, nullptr);
    freeBlock(empty);
    freeBlock(fresh);
    freeBlock(larger);
    freeBlock(z);
}

}  // namespace
