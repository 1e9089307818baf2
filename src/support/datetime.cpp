// Packed DOS dates and times and their texts.
#include "support/datetime.h"

#include <cstdio>
#include <ctime>

namespace {

// Packs the local clock into 16-bit date and time words and turns such words into text. Each text
// function fills and returns its own static buffer, so a result holds only until the next call of
// that same function.
char dateBuf[9];
char timeBuf[9];
char longDateBuf[10];

// Sixteen entries because the month field has four bits: 0 and 13 to 15 still index inside the
// table.
const char kMonths[16][4] = {"000", "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
                             "AUG", "SEP", "OCT", "NOV", "DEC", "XXX", "XXX", "XXX"};

unsigned dayOf(uint16_t d) { return d & 0x1Fu; }
unsigned monthOf(uint16_t d) { return (d >> 5) & 0x0Fu; }
// The field counts years from 1980 and the century is dropped: 17 gives 1997, then 97; 20 gives
// 00.
unsigned yearOf(uint16_t d) { return ((d >> 9) + 1980u) % 100u; }

std::tm now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

uint16_t packedDateNow() {
    std::tm tm = now();
    unsigned year = static_cast<unsigned>(tm.tm_year + 1900 - 1980) & 0x7Fu;
    return static_cast<uint16_t>((year << 9) |
                                 ((static_cast<unsigned>(tm.tm_mon + 1) & 0x0Fu) << 5) |
                                 (static_cast<unsigned>(tm.tm_mday) & 0x1Fu));
}

uint16_t packedTimeNow() {
    std::tm tm = now();
    // Seconds are halved to fit five bits, so 37 is stored as 18 and timeText shows 36.
    return static_cast<uint16_t>(((static_cast<unsigned>(tm.tm_hour) & 0x1Fu) << 11) |
                                 ((static_cast<unsigned>(tm.tm_min) & 0x3Fu) << 5) |
                                 ((static_cast<unsigned>(tm.tm_sec) / 2u) & 0x1Fu));
}

const char* dateText(uint16_t packedDate) {
    if (packedDate == 0) {
        dateBuf[0] = '\0';
        return dateBuf;
    }
    std::snprintf(dateBuf, sizeof dateBuf, "%02u/%02u/%02u", monthOf(packedDate), dayOf(packedDate),
                  yearOf(packedDate));
    return dateBuf;
}

const char* timeText(uint16_t packedTime) {
    std::snprintf(timeBuf, sizeof timeBuf, "%02u:%02u:%02u", (packedTime >> 11) & 0x1Fu,
                  (packedTime >> 5) & 0x3Fu, (packedTime & 0x1Fu) * 2u);
    return timeBuf;
}

const char* dateTextWithMonthName(uint16_t packedDate) {
    // Zero has no special case here, unlike in dateText: it gives "00-000-80".
    std::snprintf(longDateBuf, sizeof longDateBuf, "%02u-%s-%02u", dayOf(packedDate),
                  kMonths[monthOf(packedDate)], yearOf(packedDate));
    return longDateBuf;
}
