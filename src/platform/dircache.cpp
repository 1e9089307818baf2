// A few directory listings in fixed storage, read with getdents64 into a stack buffer
// (no heap of opendir's), each served again only while the directory is unchanged.
#include "platform/dircache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <cstring>

#include "platform/dosfs.h"
#include "platform/timestamps.h"

namespace plat {

namespace {

constexpr int kSlots = 6;
// Names of one directory, packed: length, flags, type, the name and its NUL. A
// directory whose names do not fit is read afresh at every use instead.
constexpr std::size_t kNameBytes = 8192;
constexpr std::size_t kEntryHead = 3;
constexpr unsigned char kFlag83 = 1;

struct Slot {
    std::string path;  // empty: free
    FileKey key;
    long long checkedAt = 0;  // monotonic ms of the last look at the directory
    uint64_t checkedStamp = 0;
    unsigned long used = 0;
    std::size_t bytes = 0;
};

// The names apart from the slots: setting up and searching the slots touches one page.
Slot slots[kSlots];
unsigned char slotNames[kSlots][kNameBytes];

unsigned char* namesOf(const Slot& s) { return slotNames[&s - slots]; }
unsigned long useClock = 0;
unsigned long reads = 0;

// Change stamps: the one of unknown changes, and the files written lately (a file
// pushed out of this list counts as changed by the stamp it had then).
uint64_t stampClock = 1;
uint64_t unknownStamp = 1;
struct Written {
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t stamp = 0;
};
constexpr int kWritten = 16;
Written written[kWritten];

long long nowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// "/a/b/" and "/a/b" are one directory.
std::string normalised(const std::string& dir) {
    std::size_t n = dir.size();
    while (n > 1 && dir[n - 1] == '/') --n;
    return dir.substr(0, n);
}

void release(Slot& s) {
    s.path.clear();
    s.bytes = 0;
}

Slot& freeSlot() {
    Slot* best = &slots[0];
    for (Slot& s : slots) {
        if (s.path.empty()) return s;
        if (s.used < best->used) best = &s;
    }
    release(*best);
    return *best;
}

// Reads the entries of an open directory from where it stands; each goes to take(name,
// length, type) until it says stop. False on a read error.
template <class Take>
bool readEntries(int fd, Take take) {
    alignas(struct dirent64) char buf[4096];
    while (true) {
        ssize_t n = getdents64(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buf + at);
            at += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (!take(name, std::strlen(name), d->d_type)) return true;
        }
    }
}

// False when the visitor said stop.
bool visitSlot(const Slot& s, DirVisitor visit, void* context) {
    const unsigned char* names = namesOf(s);
    for (std::size_t at = 0; at < s.bytes;) {
        DirEntryView e;
        e.length = names[at];
        e.valid83 = (names[at + 1] & kFlag83) != 0;
        e.type = names[at + 2];
        e.name = reinterpret_cast<const char*>(names + at + kEntryHead);
        at += kEntryHead + e.length + 1;
        if (!visit(e, context)) return false;
    }
    return true;
}

}  // namespace

bool dirForEach(const std::string& hostDir, DirVisitor visit, void* context, Freshness fresh) {
    std::string dir = normalised(hostDir);
    Slot* slot = nullptr;
    for (Slot& s : slots)
        if (!s.path.empty() && s.path == dir) slot = &s;
    const long long now = nowMs();
    if (slot && fresh == Freshness::Trusted && slot->checkedStamp == unknownStamp &&
        now - slot->checkedAt < kTrustMs && now >= slot->checkedAt) {
        slot->used = ++useClock;
        visitSlot(*slot, visit, context);
        return true;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (slot) release(*slot);
        return false;
    }
    if (slot && sameFileKey(slot->key, fileKeyOf(st))) {
        slot->checkedAt = now;
        slot->checkedStamp = unknownStamp;
        slot->used = ++useClock;
        visitSlot(*slot, visit, context);
        return true;
    }
    if (slot) release(*slot);

    // The stat that later uses compare with is the one taken before the names are read:
    // a change while they are read makes the next use read them again.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    ++reads;
    Slot& s = freeSlot();
    s.bytes = 0;
    // Names are kept while they fit; past that, those kept and all the rest go straight to
    // the visitor, and the directory is read afresh at its next use.
    bool streaming = false;
    bool ok = readEntries(fd, [&](const char* name, std::size_t len, unsigned char type) {
        if (!streaming) {
            if (s.bytes + kEntryHead + len + 1 <= kNameBytes && len <= 255) {
                unsigned char* p = namesOf(s) + s.bytes;
                p[0] = static_cast<unsigned char>(len);
                p[1] = isValid83(name) ? kFlag83 : 0;
                p[2] = type;
                std::memcpy(p + kEntryHead, name, len + 1);
                s.bytes += kEntryHead + len + 1;
                return true;
            }
            streaming = true;
            if (!visitSlot(s, visit, context)) return false;
        }
        DirEntryView e{name, len, isValid83(name), type};
        return visit(e, context);
    });
    close(fd);
    if (streaming || !ok) {
        release(s);
        return ok;
    }
    s.path = dir;
    s.key = fileKeyOf(st);
    s.checkedAt = now;
    s.checkedStamp = unknownStamp;
    s.used = ++useClock;
    visitSlot(s, visit, context);
    return true;
}

