// The allocator behind every heap block of the program: it never returns null.
#include <cstdlib>
#include <cstring>
#include <new>

#include "fatal/fatal.h"

namespace {

// The heap behind the library's containers and strings ends the same way: a failed
// operator new takes the out-of-memory stop instead of an uncaught exception that would
// leave the terminal raw and nothing in the log.
const bool newHandlerSet = (std::set_new_handler(outOfMemory), true);

}  // namespace

void* allocOrStop(uint16_t size) {
    // malloc(0) may give null; a zero-size block is still a distinct block.
    void* block = std::malloc(size ? size : 1);
    if (!block) outOfMemory();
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
