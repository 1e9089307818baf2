// A run of some of the sections, as the Manual menu chooses them: the rows of the progress
// window, the report's parts and the state the run leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/video.h"
#include "context/run_tables.h"
#include "driver/run.h"
#include "e2e_support.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "screen_image.h"
#include "sections/sections.h"
#include "support/text.h"

namespace {

// The screen as it stands now.
screen::Image shown() {
    // The explicit length copies the whole screen, zero bytes included. The result is a snapshot
    // that later drawing does not change, so each check calls this again.
    return {std::string(reinterpret_cast<const char*>(plat::videoMemory()), plat::kScreenBytes)};
}

// Every case runs writeReport() with a hand-filled context, then checks the closed report, the
// progress rows and the report text. The cases share one console and one directory tree, while the
// tables and the context are new for each.
TEST(ManualRun, ChosenSectionsEndOnTheLastProgressRow) {
    const std::string head =
        e2e::crlf("Vorlanic Tarnhollow Diagnostic V2.0 Rev 4, 09/08/97 - LOG\n" +
                  std::string(60, '-') + "\n\nDiagnostic Method: Manual");
    // The sections and scan arrays are copied byte for byte into the context's selection, so their
    // order and element type must match the fields there. In this table sections[0] goes with the
    // system information, [2] with the ports and [5] with the DOS configuration.
    struct Case {
        const char* name;
        int16_t sections[6];
        int16_t scan[3];
        std::vector<const char*> titles;  // shown on the rows ending on screen row 14
        std::vector<std::string> parts;   // in the report after the head, in this order
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {.name = "DOS configuration only",
         .sections = {0, 0, 0, 0, 0, 1},
         .scan = {1, 1, 1},
         .titles = {"DOS Configuration"},
         .parts = {"\r\n\r\nDuplicate .MDFs and .DMDs"},
         .absent = {"System Information", "Hardware Setup", "Standard ports on system"}},
        {.name = "system and DOS configuration",
         .sections = {1, 0, 0, 0, 0, 1},
         .scan = {1, 1, 1},
         .titles = {" Analyzing system", "DOS Configuration"},
         .parts = {"\r\n\r\nSystem Information\r\n", "\r\n\r\nDuplicate .MDFs and .DMDs"},
         .absent = {"Hardware Setup"}},
        // The setup ports need the channel-group records: the hardware setup is written
        // inside the port diagnostics.
        {.name = "ports in setup without the hardware setup",
         .sections = {0, 0, 1, 0, 0, 0},
         .scan = {0, 1, 0},
         .titles = {" Diagnosing ports"},
         .parts = {"\r\nHardware Setup\r\n", "Standard ports on system",
                   "Ports defined in hardware setup"},
         .absent = {"\nPorts on system", "Duplicate"}},
        {.name = "ports with no scan method",
         .sections = {0, 0, 1, 0, 0, 0},
         .scan = {0, 0, 0},
         .titles = {" Diagnosing ports"},
         .parts = {},
         .absent = {}},
    };
    char oldDir[4096];
    // The old directory is needed to undo the chdir below, so the test stops here if it cannot be
    // read.
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    e2e::TempTree t;
    t.write("QXSERV.DOS", "");
    t.write("QXSZORVA.MSG", "Option BBSTTL {Chosen Board}\r\n");
    // The length 17 is given explicitly to keep the final zero byte, which a plain C string
    // conversion would drop.
    t.write("VRLBASE.DLL", std::string("MZ..ReG#12345678\0", 17));
    t.mkdir("c");
    plat::Settings& settings = plat::mutableSettings();
    // This is a full copy, while settings is a reference to the live object. Assigning the copy
    // back at the end undoes all three changes below.
    const plat::Settings saved = settings;
    settings.driveRoot[2] = (t / "c").string();
    settings.dosboxOff = true;
    settings.speaker = plat::SpeakerMode::Off;
    ASSERT_EQ(chdir(t.root.c_str()), 0);
    // The drives are initialised only after the drive root and the current directory both point
    // into the temporary tree.
    plat::initDrives();
    setupVideo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tables are declared before the context they are lent to, so they are destroyed after
        // it.
        RunTables tables;
        RunContext context;
        tables.lendTo(context);
        context.method = DiagnosticMethod::Manual;
        Installation& inst = context.installation;
        inst.kind = InstallationKind::DosServer;
        copyBounded(inst.mainOptionFile, "QXSZORVA.MSG", sizeof inst.mainOptionFile);
        copyBounded(inst.serverConfigFile, "QXSERV.CFG", sizeof inst.serverConfigFile);
        // The sizes come from the case's arrays, six and three int16_t, so the destination arrays
        // must be at least that large.
        std::memcpy(context.selection.sections, c.sections, sizeof c.sections);
        std::memcpy(context.selection.portScan, c.scan, sizeof c.scan);
        uint8_t* screen = plat::videoMemory();
        // Each cell is a character byte followed by an attribute byte. Blanking them all keeps the
        // rows drawn by the previous case from satisfying this one's checks.
        for (int i = 0; i < plat::kScreenBytes; i += 2) {
            screen[i] = ' ';
            screen[i + 1] = 0x07;
        }
        writeReport(context);
        EXPECT_FALSE(context.report.isOpen());
        EXPECT_EQ(context.progress.remaining, 0);
        EXPECT_NE(videoPointer, nullptr);  // the menu comes back on a set-up console
        // The titles are aligned to the bottom: one title gives row 14, two give rows 13 and 14.
        // The rows from 9 up to the first title must stay blank in the window's colours.
        const int first = 15 - static_cast<int>(c.titles.size());
        for (int row = 9; row < first; ++row)
            EXPECT_TRUE(shown().filled(row, 12, 69, ' ', 0x1B)) << row;
        for (std::size_t k = 0; k < c.titles.size(); ++k) {
            const int row = first + static_cast<int>(k);
            EXPECT_EQ(shown().text(14, row, 17), c.titles[k]) << row;
            // A finished section has its whole bar filled with marks, so a section that stopped
            // early or skipped a mark fails here.
            EXPECT_TRUE(shown().filled(row, 33, 67, 0xFE, 0x1B)) << row;
        }
        EXPECT_TRUE(shown().filled(15, 12, 69, ' ', 0x1B));
        const std::string report = e2e::readFile(t / "VRLDIAG.TXT");
        // The searches below start at the end of the head, so they mean nothing unless the report
        // begins with exactly this text.
        ASSERT_EQ(report.substr(0, head.size()), head);
        // With no scan method chosen, the port section still gets its progress row but adds
        // nothing to the report.
        if (c.parts.empty()) {
            EXPECT_EQ(report, head);
        }
        std::size_t at = head.size();
        for (const std::string& part : c.parts) {
            std::size_t found = report.find(part, at);
            ASSERT_NE(found, std::string::npos) << part;
            // Comparing addresses picks out the first element of the vector, which works because
            // part is a reference into it. Only that part must follow the head directly; the later
            // ones may have other text before them.
            if (&part == &c.parts.front()) {
                EXPECT_EQ(found, head.size()) << part;
            }
            // Searching on from the end of each match makes the order of the parts count, not just
            // their presence.
            at = found + part.size();
        }
        for (const std::string& a : c.absent)
            EXPECT_EQ(report.find(a, head.size()), std::string::npos) << a;
    }
    settings = saved;
    // The process leaves the temporary tree while t is still alive, and the drives are then
    // initialised again with the restored settings and directory.
    ASSERT_EQ(chdir(oldDir), 0);
    plat::initDrives();
}

}  // namespace
