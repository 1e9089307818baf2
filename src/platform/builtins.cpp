// ver, copy and del as DOS's command interpreter has them, on the DOS file services.
#include "platform/builtins.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/cleanup.h"
#include "platform/dircache.h"
#include "platform/dosfs.h"
#include "platform/video.h"

namespace plat {

namespace {

constexpr std::size_t kCopyBuffer = 16384;
const char* const kCopied = "        1 file(s) copied\r\n";
const char* const kNoneCopied = "        0 file(s) copied\r\n";

// Appends the whole of one file to an open descriptor: in the kernel where it can copy
// between the two, else through a buffer of its own (no heap, no process).
bool appendFile(const std::string& host, int outFd) {
    static char buf[kCopyBuffer];
    int in = openHostFile(host, O_RDONLY);
    if (in < 0) return false;
    bool ok = true, inKernel = true;
    while (inKernel) {
        ssize_t n = copy_file_range(in, nullptr, outFd, nullptr, 1 << 30, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            close(in);
            return true;
        }
        if (n < 0) inKernel = false;  // not between these two: the positions stand where they were
    }
    while (true) {
        ssize_t r = read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = false;
        if (r <= 0) break;
        if (!writeAll(outFd, buf, static_cast<std::size_t>(r))) {
            ok = false;
            break;
        }
    }
    close(in);
    return ok;
}

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// copy's words: blanks and '+' separate them ('+' is a word of its own); a switch
// (/B, /A, /V, /Y) starts at '/' and is dropped: the copy is binary throughout.
std::vector<std::string> copyWords(const std::string& tail) {
    std::vector<std::string> words;
    std::string cur;
    bool inSwitch = false;
    auto flush = [&] {
        if (!cur.empty() && !inSwitch) words.push_back(cur);
        cur.clear();
        inSwitch = false;
    };
    for (char c : tail) {
        if (isBlankChar(c)) {
            flush();
        } else if (c == '+') {
            flush();
            words.push_back("+");
        } else if (c == '/') {
            flush();
            inSwitch = true;
            cur.push_back('/');  // flush() left it empty
        } else {
            cur += c;
        }
    }
    flush();
    return words;
}

std::string lastComponent(const std::string& dosPath) {
    std::size_t cut = dosPath.find_last_of("\\/:");
    return cut == std::string::npos ? dosPath : dosPath.substr(cut + 1);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isDirectory(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void writeText(int fd, const std::string& text) {
    // On our standard output the text lands on the terminal behind the screen's back: the
    // screen is drawn whole again after it, as after a child program.
    if (fd == STDOUT_FILENO) screenSuspend();
    writeAll(fd, text.data(), text.size());
}

int builtinVer(int outFd) {
    struct utsname u;
    if (uname(&u) != 0) return 1;
    writeText(outFd, std::string("\r\n") + u.sysname + " version " + u.release + "\r\n\r\n");
    return 0;
}

int builtinCopy(const std::string& tail, int outFd) {
    std::vector<std::string> words = copyWords(tail);
    std::vector<std::string> sources;
    std::string target;
    std::size_t i = 0;
    while (i < words.size() && words[i] == "+") ++i;
    if (i < words.size()) sources.push_back(words[i++]);
    while (i < words.size() && words[i] == "+") {
        while (i < words.size() && words[i] == "+") ++i;
        if (i < words.size()) sources.push_back(words[i++]);
    }
    if (i < words.size()) target = words[i++];
    if (sources.empty()) {
        writeText(outFd, "Required parameter missing\r\n");
        return 1;
    }
    if (i < words.size()) {
        writeText(outFd, "Too many parameters - " + words[i] + "\r\n");
        return 1;
    }

    // Each file is looked at once: what it is, and which file it is (device and inode).
    std::vector<std::string> hosts(sources.size());
    std::vector<struct stat> seen(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s)
        if (!resolvePath(sources[s].c_str(), hosts[s]) || stat(hosts[s].c_str(), &seen[s]) != 0 ||
            !S_ISREG(seen[s].st_mode))
            hosts[s].clear();
    if (hosts[0].empty()) {
        writeText(outFd, "File not found - " + sources[0] + "\r\n" + kNoneCopied);
        return 1;
    }

    // The target: named, a directory (then the first source's name in it), or, for
    // "copy a + b", the first source itself.
    std::string targetHost;
    struct stat targetSeen = {};
    bool targetExists = false, appendInPlace = false;
    if (target.empty() && sources.size() > 1) {
        targetHost = hosts[0];
        targetSeen = seen[0];
        targetExists = appendInPlace = true;
    } else {
        std::string dosTarget = target;
        std::string host;
        char lastChar = dosTarget.empty() ? ':' : dosTarget.back();
        if (lastChar == '\\' || lastChar == '/' || lastChar == ':' ||
            (resolvePath(dosTarget.c_str(), host) && isDirectory(host))) {
            if (!dosTarget.empty() && lastChar != '\\' && lastChar != '/' && lastChar != ':')
                dosTarget += '\\';
            dosTarget += lastComponent(sources[0]);
        }
        if (!resolvePath(dosTarget.c_str(), targetHost, true)) {
            writeText(outFd, std::string("File creation error\r\n") + kNoneCopied);
            return 1;
        }
        targetExists = stat(targetHost.c_str(), &targetSeen) == 0;
        if (targetExists && S_ISDIR(targetSeen.st_mode)) {
            writeText(outFd, std::string("File creation error\r\n") + kNoneCopied);
            return 1;
        }
        if (targetExists && sameFile(targetSeen, seen[0])) {
            if (sources.size() == 1) {
                writeText(outFd,
                          std::string("File cannot be copied onto itself\r\n") + kNoneCopied);
                return 1;
            }
            appendInPlace = true;
        }
    }

    // A later source that is the target would be read while it is written: it is left out.
    std::vector<bool> lost(sources.size(), false);
    for (std::size_t s = 1; s < sources.size(); ++s)
        lost[s] = !hosts[s].empty() && targetExists && sameFile(seen[s], targetSeen);

    // Appending goes from the end the file has now (not O_APPEND: the kernel's copy
    // between files refuses a target opened so); nothing else writes it meanwhile.
    int flags = O_WRONLY | (appendInPlace ? 0 : O_CREAT | O_TRUNC);
    bool isNew = !targetExists;
    int out = openHostFile(targetHost, flags);
    if (isNew && out >= 0)
        dirCacheNoteAdded(targetHost);
    else if (isNew)
        dirCacheForgetParent(targetHost);
    if (out >= 0 && appendInPlace && lseek(out, 0, SEEK_END) < 0) {
        close(out);
        out = -1;
    }
    if (out < 0) {
        writeText(outFd, std::string("File creation error\r\n") + kNoneCopied);
        return 1;
    }
    bool ok = true;
    for (std::size_t s = appendInPlace ? 1 : 0; s < sources.size(); ++s) {
        if (hosts[s].empty()) continue;  // a missing later source adds nothing
        if (lost[s]) {
            writeText(outFd, "Content of destination lost before copy\r\n");
            continue;
        }
        ok = appendFile(hosts[s], out) && ok;
    }
    if (close(out) != 0) ok = false;
    writeText(outFd, ok ? kCopied : kNoneCopied);
    return ok ? 0 : 1;
}

int builtinDel(const std::string& tail, int outFd) {
    std::string name = tail;
    std::size_t end = 0;
    while (end < name.size() && !isBlankChar(name[end])) ++end;
    name.resize(end);
    if (name.empty()) {
        writeText(outFd, "Required parameter missing\r\n");
        return 1;
    }
    std::string host;
    struct stat st;
    const uint8_t attributes =
        resolvePath(name.c_str(), host) && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)
            ? hostAttributes(host, st)
            : uint8_t{ATTR_HIDDEN};
    if (attributes & (ATTR_HIDDEN | ATTR_SYSTEM)) {
        writeText(outFd, "File not found\r\n");
        return 1;
    }
    // DOS keeps a read-only file, even where the host would let the program remove it.
    int gone = attributes & ATTR_READONLY ? -1 : unlink(host.c_str());
    if (gone == 0) dirCacheNoteRemoved(host);
    if (gone == 0) temporaryRemoved(host);
    if (gone != 0) {
        writeText(outFd, "Access denied\r\n");
        return 1;
    }
    return 0;
}

}  // namespace plat
