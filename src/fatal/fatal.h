// The one way the program stops on an error, and the allocator that never returns null.
#pragma once
#include <cstdint>

[[noreturn]] void fatalError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void outOfMemory();
void* allocOrStop(uint16_t size);
void* allocZeroed(uint16_t size);
void* reallocOrStop(void* old, uint16_t oldSize, uint16_t newSize);
void freeBlock(void* block);
void catastropheLog(int blink, const char* message);
extern int16_t errorDepth;
extern void (*afterLogHook)(const char* fileName);

// How far the report got, for the one line a fatal stop leaves on standard error
// ("VRLDIAG.TXT was not written", "... is incomplete", or nothing when it was finished).
enum class ReportStage { NotCreated, Created, Complete };
void setReportStage(ReportStage stage);
