// The terminal renderer: the cell buffer drawn on a pseudo-terminal standing in for
// standard output, and the CP437 to UTF-8 table.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_fixture.h"

using namespace contest;

namespace {

TEST(Cp437, Utf8Table) {
    struct Glyph {
        uint8_t code;
        const char* utf8;
    };
    const std::vector<Glyph> glyphs = {
        {0x00, " "},      {0x01, "\u263A"}, {0x10, "\u25BA"}, {0x1B, "\u2190"},
        {0x41, "A"},      {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x9E, "\u20A7"},
        {0xB0, "\u2591"}, {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0xDC, "\u2584"},
        {0xDF, "\u2580"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
    };
    for (const Glyph& g : glyphs) EXPECT_STREQ(plat::cp437ToUtf8(g.code), g.utf8) << int(g.code);
    // Every code has a glyph, and no two codes above the blank share one.
    std::vector<std::string> seen;
    for (int c = 1; c < 256; ++c) {
        std::string u = plat::cp437ToUtf8(static_cast<uint8_t>(c));
        ASSERT_FALSE(u.empty()) << c;
        for (const std::string& s : seen) ASSERT_NE(s, u) << c;
        seen.push_back(u);
    }
}

// A pseudo-terminal of the given size standing in for standard output during a refresh.
class Pty {
public:
    Pty(int cols, int rows) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(slave_, TIOCSWINSZ, &ws);
    }
    ~Pty() {
        close(slave_);
        close(master_);
    }
    // Runs a refresh with standard output on the terminal; returns the bytes it sent. A
    // marker written after it tells where they end (the pty keeps the order).
    std::string refresh() { return during(plat::screenRefresh); }

    // The same for any step that may draw.
    std::string during(void (*step)()) {
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        dup2(slave_, STDOUT_FILENO);
        plat::screenProbeTerminal();
        step();
        dup2(saved, STDOUT_FILENO);
        plat::screenProbeTerminal();
        close(saved);
        static const std::string marker = "<<end of refresh>>";
        if (write(slave_, marker.data(), marker.size()) != static_cast<ssize_t>(marker.size()))
            return "?";
        std::string got;
        char buf[4096];
        while (got.size() < marker.size() ||
               got.compare(got.size() - marker.size(), marker.size(), marker) != 0) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return "?";
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got.substr(0, got.size() - marker.size());
    }

private:
    int master_ = -1, slave_ = -1;
};

bool has(const std::string& out, const std::string& what) {
    return out.find(what) != std::string::npos;
}

TEST_F(ConsoleTest, RendererDrawsCellsColoursAndCursor) {
    setenv("TERM", "xterm", 1);
    Pty pty(80, 25);
    fillScreen(' ', 0x07);
    cells()[0] = 0xC9;
    cells()[1] = 0x1F;  // bright white on blue
    cells()[2] = 'x';
    cells()[3] = 0x8E;  // blinking yellow on black
    cells()[(24 * 80 + 79) * 2] = 'z';
    plat::biosSetCursorType(0x20, 0);
    plat::biosSetCursor(3, 5);
    std::string out = pty.refresh();
    EXPECT_TRUE(has(out, "\x1b[0;97;44m\u2554")) << out.substr(0, 80);
    EXPECT_TRUE(has(out, "\x1b[0;93;40;5mx"));
    EXPECT_TRUE(has(out, "z"));
    EXPECT_TRUE(has(out, "\x1b[?25l"));     // hidden cursor
    EXPECT_TRUE(has(out, "\x1b[4;6H"));     // row 3, column 5
    EXPECT_FALSE(has(out, "\x1b[?1049h"));  // no alternate screen

    // Only what changed is sent again; the cursor shape maps to underline or block.
    cells()[(5 * 80 + 10) * 2] = 'Q';
    plat::biosSetCursorType(6, 7);
    out = pty.refresh();
    EXPECT_TRUE(has(out, "\x1b[6;11H\x1b[0;37;40mQ")) << out;
    EXPECT_TRUE(has(out, "\x1b[?25h\x1b[4 q"));
    EXPECT_LT(out.size(), 80u);
    plat::biosSetCursorType(4, 7);
    EXPECT_TRUE(has(pty.refresh(), "\x1b[2 q"));
    EXPECT_EQ(pty.refresh(), "");  // nothing changed: nothing sent
}

// A cursor shape reaches the terminal when it is set, with no text after it: the normal
// cursor set last thing before the program exits.
TEST_F(ConsoleTest, CursorShapeIsDrawnWhenSet) {
    setenv("TERM", "xterm", 1);
    Pty pty(80, 25);
    pty.refresh();
    EXPECT_TRUE(has(pty.during([] { setCursorShape(0); }), "\x1b[?25l"));
    EXPECT_TRUE(has(pty.during([] { setCursorShape(1); }), "\x1b[?25h\x1b[4 q"));
    EXPECT_TRUE(has(pty.during([] { setCursorShape(2); }), "\x1b[2 q"));
    EXPECT_TRUE(has(pty.during(restoreCursorShape), "\x1b[4 q"));
}

// Before a child program (and on a signal) the terminal gets its normal colours and cursor
// back, once; everything is drawn again at the next refresh.
TEST_F(ConsoleTest, SuspendGivesTheTerminalBackOnce) {
    setenv("TERM", "xterm", 1);
    Pty pty(80, 25);
    plat::biosSetCursorType(0x20, 0);
    pty.refresh();
    EXPECT_EQ(pty.during(plat::screenSuspend), "\x1b[0m\x1b[?25h\x1b[0 q");
    EXPECT_EQ(pty.during(plat::screenSuspend), "");
    const std::string out = pty.refresh();
    EXPECT_TRUE(has(out, "\x1b[?25l"));
    EXPECT_TRUE(has(out, "\x1b[25;1H"));  // the whole screen again
}

TEST_F(ConsoleTest, RendererShowsTheTopLeftOfASmallTerminal) {
    setenv("TERM", "xterm", 1);
    Pty pty(40, 10);
    fillScreen('.', 0x07);
    plat::biosSetCursor(20, 70);
    const std::string out = pty.refresh();
    EXPECT_TRUE(has(out, "\x1b[10;1H"));
    EXPECT_FALSE(has(out, "\x1b[11;"));
    EXPECT_FALSE(has(out, ";41H"));
    EXPECT_TRUE(has(out, "\x1b[10;40H"));  // the cursor kept inside the terminal
}

TEST_F(ConsoleTest, RendererIsSilentForADumbTerminal) {
    setenv("TERM", "dumb", 1);
    Pty pty(80, 25);
    fillScreen('#', 0x07);
    EXPECT_EQ(pty.refresh(), "");
    setenv("TERM", "xterm", 1);
}

}  // namespace
