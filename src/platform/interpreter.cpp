// The command interpreter behind system(): the line is taken apart here and run as a
// built-in, a host program (by argument vector) or a DOS program in the emulator.
// Nothing of a line ever reaches a host shell.
#include "platform/interpreter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/builtins.h"
#include "platform/dircache.h"
#include "platform/dosfs.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "platform/terminal.h"
#include "platform/trace.h"
#include "platform/video.h"

namespace plat {

namespace {

const char* const kBadCommand = "Bad command or file name\r\n";

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameWord(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != b[i]) return false;
    return true;
}

bool isBuiltin(const std::string& w) {
    return sameWord(w, "ver") || sameWord(w, "copy") || sameWord(w, "del") || sameWord(w, "erase");
}

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlankChar(s[b])) ++b;
    while (e > b && isBlankChar(s[e - 1])) --e;
    return s.substr(b, e - b);
}

enum class Kind { None, Dos, Host };

// What a found file is: a DOS program (MZ, .COM, .BAT), a host executable (ELF or #!
// script with its run bit), or neither.
Kind classify(const std::string& host, const std::string& name) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Kind::None;
    unsigned char head[4] = {};
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    ssize_t n = fd >= 0 ? read(fd, head, sizeof head) : -1;
    if (fd >= 0) close(fd);
    if (n >= 2 && head[0] == 'M' && head[1] == 'Z') return Kind::Dos;
    bool elf = n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    bool script = n >= 2 && head[0] == '#' && head[1] == '!';
    if ((elf || script) && access(host.c_str(), X_OK) == 0) return Kind::Host;
    std::size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (sameWord(ext, "com") || sameWord(ext, "bat")) return Kind::Dos;
    return Kind::None;
}

// PATH entries: split on ';' and ':', except the colon of a drive letter ("C:\\DOS").
std::vector<std::string> pathEntries(const char* path) {
    std::vector<std::string> out;
    if (!path) return out;
    std::string cur;
    for (const char* p = path;; ++p) {
        char c = *p;
        bool driveColon = c == ':' && cur.size() == 1 &&
                          ((cur[0] >= 'A' && cur[0] <= 'Z') || (cur[0] >= 'a' && cur[0] <= 'z'));
        if (c == 0 || c == ';' || (c == ':' && !driveColon)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (c == 0) break;
        } else {
            cur += c;
        }
    }
    return out;
}

struct Program {
    std::string host;
    Kind kind = Kind::None;
};

// Looks one candidate name up in a directory: a DOS directory (as a DOS path prefix, ""
// for the current one) or a host directory, whose entry for the name is given.
bool lookIn(const std::string& dir, bool hostDir, const std::string& name,
            const std::string& hostEntry, Program& found) {
    std::string host;
    if (hostDir) {
        if (hostEntry.empty()) return false;
        host = dir + (dir.back() == '/' ? "" : "/") + hostEntry;
    } else {
        std::string dos =
            dir.empty() ? name : dir + (dir.back() == '\\' || dir.back() == ':' ? "" : "\\") + name;
        if (!resolvePath(dos.c_str(), host)) return false;
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    found.host = host;
    found.kind = classify(host, name);
    return true;
}

// The entry of a host directory for each name (matched without regard to case, the
// first in byte order of two that differ only in case; "" for none), in one reading.
std::vector<std::string> hostEntriesFor(const std::string& dir,
                                        const std::vector<std::string>& names) {
    std::vector<std::string> entries(names.size());
    auto take = [&](const DirEntryView& e) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (e.length != names[i].size()) continue;
            std::size_t k = 0;
            while (k < e.length && lower(e.name[k]) == lower(names[i][k])) ++k;
            if (k == e.length &&
                (entries[i].empty() || std::strcmp(e.name, entries[i].c_str()) < 0))
                entries[i].assign(e.name, e.length);
        }
        return true;
    };
    dirEach(dir, take);
    return entries;
}

