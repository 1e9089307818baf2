#include "platform/spawn.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

namespace plat {

namespace {

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// What the child does between the copy and the exec, in memory it shares with us: only
// calls that are safe there, nothing allocated.
struct ChildPlan {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* workDir;  // null: ours
    const ChildStream* streams;
    std::size_t streamCount;
    bool ownGroup;
    sigset_t defaults;  // set to their default handling
    sigset_t mask;      // the mask the child runs with
    volatile int error;
};

// The child runs on a stack the sanitizers do not know of, and never returns from it.
#define VRL_CHILD_CODE __attribute__((no_sanitize("address", "undefined")))

[[noreturn]] VRL_CHILD_CODE void childFails(ChildPlan& p) {
    p.error = errno;
    _exit(127);
}

VRL_CHILD_CODE int childMain(void* arg) {
    ChildPlan& p = *static_cast<ChildPlan*>(arg);
    // No handler of ours may run here (it would act on our memory): every caught signal
    // goes back to its default, as the exec would do anyway; ignored ones stay ignored.
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction sa = {};
        if (!sigismember(&p.defaults, sig)) {
            if (sigaction(sig, nullptr, &sa) != 0) continue;
            if (sa.sa_handler == SIG_DFL || sa.sa_handler == SIG_IGN) continue;
        }
        sa = {};
        sa.sa_handler = SIG_DFL;
        sigaction(sig, &sa, nullptr);
    }
    if (p.ownGroup && setpgid(0, 0) != 0) childFails(p);
    if (p.workDir && chdir(p.workDir) != 0) childFails(p);
    for (std::size_t i = 0; i < p.streamCount; ++i) {
        const ChildStream& s = p.streams[i];
        if (s.dupFrom >= 0) {
            if (s.dupFrom == s.fd) {
                int flags = fcntl(s.fd, F_GETFD);
                if (flags < 0 || fcntl(s.fd, F_SETFD, flags & ~FD_CLOEXEC) != 0) childFails(p);
            } else if (dup2(s.dupFrom, s.fd) < 0) {
                childFails(p);
            }
        } else {
            close(s.fd);  // so the file opened may take its number
            int fd = open(s.openPath, s.openFlags, 0);
            if (fd < 0) childFails(p);
            if (fd != s.fd) {
                if (dup2(fd, s.fd) < 0) childFails(p);
                close(fd);
            }
        }
    }
    sigprocmask(SIG_SETMASK, &p.mask, nullptr);
    execve(p.program, p.argv, p.envp);
    childFails(p);
}

// The child's stack: the child runs on it only until its exec, while we wait (children are
// started from the main thread only, one at a time). Kept, not mapped and unmapped at each
// start as posix_spawn does: an unmap costs every processor the program ran on a flush.
alignas(64) unsigned char childStack[64 * 1024];

}  // namespace

Started startChild(const ChildStart& start) {
    std::vector<char*> argv = pointers(start.argv);
    std::vector<char*> envp;
    if (start.env) envp = pointers(*start.env);

    ChildPlan plan{};
    plan.program = start.program.c_str();
    plan.argv = argv.data();
    plan.envp = start.env ? envp.data() : environ;
    plan.workDir = start.workDir.empty() ? nullptr : start.workDir.c_str();
    plan.streams = start.streams.data();
    plan.streamCount = start.streams.size();
    plan.ownGroup = start.ownGroup;
    plan.error = 0;

    // Every signal is held from before the start until the child is registered with
    // setRunningChild (the child gets the mask as it was).
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    plan.mask = before;
    plan.defaults = childStartSignals();
    sigaddset(&plan.defaults, SIGPIPE);  // ignored by us only
    sigaddset(&plan.defaults, SIGCONT);
    Started started;
    pid_t pid =
        clone(childMain, childStack + sizeof childStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    if (pid < 0) {
        started.error = errno;
    } else if (plan.error != 0) {
        started.error = plan.error;
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    } else {
        started.pid = pid;
        setRunningChild(pid, start.ownGroup);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return started;
}

CpuKept::CpuKept() {
    const int cpu = sched_getcpu();
    if (cpu < 0 || sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    if (!CPU_ISSET(static_cast<std::size_t>(cpu), &before_)) return;  // moved meanwhile
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<std::size_t>(cpu), &one);
    kept_ = sched_setaffinity(0, sizeof one, &one) == 0;
}

CpuKept::~CpuKept() {
    if (kept_) sched_setaffinity(0, sizeof before_, &before_);
}

}  // namespace plat
