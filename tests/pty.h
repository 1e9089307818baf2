// A pseudo-terminal pair for tests that need a terminal on a descriptor.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace ptyfix {

struct Pty {
    int master = -1;
    std::string slave;  // the terminal's path, to open in a child
};

// master is -1 when no pseudo-terminal can be had.
inline Pty openPty() {
    Pty p;
    p.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p.master < 0) return p;
    const char* name = nullptr;
    if (grantpt(p.master) != 0 || unlockpt(p.master) != 0 || !(name = ptsname(p.master))) {
        close(p.master);
        p.master = -1;
        return p;
    }
    p.slave = name;
    return p;
}

// In a child: the terminal on standard input (and output, when asked); as the controlling
// terminal of a new session when asked. False when it cannot be opened.
inline bool useTerminal(const std::string& slave, bool controlling, bool output) {
    if (controlling) setsid();
    int fd = open(slave.c_str(), controlling ? O_RDWR : (O_RDWR | O_NOCTTY));
    if (fd < 0) return false;
    dup2(fd, 0);
    if (output) dup2(fd, 1);
    return true;
}

// Everything the terminal shows until the last writer has gone.
inline std::string readUntilClosed(int master) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    return out;
}

}  // namespace ptyfix
