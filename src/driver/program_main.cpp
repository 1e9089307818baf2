// Program entry: the platform first, then the diagnostic's own start-up.
#include "driver/startup.h"
#include "driver/state.h"
#include "platform/process.h"

int main() {
    // The Manual method's menu needs the whole 80 x 25 screen.
    plat::platformInit(diagnosticMethod == 0 ? plat::ScreenUse::Menu : plat::ScreenUse::Progress);
    programMain();
    plat::platformExit(0);
}
