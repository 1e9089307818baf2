// Keys piped into the program by a writer that starts writing only after the program has
// started, as a script feeding a child's standard input does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "platform/keyboard.h"

namespace {

using std::chrono::milliseconds;

// Forks body with standard input on a pipe; the parent writes bytes after delay and then
// closes its end. Returns the child's exit code.
template <typename Body>
int withLatePipe(const std::string& bytes, milliseconds delay, Body body) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        body();
        _exit(99);
    }
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);  // a child that has already ended must not end the test
    std::this_thread::sleep_for(delay);
    if (!bytes.empty() && write(fds[1], bytes.data(), bytes.size()) < 0) {}
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TypeAhead, FirstKeyTestSeesKeysWrittenJustAfterStart) {
    EXPECT_EQ(withLatePipe("\x1b", milliseconds(40),
                           [] {
                               plat::keyboardInit();
                               _exit(plat::keyWaiting() && plat::readKeyCode() == 0x1B ? 0 : 1);
                           }),
              0);
}

TEST(TypeAhead, ASilentPipeIsWaitedForOnlyOnce) {
    // The writer stays silent for 0.6 s: the first test gives up well before that,
    // and the later ones do not wait at all.
    EXPECT_EQ(
        withLatePipe(
            "", milliseconds(600),
            [] {
                plat::keyboardInit();
                auto start = std::chrono::steady_clock::now();
                bool any = plat::keyWaiting();
                auto first = std::chrono::steady_clock::now() - start;
                for (int i = 0; i < 20; ++i) any = any || plat::keyWaiting();
                auto all = std::chrono::steady_clock::now() - start;
                _exit(!any && first < milliseconds(450) && all - first < milliseconds(100) ? 0 : 1);
            }),
        0);
}

// The whole program: keys written by the parent a moment after it started still decide
// whether the run ends early.
TEST(TypeAhead, EscPipedAfterStartEndsTheRun) {
    struct Case {
        std::string keys;
        bool terminated;
    } const cases[] = {
        {"\x1b", true},
        {"\x1bx", true},    // from a pipe, ESC before a letter is Esc
        {"\x1b[A", false},  // Up is no Esc
    };
    for (const Case& c : cases) {
        e2e::TempTree t;
        t.mkdir("c");
        t.write("inst/BBSZORVA.MSG", "Option BBSTTL {Late keys}\r\n");
        t.write("inst/VRLBASE.DLL", "MZ..ReG#12345678..");
        t.write("inst/VRLKRN.DLL", "k");
        std::string trace = (t / "trace.txt").string(), c_drive = (t / "c").string();
        std::string inst = (t / "inst").string();
        int code = withLatePipe(c.keys, milliseconds(20), [&] {
            if (chdir(inst.c_str()) != 0) _exit(97);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            setenv("VRLDIAG_SPEAKER", "off", 1);
            setenv("VRLDIAG_DOSBOX", "off", 1);
            setenv("VRLDIAG_DRIVE_C", c_drive.c_str(), 1);
            setenv("VRLDIAG_TRACE", trace.c_str(), 1);
            execl(VRLDIAG_BIN, VRLDIAG_BIN, static_cast<char*>(nullptr));
            _exit(98);
        });
        EXPECT_EQ(code, 0);
        std::string report = e2e::readFile(t / "inst/VRLDIAG.TXT");
        const std::string note = "\r\n*** Output terminated by user ***\r\n\r\n";
        bool ended = report.size() >= note.size() &&
                     report.compare(report.size() - note.size(), note.size(), note) == 0;
        EXPECT_EQ(ended, c.terminated) << c.keys.size() << " key bytes";
        bool tune = false;
        for (const std::string& l : e2e::traceLines(trace)) tune = tune || l.rfind("tone ", 0) == 0;
        EXPECT_EQ(tune, !c.terminated);
    }
}

}  // namespace
