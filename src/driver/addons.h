// Add-on tool descriptors (*.tqd) and the tools run after the report.
#pragma once
#include <cstdint>

#include "context/run_context.h"

// Fills the table from the descriptors of the current directory; under Auto an entry
// that runs without prompting is selected.
void readDescriptors(AddOnTable& table, DiagnosticMethod method);
// Runs the tools by the rule of the method: under Auto those that run without prompting
// (with Esc checks around each), under Manual those selected.
void runAddOnTools(RunContext& context);
const char* commandName(const char* commandLine);
// Centred forms; dest gets the bounded copy as the descriptor rules give it.
void centreHelpLine(const char* value, char* dest /*44*/);
void buildMenuText(const char* value, int marked, char* dest /*36*/);
