// Start-up: the console, the program-wide tables, the installation kind and its
// files, the add-on descriptors; and the normal end of the program.
#include "driver/startup.h"

#include "console/engine.h"
#include "console/video.h"
#include "driver/addons.h"
#include "driver/run.h"
#include "driver/state.h"
#include "fatal/fatal.h"
#include "platform/process.h"
#include "platform/speaker.h"
#include "sections/sections.h"
#include "support/files.h"
#include "support/options.h"
#include "support/text.h"

namespace {

struct InstallationFiles {
    const char* optionFile;
    const char* configFile;
    const char* missingMessage;
};

const InstallationFiles legacyFiles = {"BBSZORVA.MSG", "ZRVBBS.CFG",
                                       "Fatal Error - BBSZORVA.MSG not found!"};
const InstallationFiles serverFiles = {"QXSZORVA.MSG", "QXSERV.CFG",
                                       "Fatal Error - QXSZORVA.MSG not found!"};

void detectInstallation() {
    // Only the markers' existence counts; NT wins when both are there.
    if (fileExists("QXSERV.NT"))
        installationKind = 3;
    else if (fileExists("QXSERV.DOS"))
        installationKind = 4;
    else
        installationKind = 2;

    const InstallationFiles& files = installationKind == 2 ? legacyFiles : serverFiles;
    if (!fileExists(files.optionFile)) fatalError("%s", files.missingMessage);
    copyBounded(mainOptionFile, files.optionFile, sizeof mainOptionFile);
    copyBounded(serverConfigFile, files.configFile, sizeof serverConfigFile);
}

}  // namespace

DisplayKind crtDisplayKind(const char* crt) {
    if (!crt || sameText(crt, "AUTO")) return DisplayKind::Detect;
    return sameText(crt, "COLOR") ? DisplayKind::Colour : DisplayKind::Mono;
}

int programMain() {
    setupVideo();
    channelGroups = static_cast<ChannelGroup*>(allocZeroed(16 * sizeof(ChannelGroup)));
    addOnEntries = static_cast<AddOnEntry*>(allocZeroed(16 * sizeof(AddOnEntry)));
    detectInstallation();
    for (int i = 0; i < 16; ++i) {
        addOnEntries[i].selected = 0;
        addOnEntries[i].runWithoutPrompt = 0;
        addOnEntries[i].hasHelp = 0;
        channelGroups[i].unprobed = 0;
    }
    readDescriptors();
    setCursorShape(0);
    // Every kind keeps its display setting in the servers' option file.
    chooseColourMode(crtDisplayKind(findOption("qxszorva.msg", "CRT")));
    setTextAttribute(0x1F);
    startDiagnostics();
    // Under the Manual method the menu ends the program; nothing comes back here.
    finishProgram();
}

void playClosingTune() {
    static const unsigned notes[] = {400, 500, 600, 400};
    for (unsigned hz : notes) plat::playTone(hz, 250);
}

void finishProgram() {
    setCursorShape(1);
    playClosingTune();
    plat::platformExit(0);
}
