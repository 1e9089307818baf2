// The Esc check between the steps of a run.
#include "context/run_context.h"

#include "console/video.h"
#include "platform/process.h"
#include "support/keys.h"

int escapePressed() {
    if (!keyReady()) return 0;
    return readKey() == 27 ? 1 : 0;
}

void RunContext::checkEscape() {
    if (!isAuto()) return;
    if (!escapePressed()) return;
    if (report.isOpen()) {
        report.put("\n\n*** Output terminated by user ***\n\n");
        report.close();
    }
    setCursorShape(kCursorNormal);
    plat::platformExit(0);
}
