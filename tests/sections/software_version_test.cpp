// The software version line comes from the time of day of VRLKRN.DLL's stamp.
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <string>

#include "e2e_support.h"
#include "platform/dosfs.h"
#include "sections/sections.h"

namespace {

// Gives a kernel file chosen modification times and checks the version line the report section
// makes from them. Each case writes the file, stamps it through this helper in local time, runs
// the section on a new report and compares the text. The test works in a temporary current
// directory and returns to the old one at the end.
void stamp(const e2e::fs::path& p, int year, int month, int day, int hh, int mm, int ss) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_sec = ss;
    // Lets mktime work out daylight saving for the date, so the given hour is not shifted in
    // summer.
    tm.tm_isdst = -1;
    utimbuf t{};
    t.actime = t.modtime = std::mktime(&tm);
    ASSERT_EQ(utime(p.c_str(), &t), 0);
}

TEST(SoftwareVersion, FromTheTimeOfDayOfTheStamp) {
    struct Case {
        int year, month, day, hh, mm, ss;
        const char* line;
    };
    // The hour becomes the part before the point, unpadded, and the minute two digits after it:
    // 3:07 gives 3.07.
    const Case cases[] = {
        {2026, 12, 22, 3, 7, 0, "   Software Version: 3.07\n"},
        {1997, 9, 8, 2, 10, 59,
         "   Software Version: 2.10\n"},  // the date and seconds play no part
        {2001, 1, 1, 14, 5, 30, "   Software Version: 14.05\n"},
        {2020, 6, 30, 0, 0, 0, "   Software Version: 0.00\n"},
        {2020, 6, 30, 23, 59, 58, "   Software Version: 23.59\n"},
    };
    char oldDir[4096];
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    e2e::TempTree t;
    ASSERT_EQ(chdir(t.root.c_str()), 0);
    plat::initDrives();
    for (const Case& c : cases) {
        t.write("vrlkrn.dll", "kernel");
        // Stamping comes after writing, which would otherwise set the time to now.
        stamp(t / "vrlkrn.dll", c.year, c.month, c.day, c.hh, c.mm, c.ss);
        Report report(std::tmpfile());
        writeSoftwareVersion(report);
        EXPECT_EQ(e2e::readStream(report.stream()), c.line);
        EXPECT_EQ(e2e::readFile(t / "vrlkrn.dll"), "kernel");
    }
    // Without the file, no line at all.
    e2e::fs::remove(t / "vrlkrn.dll");
    Report report(std::tmpfile());
    writeSoftwareVersion(report);
    EXPECT_EQ(e2e::readStream(report.stream()), "");
    ASSERT_EQ(chdir(oldDir), 0);
}

}  // namespace
