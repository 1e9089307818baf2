// The one way the program stops on an error: the error box, the catastrophe log and the
// out-of-memory stop.
#pragma once
#include <cstdint>

#include "support/memory.h"  // the allocator, whose exhaustion ends in outOfMemory

[[noreturn]] void fatalError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void outOfMemory();
void catastropheLog(int blink, const char* message);
extern int16_t errorDepth;
extern void (*afterLogHook)(const char* fileName);

// How far the report got, for the one line a fatal stop leaves on standard error
// ("VRLDIAG.TXT was not written", "... is incomplete", or nothing when it was finished).
enum class ReportStage { NotCreated, Created, Complete };
void setReportStage(ReportStage stage);
