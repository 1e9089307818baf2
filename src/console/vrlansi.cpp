// What vrlansi draws of a file, and where it writes the image.
#include "console/vrlansi.h"

#include <cstring>

namespace {
constexpr std::size_t kSauceSize = 128;
constexpr std::size_t kCommentsAt = 104;  // number of 64-byte comment lines
constexpr std::size_t kCommentLine = 64;
}  // namespace

std::size_t ansiDrawnLength(const char* data, std::size_t n) {
    if (n < kSauceSize || std::memcmp(data + n - kSauceSize, "SAUCE", 5) != 0) return n;
    std::size_t end = n - kSauceSize;
    const std::size_t comments = static_cast<unsigned char>(data[end + kCommentsAt]);
    const std::size_t block = 5 + comments * kCommentLine;
    if (comments && block <= end && std::memcmp(data + end - block, "COMNT", 5) == 0) end -= block;
    if (end && data[end - 1] == 0x1A) --end;
    return end;
}

namespace {

enum class LetterCase { None, Lower, Upper, Mixed };

LetterCase letterCase(const std::string& s) {
    bool lower = false, upper = false;
    for (char c : s) {
        lower = lower || (c >= 'a' && c <= 'z');
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    return lower && upper ? LetterCase::Mixed
           : lower        ? LetterCase::Lower
           : upper        ? LetterCase::Upper
                          : LetterCase::None;
}

}  // namespace

// The extension's letters decide when they are all of one case (colors.ans, COLORS.ANS);
// else the base name's (colors, colors.001, colors.Ans); else upper case, as DOS had it.
std::string ansiOutputName(const std::string& input) {
    const std::size_t slash = input.find_last_of('/');
    const std::size_t dot = input.find_last_of('.');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const bool hasExtension = dot != std::string::npos && dot > base;
    const std::string stem = input.substr(0, hasExtension ? dot : std::string::npos);
    LetterCase decides = hasExtension ? letterCase(input.substr(dot + 1)) : LetterCase::None;
    if (decides == LetterCase::None || decides == LetterCase::Mixed)
        decides = letterCase(stem.substr(base));
    return stem + (decides == LetterCase::Lower ? ".bin" : ".BIN");
}
