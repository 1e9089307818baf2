// Small installation trees for the end-to-end tests and what a run of the program in
// them leaves behind.
#pragma once
#include <sys/utsname.h>
#include <utime.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "installation.h"

namespace inst {

using e2e::TempTree;

// A DOS server installation: its marker, its main option file with these options and a
// registration library.
inline TempTree dosServer(const std::vector<Opt>& options) {
    TempTree t;
    t.write("QXSERV.DOS", "");
    t.write("QXSZORVA.MSG", optionFile(options));
    t.write("VRLBASE.DLL", baseLibrary());
    return t;
}

// Sets a file's last-write time to today at hh:mm local time.
inline void stampTime(const e2e::fs::path& p, int hh, int mm) {
    std::time_t now = std::time(nullptr);
    std::tm tm = *std::localtime(&now);
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    utimbuf t{};
    t.actime = t.modtime = std::mktime(&tm);
    utime(p.c_str(), &t);
}

struct Outcome {
    e2e::Result result;
    std::string report;  // the report as written (CR LF)
    std::vector<std::string> trace;
    std::string screen;  // the 4000-byte screen image
};

// Runs the Auto program in the tree with an empty C: drive, no emulator, speaker off,
// trace and screen image on.
inline Outcome runAuto(const TempTree& t, const std::map<std::string, std::string>& extraEnv = {},
                       const std::string& keys = "", const std::string& program = VRLDIAG_BIN) {
    TempTree side;
    side.mkdir("c");
    e2e::Run r;
    r.program = program;
    r.cwd = t.root;
    r.env = {{"VRLDIAG_DRIVE_C", (side / "c").string()},
             {"VRLDIAG_DOSBOX", "off"},
             {"VRLDIAG_TRACE", (side / "trace.txt").string()},
             {"VRLDIAG_SCREEN_DUMP", (side / "screen.bin").string()}};
    // The child reads local time as this process does (VRLKRN.DLL's stamp).
    if (const char* tz = getenv("TZ")) r.env["TZ"] = tz;
    for (const auto& [k, v] : extraEnv) r.env[k] = v;
    r.stdinBytes = keys;
    r.timeoutSeconds = 60;
    Outcome o;
    o.result = e2e::run(r);
    // A report that is a device or a directory is not read back.
    if (e2e::fs::is_regular_file(e2e::fs::symlink_status(t / "VRLDIAG.TXT")))
        o.report = e2e::report(t);
    o.trace = e2e::traceLines(side / "trace.txt");
    o.screen = e2e::readFile(side / "screen.bin");
    return o;
}

// Trace lines that start with one of the prefixes, in order.
inline std::vector<std::string> traceOf(const Outcome& o,
                                        const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& l : o.trace)
        for (const std::string& p : prefixes)
            if (l.rfind(p, 0) == 0) {
                out.push_back(l);
                break;
            }
    return out;
}

// The report (CR LF line ends as written) with the date and time values replaced by
// <DATE> and <TIME> after checking their form.
inline std::string normalised(const std::string& report, std::string* problem) {
    static const std::regex date("(               Date: )(\\d\\d/\\d\\d/\\d\\d)\r\n");
    static const std::regex time("(               Time: )(\\d\\d:\\d\\d:\\d[02468])\r\n");
    std::string d = std::regex_replace(report, date, "$1<DATE>\r\n");
    if (d == report) *problem = "no date line of the form mm/dd/yy";
    std::string t = std::regex_replace(d, time, "$1<TIME>\r\n");
    if (t == d) *problem = "no time line of the form hh:mm:ss with even seconds";
    return t;
}

// The OS version line as the built-in ver command gives it: the line feeds of its first
// 40 characters dropped, the last remaining byte lost, cut at the first unprintable one.
inline std::string osVersionLine() {
    utsname u{};
    uname(&u);
    std::string out = std::string("\n") + u.sysname + " version " + u.release + "\n\n";
    out.resize(40, '\xFF');
    std::string kept;
    for (char c : out)
        if (c != '\n') kept += c;
    kept.pop_back();
    std::size_t cut = 0;
    while (cut < kept.size() && static_cast<unsigned char>(kept[cut]) >= 0x20 &&
           static_cast<unsigned char>(kept[cut]) <= 0x7E)
        ++cut;
    return kept.substr(0, cut);
}

inline std::string head() {
    return "Vorlanic Tarnhollow Diagnostic V2.0 Rev 4, 09/08/97 - LOG\n" + std::string(60, '-') +
           "\n\nDiagnostic Method: Auto";
}

inline std::string pathValue() {
    const char* p = getenv("PATH");
    return p ? p : "(null)";
}

// The system information block for a name, number and optional version line.
inline std::string systemBlock(const std::string& name, const std::string& number,
                               const std::string& version = "") {
    return "\n\nSystem Information\n------------------\n\n"
           "        System Name: " +
           name +
           "\n"
           "Registration Number: " +
           number + "\n" + (version.empty() ? "" : "   Software Version: " + version + "\n") +
           "         OS Version: " + osVersionLine() +
           "\n"
           "               Date: <DATE>\n"
           "               Time: <TIME>\n"
           "               Path: " +
           pathValue() + "\n";
}

}  // namespace inst
