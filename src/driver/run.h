// The diagnostic run.
#pragma once
#include <cstdint>

[[noreturn]] void startDiagnosticsAuto();
void startDiagnostics();   // under Auto never returns
void startDiagnosticsManual();  // the Manual course (src/driver/manual.cpp)
void writeReport();
void checkEscape();
int escapePressed();
int16_t countSelectedSections();
void writeMethodLine();
