// Structure conversion with random descriptor lists (sub-lists included, self-references
// allowed) and records, both directions, into a target and in place. Every buffer is
// exactly as large as it must be, so the address checker sees any read or write outside.
//
// Input: formats (2 bytes), list count (1), capacity slack (1), then 6 bytes per field:
// type code, flags, count (2), offset (2, sub-list index in the top bits of the flags byte
// for substructures); a field whose code byte is 0 ends its list. The rest is the record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/cvt.h"
#include "support/fail.h"

namespace {

struct Stopped {};

constexpr int kLists = 4;
constexpr int kFields = 6;

int16_t signed16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// Counts and offsets mostly small, sometimes anything.
int16_t shape(int16_t v) { return (v & 0x4000) ? v : static_cast<int16_t>(v % 40); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    supportFatalHook = [](const char*) { throw Stopped{}; };
    uint16_t from = data[0] & 7, to = data[1] & 7;
    int lists = 1 + data[2] % kLists;
    int slack = data[3];
    std::size_t pos = 4;
    static CvtField pool[kLists][kFields + 1];
    std::memset(pool, 0, sizeof pool);
    for (int l = 0; l < lists; ++l) {
        for (int f = 0; f < kFields && pos + 6 <= size; ++f) {
            const uint8_t* p = data + pos;
            pos += 6;
            if (p[0] == 0) break;
            static const uint16_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 16, 16, 0, 10, 39, 200};
            CvtField& d = pool[l][f];
            d.type = codes[p[0] % 16] | (static_cast<uint32_t>(p[1] & 3) << 16);
            d.count = shape(signed16(p + 2));
            d.offset = shape(signed16(p + 4));
            d.sub = (p[1] & 0x80) ? nullptr : pool[(p[1] >> 2) % lists];
        }
    }
    std::size_t recSize = size - pos;
    std::vector<uint8_t> record(data + pos, data + size);
    auto* src = new uint8_t[recSize ? recSize : 1];
    if (recSize) std::memcpy(src, record.data(), recSize);
    auto* dst = new uint8_t[32767];
    try {
        int16_t n = cvtData(src, dst, static_cast<int16_t>(recSize), pool[0], from, to);
        if (n < 0) std::abort();
    } catch (const Stopped&) {}
    std::size_t cap = recSize + static_cast<std::size_t>(slack);
    auto* buf = new uint8_t[cap ? cap : 1];
    if (recSize) std::memcpy(buf, record.data(), recSize);
    try {
        int16_t n = cvtDataIP(buf, static_cast<int16_t>(recSize), static_cast<int16_t>(cap),
                              pool[0], from, to);
        if (n < 0 && ((from ^ to) & CVT_PACKED)) std::abort();
    } catch (const Stopped&) {}
    int16_t consumed = 0;
    try {
        cvtp2u(src, dst, static_cast<int16_t>(recSize), pool[0], cvtMode(from, to), &consumed);
        if (consumed < 0 || static_cast<std::size_t>(consumed) > recSize) std::abort();
        cvtu2p(src, dst, static_cast<int16_t>(recSize), pool[0], cvtMode(from, to), &consumed);
        if (consumed < 0 || static_cast<std::size_t>(consumed) > recSize) std::abort();
    } catch (const Stopped&) {}
    delete[] buf;
    delete[] dst;
    delete[] src;
    supportFatalHook = nullptr;
    return 0;
}
