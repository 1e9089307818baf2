// Helpers for end-to-end tests: a temporary installation tree, running a built program
// in it with settings and piped keys, and reading back what it wrote.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

// True when every folder from the root down to dir can be entered by any user, so a
// program run as another user (nobody) reaches what is made in it.
inline bool everyoneCanEnter(const fs::path& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(dir, ec);
    if (ec) return false;
    for (;;) {
        struct stat st {};
        if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH)) return false;
        if (p == p.root_path()) return true;
        p = p.parent_path();
    }
}

// A temporary folder that any user can enter: TMPDIR's when it is so (a private one may be
// 0700), else the system's own. Empty when there is none.
inline fs::path everyonesTempDir() {
    std::error_code ec;
    const fs::path own = fs::temp_directory_path(ec);
    if (!ec && everyoneCanEnter(own)) return own;
    for (const char* shared : {"/tmp", "/var/tmp", "/dev/shm"})
        if (everyoneCanEnter(shared)) return shared;
    return {};
}

// A fresh directory (mode 0700) under the temporary folder, or under parent when given;
// removed with everything in it at the end. Move-only: one owner removes it.
struct TempTree {
    fs::path root;
    TempTree() : TempTree(fs::temp_directory_path()) {}
    explicit TempTree(const fs::path& parent) {
        if (parent.empty()) throw std::runtime_error("no temporary folder to make a test tree in");
        std::string tmpl = (parent / "vrlt-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot make a test tree in " + parent.string() + ": " +
                                     std::strerror(errno));
        root = tmpl;
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    TempTree(TempTree&& other) noexcept : root(std::move(other.root)) { other.root.clear(); }
    TempTree& operator=(TempTree&& other) noexcept {
        if (this != &other) {
            removeAll();
            root = std::move(other.root);
            other.root.clear();
        }
        return *this;
    }
    ~TempTree() { removeAll(); }
    void removeAll() {
        if (root.empty()) return;
        std::error_code ec;
        fs::remove_all(root, ec);
        root.clear();
    }
    fs::path operator/(const std::string& rel) const { return root / rel; }
    // Writes a file (creating its directories), bytes as given.
    void write(const std::string& rel, const std::string& bytes) const {
        fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void mkdir(const std::string& rel) const { fs::create_directories(root / rel); }
};

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline bool exists(const fs::path& p) { return fs::exists(p); }

// Everything an open stream holds, from its start.
inline std::string readStream(FILE* f) {
    std::string s;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
}

struct Result {
    int exitCode = -1;     // exit status, or 128 + signal
    std::string out, err;  // standard output and error
    bool timedOut = false;
};

struct Run {
    std::string program;               // path of the executable
    fs::path cwd;                      // the installation directory
    std::map<std::string, std::string> env;  // added to a clean environment (PATH, HOME kept)
    std::string stdinBytes;            // piped keys
    bool closeStdin = false;
    int timeoutSeconds = 60;
};

// Runs the program with standard input, output and error on pipes/files; never a shell.
inline Result run(const Run& r) {
    Result res;
    TempTree io;
    fs::path inPath = io / "stdin", outPath = io / "stdout", errPath = io / "stderr";
    std::ofstream(inPath, std::ios::binary) << r.stdinBytes;
    std::vector<std::string> envs;
    for (const char* keep : {"PATH", "HOME", "LANG", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = getenv(keep)) envs.push_back(std::string(keep) + "=" + v);
    envs.push_back("VRLDIAG_SPEAKER=off");
    for (auto& [k, v] : r.env) envs.push_back(k + "=" + v);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(r.cwd.c_str()) != 0) _exit(127);
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (r.closeStdin) close(0); else dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in); close(out); close(err);
        setpgid(0, 0);
        std::vector<char*> argv{const_cast<char*>(r.program.c_str()), nullptr};
        std::vector<char*> envp;
        for (auto& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(r.program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(r.timeoutSeconds);
    while (true) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            res.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    res.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    res.out = readFile(outPath);
    res.err = readFile(errPath);
    return res;
}

// The report as a host program sees it (CR LF line ends as written).
inline std::string report(const TempTree& t) { return readFile(t / "VRLDIAG.TXT"); }

// Lines of a trace file.
inline std::vector<std::string> traceLines(const fs::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Replaces every LF by CR LF: expected report texts are written with "\n".
inline std::string crlf(const std::string& s) {
    std::string o;
    for (char c : s) { if (c == '\n') o += '\r'; o += c; }
    return o;
}

}  // namespace e2e
