// The allocator behind every heap block of the program: it never returns null.
#include "support/memory.h"

#include <cstdlib>
#include <cstring>

#include "support/fail.h"

void* allocOrStop(uint16_t size) {
    // malloc(0) may give null; a zero-size block is still a distinct block.
    void* block = std::malloc(size ? size : 1);
    if (!block) supportOutOfMemory();
    return block;
}

void* allocZeroed(uint16_t size) {
    void* block = allocOrStop(size);
    std::memset(block, 0, size);
    return block;
}

void* reallocOrStop(void* old, uint16_t oldSize, uint16_t newSize) {
    void* block = allocOrStop(newSize);
    if (old) {
        std::memcpy(block, old, oldSize < newSize ? oldSize : newSize);
        std::free(old);
    }
    return block;
}

void freeBlock(void* block) { std::free(block); }
