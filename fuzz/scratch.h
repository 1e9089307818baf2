// A fuzzer's scratch C: drive: a temporary directory, current and mapped as C:, removed
// when the fuzzer ends. Made once per process.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dosfs.h"
#include "platform/settings.h"

namespace fuzzfix {

// prefix names the directory under /tmp (prefix-XXXXXX); false when it was made already.
inline bool scratchDriveC(const char* prefix) {
    static std::filesystem::path dir;
    if (!dir.empty()) return false;
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) std::abort();
    dir = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    plat::Settings& s = plat::mutableSettings();
    for (auto& r : s.driveRoot) r.clear();
    s.driveRoot[2] = std::filesystem::canonical(dir).string();
    plat::initDrives();
    return true;
}

}  // namespace fuzzfix
