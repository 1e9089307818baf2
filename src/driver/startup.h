// Start-up and the normal end.
#pragma once

int programMain();  // the program entry after the platform is up; never returns
[[noreturn]] void finishProgram();
void playClosingTune();
