// Structure conversion between packed and unpacked records.
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/cvt.h"
#include "support_fixture.h"

namespace {

// Bytes written as hex pairs; "??" is a byte the conversion must leave alone (a gap).
std::vector<int> hex(const std::string& text) {
    // Ints, not bytes, so that -1 can mark a gap without clashing with a real value of 00 to FF.
    std::vector<int> out;
    std::istringstream in(text);
    std::string b;
    while (in >> b) out.push_back(b == "??" ? -1 : std::stoi(b, nullptr, 16));
    return out;
}

std::vector<uint8_t> bytesOf(const std::string& text) {
    std::vector<uint8_t> out;
    for (int b : hex(text)) out.push_back(static_cast<uint8_t>(b < 0 ? 0xEE : b));
    return out;
}

// text = ASCII text as hex pairs, for readable text fields.
std::string ascii(const char* s) {
    std::string out;
    char buf[4];
    for (; *s; ++s) {
        std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(*s));
        out += buf;
    }
    return out;
}
std::string repeat(const std::string& pair, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += pair + " ";
    return out;
}

// The low half of a type word is the type code, the high half its flags: here code 1, a char,
// marked as text.
constexpr uint32_t kText = 1 | (CVT_TEXT_FLAG << 16);

// char @0, short @2, long @4, 6-byte text @8: unpacked 14 bytes (a gap at 1), packed 13.
const CvtField kMixed[] = {{1, 1, 0, nullptr},
                           {2, 1, 2, nullptr},
                           {3, 1, 4, nullptr},
                           {kText, 6, 8, nullptr},
                           {0, 0, 0, nullptr}};
// Three shorts and a double: unpacked 16 bytes (a gap at 6-7), packed 14.
const CvtField kArray[] = {{2, 3, 0, nullptr}, {5, 1, 8, nullptr}, {0, 0, 0, nullptr}};
// Two elements of {short @0, char @3}: unpacked 4 bytes each, packed 3.
const CvtField kElem[] = {{2, 1, 0, nullptr}, {1, 1, 3, nullptr}, {0, 0, 0, nullptr}};
const CvtField kPairs[] = {{CVT_SUBSTRUCT, 2, 0, kElem}, {0, 0, 0, nullptr}};
const CvtField kTriples[] = {{CVT_SUBSTRUCT, 3, 0, kElem}, {0, 0, 0, nullptr}};
// The short sits at 12, after three unpacked elements of 4 bytes. Being a fixed field it needs its
// data, so the same two elements that pass with kTriples are refused here.
const CvtField kTriplesThenShort[] = {
    {CVT_SUBSTRUCT, 3, 0, kElem}, {2, 1, 12, nullptr}, {0, 0, 0, nullptr}};
// Blank-filled text has no column for the closing NUL, so this field is 21 bytes as text and 20
// blank-filled.
const CvtField kText21[] = {{kText, 21, 0, nullptr}, {0, 0, 0, nullptr}};
// Count 0 means as many whole elements as the remaining data gives, which may be none.
const CvtField kShortThenShorts[] = {{2, 1, 0, nullptr}, {2, 0, 2, nullptr}, {0, 0, 0, nullptr}};
const CvtField kEnd[] = {{0, 0, 0, nullptr}};

struct ConversionCase {
    const char* what;
    const CvtField* list;
    // Format words: bit 1 is the byte order, 2 (CVT_PACKED) a packed record, 4 blank-filled text.
    // So 3 to 0 unpacks and flips, while 0 to 6 packs and blank-fills in the same order.
    uint16_t from, to;
    std::string source;    // hex
    std::string expected;  // hex, ?? for bytes left alone
    // Bytes in the result, gaps included; 0 is a refusal, and expected is then not looked at.
    int16_t result;
    bool roundTrip;  // converting back gives the source again
};

const std::string kMixedUnpacked = "41 ?? 01 02 0A 0B 0C 0D " + ascii("Hi") + "00 00 00 00";

