// Keys through the BIOS keyboard service, here fed from a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/keyboard.h"
#include "support/keys.h"

namespace {

// In a child whose standard input is a pipe holding bytes: the keys read and their codes.
void readKeysFrom(const std::string& bytes) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(3);
    if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::exit(3);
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

}  // namespace
