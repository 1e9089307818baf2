// Installations for runs typed into a shell pane (terminal/pane.h): a DOS-server one with
// its own C: drive and temporary directory, a copy of examples/demo; and what a tree holds
// (to compare before and after a run).
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

#include <map>
#include <string>

#include "case_name.h"
#include "e2e/install.h"
#include "e2e_support.h"
#include "terminal/pane.h"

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
        return "cd " + pane::quoted(inst().string()) +
               " && TMPDIR=" + pane::quoted((t / "tmp").string()) +
               " VRLDIAG_DRIVE_C=" + pane::quoted((t / "c").string()) + " VRLDIAG_SPEAKER=off " +
               settings + " " + pane::quoted(program);
    }
};

// A copy of examples/demo (its scripts made executable) and the settings that run it.
struct Demo {
    e2e::TempTree tree;
    std::string dir;   // the installation directory
    std::string sync;  // a directory outside it for the READY/GO files of waiting scripts
    Demo() {
        tree.mkdir("inst");
        tree.mkdir("sync");
        std::string copy = "cp -R " +
                           pane::quoted(std::string(VRLDIAG_SOURCE_DIR) + "/examples/demo/.") +
                           " " + pane::quoted((tree / "inst").string());
        EXPECT_EQ(std::system(copy.c_str()), 0);
        dir = (tree / "inst").string();
        sync = (tree / "sync").string();
        executable("*.SH");
        executable("drive_c/DOS/MEM.EXE");
    }
    // Writes a host script into the installation (a path under it) with its run bit.
    void script(const std::string& rel, const std::string& text) const {
        tree.write("inst/" + rel, text);
        executable(rel);
    }
    // A MEM that says it runs (sync/READY), then waits for sync/GO (at most a minute).
    void waitingMem() const {
        script("drive_c/DOS/MEM.EXE", "#!/bin/sh\n: > " + pane::quoted(sync + "/READY") +
                                          "\ni=0\nwhile [ ! -e " + pane::quoted(sync + "/GO") +
                                          " ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                                          "echo 'Free 611,040 (597K)'\n");
    }
    // "cd DIR && VRLDIAG_...=... " to put before a program.
    std::string prefix(const std::string& extra = "") const {
        return "cd " + pane::quoted(dir) + " && VRLDIAG_DRIVE_C=" + pane::quoted(dir + "/drive_c") +
               " VRLDIAG_SPEAKER=off VRLDIAG_DOSBOX=off " + extra;
    }
    std::string report() const { return e2e::readFile(tree / "inst/VRLDIAG.TXT"); }
    bool has(const std::string& rel) const { return e2e::exists(tree / ("inst/" + rel)); }
    bool ready() const { return e2e::exists(tree / "sync/READY"); }
    void go() const { tree.write("sync/GO", ""); }

private:
    void executable(const std::string& pattern) const {
        EXPECT_EQ(std::system(("chmod +x " + pane::quoted(dir) + "/" + pattern).c_str()), 0);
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

using table::caseName;

}  // namespace runtree
