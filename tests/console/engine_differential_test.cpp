// The console engine against the byte-at-a-time reference engine on generated streams:
// after every call both have the same 4000 cells, cursor and inner state. Each stream is
// written in chunks split at random points, with the window, mode, attribute, cursor and
// tracking changed between chunks. Every code path of the scanner this CPU runs is held
// against the reference, so a run with VRLDIAG_SIMD=baseline is no weaker.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/engine.h"
#include "console/reference_engine.h"
#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace {

// Random bytes rich in what the engine acts on: control characters, ESC, escape sequences
// of every shape (long, with many or large parameters, every final letter), glyphs below 28.
std::string randomStream(std::mt19937& rng, std::size_t length) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char kFinals[] = "mHfABCDJKsurRMhSUjkadbc@\x07\x08\n\r\x1b;[ ";
    static const char kControls[] = {7, 8, 9, 10, 12, 13, 27, 0, 1, 26, 31};
    std::string s;
    while (s.size() < length) {
        switch (pick(12)) {
        case 0: s += kControls[pick(sizeof kControls)]; break;
        case 1: s += "\r\n"; break;
        case 2:
        case 3: {
            s += "\x1b[";
            const int params = pick(5) == 0 ? pick(25) : pick(3);
            for (int i = 0; i < params; ++i) {
                if (i) s += ';';
                if (pick(4)) s += std::to_string(pick(6) == 0 ? pick(400) : pick(50));
            }
            s += kFinals[pick(sizeof kFinals - 1)];
            break;
        }
        case 4:
            s += pick(2) ? "\x1b"
                           "D"
                         : "\x1b"
                           "M";
            break;
        case 5:
            s += '\x1b';
            s += static_cast<char>(pick(256));
            break;
        case 6: s += static_cast<char>(pick(256)); break;
        default: {
            const int n = pick(4) == 0 ? pick(200) : pick(12);
            for (int i = 0; i < n; ++i) s += static_cast<char>('a' + pick(26));
            break;
        }
        }
    }
    s.resize(length);
    return s;
}

// Text that scrolls the screen: lines of glyphs (many near the 79 that fit without a
// wrap, some longer), ended by CR LF, LF or CR, now and then a byte or a sequence that is
// not plain text (a colour change, a cursor move, a scroll region, BS, FF, BEL, ESC D).
std::string scrollingStream(std::mt19937& rng, std::size_t length) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const kBreaks[] = {"\x1b[31m",
                                          "\x1b[5;10H",
                                          "\x1b[3;20r",
                                          "\x1b[r",
                                          "\b",
                                          "\x0c",
                                          "\x07",
                                          ("\x1b"
                                           "D"),
                                          "\x1b[2C",
                                          "\x1b[K",
                                          "\x1b[0;44m",
                                          "\x1b"};
    static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\n\r\n"};
    // How often a line wraps and how often something else comes between lines: from never
    // (long stretches of plain lines) to often, a stream each.
    const int wraps = 1 + pick(4) * 10, others = 1 + pick(4) * 40;
    std::string s;
    while (s.size() < length) {
        const int width = pick(wraps) == 1 ? 80 + pick(200)
                          : pick(3) == 0   ? 75 + pick(5)
                                           : pick(80);
        for (int i = 0; i < width; ++i)
            s += static_cast<char>(pick(300) == 0 ? pick(256) : 'a' + pick(26));
        s += kEnds[pick(6)];
        if (pick(others) == 1) s += kBreaks[pick(12)];
    }
    s.resize(length);
    return s;
}

// One engine under test, its buffer and the BIOS cursor it sees (the two engines share the
// one BIOS cursor of the platform, so each gets its own back before each call).
struct Side {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(plat::kScreenBytes);
    uint8_t biosRow = 0, biosColumn = 0;
    bool onScreen = false;  // the engine under test writes to the screen instead of buffer
    const uint8_t* cells() const { return onScreen ? plat::videoMemory() : buffer.data(); }
    uint8_t* target() { return onScreen ? nullptr : buffer.data(); }
};

