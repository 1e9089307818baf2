#include "platform/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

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

}  // namespace

Started startChild(const ChildStart& start) {
    std::vector<char*> argv = pointers(start.argv);
    std::vector<char*> envp;
    if (start.env) envp = pointers(*start.env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!start.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, start.workDir.c_str());
    for (const ChildStream& s : start.streams) {
        if (s.dupFrom >= 0)
            posix_spawn_file_actions_adddup2(&actions, s.dupFrom, s.fd);
        else
            posix_spawn_file_actions_addopen(&actions, s.fd, s.openPath, s.openFlags, 0);
    }

    // A signal between the start and setRunningChild would miss the child: held until it
    // is known (the child gets the mask as it was).
    sigset_t ends = childStartSignals(), before, defaults;
    sigprocmask(SIG_BLOCK, &ends, &before);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    int flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (start.ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, static_cast<short>(flags));
    defaults = ends;
    sigaddset(&defaults, SIGPIPE);  // ignored by us only
    sigaddset(&defaults, SIGCONT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &before);
    Started started;
    started.error = posix_spawn(&started.pid, start.program.c_str(), &actions, &attr, argv.data(),
                                start.env ? envp.data() : environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (started.error != 0) started.pid = -1;
    if (started.pid > 0) setRunningChild(started.pid, start.ownGroup);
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
