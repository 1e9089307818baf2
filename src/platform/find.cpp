// Find-first/find-next, DOS wildcards and the DOS attributes of host files.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/dircache.h"
#include "platform/dosfs.h"
#include "platform/hex.h"
#include "platform/timestamps.h"

namespace plat {

namespace {

// From the kernel's FAT interface (its header's attribute macros clash with ours).
constexpr unsigned long kFatGetAttributes = _IOR('r', 0x10, uint32_t);
constexpr long kMsdosMagic = 0x4d44;

// The 11-character form of a name or pattern: 8 of name, 3 of extension, blank-padded;
// a * fills the rest of its part with ?. Characters past a part's width are ignored.
void fcbForm(const char* text, char out[11]) {
    std::memset(out, ' ', 11);
    const char* p = text;
    for (int part = 0; part < 2; ++part) {
        int width = part == 0 ? 8 : 3, start = part == 0 ? 0 : 8, n = 0;
        for (; *p && *p != '.'; ++p) {
            if (*p == '*') {
                for (; n < width; ++n) out[start + n] = '?';
            } else if (n < width) {
                out[start + n++] = dosUpper(*p);
            }
        }
        if (*p == '.') ++p;
    }
}

// The type of the file system a file lies on; asked once per device, as a run meets only
// a few. 0 when it cannot be told.
unsigned long fileSystemType(const std::string& path, const struct stat& st) {
    static bool known = false;
    static dev_t device = 0;
    static unsigned long type = 0;
    if (!known || device != st.st_dev) {
        struct statfs fsInfo;
        if (statfs(path.c_str(), &fsInfo) != 0) return 0;
        known = true;
        device = st.st_dev;
        type = static_cast<unsigned long>(fsInfo.f_type);
    }
    return type;
}

bool onFat(const std::string& path, const struct stat& st) {
    return fileSystemType(path, st) == kMsdosMagic;
}

// The stored attributes of the files met lately, each with the change time it had when
// they were read. Setting them (user.DOSATTRIB, the FAT ioctl, a mode change) moves that
// time, so an equal change time means equal attributes; unless the file changed within one
// tick of its time stamps before they were read, which is then not kept.
struct KeptAttributes {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec ctim = {};
    bool stored = false;  // false: none stored, the mode tells
    uint8_t attr = 0;
    bool used = false;
};
constexpr int kKeptAttributes = 32;
KeptAttributes keptAttributes[kKeptAttributes];
int nextKept = 0;

KeptAttributes* keptFor(const struct stat& st) {
    for (KeptAttributes& k : keptAttributes)
        if (k.used && k.ino == st.st_ino && k.dev == st.st_dev &&
            k.ctim.tv_sec == st.st_ctim.tv_sec && k.ctim.tv_nsec == st.st_ctim.tv_nsec)
            return &k;
    return nullptr;
}

// The attribute byte of the FAT attribute ioctl or the user.DOSATTRIB attribute, if any.
bool readStoredAttributes(const std::string& path, const struct stat& st, uint8_t& attr) {
    char buf[64];
    ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        const char* p = buf;
        if (n > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
        unsigned v = 0;
        bool digits = false;
        for (; *p; ++p) {
            int digit = hexDigitValue(*p);
            if (digit < 0) break;
            auto d = static_cast<unsigned>(digit);
            v = (v * 16 + d) & 0xFFFF;
            digits = true;
        }
        if (digits) {
            attr = static_cast<uint8_t>(v);
            return true;
        }
        if (n == 1) {  // the attribute byte itself
            attr = static_cast<uint8_t>(buf[0]);
            return true;
        }
    }
    if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && onFat(path, st)) {
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            uint32_t a = 0;
            bool ok = ioctl(fd, kFatGetAttributes, &a) == 0;
            close(fd);
            if (ok) {
                attr = static_cast<uint8_t>(a);
                return true;
            }
        }
    }
    return false;
}

