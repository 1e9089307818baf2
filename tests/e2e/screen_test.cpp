// The progress window as the screen image holds it after a run.
#include <gtest/gtest.h>

#include "install.h"
#include "screen_image.h"

namespace {

using Screen = screen::Image;

e2e::TempTree server() { return inst::dosServer({{"BBSTTL", "Screen Board"}}); }

void checkFrame(const Screen& s) {
    for (int row = 6; row <= 18; ++row) {
        EXPECT_EQ(s.ch(11, row), 0xDB) << row;
        EXPECT_EQ(s.attr(11, row), 0x1B) << row;
        EXPECT_EQ(s.ch(70, row), 0xDB) << row;
        EXPECT_EQ(s.attr(70, row), 0x1B) << row;
    }
    EXPECT_TRUE(s.filled(6, 12, 69, 0xDF, 0x1B));
    EXPECT_TRUE(s.filled(7, 12, 29, ' ', 0x1B));
    EXPECT_EQ(s.text(30, 7, 21), "Running Diagnostic...");
    EXPECT_TRUE(s.inAttribute(7, 30, 50, 0x1F));
    EXPECT_TRUE(s.filled(7, 51, 69, ' ', 0x1F));
    EXPECT_TRUE(s.filled(8, 12, 69, 0xC4, 0x1B));
    EXPECT_TRUE(s.filled(16, 12, 69, 0xC4, 0x1B));
    EXPECT_TRUE(s.filled(18, 12, 69, 0xDC, 0x1B));
    EXPECT_EQ(s.text(12, 17, 6), " Overa");
    EXPECT_EQ(s.attr(12, 17), 0x1B);
    EXPECT_TRUE(s.inAttribute(17, 13, 69, 0x1F));
}

const char* const titles[6] = {" Analyzing system", "   Hardware Setup", " Diagnosing ports",
                               " Checking options", "  Internet Search", "DOS Configuration"};

TEST(Screen, ProgressWindowAfterACompletedRun) {
    e2e::TempTree t = server();
    inst::Outcome o = inst::runAuto(t);
    ASSERT_EQ(o.result.exitCode, 0);
    ASSERT_EQ(o.screen.size(), 4000u);
    Screen s{o.screen};
    checkFrame(s);
    for (int k = 0; k < 6; ++k) {
        int row = 9 + k;
        EXPECT_TRUE(s.filled(row, 12, 13, ' ', 0x1B)) << row;
        EXPECT_EQ(s.text(14, row, 17), titles[k]);
        EXPECT_TRUE(s.inAttribute(row, 14, 30, 0x1F)) << row;
        EXPECT_TRUE(s.filled(row, 33, 67, 0xFE, 0x1B)) << row;
        EXPECT_TRUE(s.filled(row, 68, 69, ' ', 0x1B)) << row;
    }
    EXPECT_TRUE(s.filled(15, 12, 69, ' ', 0x1B));
    EXPECT_EQ(s.text(18, 17, 44), "    Getting CONFIG.SYS, AUTOEXEC.BAT etc.   ");
}

TEST(Screen, EscAfterTheHardwareSetupLeavesItsMarks) {
    e2e::TempTree t = server();
    // Three keys dropped at the first three checks; the Esc is seen right after the
    // hardware setup, whose sixteen marks stand on its empty bar.
    inst::Outcome o = inst::runAuto(t, {}, "xyz\x1b");
    ASSERT_EQ(o.result.exitCode, 0);
    ASSERT_EQ(o.screen.size(), 4000u);
    Screen s{o.screen};
    checkFrame(s);
    EXPECT_TRUE(s.filled(9, 33, 67, 0xFE, 0x1B));
    EXPECT_EQ(s.text(14, 10, 17), titles[1]);
    EXPECT_TRUE(s.filled(10, 33, 48, 0xFE, 0x1B));
    EXPECT_TRUE(s.filled(10, 49, 67, 0xFE, 0x17));
    EXPECT_TRUE(s.filled(11, 12, 69, ' ', 0x1B));
    EXPECT_EQ(s.text(18, 17, 43), "        Scanning channel groups 1-16       ");
    EXPECT_NE(o.report.find("Hardware Setup"), std::string::npos);
    EXPECT_EQ(o.report.rfind(e2e::crlf("\n\n*** Output terminated by user ***\n\n")),
              o.report.size() - e2e::crlf("\n\n*** Output terminated by user ***\n\n").size());
}

// An Esc seen at a check leaves the running block's row as it stood: its title, its empty
// bar with the marks drawn so far, the blocks before it full and the rows after it blank.
TEST(Screen, EscLeavesTheRunningBlockAsItStood) {
    std::string none;
    for (int n = 2; n <= 16; ++n) none += "Option GROUP" + std::to_string(n) + " {<NONE>}\r\n";
    struct Case {
        const char* name;
        bool equinox;  // group 1 on Equinox hardware, EQXSST.MSG present
        std::string keys;
        int running;          // block whose row is left half done
        int marks;            // marks on its bar
        std::string working;  // the working line from screen column 18
    };
    const Case cases[] = {
        {"Esc before the first check", false, "\x1b", 0, 0,
         "         Getting overall system info      "},
        // The Equinox text stands over the end of the hardware setup's working text,
        // and the check before the Equinox section sees the Esc.
        {"Esc after the Equinox text", true, "abcd\x1b", 1, 16,
         "        Found Equinox: writing setup info  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t = server();
        if (c.equinox) {
            t.write("QXSZORVA.MSG",
                    inst::optionFile({{"GROUP1", "MODEM"}, {"HTYPE1", "EQXSST"}}) + none);
            t.write("EQXSST.MSG", inst::optionFile({{"EQXMEM", "D000"}}));
        }
        inst::Outcome o = inst::runAuto(t, {}, c.keys);
        ASSERT_EQ(o.result.exitCode, 0);
        ASSERT_EQ(o.screen.size(), 4000u);
        Screen s{o.screen};
        checkFrame(s);
        for (int k = 0; k < c.running; ++k) EXPECT_TRUE(s.filled(9 + k, 33, 67, 0xFE, 0x1B)) << k;
        int row = 9 + c.running;
        EXPECT_EQ(s.text(14, row, 17), titles[c.running]);
        EXPECT_TRUE(s.filled(row, 33, 32 + c.marks, 0xFE, 0x1B));
        EXPECT_TRUE(s.filled(row, 33 + c.marks, 67, 0xFE, 0x17));
        for (int r = row + 1; r <= 15; ++r) EXPECT_TRUE(s.filled(r, 12, 69, ' ', 0x1B)) << r;
        EXPECT_EQ(s.text(18, 17, c.working.size()), c.working);
        const std::string note = e2e::crlf("\n\n*** Output terminated by user ***\n\n");
        ASSERT_GE(o.report.size(), note.size());
        EXPECT_EQ(o.report.substr(o.report.size() - note.size()), note);
        EXPECT_EQ(o.report.find("Equinox"), std::string::npos);
    }
}

}  // namespace
