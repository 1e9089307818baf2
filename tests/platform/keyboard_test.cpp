// Key decoding: bytes from a terminal or a pipe to BIOS key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace {

// Feeds byte strings to plat::decodeKeys and compares the whole list of key codes that comes back.
// A key with a character is that character's code, in CP437; one without has its scan code in the
// high byte and zero below, as 0x4800 for the up arrow. The flag says whether the bytes come from
// a terminal or a pipe, which decides how an ESC before another byte is read. The length is passed
// along, so a zero byte does not end the input.
std::vector<uint16_t> decode(const std::string& s, bool terminal) {
    return plat::decodeKeys(reinterpret_cast<const unsigned char*>(s.data()), s.size(), terminal);
}

TEST(Keys, DecodingTable) {
    struct Case {
        std::string bytes;
        bool terminal;
        std::vector<uint16_t> keys;
    };
    // A CR and the LF after it are one Enter, while two of the same kind are two. On a terminal
    // ESC and a letter are one Alt key, whatever the letter's case, but ESC and a digit stay two
    // keys. Some literals are written in two pieces because a \x escape takes in every hex digit
    // that follows: "\x1b1" would be one number.
    const Case cases[] = {
        {"a", false, {'a'}},
        {"Z~ ", false, {'Z', '~', ' '}},
        {"\x1b", false, {0x1B}},
        {"\x1b", true, {0x1B}},
        {"\r", false, {0x0D}},
        {"\n", false, {0x0D}},
        {"\r\n", false, {0x0D}},
        {"\r\r", false, {0x0D, 0x0D}},
        {"\n\n", false, {0x0D, 0x0D}},
        {"\x7f\x08\t", false, {0x08, 0x08, 0x09}},
        {"\x1b[A\x1b[B\x1b[D\x1b[C", false, {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"\x1bOA\x1bOB\x1bOD\x1bOC", false, {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"\x1b[5~\x1b[6~", false, {0x4900, 0x5100}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF", false, {0x4700, 0x4F00, 0x4700, 0x4F00}},
        {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", false, {0x4700, 0x4F00, 0x4700, 0x4F00}},
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", false, {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", false, {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         false,
         {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
        {"\x1b[[A\x1b[[E", false, {0x3B00, 0x3F00}},
        {"\x1b[1;5A\x1b[1;2P\x1b[15;3~", false, {0x4800, 0x3B00, 0x3F00}},  // modifiers dropped
        {"\x1b[2~x", false, {'x'}},  // Insert: no key of ours, dropped whole
        {"\x1b[3~\x1b[Z\x1b[99~y", false, {'y'}},
        {"\x1b[200~q", false, {'q'}},
        {"\x1b[", false, {}},  // cut off at the end of input
        {"\x1b[12", false, {}},
        {"\x1bO", false, {}},
        {"\x1bx", false, {0x1B, 'x'}},  // a pipe: ESC not before [ or O is Esc
        {"\x1b\x1b", false, {0x1B, 0x1B}},
        {"\x1bx", true, {0x2D00}},  // a terminal: Alt-X
        {"\x1bQ\x1bm\x1bz", true, {0x1000, 0x3200, 0x2C00}},
        {"\x1bO", true, {0x1800}},  // Alt-O when nothing follows
        {"\x1b"
         "1",
         true,
         {0x1B, '1'}},
        {"\xc3\xa9\xc3\x87", false, {0x82, 0x80}},  // UTF-8 to CP437
        {"\xe2\x95\x94\xe2\x96\x91", false, {0xC9, 0xB0}},
        {"\xe2\x82\xac"
         "a",
         false,
         {'a'}},  // the euro sign has no CP437 byte
        {"\xf0\x9f\x98\x80"
         "b",
         false,
         {'b'}},
        {"\xc3"
         "a",
         false,
         {'a'}},  // broken UTF-8
        {"\x80\xff"
         "c",
         false,
         {'c'}},
        {std::string("\0d", 2), false, {'d'}},
        {"\x01\x1a", false, {0x01, 0x1A}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char raw : c.bytes) {
            // Where char is signed, 0xC3 would be negative and be shown as -61.
            const auto ch = static_cast<unsigned char>(raw);
            shown += ch < 0x20 || ch > 0x7E ? "\\x" + std::to_string(ch) : std::string(1, raw);
        }
        EXPECT_EQ(decode(c.bytes, c.terminal), c.keys)
            << shown << (c.terminal ? " (terminal)" : "");
    }
}

TEST(Keys, LongSequencesAreDroppedWhole) {
    // The parameter has far more digits than an integer can hold; the sequence must still be read
    // up to its "~", so that only the k after it is a key.
    EXPECT_EQ(decode("\x1b[" + std::string(10000, '1') + "~k", false), std::vector<uint16_t>{'k'});
    // Ten thousand empty parameters change nothing about the final A: it is still the up arrow,
    // and k follows as a key of its own.
    EXPECT_EQ(decode("\x1b[" + std::string(10000, ';') + "Ak", false),
              (std::vector<uint16_t>{0x4800, 'k'}));
}

}  // namespace