class Pair {
public:
    explicit Pair(bool screen) {
        engine.onScreen = screen;
        ::resetConsoleEngine();
        reference::resetConsoleEngine();
        // The target twice, so that no restoreWindow brings back the screen of the load-time state.
        for (int i = 0; i < 2; ++i) {
            ::setWindow(engine.target(), 0, 0, 79, 24, 1);
            reference::setWindow(ref.target(), 0, 0, 79, 24, 1);
        }
        for (Side* s : {&engine, &ref}) {
            uint8_t* c = s->onScreen ? plat::videoMemory() : s->buffer.data();
            for (int i = 0; i < plat::kScreenBytes; i += 2) {
                c[i] = '.';
                c[i + 1] = 0x07;
            }
        }
    }

    // Runs one call on both engines, each with its own BIOS cursor.
    template <typename F, typename G>
    void both(F onEngine, G onReference) {
        plat::biosSetCursor(engine.biosRow, engine.biosColumn);
        onEngine(engine);
        plat::biosGetCursor(&engine.biosRow, &engine.biosColumn);
        plat::biosSetCursor(ref.biosRow, ref.biosColumn);
        onReference(ref);
        plat::biosGetCursor(&ref.biosRow, &ref.biosColumn);
    }

    // The first difference, or empty.
    std::string difference() {
        if (std::memcmp(engine.cells(), ref.cells(), plat::kScreenBytes) != 0) {
            for (int i = 0; i < plat::kScreenBytes; ++i)
                if (engine.cells()[i] != ref.cells()[i])
                    return "cell byte " + std::to_string(i) + " (row " + std::to_string(i / 160) +
                           ", column " + std::to_string(i % 160 / 2) +
                           "): " + std::to_string(engine.cells()[i]) + " vs " +
                           std::to_string(ref.cells()[i]);
        }
        if (engine.biosRow != ref.biosRow || engine.biosColumn != ref.biosColumn)
            return "BIOS cursor";
        int er = 0, ec = 0, rr = 0, rc = 0;
        both(
            [&](Side&) {
                er = ::cursorRow();
                ec = ::cursorColumn();
            },
            [&](Side&) {
                rr = reference::cursorRow();
                rc = reference::cursorColumn();
            });
        if (er != rr || ec != rc) return "cursor";
        if (!(::consoleEngineState() == reference::consoleEngineState())) return "engine state";
        return {};
    }

    Side engine, ref;
};

// A window setting: mostly the whole screen (the row-table scrolling), else anything,
// including values past the screen and left or top past right or bottom.
struct WindowSetting {
    uint8_t left, top, right, bottom, scroll;
};

WindowSetting randomWindow(std::mt19937& rng) {
    auto pick = [&rng](int n) { return static_cast<uint8_t>(rng() % static_cast<unsigned>(n)); };
    switch (pick(4)) {
    case 0:
    case 1: return {0, 0, 79, 24, pick(4) ? uint8_t{1} : uint8_t{0}};
    case 2: return {0, pick(25), 79, pick(25), pick(2)};
    default: return {pick(90), pick(30), pick(90), pick(30), pick(2)};
    }
}

