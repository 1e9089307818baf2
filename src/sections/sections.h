// The report sections. Each gets the parts of the run context it reads and writes; the
// registry (sections/registry.h) puts them in their blocks.
#pragma once
#include <cstdint>

#include "context/hardware.h"
#include "context/installation.h"
#include "context/progress.h"
#include "context/report.h"

// System information.
void writeSystemInformation(Report& report, const Installation& installation);
const char* GETRNO();
void readOsVersion();
char* printablePrefix(char* text);
void writeSoftwareVersion(Report& report);

// Channel-group hardware setup: one progress mark per group.
constexpr int kHardwareSetupMarks = HardwareFacts::kMaxGroups;
void writeHardwareSetup(Report& report, ProgressWindow& progress, const Installation& installation,
                        HardwareFacts& hardware);
int16_t parseHexAddress(const char* text);  // -1 when not a hexadecimal number
int16_t decimalValue(const char* text);

// Equinox boards (their marks lie on the hardware setup's bar).
void writeEquinoxSettings(Report& report, ProgressWindow& progress);

// Serial ports.
enum class UartResult { None, Other, Uart16550 };
UartResult probeUart(uint16_t port);  // split use below keeps the access order
void writeStandardPorts(Report& report, const Installation& installation);
void writeSetupPorts(Report& report, const Installation& installation,
                     const HardwareFacts& hardware);
void writeAllPorts(Report& report, const Installation& installation);

// Critical options: one mark per option; the legacy host has one option fewer.
constexpr int kCriticalOptionMarks = 13;
void writeCriticalOptions(Report& report, ProgressWindow& progress,
                          const Installation& installation);

// Internet add-on summary (calls the script-and-log step).
void writeInternetSummary(Report& report, const Installation& installation);

// Duplicate module definitions; DOS configuration; the script-and-log step.
void writeDuplicateModules(Report& report);
void writeDosConfiguration(Report& report, const Installation& installation);
void appendScriptAndLog(Report& report, const char* scriptName);  // null: no script name