// The command word as DOS looks it up; a found file ends the search even when it cannot
// be run, except a name without extension, which only a host executable answers to.
bool findProgram(const std::string& command, Program& found) {
    std::size_t cut = command.find_last_of("\\:/");
    std::string dirPart = cut == std::string::npos ? "" : command.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? command : command.substr(cut + 1);
    if (name.empty()) return false;
    std::vector<std::string> candidates;
    if (name.find('.') != std::string::npos) {
        candidates.push_back(name);
    } else {
        for (const char* ext : {".COM", ".EXE", ".BAT"}) candidates.push_back(name + ext);
        candidates.push_back(name);
    }
    auto searchDir = [&](const std::string& dir, bool hostDir) {
        std::vector<std::string> entries =
            hostDir ? hostEntriesFor(dir, candidates) : std::vector<std::string>(candidates.size());
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            bool bare = i + 1 == candidates.size() && candidates.size() > 1;
            Program p;
            if (!lookIn(dir, hostDir, candidates[i], entries[i], p)) continue;
            if (bare && p.kind != Kind::Host) continue;
            found = p;
            return true;
        }
        return false;
    };
    if (!dirPart.empty()) return searchDir(dirPart, false);
    if (searchDir("", false)) return true;
    for (const std::string& entry : pathEntries(std::getenv("PATH"))) {
        if (entry[0] == '/') {
            if (searchDir(entry, true)) return true;
        } else if (searchDir(entry, false)) {
            return true;
        }
    }
    return false;
}