// One stream: set-up, then chunks with changes between them; false on the first difference.
// scrolling: text that scrolls (scrollingStream), written in longer pieces, mostly on the
// whole screen; else randomStream.
void runStream(uint32_t seed, bool screen, std::string& failure, bool scrolling = false) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Pair pair(screen);
    const std::string text =
        scrolling ? scrollingStream(rng, static_cast<std::size_t>(500 + pick(12000)))
                  : randomStream(rng, static_cast<std::size_t>(pick(8) == 0 ? 3000 + pick(3000)
                                                                            : pick(600)));
    auto check = [&](const char* what) {
        if (!failure.empty()) return;
        const std::string d = pair.difference();
        if (!d.empty())
            failure = "seed " + std::to_string(seed) + (screen ? " (screen)" : "") + ", after " +
                      what + ": " + d;
    };

    const WindowSetting w =
        scrolling && pick(4) ? WindowSetting{0, 0, 79, 24, 1} : randomWindow(rng);
    const int ansi = pick(5) != 0;
    const uint16_t bell = pick(4) == 0 ? 1792 : 0;
    pair.both(
        [&](Side& s) {
            setWindow(s.target(), w.left, w.top, w.right, w.bottom, w.scroll);
            setBellTone(bell);
            setAnsiMode(ansi);
        },
        [&](Side& s) {
            reference::setWindow(s.target(), w.left, w.top, w.right, w.bottom, w.scroll);
            reference::setBellTone(bell);
            reference::setAnsiMode(ansi);
        });
    const int column = pick(90), row = pick(30);
    pair.both([&](Side&) { moveCursor(column, row); },
              [&](Side&) { reference::moveCursor(column, row); });
    check("set-up");

    std::size_t at = 0;
    while (at < text.size() && failure.empty()) {
        const int longest = scrolling ? 6000 : 700;
        const std::size_t n = std::min(
            text.size() - at, static_cast<std::size_t>(pick(3) == 0 ? pick(8) : pick(longest)));
        pair.both([&](Side&) { consoleWriteBytes(text.data() + at, n); },
                  [&](Side&) { reference::consoleWriteBytes(text.data() + at, n); });
        at += n;
        check("a write");
        const int attribute = pick(256), c = pick(90), r = pick(30), on = pick(2);
        const WindowSetting nw = randomWindow(rng);
        switch (pick(16)) {
        case 0:
            pair.both([&](Side&) { setAnsiMode(on); }, [&](Side&) { reference::setAnsiMode(on); });
            break;
        case 1:
            pair.both([&](Side&) { setTextAttribute(attribute); },
                      [&](Side&) { reference::setTextAttribute(attribute); });
            break;
        case 2:
            pair.both([&](Side&) { moveCursor(c, r); },
                      [&](Side&) { reference::moveCursor(c, r); });
            break;
        case 3:
            pair.both([&](Side&) { returnCursor(); }, [&](Side&) { reference::returnCursor(); });
            break;
        case 4:
            pair.both([&](Side&) { clearLineEnd(); }, [&](Side&) { reference::clearLineEnd(); });
            break;
        case 5:
            pair.both(
                [&](Side& s) {
                    setWindow(s.target(), nw.left, nw.top, nw.right, nw.bottom, nw.scroll);
                },
                [&](Side& s) {
                    reference::setWindow(s.target(), nw.left, nw.top, nw.right, nw.bottom,
                                         nw.scroll);
                });
            break;
        case 6:
            pair.both([&](Side&) { restoreWindow(); }, [&](Side&) { reference::restoreWindow(); });
            break;
        case 7:
            pair.both([&](Side&) { setCursorTracking(static_cast<uint8_t>(on)); },
                      [&](Side&) { reference::setCursorTracking(static_cast<uint8_t>(on)); });
            break;
        case 8: {
            const std::string z = randomStream(rng, static_cast<std::size_t>(pick(40)));
            pair.both([&](Side&) { consoleWrite(z.c_str()); },
                      [&](Side&) { reference::consoleWrite(z.c_str()); });
            break;
        }
        case 9: {
            const uint16_t delay = static_cast<uint16_t>(1 + pick(3));
            pair.both([&](Side&) { setCharDelay(delay); },
                      [&](Side&) { reference::setCharDelay(delay); });
            break;
        }
        default: break;
        }
        check("a change between writes");
    }
}

class ConsoleEngineDifferential : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        setenv("TERM", "dumb", 1);
        plat::mutableSettings().speaker = plat::SpeakerMode::Off;
        plat::speakerInit();
        before = consoleEnginePath();
        if (!useConsoleEnginePath(GetParam()))
            GTEST_SKIP() << GetParam() << " is not run by this CPU or build";
    }
    void TearDown() override {
        useConsoleEnginePath(before.c_str());
        ::resetConsoleEngine();
    }
    std::string before;
};

TEST_P(ConsoleEngineDifferential, SameCellsCursorAndStateAsTheReference) {
    for (uint32_t seed = 1; seed <= 2500; ++seed) {
        std::string failure;
        runStream(seed, seed % 8 == 0, failure);
        ASSERT_EQ(failure, "") << "path " << consoleEnginePath();
    }
}

