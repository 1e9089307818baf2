// The I/O port space: nothing there, the machine's own ports, or emulated UART banks.
#include "platform/ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VRL_HAVE_IOPERM 1
#endif

#include "platform/settings.h"
#include "platform/trace.h"

namespace plat {

namespace {

// Register offsets of a UART that the emulated banks give meaning to.
constexpr uint16_t IIR_FCR = 2;  // interrupt identification (read) / FIFO control (write)
constexpr uint16_t LSR = 5;      // line status

struct EmulatedUart {
    UartBank bank;
    uint8_t regs[8] = {};
    bool fifoOn = false;
};

PortMode mode = PortMode::None;
std::vector<EmulatedUart> uarts;
bool directAll = false;  // ioperm on the whole port space: in/out instructions throughout
bool directLow = false;  // ioperm on ports below 0x400 only (older kernels)
int devPort = -1;        // /dev/port for the ports in/out cannot reach

EmulatedUart* uartAt(uint16_t port, uint16_t& offset) {
    for (EmulatedUart& u : uarts) {
        if (port >= u.bank.base && port - u.bank.base < 8) {
            offset = static_cast<uint16_t>(port - u.bank.base);
            return &u;
        }
    }
    return nullptr;
}

uint8_t bankIn(uint16_t port) {
    uint16_t off = 0;
    EmulatedUart* u = uartAt(port, off);
    if (!u) return 0xFF;
    if (off == LSR) return u->bank.lineStatus;
    if (off == IIR_FCR) {
        if (!u->fifoOn) return 0x01;
        switch (u->bank.model) {
        case UartModel::U16550A: return 0xC1;
        case UartModel::U16550: return 0x81;
        default: return 0x01;  // no FIFO to enable
        }
    }
    return u->regs[off];
}

void bankOut(uint16_t port, uint8_t value) {
    uint16_t off = 0;
    EmulatedUart* u = uartAt(port, off);
    if (!u) return;
    if (off == IIR_FCR)
        u->fifoOn = (value & 0x01) != 0;
    else if (off != LSR)
        u->regs[off] = value;
}

bool direct(uint16_t port) { return directAll || (directLow && port < 0x400); }

#ifdef VRL_HAVE_IOPERM
// Port rights are held only for the one access: ioperm rights survive exec, and the
// programs the interpreter starts must not inherit them.
bool grant(uint16_t port) { return ioperm(port, 1, 1) == 0; }
void revoke(uint16_t port) { ioperm(port, 1, 0); }
#endif

uint8_t hardwareIn(uint16_t port) {
#ifdef VRL_HAVE_IOPERM
    if (direct(port) && grant(port)) {
        uint8_t v = inb(port);
        revoke(port);
        return v;
    }
#endif
    uint8_t v = 0xFF;
    if (devPort >= 0 && pread(devPort, &v, 1, port) != 1) v = 0xFF;
    return v;
}

void hardwareOut(uint16_t port, uint8_t value) {
#ifdef VRL_HAVE_IOPERM
    if (direct(port) && grant(port)) {
        outb(value, port);
        revoke(port);
        return;
    }
#endif
    if (devPort >= 0 && pwrite(devPort, &value, 1, port) != 1) {
        // A port the kernel refuses is like one with nothing behind it.
    }
}

}  // namespace

void portsInit() {
    const Settings& s = settings();
    mode = s.ports;
    uarts.clear();
    directAll = directLow = false;
    if (devPort >= 0) {
        close(devPort);
        devPort = -1;
    }
    for (const UartBank& b : s.banks) {
        EmulatedUart u;
        u.bank = b;
        uarts.push_back(u);
    }
    if (mode != PortMode::Hardware) return;
#ifdef VRL_HAVE_IOPERM
    // ioperm rather than iopl: the program needs the ports, not the right to stop interrupts.
    // The rights are only tried here and taken again for each access.
    if (ioperm(0, 0x10000, 1) == 0) {
        directAll = true;
        ioperm(0, 0x10000, 0);
    } else if (ioperm(0, 0x400, 1) == 0) {
        directLow = true;
        ioperm(0, 0x400, 0);
    }
#endif
    if (!directAll) devPort = open("/dev/port", O_RDWR | O_CLOEXEC);
    if (!directAll && !directLow && devPort < 0) {
        std::fprintf(
            stderr,
            "vrldiag: VRLDIAG_IOPORTS=hardware: no port access (needs ioperm or /dev/port)\n");
        std::fflush(nullptr);
        _exit(2);
    }
}

uint8_t portIn(uint16_t port) {
    uint8_t v = 0xFF;
    if (mode == PortMode::Banks)
        v = bankIn(port);
    else if (mode == PortMode::Hardware)
        v = hardwareIn(port);
    trace("in %04X %02X", static_cast<unsigned>(port), static_cast<unsigned>(v));
    return v;
}

void portOut(uint16_t port, uint8_t value) {
    trace("out %04X %02X", static_cast<unsigned>(port), static_cast<unsigned>(value));
    if (mode == PortMode::Banks)
        bankOut(port, value);
    else if (mode == PortMode::Hardware)
        hardwareOut(port, value);
}

}  // namespace plat
