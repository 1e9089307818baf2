// Starting a child process on the host: one path for host programs and the emulator.
#pragma once
#include <sched.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace plat {

// One descriptor of the child: fd made a copy of dupFrom, or (dupFrom < 0) openPath
// opened on it with openFlags.
struct ChildStream {
    int fd = 0;
    int dupFrom = -1;
    const char* openPath = nullptr;
    int openFlags = 0;
};

// What the child is started with. It always gets the end signals, SIGPIPE and SIGCONT at
// their defaults and the signal mask we had before the start.
struct ChildStart {
    std::string program{};                          // the file executed
    std::vector<std::string> argv{};                // argv[0] first
    const std::vector<std::string>* env = nullptr;  // null: ours
    std::string workDir{};                          // empty: ours
    std::vector<ChildStream> streams{};             // in order; others are inherited
    bool ownGroup = false;                          // a process group of its own, else ours
};

struct Started {
    pid_t pid = -1;  // -1: not started
    int error = 0;   // the errno of the step that failed when not started
};

// Starts the child without copying the program (no fork) and registers it with
// setRunningChild, every signal held from before the start until it is registered. From
// the main thread only.
Started startChild(const ChildStart& start);

// Held while the program sleeps until a child it started ends: the program stays on the
// processor it is on, which is where the child runs, so the kernel wakes it there when the
// child ends (caches warm) instead of on an idle processor that must be woken first (slow
// on a virtual machine). The child's own affinity is not touched; the program's is put
// back as it was when this is dropped.
class CpuKept {
public:
    CpuKept();
    ~CpuKept();
    CpuKept(const CpuKept&) = delete;
    CpuKept& operator=(const CpuKept&) = delete;

private:
    cpu_set_t before_;
    bool kept_ = false;
};

}  // namespace plat
