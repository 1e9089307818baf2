// File time stamps as numbers, how coarse a file system keeps them, and what tells that a
// file or directory is still the one read before.
#pragma once
#include <sys/stat.h>

#include <ctime>

namespace plat {

inline long long nanosOf(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// How far apart two changes of a file may be and still get one time stamp: a clock tick
// on the usual Linux file systems, two seconds on FAT and anything not known here.
inline long long timeStampGrain(unsigned long fileSystemType) {
    switch (fileSystemType) {
    case 0xEF53:      // ext2/3/4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x794C7630:  // overlayfs
    case 0xF2F52010:  // f2fs
        return 20000000LL;
    default: return 2000000000LL;
    }
}

// A file as it was when read: the same key later means the same bytes (within the time
// stamps' grain).
struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;  // no file has it: a fresh key matches nothing
    struct timespec mtim = {}, ctim = {};
};

inline FileKey fileKeyOf(const struct stat& st) {
    return FileKey{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

inline bool sameFileKey(const FileKey& a, const FileKey& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtim.tv_sec == b.mtim.tv_sec &&
           a.mtim.tv_nsec == b.mtim.tv_nsec && a.ctim.tv_sec == b.ctim.tv_sec &&
           a.ctim.tv_nsec == b.ctim.tv_nsec;
}

}  // namespace plat
