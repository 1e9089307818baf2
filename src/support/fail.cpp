// The support library's way to the fatal stop, and the stops the fatal module installs.
#include "support/fail.h"

#include <cstdarg>
#include <cstdio>

#include "platform/messages.h"
#include "platform/process.h"

// Ends the program on a fatal condition by trying the stops in turn: a formatted message goes to
// the hook, then the installed error stop, then the fallback, while running out of memory bypasses
// the hook.
void (*supportFatalHook)(const char* message) = nullptr;

namespace {

ErrorStop errorStop = nullptr;
MemoryStop memoryStop = nullptr;

[[noreturn]] void fallbackStop(const char* message) {
    plat::noteError("%s\n", message);
    plat::platformExit(90);
}

}  // namespace

void setFatalStops(ErrorStop error, MemoryStop memory) {
    errorStop = error;
    memoryStop = memory;
}

void supportFatal(const char* fmt, ...) {
    char message[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    if (supportFatalHook) supportFatalHook(message);
    if (errorStop) errorStop(message);
    // Reached when no error stop is installed or the installed one returns.
    fallbackStop(message);
}

void supportOutOfMemory() {
    if (memoryStop) memoryStop();
    fallbackStop("There is not enough memory to continue.");
}
