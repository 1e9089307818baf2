// Shared by the support tests: a temporary directory made drive C:'s root and current,
// and a way to see the message of a fatal condition without ending the test program.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "e2e_support.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "support/fail.h"

namespace supt {

namespace fs = std::filesystem;

class DosDir : public ::testing::Test {
protected:
    e2e::TempTree tree;
    fs::path root;
    fs::path oldCwd;

    void SetUp() override {
        root = fs::canonical(tree.root);
        oldCwd = fs::current_path();
        fs::current_path(root);
        plat::Settings& s = plat::mutableSettings();
        for (auto& r : s.driveRoot) r.clear();
        s.driveRoot[2] = root.string();
        plat::initDrives();
    }
    void TearDown() override { fs::current_path(oldCwd); }
    void write(const std::string& rel, const std::string& bytes) { tree.write(rel, bytes); }
    std::string catastropheLog() { return e2e::readFile(root / "VRLCAT.OUT"); }
};

struct Stopped {
    std::string message;
};

// Runs f with fatal conditions of the support library turned into an exception; returns
// the fatal message, or "(no fatal)" when f returned normally.
inline std::string fatalMessageOf(const std::function<void()>& f) {
    supportFatalHook = [](const char* m) { throw Stopped{m}; };
    std::string result = "(no fatal)";
    try {
        f();
    } catch (const Stopped& s) {
        result = s.message;
    }
    supportFatalHook = nullptr;
    return result;
}

// What a lookup gave: "V" and the value, "N" for none, "F" and the fatal message.
template <typename F>
std::string lookupOutcome(F lookup) {
    std::string got;
    std::string fatal = fatalMessageOf([&] {
        const char* v = lookup();
        got = v ? "V" + std::string(v) : "N";
    });
    return fatal == "(no fatal)" ? got : "F" + fatal;
}

using e2e::crlf;  // the text as it reaches a file written in DOS text mode

}  // namespace supt
