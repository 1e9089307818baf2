// Option files: "free text NAME {value}" items, looked up by name.
//
// Each option file is read whole once and kept, with the items found in it so far; a
// lookup answers from what is kept while the file is the one that was read: the same
// device, inode, size, modification and change times (one stat per lookup), and not
// changed within one tick of its time stamps around the read. Items are parsed only as far as a
// lookup needs: the first lookup of the last option reads every item once, later ones go through a
// table of names. The answer is the one a scan from the file's first byte, one character at a time,
// gives: the same value, and the same fatal stop at a long name or an unclosed value met on the
// way.
#include "support/options.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/dircache.h"
#include "platform/dosfs.h"
#include "platform/timestamps.h"
#include "support/fail.h"
#include "support/memory.h"
#include "support/optscan.h"
#include "support/text.h"

namespace {

// The value buffer: created at the first lookup, replaced when a lookup asks for more.
char* valueBuf = nullptr;
uint16_t valueCap = 0;

long long stampGrain(int fd, dev_t dev) {
    static dev_t knownDev = 0;
    static long long knownGrain = -1;
    if (knownGrain >= 0 && dev == knownDev) return knownGrain;
    struct statfs sf;
    if (fstatfs(fd, &sf) != 0) return 2000000000LL;
    knownDev = dev;
    knownGrain = plat::timeStampGrain(static_cast<unsigned long>(sf.f_type));
    return knownGrain;
}

// One kept option file.
struct OptionFile {
    std::string host;  // empty: free
    plat::FileKey key;
    uint64_t stamp = 0;     // the file's change stamp when it was read
    bool racy = false;      // changed so lately that an equal key proves nothing
    char* bytes = nullptr;  // the file, then optscan::kPadding zero bytes
    std::size_t capacity = 0;
    optscan::Index index;
    unsigned long used = 0;
};

constexpr int kFiles = 8;
OptionFile files[kFiles];
unsigned long useClock = 0;
unsigned long fileReads = 0;
bool settledForTests = false;

OptionFile& slotFor(const std::string& host) {
    for (OptionFile& f : files)
        if (f.host == host) return f;
    OptionFile* best = &files[0];
    for (OptionFile& f : files) {
        if (f.host.empty()) return f;
        if (f.used < best->used) best = &f;
    }
    return *best;
}

// Makes room for n bytes, keeping the first keep of them. A large file goes into huge
// pages where the system has them: a page fault for every 4 KiB of it costs more than
// reading it.
void makeRoom(OptionFile& f, std::size_t n, std::size_t keep) {
    if (n <= f.capacity) return;
    constexpr std::size_t kHuge = 2u << 20;
    std::size_t cap = n < 4096 ? 4096 : n;
    void* p = nullptr;
    if (n >= kHuge / 2) {
        cap = (n + kHuge - 1) / kHuge * kHuge;
        p = std::aligned_alloc(kHuge, cap);
        if (p) madvise(p, cap, MADV_HUGEPAGE);
    } else {
        p = std::malloc(cap);
    }
    if (!p) supportOutOfMemory();
    if (keep) std::memcpy(p, f.bytes, keep);
    std::free(f.bytes);
    f.bytes = static_cast<char*>(p);
    f.capacity = cap;
}

// Reads the whole file into f; false when it cannot be opened or read.
bool readWhole(OptionFile& f, const std::string& host) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    bool created;
    const int fd = plat::openHostFile(host, O_RDONLY, 0, created, st);
    if (fd < 0) return false;
    f.host.clear();  // until the read has worked
    std::size_t len = 0;
    // One byte more than its size: a read that comes back short is the end of the file.
    std::size_t want = static_cast<std::size_t>(st.st_size) + 1;
    for (;;) {
        makeRoom(f, want + optscan::kPadding, len);
        ssize_t got = read(fd, f.bytes + len, want - len);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            return false;
        }
        len += static_cast<std::size_t>(got);
        if (len < want) break;
        want *= 2;  // it grew since: read on
    }
    const long long grain = stampGrain(fd, st.st_dev);
    close(fd);
    std::memset(f.bytes + len, 0, optscan::kPadding);
    ++fileReads;
    f.host = host;
    f.key = plat::fileKeyOf(st);
    f.stamp = plat::fileChangeStampOf(st.st_dev, st.st_ino);
    long long changed = plat::nanosOf(st.st_mtim) > plat::nanosOf(st.st_ctim)
                            ? plat::nanosOf(st.st_mtim)
                            : plat::nanosOf(st.st_ctim);
    f.racy = !settledForTests && changed + grain > plat::nanosOf(now);
    optscan::reset(f.index, f.bytes, len);
    return true;
}

