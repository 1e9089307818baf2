// Helpers for the bad-input runs: a small installation with its C: drive, a launcher that
// can close standard descriptors, run under another user and send a signal, and a
// snapshot of every file so a run can be shown to leave the installation alone.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace bad {

namespace fs = std::filesystem;

inline void writeBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The bytes of a regular file; "" for anything else (missing, a directory).
inline std::string readRegular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) ? e2e::readFile(p) : std::string();
}

// root/c is drive C:, root/c/BBS the installation (the current directory), root/out holds
// what the run writes outside the drives (trace, screen image, markers of tools).
struct Install {
    e2e::TempTree tree;
    fs::path c, dir, out;

    // In a temporary folder any user can enter: some runs are as nobody.
    Install() : tree(e2e::everyonesTempDir()), c(tree / "c"), dir(tree / "c/BBS"), out(tree / "out") {
        fs::create_directories(dir);
        fs::create_directories(out);
        put("QXSERV.DOS", "");
        put("QXSZORVA.MSG",
            "BBSTTL {Test Board}\r\nGROUP1 {<NONE>}\r\nGROUP2 {<NONE>}\r\nGROUP3 {<NONE>}\r\n");
        put("VRLBASE.DLL", std::string("\x01\x02ReG#12345678", 14) + std::string(4, '\0'));
        putC("AUTOEXEC.BAT", "@ECHO OFF\r\nPROMPT $P$G\r\n");
        putC("CONFIG.SYS", "FILES=30\r\nBUFFERS=20\r\n");
    }
    // A file of the installation, bytes as given.
    void put(const std::string& rel, const std::string& bytes) const {
        writeBytes(dir / rel, bytes);
    }
    void mkdir(const std::string& rel) const { fs::create_directories(dir / rel); }
    void putC(const std::string& rel, const std::string& bytes) const {
        writeBytes(c / rel, bytes);
    }
    // Every directory of the tree open to an unprivileged user.
    void openToAll() const {
        fs::permissions(tree.root, fs::perms::all);
        for (auto& e : fs::recursive_directory_iterator(tree.root))
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::all);
    }
    fs::path trace() const { return out / "trace"; }
    fs::path screen() const { return out / "screen.bin"; }
    std::string report() const { return readRegular(dir / "VRLDIAG.TXT"); }
    std::string catalog() const { return readRegular(dir / "VRLCAT.OUT"); }
};

// Regular files below a directory (symlinks and directories are not followed), by path.
using Snapshot = std::map<std::string, std::string>;
inline Snapshot snapshot(const fs::path& top) {
    Snapshot s;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, ec); it != fs::end(it); it.increment(ec)) {
        if (ec) break;
        auto st = it->symlink_status();
        if (fs::is_regular_file(st))
            s[fs::relative(it->path(), top).string()] = e2e::readFile(it->path());
    }
    return s;
}

struct Launch {
    std::vector<std::string> argv;     // argv[0] is the program path
    fs::path cwd;
    std::map<std::string, std::string> env;  // over the kept variables; "" keeps it empty
    std::vector<std::string> unset;     // removed from the environment
    std::string stdinBytes;             // piped keys
    bool closeIn = false, closeOut = false, closeErr = false;
    int timeoutSeconds = 60;
    int signal = 0;          // sent to the program once `marker` exists
    fs::path marker;
    int afterSignalSeconds = 4;  // the program must be gone this long after the signal
};

struct Outcome {
    int exitCode = -1;  // exit status, or 128 + signal
    std::string out, err;
    bool timedOut = false;
    bool markerSeen = false;
};

inline Outcome launch(const Launch& l) {
    Outcome res;
    e2e::TempTree io;
    fs::path inPath = io / "stdin", outPath = io / "stdout", errPath = io / "stderr";
    writeBytes(inPath, l.stdinBytes);
    std::map<std::string, std::string> vars;
    for (const char* keep : {"PATH", "HOME", "LANG", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = getenv(keep)) vars[keep] = v;
    vars["VRLDIAG_SPEAKER"] = "off";
    vars["VRLDIAG_DOSBOX"] = "off";
    for (auto& [k, v] : l.env) vars[k] = v;
    for (auto& k : l.unset) vars.erase(k);
    std::vector<std::string> envs;
    for (auto& [k, v] : vars) envs.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    std::vector<std::string> args = l.argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) return res;  // exitCode stays -1
    if (pid == 0) {
        if (chdir(l.cwd.c_str()) != 0) _exit(127);
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in); close(out); close(err);
        if (l.closeIn) close(0);
        if (l.closeOut) close(1);
        if (l.closeErr) close(2);
        setpgid(0, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::seconds(l.timeoutSeconds);
    bool signalled = false;
    int status = 0;
    while (true) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (l.signal && !signalled && fs::exists(l.marker)) {
            res.markerSeen = true;
            kill(pid, l.signal);
            signalled = true;
            deadline = clock::now() + std::chrono::seconds(l.afterSignalSeconds);
        }
        if (clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            res.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(-pid, SIGKILL);  // anything the run left behind in its group
    res.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    res.out = e2e::readFile(outPath);
    res.err = e2e::readFile(errPath);
    return res;
}

// The 25 rows of a 4000-byte screen image as text (characters only).
inline std::string screenText(const std::string& image) {
    std::string text;
    for (std::size_t i = 0; i + 1 < image.size(); i += 2) {
        text += image[i];
        if ((i / 2) % 80 == 79) text += '\n';
    }
    return text;
}

}  // namespace bad