// Text that scrolls the whole screen is started where what it leaves on the screen starts:
// lines of every length about the width, line ends of every kind, the other bytes between.
TEST_P(ConsoleEngineDifferential, ScrollingTextSameAsTheReference) {
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        std::string failure;
        runStream(seed, seed % 8 == 0, failure, true);
        ASSERT_EQ(failure, "") << "path " << consoleEnginePath();
    }
}

// The edges of that: lines that just fit or just wrap, from every row and several columns,
// with one LF fewer or more than the cursor needs to reach the bottom row and scroll 25
// times, and before them a byte or sequence that moves the cursor or clears the screen.
TEST_P(ConsoleEngineDifferential, ScrollingTextAtTheEdges) {
    static const char* const kLeads[] = {"",
                                         "\x0c",
                                         "\b",
                                         "\x1b[H",
                                         ("\x1b"
                                          "M"),
                                         "\x1b[1;1f"};
    for (int row = 0; row < 25; ++row)
        for (int column : {0, 40, 79})
            for (int width : {0, 79, 80})
                for (const char* lead : kLeads)
                    for (int lines = 46 - row; lines <= 52 - row; ++lines) {
                        std::string text = lead;
                        for (int i = 0; i < lines; ++i) {
                            text.append(static_cast<std::size_t>(i ? width : width / 2),
                                        static_cast<char>('A' + i % 26));
                            text += i % 3 ? "\r\n" : "\n";
                        }
                        text += "tail";
                        for (int ansi = 0; ansi < 2; ++ansi) {
                            Pair pair(false);
                            pair.both([&](Side&) { setAnsiMode(ansi); },
                                      [&](Side&) { reference::setAnsiMode(ansi); });
                            pair.both([&](Side&) { moveCursor(column, row); },
                                      [&](Side&) { reference::moveCursor(column, row); });
                            pair.both([&](Side&) { consoleWriteBytes(text.data(), text.size()); },
                                      [&](Side&) {
                                          reference::consoleWriteBytes(text.data(), text.size());
                                      });
                            ASSERT_EQ(pair.difference(), "")
                                << "row " << row << ", column " << column << ", width " << width
                                << ", lines " << lines << ", ansi " << ansi << ", after "
                                << static_cast<int>(lead[0]);
                        }
                    }
}

// Short CSI sequences are kept by their bytes in a table: two sequences that share a place
// in it ("12;71H", read in one word, then "100;1m", read byte by byte) in one text and
// split across two, each after the other.
TEST_P(ConsoleEngineDifferential, ShortSequencesThatShareAPlace) {
    // 12;71H and 100;1m (taken byte by byte) share a place, as do 11;37H and 0;2m (both
    // read in one word).
    for (const char* text : {"\x1b[12;71Hab\x1b[100;1mcd", "\x1b[12;71H\x1b[100;1m",
                             "\x1b[100;1mab\x1b[12;71Hcd\x1b[12;71H",
                             "\x1b[11;37Hab\x1b[0;2mcd\x1b[11;37Hef\x1b[0;2m"}) {
        for (std::size_t split : {std::size_t{0}, std::size_t{9}, std::size_t{11}}) {
            const std::string t = text;
            const std::size_t at = split < t.size() ? split : t.size();
            Pair pair(false);
            pair.both([&](Side&) { setAnsiMode(1); }, [&](Side&) { reference::setAnsiMode(1); });
            pair.both([&](Side&) { consoleWriteBytes(t.data(), at); },
                      [&](Side&) { reference::consoleWriteBytes(t.data(), at); });
            pair.both([&](Side&) { consoleWriteBytes(t.data() + at, t.size() - at); },
                      [&](Side&) { reference::consoleWriteBytes(t.data() + at, t.size() - at); });
            ASSERT_EQ(pair.difference(), "") << "text " << t.substr(1) << ", split " << split;
        }
    }
}

