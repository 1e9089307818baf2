// The installation the bad-input runs start from: a small one with its C: drive, in a
// temporary folder any user can enter, since some runs are as nobody.
#pragma once
#include <string>

#include "installation.h"
#include "screen_image.h"

namespace bad {

namespace fs = std::filesystem;

struct Install : inst::DriveC {
    Install() : inst::DriveC(e2e::everyonesTempDir()) {
        here("QXSERV.DOS", "");
        here("QXSZORVA.MSG",
             "BBSTTL {Test Board}\r\nGROUP1 {<NONE>}\r\nGROUP2 {<NONE>}\r\nGROUP3 {<NONE>}\r\n");
        here("VRLBASE.DLL", std::string("\x01\x02ReG#12345678", 14) + std::string(4, '\0'));
        onC("AUTOEXEC.BAT", "@ECHO OFF\r\nPROMPT $P$G\r\n");
        onC("CONFIG.SYS", "FILES=30\r\nBUFFERS=20\r\n");
    }
    // The screen image of the run as text, "" when there is none.
    std::string screenText() const {
        std::error_code ec;
        if (!fs::is_regular_file(screen(), ec)) return "";
        return screen::Image{e2e::readFile(screen())}.all();
    }
};

}  // namespace bad
