// A DOS-server installation with its own C: drive and temporary directory for runs typed
// into a shell pane, and what a tree holds (to compare before and after a run).
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>

#include <map>
#include <string>

#include "e2e/install.h"
#include "e2e_support.h"
#include "terminal/shell_pane.h"

namespace runtree {

namespace fs = std::filesystem;

// inst/ is the installation, c/ drive C: (c/DOS/MEM.EXE when given), tmp/ the run's
// TMPDIR, side/ the trace and the marks a test's programs leave.
struct RunTree {
    e2e::TempTree t;
    explicit RunTree(bool installation = true) {
        if (installation) {
            t.write("inst/QXSERV.DOS", "");
            t.write("inst/QXSZORVA.MSG", inst::optionFile({{"BBSTTL", "Terminal Test BBS"}}));
            t.write("inst/VRLBASE.DLL", inst::baseLibrary());
        } else {
            t.mkdir("inst");
        }
        t.mkdir("c");
        t.mkdir("tmp");
        t.mkdir("side");
    }
    fs::path inst() const { return t / "inst"; }
    fs::path side() const { return t / "side"; }
    // A file with its run bit (a host program or script).
    void writeExecutable(const std::string& rel, const std::string& text) const {
        t.write(rel, text);
        chmod((t / rel).c_str(), 0755);
    }
    // The command line that runs program in inst/ with the tree's drive and TMPDIR, the
    // speaker off, and the settings given ("NAME=value ..."), for the pane's shell.
    std::string commandLine(const std::string& program, const std::string& settings) const {
        return "cd " + pane::quoted(inst().string()) + " && TMPDIR=" + pane::quoted((t / "tmp").string()) +
               " VRLDIAG_DRIVE_C=" + pane::quoted((t / "c").string()) + " VRLDIAG_SPEAKER=off " + settings +
               " " + pane::quoted(program);
    }
};

// The head of a DOS executable: what makes the interpreter run a file in the emulator.
inline std::string dosProgram() {
    static const char head[] = "MZ\x90\x00 a DOS program";
    return std::string(head, sizeof head - 1);
}

// Every entry under a directory: files with their bytes, folders and links by name.
inline std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), dir).string();
        if (it->is_symlink())
            out[rel] = "<link>";
        else if (it->is_directory())
            out[rel] = "<folder>";
        else
            out[rel] = e2e::readFile(it->path());
    }
    return out;
}

// A table row's test name from its description: letters and digits, words joined by '_'.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    std::string name;
    bool gap = false;
    for (const char* p = row.param.name; *p; ++p) {
        if (!std::isalnum(static_cast<unsigned char>(*p))) {
            gap = !name.empty();
            continue;
        }
        if (gap) name += '_';
        gap = false;
        name += *p;
    }
    return name;
}

}  // namespace runtree
