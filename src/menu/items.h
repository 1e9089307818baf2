// The menu's item texts: three tables of 22 slots, and the item count.
#pragma once
#include <cstdint>

extern const char* markedTexts[22];
extern const char* plainTexts[22];
extern const char* currentTexts[22];
extern int16_t menuItemCount;   // 6 at load; readDescriptors adds the accepted count
