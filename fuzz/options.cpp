// Option lookups on arbitrary option files, checked against a plain one-character-at-a-time
// reading of the same grammar. Input: a flags byte (bits 0-1 both set: put the items after
// 128 KiB of blanks, so they meet the scanner's block edges; bits 2-7 shift them), a
// capacity byte, then the file. Each file gets a time stamp of its own and is taken as
// settled, so the lookups after the first answer from the kept file and its index.
#include <fcntl.h>
#include <sys/stat.h>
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
#include "support/options.h"
#include "support/text.h"

namespace {

struct Stopped {
    std::string message;
};

void setUp() {
    if (!fuzzfix::scratchDriveC("vrlfuzz-opt")) return;
    supportFatalHook = [](const char* m) { throw Stopped{m}; };
    optionFilesSettled(true);
}

// The reference: the grammar read byte by byte. Returns the whole value, "" with found
// false when there is none; a fatal condition sets message.
bool reference(const std::string& f, const char* want, std::size_t cap, std::string& value,
               std::string& message) {
    std::size_t i = 0, n = f.size();
    for (;;) {
        while (i < n && isBlank(static_cast<unsigned char>(f[i]))) ++i;
        if (i >= n) return false;
        std::string run;
        bool inRun = false;
        bool first = true;
        for (;;) {
            if (i >= n) return false;
            char c = f[i++];
            if (c == '{' && !first) break;
            first = false;
            if (isAlnumAscii(static_cast<unsigned char>(c))) {
                if (!inRun) run.clear();
                inRun = true;
                if (run.size() < 9) run += c;
            } else {
                inRun = false;
            }
        }
        if (run.size() > 8) {
            message = "Option name \"" + run.substr(0, 8) + "...\" is too long in the .MSG file";
            return false;
        }
        std::string v;
        bool marked = false, kept = false, closed = false;
        while (i < n) {
            char c = f[i++];
            if (c == '\r') continue;
            if (marked) {
                marked = false;
                if ((c == '}' || c == '~' || c == '|' || c == ']') && kept) v.pop_back();
                if (v.size() + 1 < cap) v += c;
                continue;
            }
            if (c == '}') {
                closed = true;
                break;
            }
            kept = false;
            if (c == '~') {
                marked = true;
                kept = v.size() + 1 < cap;
            }
            if (v.size() + 1 < cap) v += c;
        }
        if (!closed) {
            message = "After \"" + run + " {\", we can't find a normal \"}\" in the .MSG file";
            return false;
        }
        if (sameText(run.c_str(), want)) {
            value = v;
            return true;
        }
    }
}

std::size_t capacityInForce = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    setUp();
    std::string file;
    if ((data[0] & 3) == 3) file.assign(131072 - (data[0] >> 2), ' ');
    file.append(reinterpret_cast<const char*>(data + 2), size - 2);
    if (FILE* out = std::fopen("OPT.MSG", "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    static long long files = 0;
    struct timespec t[2];
    t[0].tv_sec = t[1].tv_sec = 1000000000 + ++files;
    t[0].tv_nsec = t[1].tv_nsec = 0;
    utimensat(AT_FDCWD, "OPT.MSG", t, 0);
    uint16_t request = static_cast<uint16_t>(data[1] + 1);
    // Twice over: the second time every answer comes from what the first kept.
    static const char* const names[] = {"A", "crt", "B1",       "LONGNAME", "",
                                        "F", "A",   "LONGNAME", "crt"};
    for (const char* name : names) {
        std::string got, gotMessage = "(none)";
        bool gotFound = false;
        try {
            const char* v = findOptionText("OPT.MSG", name, request);
            if (v) {
                gotFound = true;
                got = v;
            }
        } catch (const Stopped& s) {
            gotMessage = s.message;
        }
        if (request > capacityInForce) capacityInForce = request;
        std::string want, wantMessage = "(none)";
        bool wantFound = reference(file, name, capacityInForce, want, wantMessage);
        want = want.c_str();  // a value is read as text: it ends at a zero byte
        if (gotFound != wantFound || got != want || gotMessage != wantMessage) {
            std::fprintf(stderr, "mismatch for %s: [%s] %d %s / [%s] %d %s\n", name, got.c_str(),
                         gotFound, gotMessage.c_str(), want.c_str(), wantFound,
                         wantMessage.c_str());
            std::abort();
        }
        // The last word is found wherever the value is.
        if (gotFound) {
            if (!findOption("OPT.MSG", name)) std::abort();
            if (capacityInForce < 200) capacityInForce = 200;
        }
        if (gotMessage != "(none)") break;  // the next lookups would stop at the same place
    }
    return 0;
}
