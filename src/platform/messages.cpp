// Standard-error messages held while the screen is drawn on the same terminal.
#include "platform/messages.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/dosfs.h"
#include "platform/signal_text.h"
#include "platform/terminal.h"

namespace plat {

namespace {

// Messages are rare (a few a run); what does not fit is counted and said at the end.
constexpr std::size_t kHeldBytes = 16384;
char held[kHeldBytes];
volatile sig_atomic_t heldLength = 0;
volatile sig_atomic_t droppedCount = 0;
volatile sig_atomic_t holding = 0;

}  // namespace

void noteErrorText(const char* text, std::size_t n) {
    if (!holding) {
        writeAll(STDERR_FILENO, text, n);
        return;
    }
    const std::size_t at = static_cast<std::size_t>(heldLength);
    if (n > kHeldBytes - at) {
        droppedCount = droppedCount + 1;
        return;
    }
    std::memcpy(held + at, text, n);
    // The length grows only once the bytes are there: a signal handler flushing meanwhile
    // writes what was complete before.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    heldLength = static_cast<sig_atomic_t>(at + n);
}

void noteError(const char* fmt, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    std::size_t len =
        static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
    // A message cut at the buffer's end still ends its line.
    if (static_cast<std::size_t>(n) >= sizeof line) line[len - 1] = '\n';
    noteErrorText(line, len);
}

void messagesBeginRun() { holding = terminalIsDrawnOn(STDERR_FILENO); }

const char* programName() { return program_invocation_short_name; }

void messagesTerminalReturned() {
    holding = 0;
    const std::size_t n = static_cast<std::size_t>(heldLength);
    heldLength = 0;
    if (n > 0) writeAll(STDERR_FILENO, held, n);
    if (droppedCount > 0) {
        char note[160];
        std::size_t len = 0;
        const char* name = programName();
        for (; name[len] && len < 40; ++len) note[len] = name[len];
        note[len++] = ':';
        note[len++] = ' ';
        appendNumberTo(note, len, droppedCount);
        static const char tail[] = " more messages did not fit while the screen was drawn\n";
        std::memcpy(note + len, tail, sizeof tail - 1);
        len += sizeof tail - 1;
        droppedCount = 0;
        writeAll(STDERR_FILENO, note, len);
    }
}

}  // namespace plat
