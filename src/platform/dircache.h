// Directory listings kept for path resolution and find: each of a few directories is
// read once and served again while it is unchanged, as one stat of the directory (device,
// inode, modification and change times, size) shows. A name that is found is taken from
// the listing without that stat until the program changes a name itself (it drops that
// listing), a command or child program runs, a key arrives (what the user did before
// pressing it is seen), or kTrustMs have passed since the last check; a name not found
// and a whole listing are always checked.
// (Kernel change notices would cost a grace period of several milliseconds when the
// program ends: more than the whole cache saves.)
//
// The change stamps tell other keepers of file contents (the option files' index) when
// to look again: one for changes of unknown extent, one per file the program wrote.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace plat {

// One directory entry as the listing gives it ("." and ".." are never given).
struct DirEntryView {
    const char* name;  // NUL-terminated
    std::size_t length;
    bool valid83;        // isValid83(name)
    unsigned char type;  // DT_* of the listing (DT_UNKNOWN when the file system gives none)
};

using DirVisitor = bool (*)(const DirEntryView& entry, void* context);  // false: stop

// Checked: the listing is checked against the directory now (for a name not found, or
// a whole listing shown). Trusted: a listing checked lately serves as it is (for a name
// that is found: the file is opened next, which sees it gone).
enum class Freshness { Checked, Trusted };

// Calls visit for every entry of hostDir, in the order of the listing. False when
// hostDir is no directory or cannot be read (nothing is visited then).
bool dirForEach(const std::string& hostDir, DirVisitor visit, void* context,
                Freshness fresh = Freshness::Checked);

template <class F>
bool dirEach(const std::string& hostDir, F& f, Freshness fresh = Freshness::Checked) {
    return dirForEach(
        hostDir, [](const DirEntryView& e, void* c) { return (*static_cast<F*>(c))(e); }, &f,
        fresh);
}

// Forgets the listing of one directory (its names may have changed) or of all. Dropping
// all also moves the change stamp: anything may have changed (after a command or child).
void dirCacheForget(const std::string& hostDir);
void dirCacheForgetParent(const std::string& hostPath);  // of the directory holding a file
void dirCacheDropAll();

// The program made or removed the file at hostPath: the kept listing of its directory is
// brought up to date, with the directory's status after the change as its key, instead of
// being read again.
void dirCacheNoteAdded(const std::string& hostPath);
void dirCacheNoteRemoved(const std::string& hostPath);

// How long a listing is trusted without a look at its directory.
constexpr long kTrustMs = 10;

// Something outside may have changed files and the program has just learnt of it (a key
// came): every listing is checked again at its next use, every kept file content too.
void noteOutsideEvent();

// Change stamps: they only grow. fileChangeStamp moves at every change of unknown extent;
// fileChangeStampOf(dev, ino) is the later of that and the last time the program opened
// that file for writing.
uint64_t fileChangeStamp();
uint64_t fileChangeStampOf(dev_t dev, ino_t ino);
void noteFileWritten(dev_t dev, ino_t ino);

// For tests: how many listings were read from the file system so far.
unsigned long dirCacheReads();

}  // namespace plat