bool storedAttributes(const std::string& path, const struct stat& st, uint8_t& attr) {
    if (const KeptAttributes* k = keptFor(st)) {
        attr = k->attr;
        return k->stored;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const bool stored = readStoredAttributes(path, st, attr);
    if (nanosOf(st.st_ctim) + timeStampGrain(fileSystemType(path, st)) <= nanosOf(now)) {
        KeptAttributes& k = keptAttributes[nextKept];
        nextKept = (nextKept + 1) % kKeptAttributes;
        k = KeptAttributes{st.st_dev, st.st_ino, st.st_ctim, stored, stored ? attr : uint8_t{0},
                           true};
    }
    return stored;
}

uint8_t attributesOf(const std::string& path, const struct stat& st) {
    uint8_t a = 0;
    if (!storedAttributes(path, st, a)) a = (st.st_mode & S_IWUSR) ? 0 : ATTR_READONLY;
    if (S_ISDIR(st.st_mode)) a |= ATTR_DIRECTORY;
    return a;
}

std::string hostJoin(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

void fill(FindData& fd, std::size_t i, const struct stat& st, uint8_t attrib) {
    std::memset(fd.name, 0, sizeof fd.name);
    std::strncpy(fd.name, fd.found[i].c_str(), sizeof fd.name - 1);
    fd.attrib = attrib;
    fd.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    packDosTime(static_cast<long long>(st.st_mtime), &fd.date, &fd.time);
}

bool fillCurrent(FindData& fd) {
    while (fd.next < fd.found.size()) {
        std::size_t i = fd.next++;
        struct stat st;
        std::string host = hostJoin(fd.dir, fd.hostNames[i]);
        if (stat(host.c_str(), &st) != 0) continue;  // gone since
        fill(fd, i, st, attributesOf(host, st));
        return true;
    }
    return false;
}

bool matches(const char pattern[11], const char* name) {
    char n[11];
    fcbForm(name, n);
    for (int i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != n[i]) return false;
    return true;
}

}  // namespace

bool wildcardMatch(const char* pattern, const char* name) {
    char p[11];
    fcbForm(pattern, p);
    return matches(p, name);
}

void packDosTime(long long unixTime, uint16_t* date, uint16_t* time) {
    time_t t = static_cast<time_t>(unixTime);
    struct tm tmv;
    if (!localtime_r(&t, &tmv) || tmv.tm_year < 80) {
        *date = (1 << 5) | 1;  // 1980-01-01, the earliest DOS date
        *time = 0;
        return;
    }
    int year = tmv.tm_year - 80;
    if (year > 127) year = 127;
    *date = static_cast<uint16_t>((year << 9) | ((tmv.tm_mon + 1) << 5) | tmv.tm_mday);
    *time = static_cast<uint16_t>((tmv.tm_hour << 11) | (tmv.tm_min << 5) | (tmv.tm_sec / 2));
}

uint8_t hostAttributes(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return 0;
    return attributesOf(hostPath, st);
}

uint8_t hostAttributes(const std::string& hostPath, const struct stat& st) {
    return attributesOf(hostPath, st);
}

bool findFirst(FindData& fd, const char* pattern, int attrMask) {
    fd.found.clear();
    fd.hostNames.clear();
    fd.next = 0;
    fd.dir.clear();
    std::memset(fd.name, 0, sizeof fd.name);
    std::string pat = pattern ? pattern : "";
    while (!pat.empty() && (pat.back() == ' ' || pat.back() == '\t')) pat.pop_back();
    std::size_t cut = pat.find_last_of("\\/");
    if (cut == std::string::npos && pat.size() >= 2 && pat[1] == ':') cut = 1;
    std::string dirPart = cut == std::string::npos ? "" : pat.substr(0, cut + 1);
    std::string namePart = cut == std::string::npos ? pat : pat.substr(cut + 1);
    if (namePart.empty()) return false;
    if (!resolvePath(dirPart.c_str(), fd.dir)) return false;
    std::vector<std::pair<std::string, std::string>> hits;  // upper-cased name, host name
    char wanted[11];
    fcbForm(namePart.c_str(), wanted);
    auto take = [&](const DirEntryView& e) {
        if (!e.valid83 || !matches(wanted, e.name)) return true;
        std::string name(e.name, e.length);
        hits.emplace_back(dosUpperText(name), std::move(name));
        return true;
    };
    uint8_t hidden = static_cast<uint8_t>((ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY) & ~attrMask);
    struct stat firstStat = {};
    uint8_t firstAttrib = 0;
    // The matching entries of the listing, each as it is now; false when the listing cannot
    // be had or an entry of it is gone.
    auto search = [&](Freshness fresh) {
        hits.clear();
        fd.found.clear();
        fd.hostNames.clear();
        if (!dirEach(fd.dir, take, fresh)) return false;
        // By DOS name, and of two host names that differ only in case the first in byte
        // order first: that one is the DOS name, whatever it turns out to be.
        std::sort(hits.begin(), hits.end());
        bool whole = true;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            if (i > 0 && hits[i].first == hits[i - 1].first) continue;  // a case twin
            struct stat st;
            std::string host = hostJoin(fd.dir, hits[i].second);
            if (stat(host.c_str(), &st) != 0) {
                whole = false;  // gone since
                continue;
            }
            if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
            uint8_t attrib = attributesOf(host, st);
            if (attrib & hidden) continue;
            fd.found.push_back(hits[i].first);
            fd.hostNames.push_back(hits[i].second);
            if (fd.found.size() == 1) {
                firstStat = st;
                firstAttrib = attrib;
            }
        }
        return whole;
    };
    // A name without wildcards that is found in a listing checked lately is taken from it,
    // as a path's names are; anything else is looked for in a listing checked now.
    const bool literal = namePart.find_first_of("*?") == std::string::npos;
    if (!literal || !search(Freshness::Trusted) || fd.found.empty()) search(Freshness::Checked);
    // The first is shown as it was just seen.
    if (fd.found.empty()) return false;
    fd.next = 1;
    fill(fd, 0, firstStat, firstAttrib);
    return true;
}

bool findNext(FindData& fd) { return fillCurrent(fd); }

}  // namespace plat