// Results follow from the field sizes. kMixed packs to 1 + 2 + 4 + 6 = 13 bytes, or 12 with the
// text in 5 blank-filled columns. kArray has 6 bytes of shorts, then the double at 8, so 14 packed
// bytes give 16. With only 8 packed bytes, 2 are left for the 8-byte double and the conversion is
// refused. When both sides are packed or both unpacked, the list's sizes are not applied: 3 bytes
// of the 13-byte kMixed are simply copied.
const std::vector<ConversionCase> kCases = {
    {.what = "one short, byte order flipped",
     .list = cvtShort,
     .from = 3,
     .to = 0,
     .source = "12 34",
     .expected = "34 12",
     .result = 2,
     .roundTrip = true},
    {.what = "one short, same order",
     .list = cvtShort,
     .from = 2,
     .to = 0,
     .source = "12 34",
     .expected = "12 34",
     .result = 2,
     .roundTrip = true},
    {.what = "one long to packed, flipped",
     .list = cvtLong,
     .from = 0,
     .to = 3,
     .source = "01 02 03 04",
     .expected = "04 03 02 01",
     .result = 4,
     .roundTrip = true},
    {.what = "mixed record to packed, flipped",
     .list = kMixed,
     .from = 0,
     .to = 3,
     .source = kMixedUnpacked,
     .expected = "41 02 01 0D 0C 0B 0A " + ascii("Hi") + "00 00 00 00",
     .result = 13,
     .roundTrip = true},
    {.what = "mixed record to packed, same order",
     .list = kMixed,
     .from = 0,
     .to = 2,
     .source = kMixedUnpacked,
     .expected = "41 01 02 0A 0B 0C 0D " + ascii("Hi") + "00 00 00 00",
     .result = 13,
     .roundTrip = true},
    {.what = "mixed record to blank-filled",
     .list = kMixed,
     .from = 0,
     .to = 6,
     .source = kMixedUnpacked,
     .expected = "41 01 02 0A 0B 0C 0D " + ascii("Hi   "),
     .result = 12,
     .roundTrip = true},
    {.what = "blank-filled with blanks around the text",
     .list = kMixed,
     .from = 6,
     .to = 0,
     .source = "41 01 02 0A 0B 0C 0D " + ascii(" Hi  "),
     .expected = kMixedUnpacked,
     .result = 14,
     .roundTrip = false},
    {.what = "blank-filled, flipped, to unpacked",
     .list = kMixed,
     .from = 7,
     .to = 0,
     .source = "41 02 01 0D 0C 0B 0A " + ascii("Hi   "),
     .expected = kMixedUnpacked,
     .result = 14,
     .roundTrip = true},
    {.what = "array and double to unpacked, flipped",
     .list = kArray,
     .from = 2,
     .to = 1,
     .source = "01 02 03 04 05 06 11 12 13 14 15 16 17 18",
     .expected = "02 01 04 03 06 05 ?? ?? 18 17 16 15 14 13 12 11",
     .result = 16,
     .roundTrip = true},
    {.what = "substructures to unpacked",
     .list = kPairs,
     .from = 2,
     .to = 0,
     .source = "01 02 41 03 04 42",
     .expected = "01 02 ?? 41 03 04 ?? 42",
     .result = 8,
     .roundTrip = true},
    {.what = "substructures to packed, flipped",
     .list = kPairs,
     .from = 1,
     .to = 2,
     .source = "01 02 ?? 41 03 04 ?? 42",
     .expected = "02 01 41 04 03 42",
     .result = 6,
     .roundTrip = true},
    {.what = "text of 21 from blank-filled",
     .list = kText21,
     .from = 6,
     .to = 0,
     .source = ascii("ABC") + repeat("20", 17),
     .expected = ascii("ABC") + repeat("00", 18),
     .result = 21,
     .roundTrip = true},
    {.what = "text of 21 to blank-filled",
     .list = kText21,
     .from = 0,
     .to = 6,
     .source = ascii("ABC") + repeat("00", 18),
     .expected = ascii("ABC") + repeat("20", 17),
     .result = 20,
     .roundTrip = true},
    {.what = "text of 21 with no blank-fill on either side",
     .list = kText21,
     .from = 2,
     .to = 0,
     .source = ascii("ABC") + repeat("20", 18),
     .expected = ascii("ABC") + repeat("20", 18),
     .result = 21,
     .roundTrip = true},
    // Count 0: 4 bytes make 4 elements, of which blank-filled text consumes 3.
    {.what = "text field of count 0 takes the rest",
     .list = cvtText,
     .from = 6,
     .to = 0,
     .source = ascii(" ab "),
     .expected = ascii("ab") + "00 00",
     .result = 4,
     .roundTrip = false},
    {.what = "flags 1 and 3 are no text",
     .list = cvtText3,
     .from = 6,
     .to = 0,
     .source = ascii(" ab "),
     .expected = ascii(" ab "),
     .result = 4,
     .roundTrip = true},
    {.what = "count 0 leaves a short tail alone",
     .list = cvtShorts,
     .from = 3,
     .to = 0,
     .source = "01 02 03 04 05",
     .expected = "02 01 04 03 ??",
     .result = 4,
     .roundTrip = false},
    {.what = "count 0 after a fixed field",
     .list = kShortThenShorts,
     .from = 3,
     .to = 0,
     .source = "01 02 03 04 05 06",
     .expected = "02 01 04 03 06 05",
     .result = 6,
     .roundTrip = true},
    {.what = "count 0 with nothing left",
     .list = kShortThenShorts,
     .from = 3,
     .to = 0,
     .source = "01 02",
     .expected = "02 01",
     .result = 2,
     .roundTrip = true},
    {.what = "three substructures, data for two",
     .list = kTriples,
     .from = 2,
     .to = 0,
     .source = "01 02 41 03 04 42",
     .expected = "01 02 ?? 41 03 04 ?? 42",
     .result = 8,
     .roundTrip = false},
    {.what = "a fixed field after the data ran out",
     .list = kTriplesThenShort,
     .from = 2,
     .to = 0,
     .source = "01 02 41 03 04 42",
     .expected = "",
     .result = 0,
     .roundTrip = false},
    {.what = "data short of a fixed count",
     .list = kArray,
     .from = 2,
     .to = 0,
     .source = "01 02 03 04 05 06 11 12",
     .expected = "",
     .result = 0,
     .roundTrip = false},
    {.what = "only the end descriptor",
     .list = kEnd,
     .from = 2,
     .to = 0,
     .source = "01 02",
     .expected = "",
     .result = 0,
     .roundTrip = false},
    {.what = "both packed: a plain copy",
     .list = kMixed,
     .from = 6,
     .to = 2,
     .source = "41 20 20",
     .expected = "41 20 20",
     .result = 3,
     .roundTrip = false},
    {.what = "both unpacked: a plain copy",
     .list = kMixed,
     .from = 1,
     .to = 5,
     .source = "41 00",
     .expected = "41 00",
     .result = 2,
     .roundTrip = false},
};

