// The C: drive fixture with a run of the program that reads back the commands it ran, and
// the parts of the report that the appended-file sections write.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "installation.h"

namespace app {

namespace fs = std::filesystem;
using e2e::crlf;

// Files to put somewhere, name and bytes, in order.
using Files = std::vector<std::pair<std::string, std::string>>;

using inst::DOS;
using inst::Kind;
using inst::LEGACY;
using inst::NT;
using inst::Opt;
using inst::optionFile;
using inst::snapshot;

// The report's option line for a name and value.
inline std::string optionLine(const std::string& name, const std::string& value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%19.19s: %s\n", name.c_str(), value.c_str());
    return buf;
}

struct Outcome {
    e2e::Result result;
    std::string report;
    std::vector<std::string> runs;  // the trace's "run ..." lines
};

// The C: drive with an installation, and a run of the program there that reads back the
// report and the commands the trace shows.
struct Tree : inst::DriveC {
    // The installation of the kind in folder dir ("" for the root) of drive letter, which is
    // root/<letter> beside an empty c/ and mapped over the run's own settings.
    void makeOnDrive(char letter, const std::string& dir, Kind kind) {
        const std::string root(1,
                               static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
        t.mkdir("c");
        installDir = "../" + (dir.empty() ? root : root + "/" + dir);
        make(kind);
        env[std::string("VRLDIAG_DRIVE_") + letter] = (t / root).string();
    }
    Outcome run() const {
        Outcome o;
        o.result = e2e::run(launch());
        o.report = report();
        for (const std::string& l : e2e::traceLines(trace()))
            if (l.rfind("run ", 0) == 0) o.runs.push_back(l.substr(4));
        return o;
    }
};

// The files of the drive a run must leave as they were: all but the report it writes.
inline inst::Snapshot untouched(const fs::path& dir) { return snapshot(dir, {"VRLDIAG.TXT"}); }

// Runs the program into o, which must end well and leave every file below dir but the
// report as it was (call it under ASSERT_NO_FATAL_FAILURE).
inline void runLeavingAsItWas(const Tree& tree, const fs::path& dir, Outcome& o) {
    const inst::Snapshot before = untouched(dir);
    o = tree.run();
    ASSERT_EQ(o.result.exitCode, 0) << o.result.err;
    EXPECT_EQ(untouched(dir), before);
}

// From the duplicate-module check on: block 6 of the report.
inline std::string dosPart(const std::string& report) {
    std::size_t at = report.find("\r\n\r\nDuplicate .MDFs and .DMDs");
    return at == std::string::npos ? "(no duplicate-module heading)" : report.substr(at);
}

// What the internet section wrote: after the critical options' last line, up to block 6.
inline std::string internetPart(const std::string& report) {
    const std::string misc = "Miscellaneous Options\r\n---------------------\r\n";
    std::size_t at = report.find(misc);
    if (at == std::string::npos) return "(no critical options)";
    at += misc.size();
    const std::string optionStart = "\r\n           ";
    while (report.compare(at, optionStart.size(), optionStart) == 0) {
        std::size_t next = report.find("\r\n", at + 2);
        at = next == std::string::npos ? report.size() : next;
    }
    std::size_t end = report.find("\r\n\r\nDuplicate .MDFs and .DMDs", at);
    return report.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Block 6 when the installation holds no module files: the text after the check.
inline std::string afterDuplicates(const std::string& report) {
    const std::string head =
        "\r\n\r\nDuplicate .MDFs and .DMDs\r\n-------------------------\r\nNo duplicates found.";
    std::string part = dosPart(report);
    if (part.rfind(head, 0) != 0) return "(unexpected duplicate check: " + part.substr(0, 80) + ")";
    return part.substr(head.size());
}

// The run lines of block 6 (after the system information's "ver" and "del ver.tmp").
inline std::vector<std::string> laterRuns(const Outcome& o) {
    std::vector<std::string> out;
    for (const std::string& r : o.runs)
        if (r != "ver > ver.tmp" && r != "del ver.tmp") out.push_back(r);
    return out;
}

}  // namespace app
