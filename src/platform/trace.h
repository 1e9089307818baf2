// The line-oriented trace of platform events (VRLDIAG_TRACE).
#pragma once

namespace plat {

// Creates (truncates) the trace file; no-op for an empty path.
void traceOpen(const char* hostPath);
bool traceEnabled();
// Formats one event line (no line end in fmt) and writes it with one write(2).
// Async-signal-safe enough for the exit path: it formats into a stack buffer.
void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes one finished line (no line end in text) without formatting: safe in a signal handler.
void traceLine(const char* text);
void traceClose();

}  // namespace plat