// Checks only as many bytes as want holds. With gapsUntouched the gaps must still carry the 0xEE
// fill of the target; in place there is no such fill, and what is left in a gap is not fixed.
void expectBytes(const uint8_t* got, const std::vector<int>& want, bool gapsUntouched) {
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] < 0 && !gapsUntouched) continue;
        EXPECT_EQ(got[i], want[i] < 0 ? 0xEE : want[i]) << "byte " << i;
    }
}

TEST(Cvt, IntoATarget) {
    for (const ConversionCase& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> src = bytesOf(c.source);
        std::vector<int> want = hex(c.expected);
        // The target is larger than the longest result in the table, 21 bytes, so that a write
        // just past the end lands on fill and is seen.
        std::vector<uint8_t> dst(64, 0xEE);
        int16_t n =
            cvtData(src.data(), dst.data(), static_cast<int16_t>(src.size()), c.list, c.from, c.to);
        ASSERT_EQ(n, c.result);
        if (n == 0) continue;
        expectBytes(dst.data(), want, true);
        // Indexed by want and not by n: when count 0 leaves a short tail, n is 4, and byte 4 is
        // already checked as a gap.
        EXPECT_EQ(dst[want.size()], 0xEE);  // nothing written past the result
        if (c.roundTrip) {
            std::vector<uint8_t> back(64, 0xEE);
            // The formats change places and the result's size becomes the source size, so this
            // also checks that n is what the reverse call must be given.
            EXPECT_EQ(cvtData(dst.data(), back.data(), n, c.list, c.to, c.from),
                      static_cast<int16_t>(src.size()));
            expectBytes(back.data(), hex(c.source), true);
        }
    }
}

