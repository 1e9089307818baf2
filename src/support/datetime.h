// Packed DOS dates and times and their texts.
#pragma once
#include <cstdint>

uint16_t packedDateNow();
uint16_t packedTimeNow();
const char* dateText(uint16_t packedDate);               // "09/08/97"; "" for 0
const char* timeText(uint16_t packedTime);               // "14:05:36"
const char* dateTextWithMonthName(uint16_t packedDate);  // "08-SEP-97"
