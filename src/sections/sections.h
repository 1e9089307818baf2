// The report sections. Each writes into reportFile (driver/state.h).
#pragma once
#include <cstdint>

// System information.
void writeSystemInformation();
const char* GETRNO();
void readOsVersion();
char* printablePrefix(char* text);
void writeSoftwareVersion();
extern char osVersionText[40];

// Channel-group hardware setup.
struct ChannelGroup { int16_t group, channels, basePort, channelOffset, unprobed; };
extern ChannelGroup* channelGroups;   // 16 records, created at start-up
extern int16_t channelGroupCount;
extern int16_t equinoxFlag;
void writeHardwareSetup();
int16_t parseHexAddress(const char* text);   // -1 when not a hexadecimal number
int16_t decimalValue(const char* text);

// Equinox boards.
void writeEquinoxSettings();

// Serial ports.
enum UartResult { NO_UART, UART_OTHER, UART_16550 };
UartResult probeUart(uint16_t port);  // split use below keeps the access order
void writeStandardPorts();
void writeSetupPorts();
void writeAllPorts();

// Critical options.
void writeCriticalOptions();

// Internet add-on summary (calls the script-and-log step).
void writeInternetSummary();

// Duplicate module definitions; DOS configuration; the script-and-log step.
void writeDuplicateModules();
void writeDosConfiguration();
void appendScriptAndLog(const char* scriptName);  // null: no script name