TEST(Cvt, InPlace) {
    for (const ConversionCase& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> src = bytesOf(c.source);
        // 32 bytes is also the capacity passed to cvtDataIP, enough for the longest result, so
        // none of these cases is cut off.
        std::vector<uint8_t> buf(32, 0x77);
        std::memcpy(buf.data(), src.data(), src.size());
        std::vector<uint8_t> before = buf;
        int16_t n =
            cvtDataIP(buf.data(), static_cast<int16_t>(src.size()), 32, c.list, c.from, c.to);
        bool plainCopy = ((c.from ^ c.to) & CVT_PACKED) == 0;
        ASSERT_EQ(n, c.result);
        if (n == 0 || plainCopy) {
            EXPECT_EQ(buf, before);  // refused, or nothing to change: the buffer is as it was
            continue;
        }
        expectBytes(buf.data(), hex(c.expected), false);
    }
}

TEST(Cvt, InPlaceResultLargerThanTheBuffer) {
    // 6 packed bytes become 8 unpacked ones; a buffer of 7 gets the first 7.
    auto buf = std::make_unique<uint8_t[]>(7);
    std::memcpy(buf.get(), bytesOf("01 02 41 03 04 42").data(), 6);
    // The return value is the size the whole result needs, 8, not the 7 bytes stored, so a caller
    // has to compare it with the capacity to notice the cut.
    EXPECT_EQ(cvtDataIP(buf.get(), 6, 7, kPairs, 2, 1), 8);
    EXPECT_EQ(buf[0], 0x02);
    EXPECT_EQ(buf[1], 0x01);
    EXPECT_EQ(buf[4], 0x04);
    EXPECT_EQ(buf[5], 0x03);
    // More data than the buffer holds is refused and nothing is read past it.
    EXPECT_EQ(cvtDataIP(buf.get(), 8, 7, kPairs, 2, 1), 0);
    EXPECT_EQ(cvtDataIP(buf.get(), -1, 7, kPairs, 2, 1), 0);
}

TEST(Cvt, DirectCalls) {
    const uint8_t packed[] = {0x12, 0x34, 0x56};
    uint8_t unpacked[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    int16_t consumed = -1;
    // The direct calls take a mode instead of two format words. Three bytes hold one whole short:
    // 2 are produced and consumed, and the odd byte 0x56 is left.
    EXPECT_EQ(cvtp2u(packed, unpacked, 3, cvtShorts, CVT_MODE_SWAP, &consumed), 2);
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(unpacked[0], 0x34);
    EXPECT_EQ(unpacked[2], 0xEE);
    uint8_t out[4] = {};
    // Packs the short made by the call above, so it must follow it; mode 0 keeps the order and
    // 0x34 stays first.
    EXPECT_EQ(cvtu2p(unpacked, out, 2, cvtShort, 0, &consumed), 2);
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(out[0], 0x34);
    // The text modes.
    const char blank[] = "AB  ";
    char text[5];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(cvtp2u(reinterpret_cast<const uint8_t*>(blank), reinterpret_cast<uint8_t*>(text), 4,
                     cvtText, CVT_MODE_BF2TEXT, &consumed),
              4);
    // Four bytes are filled but only 3 read: a text element of 4 takes 3 blank-filled columns, AB
    // and one blank, and the trimmed rest becomes NUL.
    EXPECT_EQ(consumed, 3);
    EXPECT_EQ(std::string(text, 5), std::string("AB\0\0#", 5));
}

TEST(Cvt, Modes) {
    struct Case {
        uint16_t s, t;
        int16_t mode;
    };
    // The mode adds 1 when the byte orders differ, 2 for blank-filled to text and 4 for text to
    // blank-filled. So 7 to 2 gives 1 + 2 = 3, 2 to 7 gives 1 + 4 = 5, and 4 to 4 gives 0 as both
    // sides are blank-filled.
    const std::vector<Case> cases = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {4, 0, 2}, {0, 4, 4},
                                     {4, 4, 0}, {7, 2, 3}, {2, 7, 5}, {3, 3, 0}, {6, 3, 3}};
    for (const Case& c : cases) EXPECT_EQ(cvtMode(c.s, c.t), c.mode) << c.s << " " << c.t;
}

// A converter that folds its flags and mode into each output byte, so that the test can read from
// the data what cvtData passed it. It reports as much consumed as produced, which suits only types
// of one size in both layouts.
void invert(const uint8_t* src, uint8_t* dst, int16_t* consumed, int16_t* produced, int16_t count,
            int16_t size, uint32_t type, int16_t mode) {
    int total = count * size;
    for (int i = 0; i < total; ++i)
        dst[i] = static_cast<uint8_t>(static_cast<uint32_t>(~src[i]) + (type >> 16) +
                                      static_cast<uint32_t>(mode));
    *consumed = *produced = static_cast<int16_t>(total);
}

