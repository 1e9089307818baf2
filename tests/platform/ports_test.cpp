// The emulated UART banks and the trace of every port access.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "platform/ports.h"
#include "platform/settings.h"
#include "platform/trace.h"

namespace {

void useBanks(const char* list) {
    plat::Settings s;
    ASSERT_EQ(plat::parseSettings(
                  [&](const char* n) -> const char* {
                      return std::string(n) == "VRLDIAG_IOPORTS" ? list : nullptr;
                  },
                  "/", s),
              "");
    plat::mutableSettings() = s;
    plat::portsInit();
}

TEST(Ports, BankAccesses) {
    useBanks("3F8=16550A,2F8=8250,2E8=16550:rx,3E8=16450:err");
    struct Access {
        bool write;
        uint16_t port;
        uint8_t value;  // written, or expected when read
    };
    const Access steps[] = {
        {false, 0x3FD, 0x60}, {false, 0x2ED, 0x61}, {false, 0x3ED, 0x62},   // line status
        {false, 0x3FA, 0x01}, {false, 0x2FA, 0x01},                         // FIFOs off at start
        {false, 0x3FB, 0x00}, {false, 0x3F8, 0x00}, {false, 0x3FF, 0x00},   // registers start at 0
        {true, 0x3FF, 0x5A},  {false, 0x3FF, 0x5A},                         // scratch reads back
        {true, 0x3FB, 0x83},  {false, 0x3FB, 0x83}, {false, 0x2FB, 0x00},   // banks are apart
        {true, 0x3FD, 0x00},  {false, 0x3FD, 0x60},                         // line status stays
        {true, 0x3FA, 0xC7},  {false, 0x3FA, 0xC1},                         // 16550A FIFOs on
        {true, 0x2EA, 0x01},  {false, 0x2EA, 0x81},                         // 16550
        {true, 0x2FA, 0x07},  {false, 0x2FA, 0x01},                         // 8250 has none
        {true, 0x3EA, 0x01},  {false, 0x3EA, 0x01},                         // nor has 16450
        {true, 0x3FA, 0x06},  {false, 0x3FA, 0x01},                         // bit 0 clear: off
        {false, 0x3F7, 0xFF}, {false, 0x400, 0xFF}, {false, 0x0000, 0xFF},  // no UART there
        {true, 0x3F7, 0x12},  {false, 0x3F7, 0xFF},
    };
    for (const Access& a : steps) {
        if (a.write)
            plat::portOut(a.port, a.value);
        else
            EXPECT_EQ(plat::portIn(a.port), a.value) << std::hex << a.port;
    }
}

TEST(Ports, NoneReadsFFAndEveryAccessIsTraced) {
    e2e::TempTree t;
    plat::mutableSettings() = plat::Settings();
    plat::portsInit();
    plat::traceOpen((t / "trace").c_str());
    plat::portOut(0x3FB, 0x01);
    EXPECT_EQ(plat::portIn(0x3FD), 0xFF);
    plat::portOut(0x61, 0xAB);
    plat::portIn(0x2F8);
    plat::traceClose();
    EXPECT_EQ(e2e::traceLines(t / "trace"),
              (std::vector<std::string>{"out 03FB 01", "in 03FD FF", "out 0061 AB", "in 02F8 FF"}));
}

}  // namespace
