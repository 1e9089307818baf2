// The cursor at exit: the last picture stays on the screen, and the shell's next output
// starts at the start of a line below it, covering nothing: after a normal run, after
// Esc, after a fatal error box, after a signal; on terminals of 25 rows, taller, and one
// so short that the picture reaches its bottom.
#include <algorithm>

#include "platform/video.h"
#include "terminal/pane.h"
#include "terminal/run_tree.h"

using namespace pane;
using e2e::contains;
using e2e::lines;
using runtree::Demo;

namespace {

enum class End { Normal, Esc, Fatal, Signal };

// The rows of a 4000-byte screen image as the terminal shows them (trailing blanks dropped).
std::vector<std::string> imageRows(const std::string& image, std::size_t cols) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < 25 && image.size() == 4000; ++r) {
        std::string row;
        for (std::size_t c = 0; c < cols && c < 80; ++c)
            row += plat::cp437ToUtf8(static_cast<uint8_t>(image[(r * 80 + c) * 2]));
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

TEST(CursorAtExit, TheShellGoesOnBelowThePicture) {
    if (!pane::tmuxAvailable()) GTEST_SKIP() << "tmux not installed";
    struct Case {
        const char* name;
        int rows;
        End end;
        int status;
    } const cases[] = {
        {.name = "normal run, 25 rows", .rows = 25, .end = End::Normal, .status = 0},
        {.name = "normal run, 30 rows", .rows = 30, .end = End::Normal, .status = 0},
        {.name = "normal run, picture to the bottom", .rows = 18, .end = End::Normal, .status = 0},
        {.name = "Esc, 25 rows", .rows = 25, .end = End::Esc, .status = 0},
        {.name = "fatal error box, 25 rows", .rows = 25, .end = End::Fatal, .status = 90},
        {.name = "fatal error box, 30 rows", .rows = 30, .end = End::Fatal, .status = 90},
        {.name = "SIGINT, 25 rows", .rows = 25, .end = End::Signal, .status = 130},
        {.name = "SIGINT, 30 rows", .rows = 30, .end = End::Signal, .status = 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane pane(80, c.rows);
        ASSERT_TRUE(pane.ready());
        Demo demo;
        if (c.end == End::Esc || c.end == End::Signal) demo.waitingMem();
        if (c.end == End::Fatal) std::remove((demo.tree / "inst/QXSZORVA.MSG").c_str());
        // Old lines below the picture: the shell's output before the run.
        pane.type("for i in $(seq 40); do echo old-line-$i; done");
        ASSERT_TRUE(pane.waitFor("old-line-40"));
        const std::string dump = (demo.tree / "sync/screen.bin").string();
        pane.runJob(demo.prefix("VRLDIAG_SCREEN_DUMP=" + pane::quoted(dump) + " ") +
                        pane::quoted(VRLDIAG_BIN),
                    false);
        if (c.end == End::Esc || c.end == End::Signal) {
            ASSERT_TRUE(waitUntil([&] { return demo.ready(); })) << pane.screen();
            pane.keys(c.end == End::Esc ? "Escape" : "C-c");
            demo.go();
        }
        Job job = pane.finish();
        ASSERT_TRUE(job.finished) << pane.screen();
        EXPECT_EQ(job.status, c.status);
        EXPECT_EQ(job.modeAfter, job.modeBefore);
        if (c.end == End::Esc) {  // seen after MEM: the add-on tools never ran
            EXPECT_FALSE(demo.has("NETCHK.LOG"));
        }

        const std::vector<std::string> shown = lines(pane.screen());
        const std::vector<std::string> picture = imageRows(e2e::readFile(dump), 80);
        ASSERT_EQ(picture.size(), 25u);
        std::size_t first = picture.size(),
                    last = 0;  // the rows that show anything, as far as shown
        for (std::size_t r = 0; r < picture.size() && r < static_cast<std::size_t>(c.rows); ++r) {
            if (picture[r].empty()) continue;
            first = std::min(first, r);
            last = r;
        }
        ASSERT_LT(first, picture.size());
        // The picture stands where it was drawn, or higher only when it reached the bottom
        // (the lines below it then scroll it up).
        std::size_t top = 0;
        while (top < shown.size() && shown[top] != picture[first]) ++top;
        ASSERT_LT(top, shown.size()) << "the picture is gone\n" << pane.screen();
        ASSERT_LE(top, first);
        const std::size_t up = first - top;
        if (last + 1 < static_cast<std::size_t>(c.rows)) {
            EXPECT_EQ(up, 0u) << pane.screen();
        }
        for (std::size_t r = std::max(first, up); r <= last; ++r)
            EXPECT_EQ(shown[r - up], picture[r]) << "row " << r << " was written over\n"
                                                 << pane.screen();
        std::size_t after = 0;
        while (after < shown.size() && shown[after].find("AFTER-RUN") == std::string::npos) ++after;
        ASSERT_LT(after, shown.size()) << pane.screen();
        EXPECT_EQ(shown[after], "AFTER-RUN")
            << "the shell's output does not start a line of its own\n"
            << pane.screen();
        EXPECT_GT(after, last - up) << "the shell's output is inside the picture\n"
                                    << pane.screen();
        for (const std::string& l : shown)
            EXPECT_EQ(l.find("old-line"), std::string::npos) << pane.screen();
    }
}

}  // namespace