void dirCacheForget(const std::string& hostDir) {
    std::string dir = normalised(hostDir);
    struct stat st;
    bool known = stat(dir.c_str(), &st) == 0;
    for (Slot& s : slots) {
        if (s.path.empty()) continue;
        if (s.path == dir || (known && s.key.dev == st.st_dev && s.key.ino == st.st_ino))
            release(s);
    }
}

void dirCacheForgetParent(const std::string& hostPath) {
    std::string p = normalised(hostPath);
    std::size_t cut = p.find_last_of('/');
    if (cut == std::string::npos) {
        dirCacheDropAll();  // a relative name: its directory is not known here
        return;
    }
    dirCacheForget(cut == 0 ? "/" : p.substr(0, cut));
}

namespace {

void noteChange(const std::string& hostPath, bool added) {
    std::string p = normalised(hostPath);
    std::size_t cut = p.find_last_of('/');
    if (cut == std::string::npos || cut + 1 >= p.size()) {
        dirCacheForgetParent(hostPath);
        return;
    }
    const std::string dir = cut == 0 ? "/" : p.substr(0, cut);
    const std::string name = p.substr(cut + 1);
    struct stat st;
    const bool known = stat(dir.c_str(), &st) == 0;
    Slot* slot = nullptr;
    for (Slot& s : slots) {
        if (s.path.empty()) continue;
        if (s.path == dir) slot = &s;
        // The same directory under another name: read again at its next use.
        else if (!known || (s.key.dev == st.st_dev && s.key.ino == st.st_ino))
            release(s);
    }
    if (!slot) return;
    if (!known || !S_ISDIR(st.st_mode) || name.size() > 255) {
        release(*slot);
        return;
    }
    unsigned char* names = namesOf(*slot);
    // Where the name stands in the listing, if it does.
    std::size_t at = 0, found = kNameBytes;
    while (at < slot->bytes) {
        const std::size_t len = names[at];
        const std::size_t size = kEntryHead + len + 1;
        if (len == name.size() && std::memcmp(names + at + kEntryHead, name.data(), len) == 0) {
            found = at;
            break;
        }
        at += size;
    }
    if (added && found == kNameBytes) {
        if (slot->bytes + kEntryHead + name.size() + 1 > kNameBytes) {
            release(*slot);
            return;
        }
        unsigned char* e = names + slot->bytes;
        e[0] = static_cast<unsigned char>(name.size());
        e[1] = isValid83(name.c_str()) ? kFlag83 : 0;
        e[2] = DT_REG;
        std::memcpy(e + kEntryHead, name.c_str(), name.size() + 1);
        slot->bytes += kEntryHead + name.size() + 1;
    } else if (!added && found != kNameBytes) {
        const std::size_t size = kEntryHead + name.size() + 1;
        std::memmove(names + found, names + found + size, slot->bytes - found - size);
        slot->bytes -= size;
    }
    slot->key = fileKeyOf(st);
    slot->checkedAt = nowMs();
    slot->checkedStamp = unknownStamp;
}

}  // namespace

void dirCacheNoteAdded(const std::string& hostPath) { noteChange(hostPath, true); }

void dirCacheNoteRemoved(const std::string& hostPath) { noteChange(hostPath, false); }

void dirCacheDropAll() {
    for (Slot& s : slots)
        if (!s.path.empty()) release(s);
    unknownStamp = ++stampClock;
}

void noteOutsideEvent() { unknownStamp = ++stampClock; }

uint64_t fileChangeStamp() { return unknownStamp; }

uint64_t fileChangeStampOf(dev_t dev, ino_t ino) {
    uint64_t at = unknownStamp;
    for (const Written& w : written)
        if (w.stamp > at && w.dev == dev && w.ino == ino) at = w.stamp;
    return at;
}

void noteFileWritten(dev_t dev, ino_t ino) {
    Written* slot = &written[0];
    for (Written& w : written) {
        if (w.dev == dev && w.ino == ino) {
            slot = &w;
            break;
        }
        if (w.stamp < slot->stamp) slot = &w;
    }
    // The file it replaces is forgotten: its change becomes one of unknown extent.
    if (slot->stamp > unknownStamp && !(slot->dev == dev && slot->ino == ino))
        unknownStamp = slot->stamp;
    slot->dev = dev;
    slot->ino = ino;
    slot->stamp = ++stampClock;
}

unsigned long dirCacheReads() { return reads; }

}  // namespace plat
