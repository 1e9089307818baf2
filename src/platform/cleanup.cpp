// The registry of this run's temporary files and folders, and their removal.
#include "platform/cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/dosfs.h"

namespace plat {

namespace {

// A run makes a handful at a time (the version text, the memory listing, a copy to
// append, the emulator's folder); the table has room to spare and needs no heap, so the
// signal handler can walk it.
constexpr int kSlots = 32;

enum : int { kFree, kReserved, kExpected, kFile, kFolder };

// The states side by side, the paths apart: the many scans of the states touch one page,
// not one per slot.
struct Slot {
    volatile sig_atomic_t state = kFree;
    unsigned generation = 0;
};
Slot slots[kSlots];
char paths[kSlots][PATH_MAX];

bool samePath(int i, const std::string& host) { return std::strcmp(paths[i], host.c_str()) == 0; }

int take(const std::string& host, int state) {
    if (host.empty() || host.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].state != kFree) continue;
        slots[i].state = kReserved;
        std::memcpy(paths[i], host.c_str(), host.size() + 1);
        ++slots[i].generation;
        // The state says what the slot holds only once the path is complete: a signal
        // handler in between sees a slot it leaves alone.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slots[i].state = state;
        return i;
    }
    return -1;  // full: the file is left as before (nothing removes it at exit)
}

void release(int i) {
    slots[i].state = kFree;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool isDotName(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

bool removeAt(int parentFd, const char* name, int depth);

// Empties an open directory: the listing straight from the kernel into a buffer on the
// stack (no heap), entries removed as they come, the listing read again until it is empty.
void emptyDirectory(int fd, int depth) {
    alignas(8) char buf[4096];
    for (int pass = 0; pass < 16; ++pass) {
        bool any = false;
        if (lseek(fd, 0, SEEK_SET) != 0) return;
        for (ssize_t n; (n = getdents64(fd, buf, sizeof buf)) > 0;) {
            for (ssize_t off = 0; off < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buf + off);
                off += d->d_reclen;
                if (isDotName(d->d_name)) continue;
                any = true;
                removeAt(fd, d->d_name, depth);
            }
        }
        if (!any) return;
    }
}

// Removes a file, or a directory with everything in it; a link is removed, never followed.
bool removeAt(int parentFd, const char* name, int depth) {
    if (unlinkat(parentFd, name, 0) == 0 || errno == ENOENT) return true;
    if ((errno != EISDIR && errno != EPERM) || depth > 16) return false;
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    emptyDirectory(fd, depth + 1);
    close(fd);
    return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

TemporaryName::TemporaryName(const std::string& dosPath) {
    std::string host;
    if (dosPath.empty() || !resolvePath(dosPath.c_str(), host, true) || host == "/dev/null") return;
    slot_ = take(host, kExpected);
    if (slot_ >= 0) generation_ = slots[slot_].generation;
}

TemporaryName::~TemporaryName() {
    // Made and still there (its delete failed): it stays known until the exit removes it.
    if (slot_ >= 0 && slots[slot_].generation == generation_ && slots[slot_].state == kExpected)
        release(slot_);
}

bool temporaryExpected(const std::string& hostPath) {
    for (int i = 0; i < kSlots; ++i)
        if (slots[i].state == kExpected && samePath(i, hostPath)) return true;
    return false;
}

void temporaryCreated(const std::string& hostPath) {
    for (int i = 0; i < kSlots; ++i)
        if (slots[i].state == kExpected && samePath(i, hostPath)) {
            slots[i].state = kFile;
            return;
        }
}

void temporaryAdopted(const std::string& hostPath) { take(hostPath, kFile); }

bool isTemporary(const std::string& hostPath) {
    for (int i = 0; i < kSlots; ++i)
        if (slots[i].state == kFile && samePath(i, hostPath)) return true;
    return false;
}

void temporaryRemoved(const std::string& hostPath) {
    for (int i = 0; i < kSlots; ++i)
        if (slots[i].state == kFile && samePath(i, hostPath)) release(i);
}

int temporaryFolderMade(const std::string& hostPath) {
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(hostPath, ec).string();
    return take(ec ? hostPath : absolute, kFolder);
}

void temporaryFolderRemoved(int folder) {
    if (folder >= 0 && folder < kSlots && slots[folder].state == kFolder) release(folder);
}

void removeTemporaries() {
    for (int i = 0; i < kSlots; ++i) {
        const int state = slots[i].state;
        if (state == kFile)
            unlink(paths[i]);
        else if (state == kFolder)
            removeAt(AT_FDCWD, paths[i], 0);
        if (state == kFile || state == kFolder) release(i);
    }
}

}  // namespace plat
