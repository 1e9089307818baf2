// Helpers for end-to-end tests: a temporary installation tree, running a built program
// in it with settings and piped keys, and reading back what it wrote.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed at the end.
struct TempTree {
    fs::path root;
    TempTree() {
        std::string tmpl = (fs::temp_directory_path() / "vrlt-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        root = made ? fs::path(made) : fs::path();
    }
    ~TempTree() {
        std::error_code ec;
        fs::remove_all(root, ec);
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
    for (const char* keep : {"PATH", "HOME", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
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
