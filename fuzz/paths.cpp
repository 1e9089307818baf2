// Fuzzes DOS path handling: 8.3 names, wildcards, resolution, find and chdir over a small
// fake drive. Checks that nothing resolves outside the drive's directory.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dosfs.h"
#include "platform/settings.h"

namespace {

// One text, cut at its first zero byte, goes in turn to the name check, the wildcard matcher, path
// resolution, the find calls and the directory change, and host paths that come back must pass
// inside(). The scratch tree and the drive map are built once per process, at the first input. The
// current directory carries over between inputs, so a successful change is followed by a return to
// Inst.
std::string driveRoot;

void setUp() {
    char tmpl[] = "/tmp/vrlfuzz-paths-XXXXXX";
    char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    // getcwd reports a path with symbolic links resolved, so the root is kept in that form too;
    // otherwise the prefix test in inside() would fail wherever /tmp is a link.
    char real[PATH_MAX];
    if (!realpath(made, real)) std::abort();
    driveRoot = real;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(driveRoot, ec);
    });
    std::string d = driveRoot;
    for (const char* sub : {"/DOS", "/Inst", "/Inst/sub"})
        if (mkdir((d + sub).c_str(), 0755) != 0) std::abort();
    for (const char* f :
         {"/AUTOEXEC.BAT", "/DOS/MEM.EXE", "/Inst/a.tqd", "/Inst/B.TQD", "/Inst/Long name.txt"})
        if (FILE* fp = std::fopen((d + f).c_str(), "w")) std::fclose(fp);
    plat::Settings s;
    s.driveRoot[2] = driveRoot;
    plat::mutableSettings() = s;
    if (chdir((driveRoot + "/Inst").c_str()) != 0) std::abort();
    plat::initDrives();
}

bool inside(const std::string& host) {
    // The added slash keeps siblings out: with root /tmp/a, /tmp/a/x passes and /tmp/ab does not.
    return host == "/dev/null" || host == driveRoot ||
           host.compare(0, driveRoot.size() + 1, driveRoot + "/") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    if (size > 512) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // a C string ends at its first zero byte
    plat::isValid83(text.c_str());
    std::size_t mid = text.size() / 2;
    plat::wildcardMatch(text.substr(0, mid).c_str(), text.substr(mid).c_str());

    std::string host;
    for (bool create : {false, true})
        if (plat::resolvePath(text.c_str(), host, create) && !inside(host)) std::abort();
    plat::FindData fd;
    int found = 0;
    // The cap of 64 ends the loop even if findNext kept succeeding.
    for (bool ok = plat::findFirst(fd, text.c_str(), 0); ok && found < 64;
         ok = plat::findNext(fd)) {
        if (!plat::isValid83(fd.name) || !inside(fd.dir)) std::abort();
        ++found;
    }
    if (plat::changeDirectory(text.c_str())) {
        char cwd[PATH_MAX], dos[80];
        if (!getcwd(cwd, sizeof cwd) || !inside(cwd)) std::abort();
        if (!plat::currentDirectory(2, dos, sizeof dos) || std::string(dos).size() > 79)
            std::abort();
        plat::changeDirectory("C:\\Inst");
    }
    return 0;
}
