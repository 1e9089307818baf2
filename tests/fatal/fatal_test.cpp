// The fatal path end to end: each case runs in a child in a fresh directory, which ends
// with the exit code, the catastrophe log and the screen image (written at exit).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "e2e_support.h"
#include "fatal/fatal.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/trace.h"
#include "screen_image.h"

namespace {

namespace fs = std::filesystem;

// Runs a fatal error in a table of situations and compares what the dying process leaves behind.
// The test takes the entries of cases() in turn, prepares a fresh directory with an old log, and
// has child() set up the console and call the entry's body in a separate process. The parent then
// reads the log, the screen image and the trace from that directory, with boxCell() giving the
// expected picture of the error box. No program state comes back to the parent, so the exit code
// and these files are all it can judge by.
const std::string kStamp = "[0-9]{2}-[A-Z]{3}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";
const std::string kUnexpected = "Unexpected exit, no recovery method supplied...";

// Sets up what the program has by the time a fatal error can happen, then runs body.
[[noreturn]] void child(const fs::path& dir, int16_t colour, const std::function<void()>& body) {
    // Codes 3, 4 and 5 belong to the test itself and differ from the expected 90 and 80, so a
    // failed setup cannot pass for a fatal exit.
    if (chdir(dir.c_str()) != 0) _exit(3);
    if (!freopen("/dev/null", "r", stdin)) _exit(3);  // the key wait sees the end of input
    setenv("TERM", "dumb", 1);
    plat::loadSettings();
    // The overrides follow loadSettings() so that they hold whatever it loaded. The paths are
    // built from dir, where the parent looks for the image and the trace.
    plat::mutableSettings().screenDump = (dir / "screen.bin").string();
    plat::mutableSettings().speaker = plat::SpeakerMode::Off;
    plat::traceOpen((dir / "trace.txt").c_str());
    plat::initDrives();
    setupVideo();
    clearScreen(nullptr, 0x1F);
    colourDisplay = colour;
    setTextAttribute(0x1F);
    body();
    _exit(4);  // never reached
}

// The error box cell at box column c, row r (67 x 9), in colour with the blink bit.
std::pair<uint8_t, uint8_t> boxCell(int c, int r) {
    // The outer frame is two columns wide at the sides but one row high at top and bottom. It must
    // be decided before the inner frame, whose row tests alone would also match outer columns: (1,
    // 1) is an outer blank, not an inner half block.
    const bool outer = c <= 1 || c >= 65 || r == 0 || r == 8;
    if (outer) {
        // Columns are tested before rows, so the corner (0, 0) is the full block 0xDB and not the
        // half block 0xDF.
        if (c == 0 || c == 66) return {0xDB, 0xDE};
        if (r == 0) return {0xDF, 0xDE};
        if (r == 8) return {0xDC, 0xDE};
        return {0x20, 0xDE};
    }
    if (c == 2 || c == 64) return {0xDB, 0x4E};
    if (r == 1) return {0xDF, 0x4E};
    if (r == 7) return {0xDC, 0x4E};
    return {0x20, 0x4F};
}

// The defaults describe a colour display, a writable log and exit code 90. Designated initialisers
// must follow the declaration order, so a field's place here fixes its place in the entries.
struct FatalCase {
    const char* name;
    std::function<void()> body;
    int16_t colour = 1;
    bool logIsDirectory = false;
    int exitCode = 90;
    // Must match the whole text after the old entry, so a further line in the log fails the case.
    // Not consulted when logIsDirectory is set.
    std::string logEntries;                         // regex of the lines added to VRLCAT.OUT
    std::vector<std::pair<int, std::string>> rows;  // screen row -> text from column 12
    uint8_t outerAttr = 0xDE, innerAttr = 0x4E, insideAttr = 0x4F;
};

// Runs as afterLogHook while the first error is still being handled. A name other than the log's
// ends the child with 5, which fails the case; otherwise the nested fatalError() has to lead to
// exit code 80.
void secondError(const char* name) {
    if (std::strcmp(name, "VRLCAT.OUT") != 0) _exit(5);
    fatalError("second %d", 2);
}
void memoryGone(const char*) { outOfMemory(); }

const std::vector<FatalCase>& cases() {
    static const std::vector<FatalCase> all = {
        {.name = "fatalError",
         .body = [] { fatalError("Error opening GP file: %s.", "VRLDIAG.TXT"); },
         .logEntries = "\r\n" + kStamp + " Error opening GP file: VRLDIAG\\.TXT\\.\r\n",
         .rows = {{11, "Error opening GP file: VRLDIAG.TXT."},
                  {12, std::string(36, ' ')},
                  {14, kUnexpected}}},
        {.name = "a percent sign in the message shows as itself",
         .body = [] { fatalError("Bad file %s", "A%dB%s.MSG"); },
         .logEntries = "\r\n" + kStamp + " Bad file A%dB%s\\.MSG\r\n",
         .rows = {{11, "Bad file A%dB%s.MSG"}}},
        {.name = "a message is cut at 1023 characters",
         .body = [] { fatalError("%s", std::string(2000, 'm').c_str()); },
         .logEntries = "\r\n" + kStamp + " m{1023}\r\n",
         .rows = {}},
        {.name = "outOfMemory",
         .body = [] { outOfMemory(); },
         .logEntries = "\r\n" + kStamp + " There is not enough memory to continue\\.\r\n",
         .rows = {{11, "There is not enough memory to continue."},
                  {12, "Please either reduce your memory requirements"},
                  {13, "or install more memory, and try again."},
                  {14, kUnexpected}},
         .outerAttr = 0x5E},
        {.name = "operator new out of memory",
         .body = [] { std::get_new_handler()(); },  // what a failed operator new calls
         .logEntries = "\r\n" + kStamp + " There is not enough memory to continue\\.\r\n",
         .rows = {{11, "There is not enough memory to continue."}, {14, kUnexpected}},
         .outerAttr = 0x5E},
        {.name = "monochrome",
         .body = [] { fatalError("mono"); },
         .colour = 0,
         .logEntries = "\r\n" + kStamp + " mono\r\n",
         .rows = {{11, "mono"}},
         .outerAttr = 0x8F,
         .innerAttr = 0x0F,
         .insideAttr = 0x0F},
        {.name = "the log cannot be opened",
         .body = [] { fatalError("no log"); },
         .logIsDirectory = true,
         .logEntries = "",
         .rows = {{11, "no log"}, {12, "(Can't open VRLCAT.OUT)"}, {14, kUnexpected}}},
        {.name = "an error while the first is shown: the reboot notice",
         .body =
             [] {
                 afterLogHook = secondError;
                 fatalError("first");
             },
         .exitCode = 80,
         .logEntries = "\r\n" + kStamp + " first\r\n",
         .rows = {{11, "first"},
                  {12, "                One moment please..."},
                  {13, "         \x10\x10\x10 YOU SHOULD REBOOT YOUR COMPUTER \x11\x11\x11"}}},
        {.name = "memory exhausted while the first error is shown",
         .body =
             [] {
                 afterLogHook = memoryGone;
                 fatalError("first");
             },
         .exitCode = 80,
         .logEntries = "\r\n" + kStamp + " first\r\n",
         .rows = {{13, "         \x10\x10\x10 YOU SHOULD REBOOT YOUR COMPUTER \x11\x11\x11"}}},
    };
    return all;
}

TEST(Fatal, EndToEnd) {
    for (const FatalCase& c : cases()) {
        SCOPED_TRACE(c.name);
        e2e::TempTree tree;
        const std::string old = "\r\n01-JAN-97 00:00:01 an older entry\r\n";
        // A directory in the log's place makes opening it for writing fail, even for a user whom
        // file permissions do not stop.
        if (c.logIsDirectory)
            tree.mkdir("VRLCAT.OUT");
        else
            tree.write("VRLCAT.OUT", old);
        // The statement runs in its own process, so its working directory, settings and
        // afterLogHook do not reach the next case. The empty pattern accepts whatever the child
        // prints to stderr.
        EXPECT_EXIT(child(tree.root, c.colour, c.body), ::testing::ExitedWithCode(c.exitCode), "");

        if (!c.logIsDirectory) {
            const std::string log = e2e::readFile(tree / "VRLCAT.OUT");
            // Has to stop the test before the next substr, which throws when the log is shorter
            // than the old entry.
            ASSERT_EQ(log.substr(0, old.size()), old);  // appended, never truncated
            EXPECT_TRUE(std::regex_match(log.substr(old.size()), std::regex(c.logEntries)))
                << log.substr(old.size());
        }

        const screen::Image s{e2e::readFile(tree / "screen.bin")};
        ASSERT_EQ(s.bytes.size(), 4000u);
        EXPECT_TRUE(std::regex_match(s.text(12, 10, 18), std::regex(kStamp))) << s.text(12, 10, 18);
        for (auto& [row, text] : c.rows)
            EXPECT_EQ(s.text(12, row, text.size()), text) << "row " << row;

        // The box at columns 7-73, rows 8-16. Text goes only inside the window (columns
        // 12-70), so the interior's first two columns still show the image.
        for (int r = 0; r < 9; ++r)
            for (int col = 0; col < 67; ++col) {
                auto [ch, attr] = boxCell(col, r);
                // Box columns 3 and 4 are screen columns 10 and 11. Column 5 is screen column 12,
                // where the text window begins, so the interior is skipped from there on.
                if (attr == 0x4F && col > 4) continue;
                // The attributes from boxCell() serve as names for the three zones: in the
                // monochrome case 0xDE becomes 0x8F, and both 0x4E and 0x4F become 0x0F.
                const uint8_t want = attr == 0xDE   ? c.outerAttr
                                     : attr == 0x4E ? c.innerAttr
                                                    : c.insideAttr;
                EXPECT_EQ(s.attr(7 + col, 8 + r), want) << "box " << col << "," << r;
                EXPECT_EQ(s.ch(7 + col, 8 + r), ch) << "box " << col << "," << r;
            }
        // Holds in the monochrome case too, where the interior around the text is 0x0F.
        EXPECT_EQ(s.attr(12, 11), 0x4F);  // the message, in bright white on red
        // The shadow: the row below from column 9, the two columns right from row 9.
        for (auto [col, row] :
             std::vector<std::pair<int, int>>{{9, 17}, {73, 17}, {74, 9}, {75, 17}})
            EXPECT_EQ(s.attr(col, row), 0x07) << col << "," << row;
        // Cells just outside the shadow: left of its row, above its columns, right of them and
        // below its row. They keep the 0x1F of the cleared screen.
        for (auto [col, row] : std::vector<std::pair<int, int>>{{8, 17}, {74, 8}, {76, 9}, {9, 18}})
            EXPECT_EQ(s.attr(col, row), 0x1F) << col << "," << row;

        const std::string trace = e2e::readFile(tree / "trace.txt");
        EXPECT_NE(trace.find("cursor 1\n"), std::string::npos);
        EXPECT_NE(trace.find("exit " + std::to_string(c.exitCode) + "\n"), std::string::npos);
    }
}

}  // namespace
