// File time stamps as numbers, and how coarse a file system keeps them.
#pragma once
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

}  // namespace plat