// The kept file for a host path, read afresh unless what is kept is surely what the file
// holds now. Null when the file is missing or cannot be read.
OptionFile* currentFile(const std::string& host) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return nullptr;
    // Only a regular file is scanned (the null device and the rest hold no option).
    if (!S_ISREG(st.st_mode)) {
        int fd = plat::openHostFile(host, O_RDONLY);
        if (fd >= 0) close(fd);
        return nullptr;
    }
    OptionFile& f = slotFor(host);
    f.used = ++useClock;
    // The same key: the same contents, unless the file changed twice within one tick of
    // its time stamps around the read (racy), which only reading it again can tell.
    if (f.host == host && plat::sameFileKey(f.key, plat::fileKeyOf(st)) && !f.racy) {
        f.stamp = plat::fileChangeStampOf(st.st_dev, st.st_ino);
        return &f;
    }
    return readWhole(f, host) ? &f : nullptr;
}

// Copies a value character by character into the value buffer: a carriage return is
// dropped, a tilde before } ~ | ] is taken back out. The value is cut at the buffer's
// capacity minus 1 without notice.
void copyValue(const char* p, const char* end) {
    const std::size_t limit = valueCap - 1u;
    std::size_t n = 0;
    bool marked = false;     // the previous character was an escaping tilde
    bool tildeKept = false;  // that tilde went into the value
    for (; p < end; ++p) {
        char c = *p;
        if (c == '\r') continue;
        if (marked) {
            marked = false;
            if ((c == '}' || c == '~' || c == '|' || c == ']') && tildeKept) --n;
            if (n < limit) valueBuf[n++] = c;
            continue;
        }
        tildeKept = false;
        if (c == '~') {
            marked = true;
            tildeKept = n < limit;
        }
        if (n < limit) valueBuf[n++] = c;
    }
    valueBuf[n] = '\0';
}

void takeValue(const char* start, const char* end) {
    std::size_t span = static_cast<std::size_t>(end - start);
    if (std::memchr(start, '~', span) || std::memchr(start, '\r', span)) {
        copyValue(start, end);
        return;
    }
    std::size_t n = span < valueCap - 1u ? span : valueCap - 1u;
    std::memcpy(valueBuf, start, n);
    valueBuf[n] = '\0';
}

void ensureCapacity(uint16_t request) {
    // A buffer must hold at least its zero byte.
    if (request == 0) request = 1;
    if (valueBuf && request <= valueCap) return;
    freeBlock(valueBuf);  // its contents are dropped with it
    valueBuf = static_cast<char*>(allocOrStop(request));
    valueCap = request;
}

// One lookup; the whole value, or null.
char* lookup(const char* file, const char* name, uint16_t capacity) {
    ensureCapacity(capacity);
    if (!file || !name) return nullptr;
    std::string host;
    if (!plat::resolvePath(file, host)) return nullptr;
    OptionFile* f = currentFile(host);
    if (!f) return nullptr;
    optscan::Found found = optscan::find(f->index, name);
    switch (found.outcome) {
    case optscan::Outcome::Value:
        takeValue(f->bytes + found.valueStart, f->bytes + found.valueEnd);
        return valueBuf;
    case optscan::Outcome::None: return nullptr;
    case optscan::Outcome::LongName:
        supportFatal("Option name \"%s...\" is too long in %s", found.name, "the .MSG file");
    case optscan::Outcome::Unclosed:
        supportFatal("After \"%s {\", we can't find a normal \"}\" in %s", found.name,
                     "the .MSG file");
    }
    return nullptr;
}

// The start of the value's last word; blanks after it stay.
char* lastWord(char* value) {
    std::size_t n = std::strlen(value);
    if (n == 0) return value;
    std::size_t i = n - 1;
    while (i > 0 && isBlank(static_cast<unsigned char>(value[i]))) --i;
    if (i == 0) return value;
    while (i > 0 && !isBlank(static_cast<unsigned char>(value[i]))) --i;
    if (i == 0) return value;
    return value + i + 1;
}

}  // namespace

char* findOption(const char* file, const char* name) {
    char* value = lookup(file, name, 200);
    return value ? lastWord(value) : nullptr;
}

char* findOptionText(const char* file, const char* name, uint16_t capacity) {
    return lookup(file, name, capacity);
}

unsigned long optionFileReads() { return fileReads; }

void optionFilesSettled(bool on) { settledForTests = on; }
