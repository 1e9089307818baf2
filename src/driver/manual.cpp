// The Manual course of the run: the report of the chosen sections, the chosen tools, and
// back to the menu.
#include "console/boxes.h"
#include "console/engine.h"
#include "console/video.h"
#include "driver/addons.h"
#include "driver/run.h"
#include "menu/list.h"
#include "menu/menu.h"

void startDiagnosticsManual() {
    bool sectionsChosen = countSelectedSections() > 0;
    bool toolsChosen = anyAddOnSelected() != 0;
    if (sectionsChosen) {
        writeReport();
        if (toolsChosen) runAddOnTools();
        setBoxOrigin(13, 9);
        printAt(0, 8, "Diagnostic process is complete - hit a key to continue.");
        menuReadKey();
    } else if (toolsChosen) {
        runAddOnTools();
    } else {
        setBellTone(850);
        consoleWrite("\a");
    }
    // A run started from the menu goes back to its loop; only the first run enters it.
    // Coming back is entering the menu again, which hides the cursor as its first step.
    if (!menuEntered) menuLoop();
    setCursorShape(0);
}
