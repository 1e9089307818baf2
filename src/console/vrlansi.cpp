// What vrlansi draws of a file, and where it writes the image.
#include "console/vrlansi.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kSauceSize = 128;
constexpr std::size_t kCommentsAt = 104;  // number of 64-byte comment lines
constexpr std::size_t kCommentLine = 64;
}  // namespace

AnsiInput::~AnsiInput() {
    if (mapped_) munmap(const_cast<char*>(data_), mapped_);
}

bool AnsiInput::open(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            close(fd);
            data_ = static_cast<const char*>(map);
            size_ = mapped_ = size;
            return true;
        }
    }
    // Not mappable (or empty, or of unknown size): read it to its end.
    std::size_t have = 0;
    read_.resize(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    for (;;) {
        if (have == read_.size()) read_.resize(read_.size() * 2);
        const ssize_t n = ::read(fd, read_.data() + have, read_.size() - have);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        have += static_cast<std::size_t>(n);
    }
    close(fd);
    read_.resize(have);
    data_ = read_.data();
    size_ = have;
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