// A long text of the kind terminal programs send: words, line ends, colour changes, cursor
// positions, erases to line end and cursor moves (mostly the same few sequences, with
// positions all over the screen), so that its last few kilobytes paint the whole screen.
std::string repaintStream(std::mt19937& rng, std::size_t length) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    static const char* const kWords[] = {"port", "16550", "UART", "the", "report", "channel"};
    std::string s;
    while (s.size() < length) {
        switch (pick(16)) {
        case 0:
            s += "\x1b[" + std::to_string(30 + pick(8)) + ";" + std::to_string(40 + pick(8)) + "m";
            break;
        case 1:
            s += "\x1b[" + std::to_string(1 + pick(25)) + ";" + std::to_string(1 + pick(80)) + "H";
            break;
        case 2: s += "\r\n"; break;
        case 3: s += pick(2) ? "\x1b[0m" : "\x1b[1m"; break;
        case 4: s += pick(4) ? "\x1b[K" : "\x1b[2C"; break;
        default: s += std::string(kWords[pick(6)]) + ' '; break;
        }
    }
    s.resize(length);
    return s;
}

// One long text written in one call (or in two, split at `split`) on both engines; the
// first difference, and whether the engine drew it from its end.
struct LongText {
    std::string difference;
    bool fromItsEnd;
};

void setUpForLongTexts(Pair& pair, uint16_t bell, WindowSetting window) {
    pair.both(
        [&](Side& s) {
            setWindow(s.target(), window.left, window.top, window.right, window.bottom,
                      window.scroll);
            setBellTone(bell);
            setAnsiMode(1);
            setTextAttribute(0x1E);
            moveCursor(7, 3);
        },
        [&](Side& s) {
            reference::setWindow(s.target(), window.left, window.top, window.right, window.bottom,
                                 window.scroll);
            reference::setBellTone(bell);
            reference::setAnsiMode(1);
            reference::setTextAttribute(0x1E);
            reference::moveCursor(7, 3);
        });
}

// Whether the engine drew the bytes [from, to) of text from their end.
bool writeOnBoth(Pair& pair, const std::string& text, std::size_t from, std::size_t to) {
    const unsigned long draws = consoleEngineTailDraws();
    pair.both([&](Side&) { consoleWriteBytes(text.data() + from, to - from); },
              [&](Side&) { reference::consoleWriteBytes(text.data() + from, to - from); });
    return consoleEngineTailDraws() > draws;
}

LongText writeLongText(const std::string& text, std::size_t split, uint16_t bell,
                       WindowSetting window = {0, 0, 79, 24, 1}) {
    Pair pair(false);
    setUpForLongTexts(pair, bell, window);
    const bool first = writeOnBoth(pair, text, 0, split);
    const bool second = writeOnBoth(pair, text, split, text.size());
    return {pair.difference(), first || second};
}

