// The diagnostic run: the report's head, the progress window and the section blocks, and
// the course of each diagnostic method.
#pragma once
#include <cstdint>

#include "context/run_context.h"

// The diagnostic method the program was built with (driver/method.cpp).
extern const DiagnosticMethod builtMethod;

[[noreturn]] void startDiagnosticsAuto(RunContext& context);
// The Manual course: the first run, then the menu and a run for each F10, until Esc.
[[noreturn]] void startDiagnosticsManual(RunContext& context);
[[noreturn]] void startDiagnostics(RunContext& context);
void writeReport(RunContext& context);
int16_t countSelectedSections(const Selection& selection);
void writeMethodLine(RunContext& context);
