// The all-ports scan probes its two lists in order, repeated ports included.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/ports.h"
#include "platform/settings.h"
#include "sections/sections.h"

namespace {

// The test puts an emulated 16550A at each port named in two lists, runs writeAllPorts and
// compares the whole report with text built from the same lists. ports() turns a list into numbers
// and keeps order and repeats, so the expected text has one line per entry. The emulated ports
// live in shared settings, so portsInit() follows each change to them, and the test empties them
// again at the end.
const char* const firstList =
    "100 108 110 118 120 128 130 138 140 148 150 158 160 168 170 178 180 188 190 198 "
    "200 208 210 218 220 228 230 238 240 248 250 258 260 268 270 278 "
    "2C0 2C8 2D0 2D8 280 288 290 298 "
    "300 308 310 318 320 328 330 338 340 348 350 358 360 368 370 378 380 388 "
    "388 390 398 3A0 3A8 3E0 2E0 3A0";
const char* const secondList =
    "640 A40 E40 1240 1640 1A40 1E40 650 A50 E50 1250 1650 1A50 1E50 "
    "660 A60 E60 1260 1660 1A60 1E60 670 A70 E70 1270 1670 1A70 1E70 "
    "2240 2640 2A40 2E40 2240 2640 2A40 2E40 2250 2650 2A50 2E50 2250 2650 2A50 2E50 "
    "2260 2660 2A60 2E60 2260 2660 2A60 2E60 3F8 2F8 3E8 2E8 2F0";

std::vector<unsigned> ports(const char* list) {
    std::vector<unsigned> v;
    std::istringstream in(list);
    // The words carry no prefix, so base 16 has to be given: 2C0 becomes 704, where base 10 would
    // stop at the C.
    for (std::string w; in >> w;) v.push_back(static_cast<unsigned>(std::stoul(w, nullptr, 16)));
    return v;
}

TEST(AllPorts, EveryEntryOfBothListsInOrder) {
    const std::vector<unsigned> first = ports(firstList), second = ports(secondList);
    ASSERT_EQ(first.size(), 70u);
    ASSERT_EQ(second.size(), 57u);
    // A 16550A at every port of the lists.
    std::set<unsigned> distinct(first.begin(), first.end());
    distinct.insert(second.begin(), second.end());
    plat::Settings& s = plat::mutableSettings();
    s.ports = plat::PortMode::Banks;
    s.banks.clear();
    // The set gives a port one bank even when a list names it twice: 388 stands twice in the first
    // list, so it has one UART but two lines in the expected report.
    for (unsigned p : distinct)
        s.banks.push_back({static_cast<uint16_t>(p), plat::UartModel::U16550A, 0x60});
    plat::portsInit();

    std::string want = "\n\nPorts on system\n----------------\n";
    char line[64];
    for (unsigned p : first) {
        std::snprintf(line, sizeof line, "\nUART detected at %04X -\t16550 detected", p);
        want += line;
    }
    for (unsigned p : second) {
        // Lines for the second list end in a full stop; those for the first do not.
        std::snprintf(line, sizeof line, "\nUART detected at %04X -\t16550 detected.", p);
        want += line;
    }
    want += "\n\n";

    Installation server{.kind = InstallationKind::DosServer};
    {
        Report report(std::tmpfile());
        ASSERT_TRUE(report.isOpen());
        writeAllPorts(report, server);
        EXPECT_EQ(e2e::readStream(report.stream()), want);
    }

    // The NT server touches no port and says why.
    Report report(std::tmpfile());
    writeAllPorts(report, Installation{.kind = InstallationKind::NtServer});
    EXPECT_EQ(e2e::readStream(report.stream()),
              "\n\nPorts on system\n----------------\n\nNot applicable on an NT system.\n\n");
    s.banks.clear();
    s.ports = plat::PortMode::None;
    plat::portsInit();
}

}  // namespace
