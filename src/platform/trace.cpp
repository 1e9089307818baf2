// The trace file: one line per platform event, each written with a single write(2).
#include "platform/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/dosfs.h"
#include "platform/messages.h"

namespace plat {

namespace {
int traceFd = -1;

// One event line with as few write(2) calls as the kernel allows (one, in practice).
void writeLine(const char* line, std::size_t len) { writeAll(traceFd, line, len); }
}  // namespace

void traceOpen(const char* hostPath) {
    if (!hostPath || !*hostPath || traceFd >= 0) return;
    traceFd = open(hostPath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    // The run goes on without its trace, but the user who asked for one is told.
    if (traceFd < 0)
        noteError("vrldiag: VRLDIAG_TRACE: cannot write %s: %s\n", hostPath, std::strerror(errno));
}

bool traceEnabled() { return traceFd >= 0; }

void trace(const char* fmt, ...) {
    if (traceFd < 0) return;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line - 1, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    std::size_t len = static_cast<std::size_t>(n) < sizeof line - 1 ? static_cast<std::size_t>(n)
                                                                    : sizeof line - 2;
    line[len++] = '\n';
    writeLine(line, len);
}

void traceLine(const char* text) {
    if (traceFd < 0 || !text) return;
    char line[512];
    std::size_t n = 0;
    while (text[n] && n < sizeof line - 1) {
        line[n] = text[n];
        ++n;
    }
    line[n++] = '\n';
    writeLine(line, n);
}

void traceClose() {
    if (traceFd >= 0) close(traceFd);
    traceFd = -1;
}

}  // namespace plat
