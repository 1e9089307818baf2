// The keyboard BIOS on the host: bytes from standard input decoded to BIOS key codes.
#include "platform/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <string>

#include "platform/cp437.h"
#include "platform/dircache.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace plat {

namespace {

constexpr uint16_t kEsc = 0x1B, kEnter = 0x0D;
constexpr uint16_t kF1 = 0x3B00, kF6 = 0x4000;
constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr uint16_t kPgUp = 0x4900, kPgDn = 0x5100, kHome = 0x4700, kEnd = 0x4F00;
constexpr int kEscWindowMs = 50;
// Until when, from the program's start, the first key test of a silent pipe waits for
// keys typed ahead (see keyWaiting).
constexpr std::chrono::milliseconds kTypeAheadWindow(100);

// Scan codes of the US keyboard for a to z (Alt-letter gives scan code * 256).
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// A typed UTF-8 character's CP437 byte, 0 when it has none.
uint16_t cp437Key(uint32_t cp) { return cp437HighByte(cp); }

bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

uint16_t altLetter(unsigned char c) {
    int i = (c >= 'a') ? c - 'a' : c - 'A';
    return static_cast<uint16_t>(kLetterScan[i] << 8);
}

uint16_t csiKey(unsigned char final, unsigned p1) {
    switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':  // F1-F4 with modifiers, ESC [ 1 ; 2 P
        return static_cast<uint16_t>(kF1 + ((final - 'P') << 8));
    case '~': break;
    default: return 0;
    }
    switch (p1) {
    case 1:
    case 7: return kHome;
    case 4:
    case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint16_t>(kF1 + ((p1 - 11) << 8));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint16_t>(kF6 + ((p1 - 17) << 8));
    default: return 0;
    }
}

// One step of decoding: the number of bytes that make the next key (its code in key, 0
// for bytes that are no key), or 0 when more bytes are needed to tell (never when atEnd).
std::size_t decodeOne(const unsigned char* p, std::size_t n, bool fromTerminal, bool atEnd,
                      bool& afterCR, uint16_t& key) {
    key = 0;
    unsigned char c = p[0];
    bool wasCR = afterCR;
    afterCR = false;
    if (c == 0x1B) {
        if (n == 1) {
            if (!atEnd) return 0;
            key = kEsc;
            return 1;
        }
        if (p[1] == '[') {
            if (n >= 3 && p[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
                if (n == 3) return atEnd ? 3 : 0;
                if (p[3] >= 'A' && p[3] <= 'E')
                    key = static_cast<uint16_t>(kF1 + ((p[3] - 'A') << 8));
                return 4;
            }
            unsigned p1 = 0;
            bool firstParam = true;
            for (std::size_t i = 2; i < n; ++i) {
                unsigned char b = p[i];
                if (b >= 0x40 && b <= 0x7E) {
                    key = csiKey(b, p1);
                    return i + 1;
                }
                if (b < 0x20 || b > 0x3F) return i;  // broken: what came so far is dropped
                if (b >= '0' && b <= '9' && firstParam && p1 < 1000)
                    p1 = p1 * 10 + (b - '0');
                else if (b == ';')
                    firstParam = false;
            }
            return atEnd ? n : 0;
        }
        if (p[1] == 'O') {
            for (std::size_t i = 2; i < n; ++i) {
                unsigned char b = p[i];
                if ((b >= '0' && b <= '9') || b == ';') continue;
                switch (b) {
                case 'A': key = kUp; break;
                case 'B': key = kDown; break;
                case 'C': key = kRight; break;
                case 'D': key = kLeft; break;
                case 'H': key = kHome; break;
                case 'F': key = kEnd; break;
                case 'P':
                case 'Q':
                case 'R':
                case 'S': key = static_cast<uint16_t>(kF1 + ((b - 'P') << 8)); break;
                default: break;
                }
                return i + 1;
            }
            if (!atEnd) return 0;
            if (fromTerminal && n == 2) key = altLetter('O');
            return n;
        }
        if (fromTerminal && isLetter(p[1])) {
            key = altLetter(p[1]);
            return 2;
        }
        key = kEsc;
        return 1;
    }
    if (c == '\r') {
        afterCR = true;
        key = kEnter;
        return 1;
    }
    if (c == '\n') {
        key = wasCR ? 0 : kEnter;  // CR LF is one Enter
        return 1;
    }
    if (c == 0x7F || c == 0x08) {
        key = 0x08;
        return 1;
    }
    if (c < 0x80) {
        key = c;  // printable, Tab, other control characters; NUL is no key
        return 1;
    }
    std::size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                      : c >= 0xE0 && c <= 0xEF ? 3
                      : c >= 0xF0 && c <= 0xF4 ? 4
                                               : 0;
    if (len == 0) return 1;  // no UTF-8 lead byte: dropped
    uint32_t cp = c & (0xFF >> (len + 1));
    for (std::size_t i = 1; i < len; ++i) {
        if (i >= n) return atEnd ? n : 0;
        if ((p[i] & 0xC0) != 0x80) return i;  // broken character: dropped
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    key = cp437Key(cp);
    return len;
}

// Runtime state of standard input.
bool isTty = false;
bool holdsTerminal = false;  // the mode is ours to set: we draw on this terminal
volatile sig_atomic_t rawOn = 0;
struct termios savedMode, rawMode;
std::chrono::steady_clock::time_point startTime;
std::string pending;        // bytes read but not yet decoded
std::deque<uint16_t> keys;  // decoded keys not yet read
bool inputEnded = false;
bool crSeen = false;
bool firstKeyTest = true;

void makeRawMode() {
    struct termios& t = rawMode;
    t = savedMode;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));  // ISIG stays: Ctrl-C works
    t.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;  // a stopped program would leave the terminal raw
    t.c_cc[VQUIT] = _POSIX_VDISABLE;  // and one ended by Ctrl-\ would too
}