int runHost(const Program& prog, const ParsedCommand& cmd, int inFd, int outFd) {
    // The child runs in our process group: it is in the terminal's foreground exactly when
    // we are, so it may use the terminal (a tool may ask a question), and the foreground
    // is never handed around: a program that is no group leader (in a pipeline, under
    // sh -c) could not hand it back, and one in the background must not touch it. Ctrl-C
    // reaches the child and us; our handler ends it. Its standard input is the terminal
    // when ours is one and ours to lend, otherwise /dev/null: it never takes piped keys,
    // and it is not stopped for reading from the background.
    const bool lend = isatty(0) != 0 && !terminalInBackground();
    screenSuspend();    // the terminal, if the screen is drawn on one, in its normal state
    keyboardRestore();  // and in its normal mode, if we had set raw mode
    ChildStart start;
    start.program = prog.host;
    start.argv.push_back(cmd.command);
    for (const std::string& a : cmd.args) start.argv.push_back(a);
    if (inFd >= 0)
        start.streams.push_back({.fd = 0, .dupFrom = inFd});
    else if (!lend)
        start.streams.push_back({.fd = 0, .openPath = "/dev/null", .openFlags = O_RDONLY});
    if (outFd != 1) start.streams.push_back({.fd = 1, .dupFrom = outFd});
    Started started = startChild(start);
    pid_t pid = started.pid;
    int spawnError = started.error;
    int status = 0;
    if (pid > 0) {
        CpuKept onThisCpu;
        // A stopped child is let go on; one that keeps stopping is ended. (Ctrl-Z while it
        // has the terminal stops us with it, as one job; the shell's fg continues both.)
        for (int stops = 0;;) {
            pid_t w = waitpid(pid, &status, WUNTRACED);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 || !WIFSTOPPED(status)) break;
            kill(pid, ++stops < 100 ? SIGCONT : SIGKILL);
        }
        setRunningChild(0);
    }
    keyboardResume();
    if (pid < 0) {
        writeText(outFd, kBadCommand);
        // No process to be had is 1; a program that could not be started is 127.
        return spawnError == EAGAIN || spawnError == ENOMEM ? 1 : 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace

bool parseCommandLine(const char* line, ParsedCommand& out) {
    out = ParsedCommand();
    std::string rest;
    const char* p = line ? line : "";
    while (*p) {
        char c = *p;
        if (c == '|') return false;  // pipes are not taken
        if (c != '>' && c != '<') {
            rest += c;
            ++p;
            continue;
        }
        bool append = c == '>' && p[1] == '>';
        p += append ? 2 : 1;
        while (isBlankChar(*p)) ++p;
        std::string file;
        while (*p && !isBlankChar(*p) && *p != '>' && *p != '<' && *p != '|') file += *p++;
        if (file.empty()) return false;
        if (c == '<') {
            out.input = file;
        } else {
            out.output = file;
            out.append = append;
        }
        rest += ' ';  // "a>b c" still separates a from c
    }
    rest = trimmed(rest);
    std::size_t end = 0;
    while (end < rest.size() && !isBlankChar(rest[end])) {
        // "copy/b" is copy with a switch; other names keep their characters.
        if (rest[end] == '/' && end > 0 && isBuiltin(rest.substr(0, end))) break;
        ++end;
    }
    out.command = rest.substr(0, end);
    out.tail = trimmed(rest.substr(end));
    std::string word;
    for (char c : out.tail + " ") {
        if (isBlankChar(c)) {
            if (!word.empty()) out.args.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return true;
}

int dosSystem(const char* commandLine) {
    const char* line = commandLine ? commandLine : "";
    trace("run %s", line);
    std::fflush(nullptr);  // what the program wrote comes before what the command writes
    flushTextStreams();
    ParsedCommand cmd;
    const bool parsed = parseCommandLine(line, cmd);
    if (!parsed) {
        writeText(1, "Syntax error\r\n");
        return 1;
    }
    // Redirection files are opened first: "> file" makes the file even if the command fails.
    int outFd = 1, inFd = -1;
    if (!cmd.output.empty()) {
        std::string host;
        if (resolvePath(cmd.output.c_str(), host, true)) {
            // A file that was there keeps its directory's listing as it was (truncating it
            // changes no name); one made here joins it.
            bool created = false;
            struct stat st;
            outFd = openHostFile(host, O_WRONLY | O_CREAT | (cmd.append ? O_APPEND : O_TRUNC), 0666,
                                 created, st);
            if (created) dirCacheNoteAdded(host);
        } else
            outFd = -1;
        if (outFd < 0) {
            writeText(1, "File creation error\r\n");
            return 1;
        }
    }
    if (!cmd.input.empty()) {
        std::string host;
        if (resolvePath(cmd.input.c_str(), host)) inFd = openHostFile(host, O_RDONLY);
        if (inFd < 0) {
            writeText(outFd, "File not found\r\n");
            if (outFd != 1) close(outFd);
            return 1;
        }
    }

    int status = 0;
    if (cmd.command.empty()) {
        status = 0;
    } else if (sameWord(cmd.command, "ver")) {
        status = builtinVer(outFd);
    } else if (sameWord(cmd.command, "copy")) {
        status = builtinCopy(cmd.tail, outFd);
    } else if (sameWord(cmd.command, "del") || sameWord(cmd.command, "erase")) {
        status = builtinDel(cmd.tail, outFd);
    } else {
        Program prog;
        if (!findProgram(cmd.command, prog) || prog.kind == Kind::None) {
            writeText(outFd, kBadCommand);
            status = 1;
        } else if (prog.kind == Kind::Host) {
            status = runHost(prog, cmd, inFd, outFd);
            dirCacheDropAll();  // whatever the child did to any directory
        } else {
            // The emulator redirects inside; our descriptors must not hold the files.
            if (outFd != 1) close(outFd);
            if (inFd >= 0) close(inFd);
            inFd = -1;
            outFd = 1;
            bool ran = runInEmulator(prog.host, line);
            dirCacheDropAll();
            if (ran) {
                status = 0;
            } else {
                int fd = 1;
                std::string host;
                if (!cmd.output.empty() && resolvePath(cmd.output.c_str(), host, true))
                    fd = openHostFile(host, O_WRONLY | O_CREAT | O_APPEND);
                writeText(fd < 0 ? 1 : fd, kBadCommand);
                if (fd > 1) close(fd);
                status = 1;
            }
        }
    }
    if (outFd != 1) close(outFd);
    if (inFd >= 0) close(inFd);
    return status;
}

}  // namespace plat
