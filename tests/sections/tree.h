// A C: drive in a temporary directory with an installation in it, a run of the program
// there, and the parts of the report that the appended-file sections write.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace app {

namespace fs = std::filesystem;
using e2e::crlf;

// Files to put somewhere, name and bytes, in order.
using Files = std::vector<std::pair<std::string, std::string>>;

struct Opt {
    std::string name, value;
};
inline std::string optionFile(const std::vector<Opt>& opts) {
    std::string s;
    for (const Opt& o : opts) s += "Item " + o.name + " {" + o.value + "}\r\n";
    return s;
}

// The report's option line for a name and value.
inline std::string optionLine(const std::string& name, const std::string& value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%19.19s: %s\n", name.c_str(), value.c_str());
    return buf;
}

enum Kind { LEGACY = 2, NT = 3, DOS = 4 };

struct Outcome {
    e2e::Result result;
    std::string report;
    std::vector<std::string> runs;  // the trace's "run ..." lines
};

// root/c is drive C:; the installation lies at root/c/<installDir> ("" for the root).
struct Tree {
    e2e::TempTree t;
    std::string installDir = "BBS";
    std::map<std::string, std::string> env;

    fs::path c() const { return t / "c"; }
    fs::path install() const { return installDir.empty() ? c() : c() / installDir; }
    // A file of the C: drive, path relative to its root ("DOS/MEM.EXE").
    void onC(const std::string& rel, const std::string& bytes) const { t.write("c/" + rel, bytes); }
    void here(const std::string& name, const std::string& bytes) const {
        onC(installDir.empty() ? name : installDir + "/" + name, bytes);
    }
    // The minimum an installation of the kind needs.
    void make(Kind kind) const {
        t.mkdir("c");
        if (kind == NT) here("QXSERV.NT", "");
        if (kind == DOS) here("QXSERV.DOS", "");
        here(kind == LEGACY ? "BBSZORVA.MSG" : "QXSZORVA.MSG", optionFile({{"CRT", "COLOR"}}));
        here("VRLBASE.DLL", std::string("MZ\0\0ReG#12345678\0", 18));
    }
    // A host executable MEM.EXE that prints a line naming its directory and arguments.
    void memProgram(const std::string& dir) const {
        onC(dir + "/MEM.EXE", "#!/bin/sh\necho \"MEM of " + dir + " $*\"\n");
        fs::permissions(c() / dir / "MEM.EXE", fs::perms::owner_all);
    }
    Outcome run() const {
        e2e::Run r;
        r.program = VRLDIAG_BIN;
        r.cwd = install();
        r.env = {{"VRLDIAG_DRIVE_C", c().string()},
                 {"VRLDIAG_DOSBOX", "off"},
                 {"VRLDIAG_SPEAKER", "off"},
                 {"VRLDIAG_TRACE", (t / "trace.txt").string()}};
        for (const auto& [k, v] : env) r.env[k] = v;
        Outcome o;
        o.result = e2e::run(r);
        if (fs::is_regular_file(install() / "VRLDIAG.TXT"))
            o.report = e2e::readFile(install() / "VRLDIAG.TXT");
        for (const std::string& l : e2e::traceLines(t / "trace.txt"))
            if (l.rfind("run ", 0) == 0) o.runs.push_back(l.substr(4));
        return o;
    }
};

// Every file under a directory with its bytes, the report left out.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename() == "VRLDIAG.TXT") continue;
        files[fs::relative(e.path(), dir).string()] = e2e::readFile(e.path());
    }
    return files;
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
