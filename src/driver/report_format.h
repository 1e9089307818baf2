// The identifier of the report format: the first line of VRLDIAG.TXT without " - LOG".
// --version names it, so a report can be matched with the program that wrote it.
#pragma once

inline constexpr const char* kReportFormat = "Vorlanic Tarnhollow Diagnostic V2.0 Rev 4, 09/08/97";
