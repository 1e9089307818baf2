// The allocator that never returns null. TEMPORARY STUB.
#include "fatal/fatal.h"
#include <cstdlib>
#include <cstring>

void* allocOrStop(uint16_t size) { void* p = std::malloc(size ? size : 1); if (!p) outOfMemory(); return p; }
void* allocZeroed(uint16_t size) { void* p = allocOrStop(size); std::memset(p, 0, size); return p; }
void* reallocOrStop(void* old, uint16_t oldSize, uint16_t newSize) {
    void* p = allocOrStop(newSize);
    if (old) { std::memcpy(p, old, oldSize < newSize ? oldSize : newSize); std::free(old); }
    return p;
}
void freeBlock(void* block) { std::free(block); }
