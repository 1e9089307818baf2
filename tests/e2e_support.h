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
        if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH))
            return false;
        if (p == p.root_path()) return true;
        p = p.parent_path();
    }
}

// A temporary folder that any user can enter: TMPDIR's when it is so (a private one may be
// 0700), else the system's own. Empty when there is none.
inline fs::path everyonesTempDir() {
    std::error_code ec;
    fs::path own = fs::temp_directory_path(ec);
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

// A whole file's bytes ("" when it cannot be read), in large reads: some are megabytes.
inline std::string readFile(const fs::path& p) {
    std::string out;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        std::fclose(f);
    }
    return out;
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
    int exitCode = -1;     // exit status, or 128 + signal; -1 when it could not be started
    std::string out, err;  // standard output and error
    bool timedOut = false;
    bool markerSeen = false;  // the marker of Run::signal appeared
};

// One run of a program. Its environment is PATH, HOME, LANG, TMPDIR and the sanitizer
// options of this process, VRLDIAG_SPEAKER=off and VRLDIAG_DOSBOX=off, then env over them ("" sets
// a variable empty), less the names in unset.
struct Run {
    std::string program;            // a path, or a name looked up along PATH
    std::vector<std::string> args;  // after the program's name
    fs::path cwd;                   // the installation directory
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
    std::string stdinBytes;  // piped keys
    bool closeStdin = false, closeStdout = false, closeStderr = false;
    int timeoutSeconds = 60;
    int signal = 0;  // sent to the program once `marker` exists
    fs::path marker;
    int afterSignalSeconds = 4;  // the program must be gone this long after the signal
};

// Runs the program with standard input, output and error on files; never a shell. A run
// over its time limit is killed with its process group, and so is whatever it left running.
inline Result run(const Run& r) {
    Result res;
    TempTree io;
    const fs::path inPath = io / "stdin", outPath = io / "stdout", errPath = io / "stderr";
    std::ofstream(inPath, std::ios::binary) << r.stdinBytes;
    std::map<std::string, std::string> vars;
    for (const char* keep : {"PATH", "HOME", "LANG", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = getenv(keep)) vars[keep] = v;
    vars["VRLDIAG_SPEAKER"] = "off";  // no sound and no emulator unless a test asks
    vars["VRLDIAG_DOSBOX"] = "off";
    for (const auto& [k, v] : r.env) vars[k] = v;
    for (const std::string& k : r.unset) vars.erase(k);
    std::vector<std::string> envs;
    envs.reserve(vars.size());
    for (const auto& [k, v] : vars) envs.push_back(k + "=" + v);
    std::vector<std::string> args{r.program};
    args.insert(args.end(), r.args.begin(), r.args.end());
    std::vector<char*> argv, envp;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    envp.reserve(envs.size() + 1);
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return res;
    if (pid == 0) {
        if (chdir(r.cwd.c_str()) != 0) _exit(127);
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        if (r.closeStdin) close(0);
        if (r.closeStdout) close(1);
        if (r.closeStderr) close(2);
        setpgid(0, 0);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::seconds(r.timeoutSeconds);
    bool signalled = false;
    int status = 0;
    while (true) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (r.signal && !signalled && fs::exists(r.marker)) {
            res.markerSeen = true;
            kill(pid, r.signal);
            signalled = true;
            deadline = clock::now() + std::chrono::seconds(r.afterSignalSeconds);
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

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Replaces every LF by CR LF: expected report texts are written with "\n".
inline std::string crlf(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '\n') o += '\r';
        o += c;
    }
    return o;
}

}  // namespace e2e
