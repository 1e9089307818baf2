// TFSCAN over up to three descriptor files cut from the input at 0xFF bytes, read in text
// mode. Checks the order of the states, the line bounds and that no file is left open.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dosfs.h"
#include "platform/settings.h"
#include "scratch.h"
#include "support/fail.h"
#include "support/text.h"
#include "support/tfscan.h"

namespace {

void setUp() {
    if (!fuzzfix::scratchDriveC("vrlfuzz-tfs")) return;
    supportFatalHook = [](const char*) { std::abort(); };  // no fatal condition is expected
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    setUp();
    for (int i = 0; i < 3; ++i) std::remove(("F" + std::to_string(i) + ".TQD").c_str());
    int files = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && files < 3; ++i) {
        if (i == size || data[i] == 0xFF) {
            FILE* out = std::fopen(("F" + std::to_string(files) + ".TQD").c_str(), "wb");
            if (!out) std::abort();
            if (i > start) std::fwrite(data + start, 1, i - start, out);
            std::fclose(out);
            ++files;
            start = i + 1;
        }
    }
    if (tfscanBegin("*.tqd") != files) std::abort();
    int prev = 1, opened = 0;
    for (int steps = 0;; ++steps) {
        if (steps > 100000) std::abort();
        int s = tfscanNext();
        bool allowed = (prev == 1 && s == 2) || (prev == 2 && (s == 3 || s == 4)) ||
                       (prev == 3 && (s == 3 || s == 4)) || (prev == 4 && (s == 2 || s == 0));
        if (!allowed) std::abort();
        if (s == 2) ++opened;
        std::size_t n = std::strlen(tfscan.line);
        if (n > 128) std::abort();
        if (s != 3 && n != 0) std::abort();
        if (n &&
            (isBlank(static_cast<unsigned char>(tfscan.line[n - 1])) || tfscan.line[n - 1] == 26))
            std::abort();
        if (s == 3 && tfscanKey("Filename:") && tfscan.value < tfscan.line + 9) std::abort();
        if (s == 0) break;
        prev = s;
    }
    if (opened != files || tfscan.file) std::abort();
    return 0;
}
