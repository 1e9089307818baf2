// What vrlansi draws of a file, and where it writes the image.
#include "console/vrlansi.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {
constexpr std::size_t kSauceSize = 128;
constexpr std::size_t kCommentsAt = 104;  // number of 64-byte comment lines
constexpr std::size_t kCommentLine = 64;
}  // namespace

// The file is read in pieces into one buffer that stays in the processor's cache, each
// piece drawn before the next is read: nothing is mapped, so nothing another process does
// to the file (truncating it mid-run) can fault the reader, and no page is touched twice.
// The last kTailHeld bytes are held back until the end, where the SAUCE record may be.
bool drawAnsiFile(const char* path, const std::function<void(std::string_view)>& draw) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    constexpr std::size_t kBuffer = std::size_t{256} << 10;
    static_assert(kBuffer > 2 * kTailHeld);
    const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    char* const data = buffer.get();
    std::string kept;
    std::size_t have = 0;
    for (;;) {
        const ssize_t n = ::read(fd, data + have, kBuffer - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        if (have == kBuffer) {
            const std::size_t ready = have - kTailHeld;
            draw(withoutNul({data, ready}, kept));
            std::memmove(data, data + ready, kTailHeld);
            have = kTailHeld;
        }
    }
    close(fd);
    draw(withoutNul({data, ansiDrawnLength(data, have)}, kept));
    return true;
}

std::string_view withoutNul(std::string_view data, std::string& kept) {
    const char* nul = static_cast<const char*>(std::memchr(data.data(), 0, data.size()));
    if (!nul) return data;
    kept.clear();
    kept.reserve(data.size());
    const char* p = data.data();
    const char* end = p + data.size();
    while (nul) {
        kept.append(p, nul);
        p = nul + 1;
        nul = static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
    }
    kept.append(p, end);
    return kept;
}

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
