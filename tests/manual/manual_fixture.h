// An installation for runs of the Manual build, and its key sequences.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "screen_image.h"

namespace manual {

// Key sequences as a terminal sends them; a lone ESC is the Esc key.
inline const std::string F1 = "\x1bOP", F8 = "\x1b[19~", F9 = "\x1b[20~", F10 = "\x1b[21~",
                         Up = "\x1b[A", Down = "\x1b[B", Esc = "\x1b";
inline std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}
// The first run under Manual writes the whole report and waits for a key before the menu.
inline const std::string Dismiss = "x";

struct Installation {
    e2e::TempTree tree;
    e2e::fs::path dir = tree / "inst";
    Installation() {
        tree.mkdir("c");
        tree.write("inst/QXSERV.DOS", "");
        tree.write("inst/VRLBASE.DLL", std::string("\x01\x02ReG#12345678\x00", 15));
        tree.write("inst/QXSZORVA.MSG",
                   "BBSTTL {Test BBS}\n"
                   "GROUP1 {SERIAL}\nNUMBR1 {1}\nADDR1 {3F8}\nHTYPE1 {SINGLE}\n");
    }
    e2e::fs::path trace() const { return tree / "trace.txt"; }
    e2e::fs::path dump() const { return tree / "screen.bin"; }
    std::string report() const { return e2e::readFile(dir / "VRLDIAG.TXT"); }
    e2e::Result run(const std::string& keys, const std::string& ioports = "none") const {
        e2e::Run r;
        r.program = VRLDIAG_MANUAL_BIN;
        r.cwd = dir;
        r.env = {{"VRLDIAG_DRIVE_C", (tree / "c").string()},
                 {"VRLDIAG_SPEAKER", "off"},
                 {"VRLDIAG_DOSBOX", "off"},
                 {"VRLDIAG_IOPORTS", ioports},
                 {"VRLDIAG_TRACE", trace().string()},
                 {"VRLDIAG_SCREEN_DUMP", dump().string()}};
        r.stdinBytes = keys;
        r.timeoutSeconds = 60;
        return e2e::run(r);
    }
    // Row of the screen image at exit, characters only.
    std::string screenRow(int row) const {
        const screen::Image image{e2e::readFile(dump())};
        return image.bytes.size() >= 4000 ? image.row(row) : "";
    }
    std::string screenText() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += screenRow(r) + "\n";
        return s;
    }
};

inline bool contains(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}
inline int indexOf(const std::vector<std::string>& lines, const std::string& prefix,
                   bool last = false) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].rfind(prefix, 0) == 0) {
            found = i;
            if (!last) break;
        }
    return found;
}

}  // namespace manual
