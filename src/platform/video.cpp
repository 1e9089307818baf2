// Video memory and the video BIOS on the host: the 4000-byte cell buffer, the mode the
// BIOS reports, the cursor, the terminal renderer and the screen image written at exit.
#include "platform/video.h"

#include "platform/cp437.h"
#include "platform/dosfs.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/signal_text.h"

namespace plat {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// A cleared text screen: spaces in 0x07.
struct Cells {
    uint8_t bytes[kScreenBytes];
    constexpr Cells() : bytes() {
        for (int i = 0; i < kScreenBytes; i += 2) {
            bytes[i] = ' ';
            bytes[i + 1] = 0x07;
        }
    }
};
Cells screen;

uint8_t cursorRow = 0, cursorColumn = 0;
uint8_t cursorStart = 6, cursorEnd = 7;

struct Utf8 {
    char bytes[4];
};

constexpr Utf8 encode(char32_t cp) {
    Utf8 u{};
    if (cp < 0x80) {
        u.bytes[0] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        u.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        u.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        u.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        u.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        u.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return u;
}

constexpr std::array<Utf8, 256> makeUtf8Table() {
    std::array<Utf8, 256> t{};
    for (std::size_t i = 0; i < 256; ++i) t[i] = encode(kCp437[i]);
    return t;
}
constexpr std::array<Utf8, 256> kUtf8 = makeUtf8Table();

// What the terminal shows now, so that a refresh sends only the cells that changed.
struct Drawn {
    bool valid = false;
    uint8_t cells[kScreenBytes];
    int cols = 0, rows = 0;
    uint8_t cursorRow = 0xFF, cursorColumn = 0xFF;
    int cursorKind = -1;  // 0 hidden, 1 underline, 2 block
};
Drawn drawn;
std::string out;
// Whether anything was ever drawn (the picture the terminal is left with), and whether the
// terminal has been handed back since; both read by the signal handler.
volatile sig_atomic_t everDrawn = 0, handedBack = 0;
// Set from a signal handler (the program was continued after a stop): draw everything again.
volatile sig_atomic_t redrawWanted = 0;
// The terminal's size when it was last found smaller than the screen (0 when never).
volatile sig_atomic_t croppedCols = 0, croppedRows = 0;

// Whether standard output is a terminal to draw on: asked once, since the screen is
// refreshed after every text (hundreds of times a run) and the answer does not change.
// A forked child asks again: its standard output may be another file.
int terminalAnswer = -1;

void forgetTerminalAnswer() { terminalAnswer = -1; }
const bool forkHook = pthread_atfork(nullptr, nullptr, forgetTerminalAnswer) == 0;

bool terminalWanted() {
    if (terminalAnswer < 0) {
        const char* term = std::getenv("TERM");
        terminalAnswer = isatty(STDOUT_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
    }
    return terminalAnswer == 1;
}

void writeAll(const char* p, std::size_t n) { plat::writeAll(STDOUT_FILENO, p, n); }

void appendNumber(int n) {
    char digits[8];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n && len < 8);
    while (len) out += digits[--len];
}

void moveTo(int row, int column) {
    out += "\x1b[";
    appendNumber(row + 1);
    out += ';';
    appendNumber(column + 1);
    out += 'H';
}

// PC colour numbers in ANSI order: blue and red, cyan and brown swap places.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void setAttribute(uint8_t a) {
    out += "\x1b[0;";
    appendNumber(((a & 0x08) ? 90 : 30) + kAnsiColour[a & 0x07]);
    out += ';';
    appendNumber(40 + kAnsiColour[(a >> 4) & 0x07]);
    if (a & 0x80) out += ";5";
    out += 'm';
}

int cursorKind() {
    if (cursorStart & 0x20) return 0;
    return cursorEnd - cursorStart >= 2 ? 2 : 1;
}

}  // namespace

uint8_t* videoMemory() { return screen.bytes; }

int biosVideoMode() { return settings().videoMode; }

void biosSetCursorType(uint8_t start, uint8_t end) {
    cursorStart = start;
    cursorEnd = end;
}

void biosGetCursorType(uint8_t* start, uint8_t* end) {
    *start = cursorStart;
    *end = cursorEnd;
}