// A long text whose end paints the whole screen is drawn from that end alone when what
// comes before leaves nothing else behind; anything in it that could (a saved cursor, a
// scroll region, an index move, a third parameter, an ESC taken as a final byte, a bell
// that sounds), a window, or an end that leaves a cell unpainted, and the text is drawn
// whole. Either way, the same cells, cursor and state as the reference.
TEST_P(ConsoleEngineDifferential, LongTextsDrawnFromTheEndThatRepaints) {
    const struct {
        const char* what;
        const char* early;  // put in a third of the way
        uint16_t bell;
        bool fromItsEnd;
    } kCases[] = {
        {"nothing else", "", 0, true},
        {"a BEL, the bell silent", "\x07", 0, true},
        {"a cursor move from the right", "\x1b[79C", 0, true},
        {"a sequence of three digits", "\x1b[123m", 0, true},
        {"a saved cursor", "\x1b[s", 0, false},
        {"a saved cursor, upper case", "\x1b[3S", 0, false},
        {"a scroll region", "\x1b[3;20r", 0, false},
        {"an index move",
         "\x1b"
         "D",
         0, false},
        {"a reverse index move",
         "\x1b"
         "M",
         0, false},
        {"a third parameter", "\x1b[1;2;3m", 0, false},
        {"a third parameter, empty ones before", "\x1b[;;7H", 0, false},
        {"an ESC as a final byte", "\x1b[12\x1b[5m", 0, false},
        {"a BEL, the bell on", "\x07", 1792, false},
    };
    for (const auto& c : kCases) {
        std::mt19937 rng(7);
        std::string text = repaintStream(rng, 200000);
        text.insert(text.find('\x1b', 70000), c.early);  // between two sequences
        const LongText r = writeLongText(text, 0, c.bell);
        EXPECT_EQ(r.difference, "") << c.what;
        EXPECT_EQ(r.fromItsEnd, c.fromItsEnd) << c.what;
    }
    // An SGR whose value stays behind (no full reset after it) and an end that repaints only
    // the top row; a split inside a sequence; a window.
    std::mt19937 rng(8);
    std::string text = "\x1b[5m" + repaintStream(rng, 150000);
    for (std::size_t i = text.find("\x1b[0m"); i != std::string::npos; i = text.find("\x1b[0m"))
        text.replace(i, 4, "\x1b[1m");
    LongText r = writeLongText(text, 0, 0);
    EXPECT_EQ(r.difference, "") << "an attribute from the start";
    EXPECT_TRUE(r.fromItsEnd) << "an attribute from the start";
    text = repaintStream(rng, 150000);
    for (int i = 0; i < 8000; ++i) text += "\x1b[1;1Hab";
    r = writeLongText(text, 0, 0);
    EXPECT_EQ(r.difference, "") << "an end that paints one row";
    EXPECT_FALSE(r.fromItsEnd) << "an end that paints one row";
    text = repaintStream(rng, 300000);
    const std::size_t split = text.find("\x1b[", 1000) + 3;
    r = writeLongText(text, split, 0);
    EXPECT_EQ(r.difference, "") << "split inside a sequence";
    EXPECT_TRUE(r.fromItsEnd) << "split inside a sequence";
    r = writeLongText(text, 0, 0, {0, 1, 79, 24, 1});
    EXPECT_EQ(r.difference, "") << "a window";
    EXPECT_FALSE(r.fromItsEnd) << "a window";
}

// After a long text whose end could not be drawn alone, the next four are drawn whole
// without a look at theirs; then the ends are looked at again.
TEST_P(ConsoleEngineDifferential, LongTextsAfterOneNotDrawnFromItsEnd) {
    std::mt19937 rng(9);
    std::string spoilt = repaintStream(rng, 140000);
    spoilt.insert(spoilt.find('\x1b', 1000), "\x1b[s");
    const std::string clean = repaintStream(rng, 140000);
    Pair pair(false);
    setUpForLongTexts(pair, 0, {0, 0, 79, 24, 1});
    std::string drawn;
    drawn += writeOnBoth(pair, spoilt, 0, spoilt.size()) ? 'E' : 'W';
    for (int i = 0; i < 6; ++i) drawn += writeOnBoth(pair, clean, 0, clean.size()) ? 'E' : 'W';
    EXPECT_EQ(drawn, "WWWWWEE");  // W: drawn whole, E: from its end
    EXPECT_EQ(pair.difference(), "");
}

// Long texts of that kind with the bytes of randomStream here and there (so that what comes
// before the end sometimes leaves something behind), written in long pieces.
TEST_P(ConsoleEngineDifferential, LongTextsSameAsTheReference) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        std::string text;
        while (text.size() < 400000) {
            text += repaintStream(rng, 20000 + rng() % 60000);
            text += randomStream(rng, rng() % (seed % 3 == 0 ? 3 : 40));
        }
        const LongText r = writeLongText(text, 130000 + rng() % 20000, seed % 4 == 0 ? 1792 : 0);
        ASSERT_EQ(r.difference, "") << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ConsoleEngineDifferential,
                         ::testing::Values("scalar", "sse2", "avx2", "avx512"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return std::string(p.param);
                         });

TEST(ConsoleEnginePath, BaselineAndAutoAreAlwaysThere) {
    const std::string before = consoleEnginePath();
    EXPECT_TRUE(useConsoleEnginePath("baseline"));
    EXPECT_TRUE(useConsoleEnginePath("scalar"));
    EXPECT_STREQ(consoleEnginePath(), "scalar");
    EXPECT_FALSE(useConsoleEnginePath("mmx"));
    EXPECT_STREQ(consoleEnginePath(), "scalar");  // unchanged
    EXPECT_TRUE(useConsoleEnginePath("auto"));
    useConsoleEnginePath(before.c_str());
}

}  // namespace
