// Program-wide state shared by the driver, the sections and the menu.
#pragma once
#include <cstdint>
#include <cstdio>

// Start-up state.
extern int16_t installationKind;      // 2 legacy host, 3 NT server, 4 DOS server
extern char mainOptionFile[13];
extern char serverConfigFile[13];
extern int16_t diagnosticMethod;      // 1 Auto, 0 Manual (a build setting)

// Section selection, in block order, and port scan method flags.
enum { SEC_SYSTEM, SEC_HARDWARE, SEC_PORTS, SEC_OPTIONS, SEC_INTERNET, SEC_DOSCONFIG };
extern int16_t sectionFlags[6];
enum { SCAN_STANDARD, SCAN_IN_SETUP, SCAN_ALL };
extern int16_t portScanFlags[3];

// The report file and its one shared stream.
extern const char* const reportFileName;   // "VRLDIAG.TXT"
extern FILE* reportFile;                   // null while closed
// Opens the report "at" into reportFile; false on failure.
bool openReportAppend();
// Flushes and closes reportFile when open; a write error ends through
// fatalError("Error writing GP file: %s.", "VRLDIAG.TXT").
void closeReport();

// Progress window.
extern int16_t remainingSections;
int progressRow();                  // window row of the running section: 6 - remainingSections
void progressMark(int column);      // 0xFE in 0x1B at window column of the progress row, then 0x1F
