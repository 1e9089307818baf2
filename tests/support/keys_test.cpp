// Keys through the BIOS keyboard service, fed from a pipe and from a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/keyboard.h"
#include "pty.h"
#include "support/keys.h"

namespace {

// In a child whose standard input is a pipe holding bytes: the keys read and their codes.
void readKeysFrom(const std::string& bytes) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(3);
    if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::exit(3);
    close(fds[1]);
    dup2(fds[0], 0);
    plat::keyboardInit();
    bool ok = keyReady() == 1 && readKey() == 'a' && readKey() == 0x3B00 && readKey() == 0x4800 &&
              readKey() == 0x0D && readKey() == 27 && keyReady() == 0 && readKey() == 27;
    std::exit(ok ? 0 : 1);
}

TEST(Keys, CharacterOrScanCodeTimes256) {
    // a, F1, Up, Enter, Esc; then the input has ended: no key waits and a read gives Esc.
    EXPECT_EXIT(readKeysFrom("a\x1bOP\x1b[A\r\x1b"), ::testing::ExitedWithCode(0), "");
}

// Alt with a letter exists only on a terminal: ESC and the letter arriving together.
TEST(Keys, AltXFromATerminal) {
    ptyfix::Pty pty = ptyfix::openPty();
    ASSERT_GE(pty.master, 0);
    int master = pty.master;
    std::string slave = pty.slave;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (!ptyfix::useTerminal(slave, false, true)) _exit(10);  // drawn on: raw mode
        setenv("TERM", "xterm", 1);
        plat::keyboardInit();
        if (write(ready[1], "R", 1) != 1) _exit(11);
        uint16_t altX = readKey(), a = readKey();
        plat::keyboardRestore();
        _exit(altX == 0x2D00 && a == 97 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(write(master,
                    "\x1bx"
                    "a",
                    3),
              3);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
