// Process start and end: closed descriptors, the exit trace, signals, keys at end of input.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <functional>

#include "fixture.h"
#include "platform/dosfs.h"
#include "platform/interpreter.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/video.h"
#include "pty.h"

namespace {

// Runs body in a child process with the given environment and standard input file;
// returns its exit code (128 + signal when killed).
int inChild(const std::function<void()>& body,
            const std::vector<std::pair<const char*, std::string>>& env,
            const std::string& stdinPath = "/dev/null", bool closeStd = false) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        for (auto& [k, v] : env) setenv(k, v.c_str(), 1);
        setenv("VRLDIAG_SPEAKER", "off", 1);
        int in = open(stdinPath.c_str(), O_RDONLY);
        dup2(in, 0);
        close(in);
        if (closeStd) {
            close(0);
            close(2);
        }
        body();
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Process, ExitAndSignalsAreTraced) {
    e2e::TempTree t;
    std::string trace = (t / "trace").string();
    struct Case {
        std::function<void()> body;
        int code;
        const char* last;
    };
    const Case cases[] = {
        {[] {
             plat::platformInit();
             plat::platformExit(0);
         },
         0, "exit 0"},
        {[] {
             plat::platformInit();
             plat::platformExit(90);
         },
         90, "exit 90"},
        {[] {
             plat::platformInit();
             raise(SIGTERM);
         },
         143, "exit 143"},
        {[] {
             plat::platformInit();
             raise(SIGINT);
         },
         130, "exit 130"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inChild(c.body, {{"VRLDIAG_TRACE", trace}}), c.code);
        std::vector<std::string> lines = e2e::traceLines(trace);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
    }
}

// The report's text streams hold what is written until they are closed; every way out
// writes it all: the end, a fatal stop's exit and a signal in the middle of the run.
TEST(Process, EveryEndWritesWhatTheStreamsHold) {
    e2e::TempTree t;
    t.mkdir("c");
    const std::string dir = (t / "c").string();
    const std::string text(20000, 'x');  // more than one buffer's worth, and a rest
    struct Case {
        const char* what;
        std::function<void()> end;
        int code;
    };
    const Case cases[] = {
        {"exit", [] { plat::platformExit(0); }, 0},
        {"fatal exit", [] { plat::platformExit(90); }, 90},
        {"SIGTERM", [] { raise(SIGTERM); }, 143},
        {"SIGINT", [] { raise(SIGINT); }, 130},
    };
    for (const Case& c : cases) {
        int code = inChild(
            [&] {
                if (chdir(dir.c_str()) != 0) _exit(98);
                plat::platformInit();
                FILE* f = plat::dosOpen("OUT.TXT", "wt");
                if (!f) _exit(97);
                std::fputs("head\n", f);
                std::fputs(text.c_str(), f);
                std::fputs("\ntail", f);
                // Still held, so that the end is what writes it.
                if (e2e::readFile(std::filesystem::path(dir) / "OUT.TXT").find("tail") !=
                    std::string::npos)
                    _exit(96);
                c.end();
            },
            {{"VRLDIAG_DRIVE_C", dir}});
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(e2e::readFile(t / "c/OUT.TXT"), "head\r\n" + text + "\r\ntail") << c.what;
    }
}

TEST(Process, SignalEndsTheRunningChildToo) {
    e2e::TempTree t;
    t.write("c/SLEEPER", "#!/bin/sh\necho $$ > pid.txt\nexec sleep 30\n");
    ASSERT_EQ(chmod((t / "c/SLEEPER").c_str(), 0755), 0);
    std::string dir = platfix::realOf(t / "c");
    int code = inChild(
        [&] {
            if (chdir(dir.c_str()) != 0) _exit(98);
            plat::platformInit();
            // The signal comes from a grandchild once the sleeper runs.
            if (fork() == 0) {
                for (int i = 0; i < 2000 && !e2e::exists(std::filesystem::path(dir) / "pid.txt");
                     ++i)
                    usleep(5000);
                kill(getppid(), SIGTERM);
                _exit(0);
            }
            plat::dosSystem("SLEEPER");
            _exit(97);
        },
        {{"VRLDIAG_DRIVE_C", dir}});
    EXPECT_EQ(code, 143);
    std::string pidText = e2e::readFile(t / "c/pid.txt");
    ASSERT_FALSE(pidText.empty());
    pid_t sleeper = static_cast<pid_t>(std::stol(pidText));
    bool gone = false;
    for (int i = 0; i < 400 && !gone; ++i) {
        std::string stat = e2e::readFile("/proc/" + std::to_string(sleeper) + "/stat");
        std::size_t paren = stat.rfind(')');
        gone = kill(sleeper, 0) != 0 ||
               (paren != std::string::npos && stat.compare(paren, 3, ") Z") == 0);
        if (!gone) usleep(5000);
    }
    EXPECT_TRUE(gone);
}