void biosGetCursor(uint8_t* row, uint8_t* col) {
    *row = cursorRow;
    *col = cursorColumn;
}

void biosSetCursor(uint8_t row, uint8_t col) {
    cursorRow = row;
    cursorColumn = col;
}

void screenRefresh() {
    if (!terminalWanted()) return;
    int cols = kColumns, rows = kRows;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col && ws.ws_row) {
        if (ws.ws_col < cols) cols = ws.ws_col;
        if (ws.ws_row < rows) rows = ws.ws_row;
        if (cols < kColumns || rows < kRows) {
            croppedCols = ws.ws_col;
            croppedRows = ws.ws_row;
        }
    }
    // The state below and the bytes on the terminal change together: a signal handler
    // giving the terminal back never sees one without the other, nor cuts a sequence.
    sigset_t ends, before;
    sigemptyset(&ends);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCONT}) sigaddset(&ends, sig);
    pthread_sigmask(SIG_BLOCK, &ends, &before);
    if (redrawWanted) {
        redrawWanted = 0;
        drawn.valid = false;
        drawn.cursorKind = -1;
    }
    if (cols != drawn.cols || rows != drawn.rows) drawn.valid = false;
    out.clear();
    int lastAttribute = -1;
    for (int r = 0; r < rows; ++r) {
        int c = 0;
        while (c < cols) {
            const int i = (r * kColumns + c) * 2;
            if (drawn.valid && drawn.cells[i] == screen.bytes[i] &&
                drawn.cells[i + 1] == screen.bytes[i + 1]) {
                ++c;
                continue;
            }
            moveTo(r, c);
            // A run of changed cells up to the next unchanged one.
            while (c < cols) {
                const int j = (r * kColumns + c) * 2;
                if (drawn.valid && drawn.cells[j] == screen.bytes[j] &&
                    drawn.cells[j + 1] == screen.bytes[j + 1])
                    break;
                if (screen.bytes[j + 1] != lastAttribute) {
                    lastAttribute = screen.bytes[j + 1];
                    setAttribute(static_cast<uint8_t>(lastAttribute));
                }
                out += kUtf8[screen.bytes[j]].bytes;
                ++c;
            }
        }
    }
    if (lastAttribute >= 0) out += "\x1b[0m";
    std::memcpy(drawn.cells, screen.bytes, kScreenBytes);
    drawn.valid = true;
    drawn.cols = cols;
    drawn.rows = rows;
    const int kind = cursorKind();
    if (kind != drawn.cursorKind) {
        if (kind == 0)
            out += "\x1b[?25l";
        else
            out += kind == 2 ? "\x1b[?25h\x1b[2 q" : "\x1b[?25h\x1b[4 q";
        drawn.cursorKind = kind;
    }
    const int row = cursorRow < rows ? cursorRow : rows - 1;
    const int col = cursorColumn < cols ? cursorColumn : cols - 1;
    if (!out.empty() || row != drawn.cursorRow || col != drawn.cursorColumn) {
        moveTo(row, col);
        drawn.cursorRow = static_cast<uint8_t>(row);
        drawn.cursorColumn = static_cast<uint8_t>(col);
    }
    writeAll(out.data(), out.size());
    everDrawn = 1;
    handedBack = 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void screenProbeTerminal() { terminalAnswer = -1; }

bool screenOnTerminal() { return terminalWanted(); }

void screenRedrawAll() { redrawWanted = 1; }

bool screenCropped(int* cols, int* rows) {
    *cols = croppedCols;
    *rows = croppedRows;
    return croppedCols > 0;
}

