// A fake machine for the platform tests: temp directories mapped as drives, the working
// directory inside one of them, the drive map set up from there.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "e2e_support.h"
#include "platform/dosfs.h"
#include "platform/settings.h"

namespace platfix {

inline std::string realOf(const std::filesystem::path& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p.string();
}

struct Machine : testing::Test {
    e2e::TempTree tree;
    std::string oldCwd;

    void SetUp() override {
        char buf[PATH_MAX];
        oldCwd = getcwd(buf, sizeof buf) ? buf : "/";
        tree.mkdir("c/inst");
    }
    void TearDown() override {
        if (chdir(oldCwd.c_str()) != 0) {}
    }
    // Maps C: to tree/c (plus any extra drives) and starts in rel under the tree.
    void boot(const std::string& rel = "c/inst",
              const std::vector<std::pair<int, std::string>>& extra = {}) {
        plat::Settings s;
        s.driveRoot[2] = realOf(tree / "c");
        for (auto& [d, p] : extra) s.driveRoot[d] = p.empty() ? "" : realOf(tree / p);
        plat::mutableSettings() = s;
        ASSERT_EQ(chdir((tree / rel).c_str()), 0);
        plat::initDrives();
    }
    std::string host(const std::string& rel) const { return realOf(tree.root) + "/" + rel; }
    std::string cwd() const {
        char buf[PATH_MAX];
        return getcwd(buf, sizeof buf) ? buf : "";
    }
    std::string dosCwd(int drive = -1) const {
        char buf[80];
        plat::currentDirectory(drive < 0 ? plat::currentDrive() : drive, buf, sizeof buf);
        return buf;
    }
};

}  // namespace platfix
