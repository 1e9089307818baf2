// Keyboard and time helpers.
#pragma once
#include <cstdint>

uint16_t readKey();                            // waits; character code, or scan code * 256
int keyReady();                                // console status check: 1 when a key is waiting
void waitMilliseconds(unsigned milliseconds);  // the platform's delay service
