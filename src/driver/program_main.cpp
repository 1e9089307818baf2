// Program entry: --help and --version first, then the platform, then the diagnostic's
// own start-up.
#include <string>

#include "driver/report_format.h"
#include "driver/startup.h"
#include "platform/process.h"
#include "platform/speaker.h"
#include "platform/usage.h"

#ifndef VRLDIAG_PROGRAM
#define VRLDIAG_PROGRAM "vrldiag"
#endif
#ifndef VRLDIAG_VERSION
#define VRLDIAG_VERSION "0"
#endif

namespace {

// Taken from the program name, while the run itself follows builtMethod from VRLDIAG_METHOD. A
// build must set the two to agree, or the help text and screen use would belong to the other
// method. With neither defined, both give Auto.
const bool kManual = std::string(VRLDIAG_PROGRAM) == "vrldiag-manual";

// The std::string starts the chain because + cannot join two plain literals.
const std::string kSynopsis =
    std::string(VRLDIAG_PROGRAM) + "\n       " + VRLDIAG_PROGRAM + " --help | -h | --version | -V";
// Must stay below kManual, which it reads: objects in one source file are initialised in order of
// definition.
const std::string kSummary =
    std::string(
        "Writes a diagnostic report, VRLDIAG.TXT, of the bulletin-board host installation\n"
        "in the current directory, showing its progress on the 80x25 text screen.\n") +
    (kManual ? "Method Manual: after a first report, a menu chooses the sections and add-on\n"
               "tools of the next report; Esc leaves it.\n"
             : "Method Auto: the whole report, then the add-on tools marked for unattended use,\n"
               "then a four-note tune; Esc ends the run early.\n") +
    "Any other arguments are ignored.\n"
    "The screen is drawn when standard output is a terminal (raw mode only when\n"
    "standard input is that terminal too); messages on standard error to it wait\n"
    "until the program hands it back at exit. SIGINT, SIGTERM, SIGHUP end the run.\n"
    "README.md: At a terminal, in a pipe, on a signal.";
const std::string kFormat =
    std::string("Writes VRLDIAG.TXT in the report format \"") + kReportFormat + "\".";

// Codes 90 and 80 must match those passed to platformExit by unexpectedExit and nestedErrorStop.
const std::string kExitCodes =
    std::string(
        "  0         a completed run, or one ended with Esc\n"
        "  2         a bad or unknown setting, before anything is read or written\n") +
    (kManual ? "            (also a terminal smaller than 80x25: the menu needs it whole)\n" : "") +
    "  90        a fatal error (shown in a box and logged in VRLCAT.OUT)\n"
    "  80        a fatal error raised while another one is shown\n"
    "  130, 143  ended by SIGINT or SIGTERM\n"
    "  129       ended by SIGHUP (the terminal closed)\n";

}  // namespace

int main(int argc, char** argv) {
    // info gets bare pointers into the strings above, which stay valid because those strings are
    // constant and outlive this call.
    const plat::ProgramInfo info{
        VRLDIAG_PROGRAM,    VRLDIAG_VERSION, kSynopsis.c_str(), kSummary.c_str(), true,
        kExitCodes.c_str(), kFormat.c_str()};
    // Comes before platformInit, so that --help and --version do not need the screen.
    plat::answerInfoArgument(argc, argv, info);
    plat::useSoundServer();
    // The Manual method's menu needs the whole 80 x 25 screen.
    plat::platformInit(kManual ? plat::ScreenUse::Menu : plat::ScreenUse::Progress);
    // After the start, so a terminal that is drawn on gets the note when it is handed back.
    plat::noteIgnoredArguments(argc, argv, VRLDIAG_PROGRAM);
    // Does not return: a completed Auto run ends in finishProgram, a Manual one when its menu is
    // left.
    programMain();
    plat::platformExit(0);
}
