// Everything a run works with, made once at start-up and handed down: the sections get
// the parts they read and write, the menu the selection and the add-on tools.
#pragma once
#include <cstdint>

#include "context/hardware.h"
#include "context/installation.h"
#include "context/progress.h"
#include "context/report.h"
#include "context/selection.h"

// A build setting: the numbers are the design's (1 Auto, 0 Manual).
enum class DiagnosticMethod : int16_t { Manual = 0, Auto = 1 };

struct RunContext {
    DiagnosticMethod method = DiagnosticMethod::Auto;
    Installation installation;
    Report report;
    ProgressWindow progress;
    HardwareFacts hardware;
    Selection selection;
    AddOnTable addOns;

    bool isAuto() const { return method == DiagnosticMethod::Auto; }
    // Under Auto, a waiting Esc ends the run: the note "*** Output terminated by user ***"
    // into an open report, the normal cursor, exit code 0. Any other waiting key is dropped.
    void checkEscape();
};

// Start-up's two tables, in this order: the channel-group record table, then the add-on
// entry table, each zero-filled from the allocator (memory exhaustion takes the
// out-of-memory stop). They live until the program ends; nothing gives them back.
void createRunTables(RunContext& c);

// 1 when a key is waiting and it is Esc (the key is read either way), else 0.
int escapePressed();
