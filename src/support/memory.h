// The allocator behind every heap block of the program: it never returns null. Memory
// exhaustion takes the out-of-memory stop (support/fail.h).
#pragma once
#include <cstdint>

void* allocOrStop(uint16_t size);
void* allocZeroed(uint16_t size);
void* reallocOrStop(void* old, uint16_t oldSize, uint16_t newSize);
void freeBlock(void* block);
