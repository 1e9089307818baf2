// Drive map, DOS path resolution and the current drive and directory of each drive.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dircache.h"
#include "platform/dosfs.h"
#include "platform/settings.h"

namespace plat {

namespace {

constexpr std::size_t kMaxDosPath = 79;  // "C:\\..." with its drive letter

std::string roots[26];
std::vector<std::string> curDir[26];  // host names of the components below the root
int curDrive = 2;

bool isNameChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

std::string trimBlanks(const std::string& s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
    return s.substr(0, n);
}

std::string hostJoin(const std::string& root, const std::vector<std::string>& comps) {
    std::string p = root;
    for (const std::string& c : comps) {
        if (p.empty() || p.back() != '/') p += '/';
        p += c;
    }
    return p.empty() ? "/" : p;
}

std::string dosForm(int drive, const std::vector<std::string>& comps) {
    std::string d;
    d += static_cast<char>('A' + drive);
    d += ":\\";
    for (std::size_t i = 0; i < comps.size(); ++i) {
        if (i) d += '\\';
        d += dosUpperText(comps[i]);
    }
    return d;
}

bool isDirectory(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path split into its drive, whether it starts at the root, and its components.
struct DosPath {
    int drive = 0;
    bool absolute = false;
    std::vector<std::string> parts;
};

bool splitDosPath(const char* text, DosPath& out) {
    std::string s = trimBlanks(text ? text : "");
    std::size_t i = 0;
    out.drive = curDrive;
    if (s.size() >= 2 && s[1] == ':') {
        char l = dosUpper(s[0]);
        if (l < 'A' || l > 'Z') return false;
        out.drive = l - 'A';
        i = 2;
    }
    if (roots[out.drive].empty()) return false;
    out.absolute = i < s.size() && (s[i] == '\\' || s[i] == '/');
    std::string part;
    for (; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '\\' || s[i] == '/') {
            part = trimBlanks(part);
            // "NAME." is NAME, as DOS reads an empty extension.
            if (part.size() > 1 && part.find('.') == part.size() - 1) part.pop_back();
            if (!part.empty()) out.parts.push_back(part);
            part.clear();
        } else {
            part += s[i];
        }
    }
    return true;
}

// The host entry DOS finds for name in dir (the first in byte order of those that differ
// only in case): 1 found, 0 not there, -1 the directory cannot be listed.
int lookupEntry(const std::string& dir, const std::string& name, bool need83, std::string& entry,
                unsigned char& type) {
    bool found = false;
    auto match = [&](const DirEntryView& e) {
        if (e.length != name.size() || (need83 && !e.valid83)) return true;
        for (std::size_t i = 0; i < e.length; ++i)
            if (dosUpper(e.name[i]) != dosUpper(name[i])) return true;
        if (!found || std::strcmp(e.name, entry.c_str()) < 0) {
            entry.assign(e.name, e.length);
            type = e.type;
        }
        found = true;
        return true;
    };
    // A name found in a listing checked lately is taken; one not found is looked for
    // again in a listing checked now.
    if (dirEach(dir, match, Freshness::Trusted) && found) return 1;
    if (!dirEach(dir, match)) return -1;
    return found ? 1 : 0;
}

bool isNulDevice(const std::string& part) {
    std::string base = dosUpperText(part.substr(0, part.find('.')));
    return base == "NUL";
}

// Walks the components: every one but the last must be an existing directory; the last
// must exist unless lastMayBeNew. Names are matched as DOS matches them.
bool walk(const DosPath& p, std::vector<std::string>& comps, bool lastMayBeNew) {
    comps = p.absolute ? std::vector<std::string>() : curDir[p.drive];
    for (std::size_t i = 0; i < p.parts.size(); ++i) {
        const std::string& part = p.parts[i];
        bool last = i + 1 == p.parts.size();
        if (part == ".") continue;
        if (part == "..") {
            if (comps.empty()) return false;
            comps.pop_back();
            continue;
        }
        if (!isValid83(part.c_str())) return false;
        std::string dir = hostJoin(roots[p.drive], comps), entry;
        unsigned char type = DT_UNKNOWN;
        int found = lookupEntry(dir, part, true, entry, type);
        if (found > 0) {
            comps.push_back(entry);
            // The listing's type answers for a plain directory; a link is followed.
            if (!last && type != DT_DIR &&
                ((type != DT_UNKNOWN && type != DT_LNK) ||
                 !isDirectory(hostJoin(roots[p.drive], comps))))
                return false;
        } else if (last && lastMayBeNew && (found == 0 || isDirectory(dir))) {
            comps.push_back(part);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isValid83(const char* name) {
    if (!name) return false;
    std::size_t base = 0, ext = 0;
    bool dot = false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '.') {
            if (dot) return false;
            dot = true;
        } else if (!isNameChar(c)) {
            return false;
        } else if (dot) {
            if (++ext > 3) return false;
        } else if (++base > 8) {
            return false;
        }
    }
    return base >= 1;
}

bool findHostEntry(const std::string& hostDir, const std::string& name, std::string& entry,
                   bool need83) {
    unsigned char type;
    return lookupEntry(hostDir, name, need83, entry, type) > 0;
}

void initDrives() {
    const Settings& s = settings();
    for (int d = 0; d < 26; ++d) {
        roots[d] = s.driveRoot[d];
        curDir[d].clear();
    }
    char buf[PATH_MAX];
    std::string cwd = "/";
    if (getcwd(buf, sizeof buf)) {
        char real[PATH_MAX];
        cwd = realpath(buf, real) ? real : buf;
    }
    // The drive whose directory holds the working directory most deeply.
    int best = -1;
    for (int d = 0; d < 26; ++d) {
        const std::string& r = roots[d];
        if (r.empty()) continue;
        bool holds = r == "/" || cwd == r || cwd.compare(0, r.size() + 1, r + "/") == 0;
        if (holds && (best < 0 || r.size() > roots[best].size())) best = d;
    }
    if (best >= 0) {
        std::vector<std::string> comps;
        const std::string& r = roots[best];
        std::string rest = cwd.size() > r.size() ? cwd.substr(r == "/" ? 1 : r.size() + 1) : "";
        bool ok = true;
        std::size_t start = 0;
        while (ok && start < rest.size()) {
            std::size_t slash = rest.find('/', start);
            std::string c =
                rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            std::string entry;
            // The name must be 8.3 and be the one DOS finds for it (no case twin before it).
            ok = isValid83(c.c_str()) && findHostEntry(hostJoin(r, comps), c, entry) && entry == c;
            comps.push_back(c);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        if (ok && dosForm(best, comps).size() <= kMaxDosPath) {
            curDrive = best;
            curDir[best] = comps;
            return;
        }
    }
    // Its own drive: the first letter from D: that is not mapped.
    for (int d = 3; d < 26; ++d) {
        if (roots[d].empty()) {
            roots[d] = cwd;
            mutableSettings().driveRoot[d] = cwd;
            curDrive = d;
            return;
        }
    }
    curDrive = best >= 0 ? best : 2;
}

bool driveMapped(int drive) { return drive >= 0 && drive < 26 && !roots[drive].empty(); }

const std::string& driveHostRoot(int drive) {
    static const std::string none;
    return driveMapped(drive) ? roots[drive] : none;
}

int currentDrive() { return curDrive; }

bool setCurrentDrive(int drive) {
    if (!driveMapped(drive)) return false;
    if (chdir(hostJoin(roots[drive], curDir[drive]).c_str()) != 0) {
        // Its directory has gone: DOS would find itself at the root again.
        if (chdir(roots[drive].c_str()) != 0) return false;
        curDir[drive].clear();
    }
    curDrive = drive;
    return true;
}

bool currentDirectory(int drive, char* out, std::size_t size) {
    if (size) out[0] = 0;
    if (!driveMapped(drive) || size == 0) return false;
    std::string d = dosForm(drive, curDir[drive]);
    std::size_t n = d.size() < size - 1 ? d.size() : size - 1;
    std::memcpy(out, d.data(), n);
    out[n] = 0;
    return true;
}

bool changeDirectory(const char* dosPath) {
    DosPath p;
    if (!splitDosPath(dosPath, p)) return false;
    if (!p.absolute && p.parts.empty()) return true;  // "C:" alone names the directory it is in
    std::vector<std::string> comps;
    if (!walk(p, comps, false)) return false;
    std::string host = hostJoin(roots[p.drive], comps);
    if (!isDirectory(host) || dosForm(p.drive, comps).size() > kMaxDosPath) return false;
    if (p.drive == curDrive && chdir(host.c_str()) != 0) return false;
    curDir[p.drive] = comps;
    return true;
}

bool resolvePath(const char* dosPath, std::string& hostPath, bool forCreate) {
    DosPath p;
    if (!splitDosPath(dosPath, p)) return false;
    // NUL is the null device in every directory, with any extension.
    if (!p.parts.empty() && isNulDevice(p.parts.back())) {
        hostPath = "/dev/null";
        return true;
    }
    std::vector<std::string> comps;
    if (!walk(p, comps, forCreate)) return false;
    hostPath = hostJoin(roots[p.drive], comps);
    return true;
}

}  // namespace plat
