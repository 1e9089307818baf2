// Installations for the tests that run a built program: option files, the registration
// library, a C: drive in a temporary folder with an installation in it, and a snapshot of
// the files there so a run can be shown to leave them alone.
#pragma once
#include <string>
#include <vector>

#include "e2e_support.h"

namespace inst {

namespace fs = std::filesystem;

// One option item per line: NAME {value}.
struct Opt {
    std::string name, value;
};
inline std::string optionFile(const std::vector<Opt>& opts) {
    std::string s = "; options written by the test\r\n";
    for (const Opt& o : opts) s += "Option " + o.name + " {" + o.value + "}\r\n";
    return s;
}

// The registration library with its tag among binary bytes.
inline std::string baseLibrary(const std::string& number = "12345678") {
    return std::string("MZ\x90\x00\x03\x00RRe\0", 10) + "ReG#" + number +
           std::string("\x00\xFF\x10rest", 7);
}

// The installation kinds by the number the program gives them.
enum Kind { LEGACY = 2, NT = 3, DOS = 4 };

// Files below a directory by path and bytes. A symbolic link is not followed into a
// directory or a device: it stands as "-> target", and a regular file it names is read.
// Files with a name in leaveOut are left out (a report the run writes, for instance).
using Snapshot = std::map<std::string, std::string>;
inline Snapshot snapshot(const fs::path& top, const std::vector<std::string>& leaveOut = {}) {
    Snapshot s;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, ec); it != fs::end(it); it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        bool left = false;
        for (const std::string& name : leaveOut) left = left || p.filename() == name;
        if (left) continue;
        const std::string rel = fs::relative(p, top).string();
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st)) {
            std::string entry = "-> " + fs::read_symlink(p, ec).string();
            if (fs::is_regular_file(p, ec)) entry += "\n" + e2e::readFile(p);
            s[rel] = entry;
        } else if (fs::is_regular_file(st)) {
            s[rel] = e2e::readFile(p);
        }
    }
    return s;
}

// root/c is drive C:; the installation lies at root/c/<installDir> ("" for the drive's
// root); root/out holds what a run writes outside the drives (trace, screen image).
struct DriveC {
    e2e::TempTree t;
    std::string installDir = "BBS";
    std::map<std::string, std::string> env;  // settings over the run's own

    DriveC() { made(); }
    explicit DriveC(const fs::path& parent) : t(parent) { made(); }

    fs::path c() const { return t / "c"; }
    fs::path install() const { return installDir.empty() ? c() : c() / installDir; }
    fs::path out() const { return t / "out"; }
    fs::path trace() const { return out() / "trace.txt"; }
    fs::path screen() const { return out() / "screen.bin"; }

    // A file of the C: drive, path relative to its root ("DOS/MEM.EXE").
    void onC(const std::string& rel, const std::string& bytes) const { t.write("c/" + rel, bytes); }
    // A file or a folder of the installation.
    void here(const std::string& rel, const std::string& bytes) const {
        onC(installDir.empty() ? rel : installDir + "/" + rel, bytes);
    }
    void hereDir(const std::string& rel) const { fs::create_directories(install() / rel); }

    // The minimum an installation of the kind needs.
    void make(Kind kind) const {
        hereDir("");
        if (kind == NT) here("QXSERV.NT", "");
        if (kind == DOS) here("QXSERV.DOS", "");
        here(kind == LEGACY ? "BBSZORVA.MSG" : "QXSZORVA.MSG", optionFile({{"CRT", "COLOR"}}));
        here("VRLBASE.DLL", baseLibrary());
    }
    // A host executable MEM.EXE that prints a line naming its directory and arguments.
    void memProgram(const std::string& dir) const {
        onC(dir + "/MEM.EXE", "#!/bin/sh\necho \"MEM of " + dir + " $*\"\n");
        fs::permissions(c() / dir / "MEM.EXE", fs::perms::owner_all);
    }
    // Every folder of the tree open to an unprivileged user.
    void openToAll() const {
        fs::permissions(t.root, fs::perms::all);
        for (auto& e : fs::recursive_directory_iterator(t.root))
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::all);
    }

    // A run of the program in the installation with drive C:, the trace and the screen
    // image set; env is applied over these.
    e2e::Run launch(const std::string& program = VRLDIAG_BIN) const {
        e2e::Run r;
        r.program = program;
        r.cwd = install();
        r.env = {{"VRLDIAG_DRIVE_C", c().string()},
                 {"VRLDIAG_TRACE", trace().string()},
                 {"VRLDIAG_SCREEN_DUMP", screen().string()}};
        for (const auto& [k, v] : env) r.env[k] = v;
        return r;
    }

    // What the run left: the report and the catastrophe log, "" when no regular file.
    std::string report() const { return regular(install() / "VRLDIAG.TXT"); }
    std::string catalog() const { return regular(install() / "VRLCAT.OUT"); }

private:
    void made() const {
        t.mkdir("c");
        t.mkdir("out");
    }
    static std::string regular(const fs::path& p) {
        std::error_code ec;
        return fs::is_regular_file(p, ec) ? e2e::readFile(p) : std::string();
    }
};

}  // namespace inst
