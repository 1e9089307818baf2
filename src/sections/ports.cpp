// Serial port probing: the standard ports, the ports of the hardware setup and the
// all-ports list, each UART found reported as a 16550 or not.
#include <cstdio>
#include <initializer_list>

#include "platform/ports.h"
#include "sections/sections.h"

namespace {

// UART registers relative to the base port.
constexpr uint16_t IIR_FCR = 2;  // interrupt identification (read) / FIFO control (write)
constexpr uint16_t LSR = 5;      // line status

constexpr uint8_t FCR_ENABLE_FIFO = 0x01;

uint16_t reg(uint16_t base, uint16_t offset) { return static_cast<uint16_t>(base + offset); }

// A UART's line status reads "transmitter holding register empty and transmitter empty",
// with or without a received byte; a floating bus reads 0xFF and an error bit rules it out.
bool uartPresent(uint16_t port) {
    uint8_t lsr = plat::portIn(reg(port, LSR));
    return lsr == 0x60 || lsr == 0x61;
}

// Enabling the FIFOs sets both FIFO bits of the IIR only on a 16550 whose FIFOs work
// (an early 16550 shows 10, an 8250 or 16450 neither). Nothing is restored afterwards.
bool fifoWorks(uint16_t port) {
    plat::portOut(reg(port, IIR_FCR), FCR_ENABLE_FIFO);
    uint8_t iir = plat::portIn(reg(port, IIR_FCR));
    return iir == 0xC1 || iir == 0xD1;
}

bool notApplicableOnNt(Report& report, const Installation& installation) {
    if (!installation.isNtServer()) return false;
    report.print("\nNot applicable on an NT system.\n\n");
    return true;
}

// The announcement is written between the line status read and the FIFO test.
void probeAndReport(Report& report, uint16_t port, const char* fifoNote) {
    if (!uartPresent(port)) return;
    report.print("\nUART detected at %04X -", static_cast<unsigned>(port));
    report.print("%s", fifoWorks(port) ? fifoNote : "\tNon-16550.");
}

const uint16_t standardPorts[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

struct PortLists {
    uint16_t first[70];
    uint16_t second[57];
    PortLists() {
        int n = 0;
        for (uint16_t p = 0x100; p <= 0x198; p += 8) first[n++] = p;
        for (uint16_t p = 0x200; p <= 0x278; p += 8) first[n++] = p;
        for (uint16_t p : std::initializer_list<uint16_t>{0x2C0, 0x2C8, 0x2D0, 0x2D8, 0x280, 0x288,
                                                          0x290, 0x298})
            first[n++] = p;
        for (uint16_t p = 0x300; p <= 0x388; p += 8) first[n++] = p;
        // 0x388 and 0x3A0 come twice: the report keeps the repeated probes on purpose.
        for (uint16_t p : std::initializer_list<uint16_t>{0x388, 0x390, 0x398, 0x3A0, 0x3A8, 0x3E0,
                                                          0x2E0, 0x3A0})
            first[n++] = p;
        n = 0;
        for (uint16_t low : std::initializer_list<uint16_t>{0x40, 0x50, 0x60, 0x70})
            for (uint16_t high = 0x600; high <= 0x1E00; high += 0x400)
                second[n++] = static_cast<uint16_t>(high + low);
        for (uint16_t low : std::initializer_list<uint16_t>{0x40, 0x50, 0x60})
            for (int twice = 0; twice < 2; ++twice)
                for (uint16_t high = 0x2200; high <= 0x2E00; high += 0x400)
                    second[n++] = static_cast<uint16_t>(high + low);
        for (uint16_t p : std::initializer_list<uint16_t>{0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x2F0})
            second[n++] = p;
    }
};

}  // namespace

UartResult probeUart(uint16_t port) {
    if (!uartPresent(port)) return UartResult::None;
    return fifoWorks(port) ? UartResult::Uart16550 : UartResult::Other;
}

void writeStandardPorts(Report& report, const Installation& installation) {
    report.print("\n\nStandard ports on system\n------------------------\n");
    if (notApplicableOnNt(report, installation)) return;
    for (uint16_t p : standardPorts) probeAndReport(report, p, "\t16550 detected");
    report.print("\n\n");
}

void writeAllPorts(Report& report, const Installation& installation) {
    static const PortLists lists;
    // Sixteen dashes under fifteen letters: the report keeps them on purpose.
    report.print("\n\nPorts on system\n----------------\n");
    if (notApplicableOnNt(report, installation)) return;
    for (uint16_t p : lists.first) probeAndReport(report, p, "\t16550 detected");
    // The second list's note ends in a point, the first's does not: kept on purpose.
    for (uint16_t p : lists.second) probeAndReport(report, p, "\t16550 detected.");
    report.print("\n\n");
}

void writeSetupPorts(Report& report, const Installation& installation,
                     const HardwareFacts& hardware) {
    report.print("\n\nPorts defined in hardware setup\n");
    report.print("-------------------------------\n");
    if (notApplicableOnNt(report, installation)) return;
    for (int i = 0; i < hardware.groupCount && i < std::ssize(hardware.groups); ++i) {
        const ChannelGroup& rec = hardware.groups[static_cast<std::size_t>(i)];
        if (rec.unprobed != 0) continue;
        report.print("\n\nChannel group %d\n---------------\n", static_cast<int>(rec.group));
        for (int c = 0; c < rec.channels; ++c) {
            // 16-bit port arithmetic: the address wraps at 65536.
            uint32_t step = static_cast<uint32_t>(c) * static_cast<uint16_t>(rec.channelOffset);
            uint16_t p = static_cast<uint16_t>(static_cast<uint16_t>(rec.basePort) + step);
            if (uartPresent(p)) {
                report.print("\nUART detected at %04X -", static_cast<unsigned>(p));
                report.print("%s", fifoWorks(p) ? "\t16550 UART type." : "\tNon-16550 UART type.");
            } else {
                report.print("\nUART not detected at %04X, ", static_cast<unsigned>(p));
                report.print("but defined.");
            }
        }
    }
    report.print("\n\n");
}