// A signal while the program is on its way out does not change how it ends: the screen
// image goes to a named pipe, so the exit waits there, after its trace line, for the signal.
TEST(Process, ASignalDuringTheExitChangesNothing) {
    e2e::TempTree t;
    std::string trace = (t / "trace").string(), dump = (t / "screen.fifo").string();
    ASSERT_EQ(mkfifo(dump.c_str(), 0644), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("VRLDIAG_TRACE", trace.c_str(), 1);
        setenv("VRLDIAG_SCREEN_DUMP", dump.c_str(), 1);
        setenv("VRLDIAG_SPEAKER", "off", 1);
        plat::platformInit();
        plat::platformExit(0);
    }
    for (int i = 0; i < 2000 && e2e::traceLines(trace).empty(); ++i) usleep(1000);
    ASSERT_EQ(e2e::traceLines(trace), std::vector<std::string>{"exit 0"});
    kill(pid, SIGTERM);
    int fd = open(dump.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string image;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        image.append(buf, static_cast<std::size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(image.size(), 4000u);
    EXPECT_EQ(e2e::traceLines(trace), std::vector<std::string>{"exit 0"});
}

// Standard output on a pipe whose reader has gone: the message of a command that cannot
// run is lost, the program goes on to its own exit, and a host child has SIGPIPE as usual.
TEST(Process, StandardOutputOnABrokenPipe) {
    e2e::TempTree t;
    t.write("c/SIGS.SH", "#!/bin/sh\ngrep SigIgn /proc/$$/status > sigs.txt\n");
    ASSERT_EQ(chmod((t / "c/SIGS.SH").c_str(), 0755), 0);
    std::string dir = platfix::realOf(t / "c");
    std::string trace = (t / "trace").string();
    int code = inChild(
        [&] {
            int out[2];
            if (pipe(out) != 0 || chdir(dir.c_str()) != 0) _exit(98);
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            plat::platformInit();
            if (plat::dosSystem("NOSUCH") != 1) _exit(96);
            plat::dosSystem("SIGS.SH");
            plat::platformExit(0);
        },
        {{"VRLDIAG_DRIVE_C", dir}, {"VRLDIAG_TRACE", trace}});
    EXPECT_EQ(code, 0);
    std::vector<std::string> lines = e2e::traceLines(trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "exit 0");
    std::string sigs = e2e::readFile(t / "c/sigs.txt");
    ASSERT_EQ(sigs.rfind("SigIgn:", 0), 0u) << sigs;
    unsigned long long ignored = std::stoull(sigs.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << sigs;
}

TEST(Process, ClosedStandardDescriptorsAreReopened) {
    e2e::TempTree t;
    std::string probe = (t / "probe").string();
    EXPECT_EQ(inChild(
                  [&] {
                      plat::platformInit();
                      int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
                      plat::platformExit(fd > 2 ? 0 : 1);
                  },
                  {}, "/dev/null", true),
              0);
}

TEST(Process, PipedKeysThenEscAtTheEnd) {
    e2e::TempTree t;
    t.write("keys", std::string("ab\x1b[A\r\n\x1b") + "x\x1b[");
    int code = inChild(
        [] {
            plat::keyboardInit();
            std::vector<uint16_t> want = {'a', 'b', 0x4800, 0x0D, 0x1B, 'x'};
            for (uint16_t w : want) {
                if (!plat::keyWaiting() || plat::readKeyCode() != w) _exit(1);
            }
            // The cut-off sequence is dropped; then the end: no key, and Esc when read.
            if (plat::keyWaiting()) _exit(2);
            if (plat::readKeyCode() != 0x1B || plat::readKeyCode() != 0x1B) _exit(3);
            if (plat::keyWaiting()) _exit(4);
            _exit(0);
        },
        {}, (t / "keys").string());
    EXPECT_EQ(code, 0);
}

// A pipe whose writer stays: a lone ESC is the Esc key once nothing follows it, not a key
// that waits for the next one; a sequence written at once is still one key.
TEST(Process, PipedEscWhileTheWriterWaits) {
    int keys[2], sync[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(pipe(sync), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(keys[0], 0);
        close(keys[1]);
        plat::keyboardInit();
        if (plat::readKeyCode() != 0x1B) _exit(1);
        if (plat::keyWaiting()) _exit(2);
        if (write(sync[1], "E", 1) != 1) _exit(3);
        if (plat::readKeyCode() != 0x4800) _exit(4);
        if (write(sync[1], "U", 1) != 1) _exit(5);
        _exit(0);
    }
    close(keys[0]);
    ASSERT_EQ(write(keys[1], "\x1b", 1), 1);
    char c = 0;
    struct pollfd pfd = {sync[0], POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 5000), 1) << "the Esc waited for the next key";
    ASSERT_EQ(read(sync[0], &c, 1), 1);
    EXPECT_EQ(c, 'E');
    ASSERT_EQ(write(keys[1], "\x1b[A", 3), 3);
    ASSERT_EQ(poll(&pfd, 1, 5000), 1);
    ASSERT_EQ(read(sync[0], &c, 1), 1);
    EXPECT_EQ(c, 'U');
    close(keys[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(sync[0]);
    close(sync[1]);
}

}  // namespace

namespace {

// A terminal on standard input: raw for the run, restored after; Alt-letter and a lone Esc.
TEST(Process, TerminalKeysAndModes) {
    ptyfix::Pty pty = ptyfix::openPty();
    ASSERT_GE(pty.master, 0);
    int master = pty.master;
    std::string slave = pty.slave;
    int sync[2];
    ASSERT_EQ(pipe(sync), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Raw mode is for the terminal the program draws on: standard output too.
        if (!ptyfix::useTerminal(slave, false, true)) _exit(10);
        setenv("TERM", "xterm", 1);
        plat::keyboardInit();
        struct termios t;
        tcgetattr(0, &t);
        if (t.c_lflag & (ICANON | ECHO)) _exit(11);
        if (!(t.c_lflag & ISIG)) _exit(12);               // Ctrl-C still interrupts
        if (t.c_cc[VQUIT] != _POSIX_VDISABLE) _exit(20);  // the quit key cannot end it raw
        if (write(sync[1], "R", 1) != 1) _exit(13);
        if (plat::readKeyCode() != 0x2D00) _exit(14);  // ESC x together: Alt-X
        if (plat::readKeyCode() != 'q') _exit(15);
        if (plat::readKeyCode() != 0x0D) _exit(16);
        if (write(sync[1], "N", 1) != 1) _exit(17);
        if (plat::readKeyCode() != 0x1B) _exit(18);  // nothing follows: Esc
        plat::keyboardRestore();
        tcgetattr(0, &t);
        if (!(t.c_lflag & ICANON) || t.c_cc[VQUIT] == _POSIX_VDISABLE) _exit(19);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(sync[0], &c, 1), 1);
    ASSERT_EQ(write(master, "\x1bxq\r", 4), 4);
    ASSERT_EQ(read(sync[0], &c, 1), 1);
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(master);
    close(sync[0]);
    close(sync[1]);
}

TEST(Process, AHostChildHasTheTerminalAndGivesItBack) {
    e2e::TempTree tree;
    tree.write("c/inst/ASK.SH", "#!/bin/sh\n: > READY\nread l\necho \"got $l\" > ANSWER.TXT\n");
    tree.write("c/inst/BROKEN.SH", "#!/nonexistent/shell\n");
    for (const char* f : {"c/inst/ASK.SH", "c/inst/BROKEN.SH"})
        ASSERT_EQ(chmod((tree / f).c_str(), 0755), 0);
    ptyfix::Pty pty = ptyfix::openPty();
    ASSERT_GE(pty.master, 0);
    int master = pty.master;
    std::string slave = pty.slave;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int fd = open(slave.c_str(), O_RDWR);  // our controlling terminal, we its foreground
        if (fd < 0) _exit(10);
        dup2(fd, 0);
        plat::Settings s;
        s.driveRoot[2] = platfix::realOf(tree / "c");
        plat::mutableSettings() = s;
        if (chdir((tree / "c/inst").c_str()) != 0) _exit(11);
        plat::initDrives();
        if (plat::dosSystem("ASK.SH") != 0) _exit(12);  // it reads the terminal, not stopped
        if (tcgetpgrp(0) != getpgrp()) _exit(13);
        if (plat::dosSystem("BROKEN.SH > MSG.TXT") != 127) _exit(14);
        if (tcgetpgrp(0) != getpgrp()) _exit(15);
        _exit(0);
    }
    // The line is typed once the script is about to read it.
    for (int i = 0; i < 10000 && !e2e::exists(tree / "c/inst/READY"); ++i) usleep(1000);
    ASSERT_EQ(write(master, "hello\n", 6), 6);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(e2e::readFile(tree / "c/inst/ANSWER.TXT"), "got hello\n");
    EXPECT_EQ(e2e::readFile(tree / "c/inst/MSG.TXT"), "Bad command or file name\r\n");
    close(master);
}

}  // namespace

namespace {

// A child of the program's kind on a terminal of its own (input and output, TERM=xterm,
// the speaker off) runs body; what the terminal showed and how the child ended.
struct TerminalRun {
    ptyfix::Pty pty;  // the master stays open for the caller to look at the terminal
    std::string shown;
    int status = -1;
};

template <class Body>
TerminalRun onTerminal(Body body) {
    TerminalRun r;
    r.pty = ptyfix::openPty();
    if (r.pty.master < 0) return r;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (!ptyfix::useTerminal(r.pty.slave, true, true)) _exit(10);
        setenv("TERM", "xterm", 1);
        setenv("VRLDIAG_SPEAKER", "off", 1);
        body();
        _exit(99);
    }
    r.shown = ptyfix::readUntilClosed(r.pty.master);
    waitpid(pid, &r.status, 0);
    return r;
}

// A signal on a terminal: the modes are the normal ones again and the cursor is shown.
TEST(Process, SignalGivesTheTerminalBack) {
    TerminalRun r = onTerminal([] {
        plat::platformInit();
        plat::biosSetCursorType(0x20, 0x00);  // hidden, as during a run
        plat::screenRefresh();
        raise(SIGINT);
    });
    ASSERT_GE(r.pty.master, 0);
    EXPECT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 130);
    const std::string& out = r.shown;
    std::size_t hidden = out.find("\x1b[?25l"), shown = out.rfind("\x1b[?25h");
    ASSERT_NE(hidden, std::string::npos);
    EXPECT_NE(shown, std::string::npos);
    EXPECT_GT(shown, hidden);
    int fd = open(r.pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    close(fd);
    close(r.pty.master);
}

// A message of the interpreter on the terminal is not left standing in the drawn screen:
// the screen is drawn whole again after it.
TEST(Process, TheScreenIsDrawnAgainAfterAMessageOnTheTerminal) {
    e2e::TempTree t;
    t.write("c/GONE.TMP", "x");
    std::string dir = platfix::realOf(t / "c");
    TerminalRun r = onTerminal([&] {
        if (chdir(dir.c_str()) != 0) _exit(10);
        setenv("VRLDIAG_DRIVE_C", dir.c_str(), 1);
        plat::platformInit();
        plat::videoMemory()[0] = 'Q';
        plat::screenRefresh();
        // Nothing on the terminal: nothing to draw again.
        plat::dosSystem("ver > NUL");
        plat::dosSystem("del GONE.TMP");
        plat::screenRefresh();
        if (write(1, "|", 1) != 1) _exit(11);
        plat::dosSystem("NOSUCH");
        plat::screenRefresh();
        plat::platformExit(0);
    });
    ASSERT_GE(r.pty.master, 0);
    EXPECT_TRUE(WIFEXITED(r.status));
    close(r.pty.master);
    const std::string& out = r.shown;
    std::size_t bar = out.find('|'), message = out.find("Bad command or file name");
    ASSERT_NE(bar, std::string::npos);
    ASSERT_NE(message, std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(bar), 'Q'), 1);
    EXPECT_NE(out.find('Q', message), std::string::npos) << "the screen was not drawn again";
    EXPECT_FALSE(e2e::exists(t / "c/GONE.TMP"));
}

}  // namespace
