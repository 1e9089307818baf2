// Packed dates and times and their texts.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "support/datetime.h"

namespace {

// Packs known dates and times into 16-bit words and compares the texts made from them, then checks
// that the current packed date and time agree with the local clock. The tests' expected values are
// built by the two helpers here, with the year counted from 1980.
constexpr uint16_t packDate(unsigned y, unsigned m, unsigned d) {
    return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d);
}
// Seconds are stored halved, so an odd second is lost: 37 becomes 18 and reads back as 36.
constexpr uint16_t packTime(unsigned h, unsigned m, unsigned s) {
    return static_cast<uint16_t>((h << 11) | (m << 5) | (s / 2));
}

TEST(DateTime, Texts) {
    struct Case {
        uint16_t date;
        const char* mdy;
        const char* dmy;
    };
    // Fields are not range-checked: month 0 gives 000, months 13 and 15 give XXX. A zero date is
    // empty in the first form only.
    const std::vector<Case> cases = {
        {packDate(1997, 9, 8), "09/08/97", "08-SEP-97"},
        {packDate(2000, 1, 1), "01/01/00", "01-JAN-00"},
        {packDate(2026, 12, 31), "12/31/26", "31-DEC-26"},
        {packDate(2107, 15, 31), "15/31/07", "31-XXX-07"},
        {0, "", "00-000-80"},
        {packDate(1980, 13, 0), "13/00/80", "00-XXX-80"},
        {packDate(1980, 0, 5), "00/05/80", "05-000-80"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(dateText(c.date), c.mdy) << c.date;
        EXPECT_STREQ(dateTextWithMonthName(c.date), c.dmy) << c.date;
    }
    EXPECT_STREQ(timeText(packTime(14, 5, 37)), "14:05:36");
    EXPECT_STREQ(timeText(0), "00:00:00");
    EXPECT_STREQ(timeText(0xFFFF), "31:63:62");
    // Each text has its own buffer.
    const char* a = dateText(packDate(1997, 9, 8));
    const char* b = dateTextWithMonthName(packDate(1997, 9, 8));
    const char* t = timeText(packTime(1, 2, 4));
    EXPECT_STREQ(a, "09/08/97");
    EXPECT_STREQ(b, "08-SEP-97");
    EXPECT_STREQ(t, "01:02:04");
}

TEST(DateTime, NowIsTheLocalClock) {
    // The clock may tick during the calls, so samples from both sides are kept and matching either
    // one is enough.
    std::time_t before = std::time(nullptr);
    uint16_t d = packedDateNow(), t = packedTimeNow();
    std::time_t after = std::time(nullptr);
    std::tm lo{}, hi{};
    localtime_r(&before, &lo);
    localtime_r(&after, &hi);
    bool matches = false;
    for (const std::tm& tm : {lo, hi}) {
        // Date and time must both match the same sample.
        matches |=
            d == packDate(static_cast<unsigned>(tm.tm_year + 1900),
                          static_cast<unsigned>(tm.tm_mon + 1),
                          static_cast<unsigned>(tm.tm_mday)) &&
            t == packTime(static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                          static_cast<unsigned>(tm.tm_sec));
    }
    EXPECT_TRUE(matches);
}

}  // namespace
