// Start-up and the normal end.
#pragma once

#include "console/video.h"

[[noreturn]] void programMain();  // the program entry after the platform is up
[[noreturn]] void finishProgram();
void playClosingTune();
// The display the CRT option's value asks for: AUTO or none detects, COLOR is colour,
// any other value (an empty one too) monochrome; letters compared without regard to case.
DisplayKind crtDisplayKind(const char* crt);
