// The diagnostic run.
#pragma once
#include <cstdint>

[[noreturn]] void startDiagnosticsAuto();
void startDiagnostics();   // under Auto never returns
void writeReport();
void checkEscape();
int escapePressed();
int16_t countSelectedSections();
void writeMethodLine();
