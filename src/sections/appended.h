// Helpers of the sections that have the command interpreter append files to the report.
#pragma once

// True for a name the script-and-log step may put on a command line: a plain 8.3 file
// name (trailing blanks ignored) with no drive, path, command characters or device name,
// and not the report itself.
bool isPlainScriptName(const char* name);
