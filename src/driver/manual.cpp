// The Manual course: a run of the chosen sections and tools, then the menu, and again
// for each F10 until Esc.
#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "driver/addons.h"
#include "driver/run.h"
#include "menu/menu.h"
#include "platform/process.h"

namespace {

void runChosen(RunContext& c) {
    bool sectionsChosen = countSelectedSections(c.selection) > 0;
    bool toolsChosen = c.addOns.anySelected();
    if (sectionsChosen) {
        writeReport(c);
        if (toolsChosen) runAddOnTools(c);
        setBoxOrigin(13, 9);
        printAt(0, 8, "Diagnostic process is complete - hit a key to continue.");
        waitForMenuKey();
    } else if (toolsChosen) {
        runAddOnTools(c);
    } else {
        setBellTone(850);
        consoleWrite("\a");
    }
}

}  // namespace

void startDiagnosticsManual(RunContext& c) {
    Menu menu(c.selection, c.addOns);
    do runChosen(c);
    while (menuLoop(menu) == MenuAction::Run);
    setCursorShape(kCursorNormal);
    plat::platformExit(0);
}
