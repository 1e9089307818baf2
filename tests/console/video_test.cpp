// Video set-up, cursor shapes, the set-up guard and the bounded screen copies.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "console/boxes.h"
#include "console_fixture.h"
#include "e2e_support.h"
#include "platform/dosfs.h"
#include "platform/trace.h"

using namespace contest;

namespace {

TEST_F(ConsoleTest, CursorShapesAndTheirHistory) {
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("vrl-cursor-" + std::to_string(getpid()));
    plat::traceOpen(path.c_str());
    struct Step {
        int set;  // shape to set, or -1 for restoreCursorShape
        int16_t shape;
        uint8_t start, end;
    };
    const std::vector<Step> steps = {
        {1, 1, 6, 7},  {0, 0, 0x20, 0},  {2, 2, 4, 7},  {2, 2, 4, 7},  // set again: still a line
        {-1, 2, 4, 7}, {-1, 0, 0x20, 0}, {-1, 1, 6, 7},                // back through the history
        {7, 7, 6, 7},  // outside the table: the normal cursor
    };
    for (const Step& s : steps) {
        if (s.set >= 0)
            setCursorShape(static_cast<int16_t>(s.set));
        else
            restoreCursorShape();
        uint8_t start, end;
        plat::biosGetCursorType(&start, &end);
        EXPECT_EQ(cursorShape, s.shape);
        EXPECT_EQ(start, s.start);
        EXPECT_EQ(end, s.end);
    }
    plat::traceClose();
    EXPECT_EQ(e2e::readFile(path),
              "cursor 1\ncursor 0\ncursor 2\ncursor 2\ncursor 2\ncursor 0\ncursor 1\ncursor 7\n");
    fs::remove(path);
}

TEST_F(ConsoleTest, HistoryHoldsNineShapes) {
    for (int i = 0; i < 12; ++i) setCursorShape(static_cast<int16_t>(i % 3));
    // current 2; history 1 0 2 1 0 2 1 0 2
    const int16_t expected[9] = {1, 0, 2, 1, 0, 2, 1, 0, 2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(shapeHistory[i], expected[i]) << i;
    for (int i = 0; i < 10; ++i) restoreCursorShape();
    EXPECT_EQ(cursorShape, 2);  // the oldest entry stays in the last places
    EXPECT_EQ(shapeHistory[8], 2);
}

// Mode 7 is asked once per process, so it is tried in a child.
void modeSevenChild() {
    plat::mutableSettings().videoMode = 7;
    setupVideo();
    bool ok = screenSegment() == 0xB000 && detectColourMode() == 0;
    setCursorShape(1);
    uint8_t start, end;
    plat::biosGetCursorType(&start, &end);
    ok = ok && start == 11 && end == 12;
    plat::mutableSettings().videoMode = 3;  // the segment is remembered: no second query
    ok = ok && screenSegment() == 0xB000;
    _exit(ok ? 0 : 1);
}

// Mode 7 is asked once per process, so it is tried in a fresh child.
TEST(VideoMode, MonochromeModeSeven) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(modeSevenChild(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleTest, ColourModeIsDetectedFromTheSegment) {
    EXPECT_EQ(screenSegment(), 0xB800);
    colourDisplay = 0;
    EXPECT_EQ(detectColourMode(), 1);
    EXPECT_EQ(colourDisplay, 1);
}

TEST_F(ConsoleTest, GuardWarnsOncePerCallAfterRelease) {
    char* before = formatBuffer;
    setupVideo();
    EXPECT_EQ(formatBuffer, before);  // a second set-up keeps the buffer
    releaseVideo();
    EXPECT_EQ(videoPointer, nullptr);
    EXPECT_EQ(formatBuffer, nullptr);
    ::testing::internal::CaptureStderr();
    writeScreenByte(0, 'W');
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "WARNING: VIDEO NOT INITIALIZED PROPERLY\n\a");
    EXPECT_EQ(charAt(0, 0), 'W');  // the operation still works
    ::testing::internal::CaptureStderr();
    writeScreenByte(2, 'X');
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ConsoleTest, FormattedOutputGuardLooksAtTheFormatBuffer) {
    releaseVideo();
    setupGuard();  // video pointer back, format buffer too: no warning for printHere
    ::testing::internal::CaptureStderr();
    printHere("ok");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    releaseVideo();
    videoPointer = plat::videoMemory();
    ::testing::internal::CaptureStderr();
    printHere("ok");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "WARNING: VIDEO NOT INITIALIZED PROPERLY\n\a");
    EXPECT_NE(formatBuffer, nullptr);
}

TEST_F(ConsoleTest, SaveAndRestoreTheWholeScreen) {
    for (int i = 0; i < plat::kScreenBytes; ++i) cells()[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> saved(plat::kScreenBytes);
    saveScreenBytes(saved.data(), 0, plat::kScreenBytes);
    fillScreen(' ', 0x07);
    restoreScreenBytes(saved.data(), 0, plat::kScreenBytes);
    for (int i = 0; i < plat::kScreenBytes; ++i) ASSERT_EQ(cells()[i], static_cast<uint8_t>(i * 7));
}

TEST_F(ConsoleTest, MovesWithinTheScreenDoNotSmear) {
    for (int r = 0; r < 25; ++r) cells()[r * 160] = static_cast<uint8_t>('A' + r);
    moveScreenBytes(160, 0, 3840);  // one row up
    for (int r = 0; r < 24; ++r) EXPECT_EQ(charAt(0, r), 'A' + r + 1);
    moveScreenBytes(0, 160, 3840);  // one row down
    for (int r = 1; r < 25; ++r) EXPECT_EQ(charAt(0, r), 'A' + r);
}

// Copies that reach past the 4000 bytes are cut at the screen's end.
TEST_F(ConsoleTest, CopiesPastTheEndAreClipped) {
    struct Copy {
        const char* name;
        uint16_t offset, count;
        int copied;
    };
    const std::vector<Copy> copies = {
        {.name = "inside", .offset = 3990, .count = 10, .copied = 10},
        {.name = "past the end", .offset = 3990, .count = 100, .copied = 10},
        {.name = "offset past the end", .offset = 4000, .count = 5, .copied = 0},
        {.name = "huge", .offset = 65535, .count = 65535, .copied = 0},
    };
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(200, 0xAA);
        saveScreenBytes(buffer.data(), c.offset, c.count);
        int changed = 0;
        for (uint8_t b : buffer) changed += b != 0xAA;
        EXPECT_EQ(changed, c.copied);
        std::vector<uint8_t> source(200, 0x55);
        restoreScreenBytes(source.data(), c.offset, c.count);  // ASan: no overrun
    }
    EXPECT_EQ(cells()[3999], 0x55);
    cells()[3999] = 0x11;
    moveScreenBytes(3999, 0, 500);
    EXPECT_EQ(cells()[0], 0x11);
    EXPECT_EQ(cells()[1], 0x07);
    moveScreenBytes(0, 3999, 500);
    EXPECT_EQ(readScreenByte(4000), 0);
    writeScreenByte(4000, 1);  // ignored
}

// The screen image written at exit: the 4000 bytes as they stand, or a message naming the
// setting when the file cannot be written.
TEST_F(ConsoleTest, ScreenDump) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vrl-dump-" + std::to_string(getpid()));
    fs::create_directories(dir);
    cells()[0] = 'S';
    cells()[3999] = 0x4E;
    struct Dump {
        fs::path path;
        bool written;
    };
    for (const Dump& d :
         {Dump{dir / "screen.bin", true}, Dump{dir / "none" / "screen.bin", false}}) {
        SCOPED_TRACE(d.path.string());
        plat::mutableSettings().screenDump = d.path.string();
        ::testing::internal::CaptureStderr();
        plat::writeScreenDump();
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (d.written) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(e2e::readFile(d.path),
                      std::string(reinterpret_cast<const char*>(cells()), 4000));
        } else {
            EXPECT_EQ(err, "vrldiag: VRLDIAG_SCREEN_DUMP: cannot write " + d.path.string() + "\n");
        }
    }
    plat::mutableSettings().screenDump.clear();
    fs::remove_all(dir);
}

TEST(MoveBytes, OverlapBothWaysAndZero) {
    char text[] = "abcdef";
    moveBytes(text, text + 2, 4);
    EXPECT_STREQ(text, "ababcd");
    char text2[] = "abcdef";
    moveBytes(text2 + 2, text2, 4);
    EXPECT_STREQ(text2, "cdefef");
    moveBytes(nullptr, nullptr, 0);
}

}  // namespace

namespace {

// The caller's display kind sets colour or monochrome; Detect asks the video mode.
TEST_F(ConsoleTest, ColourChoiceFromTheDisplayKind) {
    struct Case {
        DisplayKind kind;
        int16_t before, colour;
    };
    const Case cases[] = {
        {.kind = DisplayKind::Colour, .before = 0, .colour = 1},
        {.kind = DisplayKind::Mono, .before = 1, .colour = 0},
        {.kind = DisplayKind::Detect, .before = 0, .colour = 1},  // segment 0xB800
    };
    for (const Case& c : cases) {
        colourDisplay = c.before;
        chooseColourMode(c.kind);
        EXPECT_EQ(colourDisplay, c.colour) << static_cast<int>(c.kind);
    }
}

}  // namespace
