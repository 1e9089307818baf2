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

std::string ansiOutputName(const std::string& input) {
    const std::size_t slash = input.find_last_of('/');
    const std::size_t dot = input.find_last_of('.');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (dot != std::string::npos && dot > base) return input.substr(0, dot) + ".BIN";
    return input + ".BIN";
}
