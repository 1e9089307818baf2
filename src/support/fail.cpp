// Fatal conditions of the support library.
#include "support/fail.h"

#include <cstdarg>
#include <cstdio>

#include "fatal/fatal.h"

void (*supportFatalHook)(const char* message) = nullptr;

void supportFatal(const char* fmt, ...) {
    char message[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    if (supportFatalHook) supportFatalHook(message);
    fatalError("%s", message);
}
