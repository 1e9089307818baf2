// Start-up: the console, the program-wide tables, the installation kind and its
// files, the add-on descriptors; and the normal end of the program.
#include "driver/startup.h"

#include "console/engine.h"
#include "console/video.h"
#include "driver/addons.h"
#include "driver/run.h"
#include "fatal/fatal.h"
#include "platform/process.h"
#include "platform/speaker.h"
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

void detectInstallation(Installation& installation) {
    // Only the markers' existence counts; NT wins when both are there.
    if (fileExists("QXSERV.NT"))
        installation.kind = InstallationKind::NtServer;
    else if (fileExists("QXSERV.DOS"))
        installation.kind = InstallationKind::DosServer;
    else
        installation.kind = InstallationKind::LegacyHost;

    const InstallationFiles& files = installation.isServer() ? serverFiles : legacyFiles;
    if (!fileExists(files.optionFile)) fatalError("%s", files.missingMessage);
    copyBounded(installation.mainOptionFile, files.optionFile, sizeof installation.mainOptionFile);
    copyBounded(installation.serverConfigFile, files.configFile,
                sizeof installation.serverConfigFile);
}

// What start-up clears before the descriptors are read; the tables come zero-filled, so
// this changes nothing unless they are made some other way.
void clearRunTables(RunContext& context) {
    for (AddOnEntry& e : context.addOns.entries) e.selected = e.runWithoutPrompt = e.hasHelp = 0;
    for (ChannelGroup& g : context.hardware.groups) g.unprobed = 0;
}

}  // namespace

DisplayKind crtDisplayKind(const char* crt) {
    if (!crt || sameText(crt, "AUTO")) return DisplayKind::Detect;
    return sameText(crt, "COLOR") ? DisplayKind::Colour : DisplayKind::Mono;
}

void programMain() {
    setupVideo();
    // The run's context lives until the program ends, and so do its tables.
    static RunContext context;
    context.method = builtMethod;
    createRunTables(context);
    detectInstallation(context.installation);
    clearRunTables(context);
    readDescriptors(context.addOns, context.method);
    setCursorShape(kCursorHidden);
    // Every kind keeps its display setting in the servers' option file.
    chooseColourMode(crtDisplayKind(findOption("qxszorva.msg", "CRT")));
    setTextAttribute(0x1F);
    startDiagnostics(context);
}

void playClosingTune() {
    static const unsigned notes[] = {400, 500, 600, 400};
    for (unsigned hz : notes) plat::playTone(hz, 250);
}

void finishProgram() {
    setCursorShape(kCursorNormal);
    playClosingTune();
    plat::platformExit(0);
}