TEST(Cvt, Register) {
    struct Case {
        uint32_t type;
        CvtConverter conv;
        int16_t size;
        int replace;
        int result;
    };
    // The rows share the registry and must stay in this order: 39 is free (0), then taken (-1),
    // then overwritten with replace set (0). The code is checked first, so 40 gives -3 even with a
    // null converter; a null converter or a size below 1 gives -2. Only the low half selects the
    // code: 0x20027 is 39 and 0x10028 is 40.
    const std::vector<Case> cases = {
        {40, invert, 1, 0, -3},  {0x10028, invert, 1, 1, -3}, {40, nullptr, 0, 0, -3},
        {38, nullptr, 1, 0, -2}, {38, invert, 0, 0, -2},      {38, invert, -1, 0, -2},
        {2, invert, 2, 0, -1},   {0x50003, invert, 4, 0, -1}, {39, invert, 3, 0, 0},
        {39, invert, 3, 0, -1},  {0x20027, invert, 3, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cvtRegister(c.type, c.conv, c.size, c.replace), c.result) << c.type;
    // 38 was never filled; 39 converts with its element size and sees the type word and mode.
    const CvtField code38[] = {{38, 1, 0, nullptr}, {0, 0, 0, nullptr}};
    const CvtField code39[] = {{39 | (4u << 16), 2, 0, nullptr}, {0, 0, 0, nullptr}};
    uint8_t src[6] = {0, 1, 2, 3, 4, 5}, dst[8] = {};
    EXPECT_EQ(cvtData(src, dst, 6, code38, 2, 0), 0);
    EXPECT_EQ(cvtData(src, dst, 6, code39, 3, 0), 6);
    // Going from 3 to 0 flips the order, so the mode is 1, and the flags are 4. ~0 is 0xFF in the
    // low byte; adding both gives 0x104, which wraps to 4.
    EXPECT_EQ(dst[0], 0xFF + 4 + 1 - 256);
    EXPECT_EQ(dst[5], static_cast<uint8_t>(~5 + 4 + 1));
    EXPECT_EQ(dst[6], 0);
}

TEST(Cvt, ReadyMadeLists) {
    struct Case {
        const CvtField* list;
        uint32_t type;
        int16_t count;
    };
    // Names in the plural have count 0 and take the remaining data; the text lists do too and
    // differ only in the flags 1, 2 and 3 in the high half.
    const std::vector<Case> cases = {
        {cvtChar, 1, 1},        {cvtChars, 1, 0},   {cvtShort, 2, 1},       {cvtShorts, 2, 0},
        {cvtLong, 3, 1},        {cvtLongs, 3, 0},   {cvtFloat, 4, 1},       {cvtFloats, 4, 0},
        {cvtDouble, 5, 1},      {cvtDoubles, 5, 0}, {cvtText1, 0x10001, 0}, {cvtText, 0x20001, 0},
        {cvtText3, 0x30001, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.list[0].type, c.type);
        EXPECT_EQ(c.list[0].count, c.count);
        EXPECT_EQ(c.list[0].offset, 0);
        EXPECT_EQ(c.list[0].sub, nullptr);
        EXPECT_EQ(c.list[1].type, 0u);
    }
}

TEST(Cvt, FatalConditions) {
    const CvtField noSub[] = {{CVT_SUBSTRUCT, 1, 0, nullptr}, {0, 0, 0, nullptr}};
    uint8_t a[8] = {}, b[8] = {};
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Flipping needs a change of layout: with both sides packed or both unpacked, formats that
    // differ in byte order are fatal instead of giving 0. The last two messages name cvtp2u and
    // cvtu2p, the routines for the two directions, though the calls go through cvtData and
    // cvtDataIP.
    const std::vector<Case> cases = {
        {[&] { cvtData(a, b, 2, cvtShort, 3, 2); }, "cvtData: can't byteswap packed to packed!"},
        {[&] { cvtData(a, b, 2, cvtShort, 0, 1); },
         "cvtData: can't byteswap unpacked to unpacked!"},
        {[&] { cvtDataIP(a, 2, 8, cvtShort, 2, 7); },
         "cvtDataIP: can't byteswap packed to packed!"},
        {[&] { cvtDataIP(a, 2, 8, cvtShort, 5, 0); },
         "cvtDataIP: can't byteswap unpacked to unpacked!"},
        {[&] { cvtData(a, b, 2, noSub, 2, 0); }, "cvtp2u: NULL substructure definition"},
        {[&] { cvtDataIP(a, 2, 8, noSub, 0, 2); }, "cvtu2p: NULL substructure definition"},
    };
    for (const Case& c : cases) EXPECT_EQ(supt::fatalMessageOf(c.call), c.message);
}

using CvtDir = supt::DosDir;
TEST_F(CvtDir, FatalEndsTheProgram) {
    uint8_t a[2] = {}, b[2] = {};
    // The call ends its process, so EXPECT_EXIT runs it in a child; the log checked next must
    // therefore outlive that child.
    EXPECT_EXIT(cvtData(a, b, 2, cvtShort, 3, 2), ::testing::ExitedWithCode(90), "");
    EXPECT_NE(catastropheLog().find(" cvtData: can't byteswap packed to packed!\r\n"),
              std::string::npos);
}

// Lists and sizes that would reach outside the record, the target or the scratch buffer.
// Every buffer is exactly as large as it must be, so the address checker sees any overrun.
TEST(Cvt, OutOfBoundsIsRefused) {
    // Its only element is itself, so following it consumes no data and never ends unless the depth
    // is bounded.
    static CvtField selfRef[] = {{CVT_SUBSTRUCT, 1, 0, selfRef}, {0, 0, 0, nullptr}};
    static const CvtField zeroElem[] = {{2, 0, 4, nullptr}, {0, 0, 0, nullptr}};
    // Asks for elements until the data runs out. A single byte gives zeroElem no whole short, so
    // nothing is consumed, and stopping depends on noticing an element without progress.
    static const CvtField zeroSub[] = {{CVT_SUBSTRUCT, 0, 0, zeroElem}, {0, 0, 0, nullptr}};
    // Each level takes one char and gives the rest to the same list one byte further on, so the
    // data's length sets the depth: 16 bytes pass, 100 are refused.
    static const CvtField deepFirst[] = {
        {1, 1, 0, nullptr}, {CVT_SUBSTRUCT, 0, 1, deepFirst}, {0, 0, 0, nullptr}};
    struct Case {
        const char* what;
        std::vector<CvtField> list;
        uint16_t from, to;
        int16_t size;
    };
    // For example, a short at 10 ends at 12 in a 4-byte record, ten longs need 40 bytes, and 32767
    // doubles make 262136 bytes, more than an int16_t size can hold.
    const std::vector<Case> cases = {
        {"offset past the unpacked data", {{2, 1, 10, nullptr}, {0, 0, 0, nullptr}}, 0, 3, 4},
        {"negative offset, to packed", {{2, 1, -2, nullptr}, {0, 0, 0, nullptr}}, 0, 3, 4},
        {"negative offset, to unpacked", {{2, 1, -2, nullptr}, {0, 0, 0, nullptr}}, 3, 0, 4},
        {"fixed count beyond the packed data", {{3, 10, 0, nullptr}, {0, 0, 0, nullptr}}, 3, 0, 4},
        {"fixed count beyond the unpacked data",
         {{3, 10, 0, nullptr}, {0, 0, 0, nullptr}},
         0,
         3,
         4},
        {"negative count", {{2, -1, 0, nullptr}, {0, 0, 0, nullptr}}, 3, 0, 4},
        {"count times size beyond 32767", {{5, 32767, 0, nullptr}, {0, 0, 0, nullptr}}, 3, 0, 4},
        {"unfilled type code", {{10, 1, 0, nullptr}, {0, 0, 0, nullptr}}, 3, 0, 4},
        {"type code above the table", {{0x2D, 1, 0, nullptr}, {0, 0, 0, nullptr}}, 3, 0, 4},
        {"type code 0 with flags", {{0x20000, 1, 0, nullptr}, {0, 0, 0, nullptr}}, 3, 0, 4},
        {"a list that holds itself", {{CVT_SUBSTRUCT, 1, 0, selfRef}, {0, 0, 0, nullptr}}, 2, 0, 4},
        {"a list that holds itself, to packed",
         {{CVT_SUBSTRUCT, 1, 0, selfRef}, {0, 0, 0, nullptr}},
         0,
         2,
         4},
        {"unlimited elements that consume nothing",
         {{CVT_SUBSTRUCT, 0, 0, zeroSub}, {0, 0, 0, nullptr}},
         2,
         0,
         1},
        {"unlimited elements that consume nothing, to packed",
         {{CVT_SUBSTRUCT, 0, 0, zeroSub}, {0, 0, 0, nullptr}},
         0,
         2,
         1},
        {"nesting beyond the bound",
         {{CVT_SUBSTRUCT, 1, 0, deepFirst}, {0, 0, 0, nullptr}},
         2,
         0,
         100},
    };
    // Within the bound the same list converts: one byte a level.
    std::vector<uint8_t> nested(16, 0x5A), out(64);
    EXPECT_EQ(cvtData(nested.data(), out.data(), 16, deepFirst, 2, 0), 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto src = std::make_unique<uint8_t[]>(static_cast<std::size_t>(c.size));
        std::memset(src.get(), 0x5A, static_cast<std::size_t>(c.size));
        // A failed conversion may leave a partial result in a target of the list's size.
        std::vector<uint8_t> dst(64);
        EXPECT_EQ(cvtData(src.get(), dst.data(), c.size, c.list.data(), c.from, c.to), 0);
        // A result too large for the buffer would give its full size, so 0 here means that the
        // list was refused.
        EXPECT_EQ(cvtDataIP(src.get(), c.size, c.size, c.list.data(), c.from, c.to), 0);
    }
}

TEST(Cvt, ScratchBufferBounds) {
    // An offset near the top of the 32767-byte scratch buffer: the field still fits, or not.
    const CvtField fits[] = {{5, 1, 32759, nullptr}, {0, 0, 0, nullptr}};
    // 32759 + 8 is 32767, the last size that fits; from 32760 the end is 32768, which no int16_t
    // result could report either.
    const CvtField over[] = {{5, 1, 32760, nullptr}, {0, 0, 0, nullptr}};
    const uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t inPlace[8];
    std::memcpy(inPlace, buf, 8);
    // Comes before the call with fits, since the refusal must leave the bytes as they are for the
    // comparison.
    EXPECT_EQ(cvtDataIP(inPlace, 8, 8, over, 3, 0), 0);
    EXPECT_EQ(std::memcmp(inPlace, buf, 8), 0);
    EXPECT_EQ(cvtDataIP(inPlace, 8, 8, fits, 3, 0), 32767);
    // Into a target, the field lands at its offset in a target of the implied size.
    std::vector<uint8_t> target(32767, 0);
    EXPECT_EQ(cvtData(buf, target.data(), 8, fits, 3, 0), 32767);
    EXPECT_EQ(target[32759], 8);
    EXPECT_EQ(target[32766], 1);
    EXPECT_EQ(cvtData(buf, target.data(), 8, over, 3, 0), 0);
}

TEST(Cvt, TargetOfTheImpliedSize) {
    // Unpacked: the largest offset plus its field; packed: the sum of the fields.
    const CvtField list[] = {{2, 1, 6, nullptr}, {1, 2, 0, nullptr}, {0, 0, 0, nullptr}};
    // The fields are listed out of offset order: the short belongs at 6 and the two chars at 0.
    // Packed data follows the list, 2 + 2 = 4 bytes.
    auto packed = std::make_unique<uint8_t[]>(4);
    for (std::size_t i = 0; i < 4; ++i) packed[i] = static_cast<uint8_t>(i + 1);
    auto unpacked = std::make_unique<uint8_t[]>(8);
    int16_t consumed = 0;
    // Returns 2 although byte 7 is written: the result counts to the end of the list's last field,
    // the chars at 0 and 1. The target must therefore be sized from the largest offset, 6 + 2 = 8,
    // not from the result.
    EXPECT_EQ(cvtp2u(packed.get(), unpacked.get(), 4, list, CVT_MODE_SWAP, &consumed), 2);
    EXPECT_EQ(consumed, 4);
    EXPECT_EQ(unpacked[6], 2);
    EXPECT_EQ(unpacked[7], 1);
    EXPECT_EQ(unpacked[0], 3);
    auto back = std::make_unique<uint8_t[]>(4);
    // The size is 8, not the 2 returned above, because the short at 6 has to lie within the
    // source; consumed again counts to the end of the last field.
    EXPECT_EQ(cvtu2p(unpacked.get(), back.get(), 8, list, CVT_MODE_SWAP, &consumed), 4);
    EXPECT_EQ(consumed, 2);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(back[i], i + 1);
}

}  // namespace
