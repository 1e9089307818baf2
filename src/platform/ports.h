// The PC I/O port space: none, real hardware, or emulated UART banks. Every access traced.
#pragma once
#include <cstdint>

namespace plat {

void portsInit();                            // exits 2 with a message when "hardware" cannot be had
uint8_t portIn(uint16_t port);               // traced "in PPPP VV"
void portOut(uint16_t port, uint8_t value);  // traced "out PPPP VV"

}  // namespace plat