namespace {

// A blank cell on the PC screen: a space, NUL or 0xFF on a black background.
bool blankCell(const uint8_t* cell) {
    return (cell[0] == ' ' || cell[0] == 0x00 || cell[0] == 0xFF) && (cell[1] & 0x70) == 0;
}

// Draws the cells on the terminal whole, into a fixed buffer (no allocation: the signal
// handler calls it).
void drawAllAsync(const uint8_t* cells, int rows, int cols) {
    static char buf[8192];
    std::size_t n = 0;
    int lastAttribute = -1;
    for (int r = 0; r < rows; ++r) {
        if (n > sizeof buf - 64) {
            writeAll(buf, n);
            n = 0;
        }
        appendTextTo(buf, n, "\x1b[");
        appendNumberTo(buf, n, r + 1);
        appendTextTo(buf, n, ";1H");
        for (int c = 0; c < cols; ++c) {
            if (n > sizeof buf - 64) {
                writeAll(buf, n);
                n = 0;
            }
            const uint8_t* cell = cells + (r * kColumns + c) * 2;
            if (cell[1] != lastAttribute) {
                lastAttribute = cell[1];
                appendTextTo(buf, n, "\x1b[0;");
                appendNumberTo(buf, n, ((cell[1] & 0x08) ? 90 : 30) + kAnsiColour[cell[1] & 0x07]);
                appendTextTo(buf, n, ";");
                appendNumberTo(buf, n, 40 + kAnsiColour[(cell[1] >> 4) & 0x07]);
                appendTextTo(buf, n, (cell[1] & 0x80) ? ";5m" : "m");
            }
            appendTextTo(buf, n, kUtf8[cell[0]].bytes);
        }
    }
    writeAll(buf, n);
}

}  // namespace

// write(2) and ioctl(2) only: also called from the signal handler.
void screenHandBack() {
    if (!everDrawn || handedBack) return;
    handedBack = 1;
    // Something else has written on the terminal since the last refresh (a child, the
    // echo of a key typed while it ran, the shell while the program was stopped): the
    // picture is drawn whole once more, so the terminal is left with it as it is.
    if (!drawn.valid || redrawWanted) {
        drawAllAsync(screen.bytes, drawn.rows, drawn.cols);
        std::memcpy(drawn.cells, screen.bytes, kScreenBytes);
    }
    int termRows = drawn.rows;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row) termRows = ws.ws_row;
    // The line after the last one that shows anything: the blank rows under a window are
    // where the shell goes on, and only a picture that reaches the bottom scrolls.
    int shownRows = drawn.rows < termRows ? drawn.rows : termRows;
    int last = -1;
    for (int r = 0; r < shownRows; ++r)
        for (int c = 0; c < drawn.cols && last < r; ++c)
            if (!blankCell(drawn.cells + (r * kColumns + c) * 2)) last = r;
    char buf[64];
    std::size_t n = 0;
    appendTextTo(buf, n, "\x1b[0m\x1b[?25h\x1b[0 q\x1b[");
    if (last + 1 < termRows) {
        appendNumberTo(buf, n, last + 2);
        appendTextTo(buf, n, ";1H");
    } else {
        appendNumberTo(buf, n, termRows);
        appendTextTo(buf, n, ";1H\r\n");
    }
    appendTextTo(buf, n, "\x1b[J");  // what stood below the picture before the run
    writeAll(buf, n);
    drawn.valid = false;
    drawn.cursorKind = -1;
}

// Also called from the signal handler: it only writes(2), and nothing when nothing has been
// drawn since the last call (the terminal is as it was).
void screenSuspend() {
    if (!drawn.valid) return;
    // The child writes where it likes; draw everything again afterwards.
    static const char normal[] = "\x1b[0m\x1b[?25h\x1b[0 q";
    writeAll(normal, sizeof normal - 1);
    drawn.valid = false;
    drawn.cursorKind = -1;
}

void writeScreenDump() {
    const std::string& path = settings().screenDump;
    if (path.empty()) return;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok) {
        ok = plat::writeAll(fd, reinterpret_cast<const char*>(screen.bytes),
                            kScreenBytes);  // write(2) only
        ok = ::close(fd) == 0 && ok;
    }
    if (!ok) {  // the user asked for the image: say that there is none (signal-safe here too)
        static const char head[] = "vrldiag: VRLDIAG_SCREEN_DUMP: cannot write ";
        char line[sizeof head + 4096];
        std::size_t n = sizeof head - 1;
        std::memcpy(line, head, n);
        const std::size_t room = sizeof line - n - 1;
        const std::size_t take = path.size() < room ? path.size() : room;
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the line goes out with its length
        std::memcpy(line + n, path.data(), take);
        n += take;
        line[n++] = '\n';
        noteErrorText(line, n);
    }
}

const char* cp437ToUtf8(uint8_t c) { return kUtf8[c].bytes; }

}  // namespace plat