// Only from the foreground: a program in the background that sets the mode is stopped
// by the shell (SIGTTOU), and the mode is the shell's then anyway.
void setRaw() {
    if (!terminalInBackground() && tcsetattr(0, TCSANOW, &rawMode) == 0) rawOn = 1;
}

// Standard input and output are one terminal.
bool sameTerminal() {
    struct stat in, out;
    return fstat(0, &in) == 0 && fstat(1, &out) == 0 && S_ISCHR(in.st_mode) &&
           in.st_rdev == out.st_rdev;
}

// Reads what standard input has now (waiting at most timeoutMs; -1 for ever).
void readInput(int timeoutMs) {
    if (inputEnded) return;
    struct pollfd pfd = {0, POLLIN, 0};
    int r = poll(&pfd, 1, timeoutMs);
    if (r == 0) return;
    if (r < 0 || (pfd.revents & POLLNVAL)) {
        if (r > 0 || errno != EINTR) inputEnded = true;
        return;
    }
    char buf[4096];
    ssize_t n = read(0, buf, sizeof buf);
    if (n > 0) {
        pending.append(buf, static_cast<std::size_t>(n));
        noteOutsideEvent();  // what the user changed before the key is to be seen
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        inputEnded = true;
}

void decodePending() {
    while (!pending.empty()) {
        uint16_t key = 0;
        auto* p = reinterpret_cast<const unsigned char*>(pending.data());
        std::size_t used = decodeOne(p, pending.size(), isTty, inputEnded, crSeen, key);
        if (used == 0) {
            // What does not follow within the window is not part of it: a lone ESC is the
            // Esc key also from a pipe whose writer has not closed it (a key typed into a
            // pipe by a script), rather than a key that waits for the next one.
            std::size_t before = pending.size();
            readInput(kEscWindowMs);
            if (pending.size() != before) continue;
            p = reinterpret_cast<const unsigned char*>(pending.data());
            used = decodeOne(p, pending.size(), isTty, true, crSeen, key);
        }
        pending.erase(0, used);
        if (key) keys.push_back(key);
    }
}

}  // namespace

std::vector<uint16_t> decodeKeys(const unsigned char* bytes, std::size_t n, bool fromTerminal) {
    std::vector<uint16_t> out;
    bool afterCR = false;
    std::size_t i = 0;
    while (i < n) {
        uint16_t key = 0;
        i += decodeOne(bytes + i, n - i, fromTerminal, true, afterCR, key);
        if (key) out.push_back(key);
    }
    return out;
}

void keyboardInit() {
    startTime = std::chrono::steady_clock::now();
    isTty = isatty(0) && tcgetattr(0, &savedMode) == 0;
    // The terminal is put in raw mode only when the program draws on it too. Otherwise
    // (standard output a pipe or file, TERM=dumb) another program may share it, such as
    // the pager reading the output: its mode is left alone and keys come as the terminal
    // delivers them (a line at a time in its normal mode: Esc, then Enter).
    holdsTerminal = isTty && screenOnTerminal() && sameTerminal();
    if (holdsTerminal) {
        makeRawMode();
        setRaw();
    }
}

// tcsetattr(3) only: also called from the signal handler. From the background the mode is
// not touched: the shell has set its own when it took the terminal.
void keyboardRestore() {
    if (rawOn && !terminalInBackground()) tcsetattr(0, TCSANOW, &savedMode);
    rawOn = 0;
}

void keyboardResume() {
    if (holdsTerminal && !rawOn) setRaw();
}

void keyboardContinued() {
    if (rawOn && !terminalInBackground()) tcsetattr(0, TCSANOW, &rawMode);
}

bool keyWaiting() {
    if (keys.empty()) {
        // Keys piped in are typed ahead of the run, but a writer started with the program
        // may get them into the pipe only just after it: the first test of a silent pipe
        // early in the run gives them until kTypeAheadWindow after the start, and returns
        // as soon as bytes or the end of input arrive. A terminal needs no such wait: keys
        // typed ahead are in its input queue already.
        int waitMs = 0;
        if (firstKeyTest && !isTty && pending.empty() && !inputEnded) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                startTime + kTypeAheadWindow - std::chrono::steady_clock::now());
            waitMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        readInput(waitMs);
        decodePending();
    }
    firstKeyTest = false;
    return !keys.empty();
}

uint16_t readKeyCode() {
    firstKeyTest = false;
    while (keys.empty()) {
        if (inputEnded) {
            decodePending();
            if (keys.empty()) return kEsc;  // nothing more can come
            break;
        }
        readInput(-1);
        decodePending();
    }
    uint16_t k = keys.front();
    keys.pop_front();
    return k;
}

}  // namespace plat
