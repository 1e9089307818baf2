// Directory listings kept for path resolution and find: each of a few directories is
// read once and served again while it is unchanged. An entry is checked before each use
// against the directory's stat (device, inode, modification and change times, size); the
// program drops entries itself after every change it makes to names and after every
// child process. (Kernel change notices would cost a grace period of several
// milliseconds when the program ends: more than the whole cache saves.)
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// One directory entry as the listing gives it ("." and ".." are never given).
struct DirEntryView {
    const char* name;     // NUL-terminated
    std::size_t length;
    bool valid83;         // isValid83(name)
    unsigned char type;   // DT_* of the listing (DT_UNKNOWN when the file system gives none)
};

using DirVisitor = bool (*)(const DirEntryView& entry, void* context);  // false: stop

// Calls visit for every entry of hostDir, in the order of the listing. False when
// hostDir is no directory or cannot be read (nothing is visited then).
bool dirForEach(const std::string& hostDir, DirVisitor visit, void* context);

template <class F>
bool dirEach(const std::string& hostDir, F& f) {
    return dirForEach(hostDir,
                      [](const DirEntryView& e, void* c) { return (*static_cast<F*>(c))(e); }, &f);
}

// Forgets the listing of one directory (its names may have changed) or of all.
void dirCacheForget(const std::string& hostDir);
void dirCacheForgetParent(const std::string& hostPath);  // of the directory holding a file
void dirCacheDropAll();

// For tests: how many listings were read from the file system so far.
unsigned long dirCacheReads();

}  // namespace plat
