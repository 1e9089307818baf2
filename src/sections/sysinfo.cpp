// System information: system name, registration number, software and DOS versions,
// date, time and search path.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "fatal/fatal.h"
#include "platform/cleanup.h"
#include "platform/dosfs.h"
#include "platform/interpreter.h"
#include "sections/sections.h"
#include "support/datetime.h"
#include "support/files.h"
#include "support/options.h"
#include "support/text.h"

namespace {

// Kept from run to run: a run whose version command leaves no file shows the earlier text.
char osVersionText[40];

char registrationNumber[9];
const char* const baseLibrary = "VRLBASE.DLL";
const char* const kernelLibrary = "VRLKRN.DLL";

// Any directory entry of that name, hidden and system files and directories included. A
// name the file services cannot place is left to the command, which then fails as DOS's would.
bool nameTaken(const char* name) {
    std::string host;
    if (!plat::resolvePath(name, host, true)) return false;
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
}

// The version command's output goes to "ver.tmp" unless the installation holds an entry
// of that name of its own: then to the first free VERnnnnn.TMP, so no user file is replaced
// or deleted. False when every name is taken.
bool versionFileName(char* name, std::size_t size) {
    std::snprintf(name, size, "%s", "ver.tmp");
    for (int i = 1; nameTaken(name); ++i) {
        if (i > 99999) return false;
        std::snprintf(name, size, "VER%05d.TMP", i);
    }
    return true;
}

}  // namespace

const char* GETRNO() {
    static const char tag[4] = {'R', 'e', 'G', '#'};
    static char raw[9];
    FILE* f = plat::dosOpen(baseLibrary, "rb");
    if (!f) fatalError("GETRNO: Error opening %s for input.", baseLibrary);
    int matched = 0;
    while (matched < 4) {
        int c = std::fgetc(f);
        if (c == EOF) {
            std::fclose(f);
            fatalError("GETRNO: Cannot locate registration number.");
        }
        // A byte that breaks a partial match does not start a new one.
        matched = (c == static_cast<unsigned char>(tag[matched])) ? matched + 1 : 0;
    }
    if (std::fread(raw, 1, 8, f) < 8) {
        std::fclose(f);
        fatalError("GETRNO: Error reading %s!", baseLibrary);
    }
    raw[8] = 0;
    std::fclose(f);
    return raw;
}

void readOsVersion() {
    char name[13];
    if (!versionFileName(name, sizeof name)) return;
    plat::TemporaryName made(name);  // removed at any exit until the del below
    char command[32];
    std::snprintf(command, sizeof command, "ver > %s", name);
    plat::dosSystem(command);
    if (!fileExists(name)) return;
    FILE* f = plat::dosOpen(name, "rt");
    if (!f) return;
    unsigned char raw[40];
    for (unsigned char& b : raw) {
        int c = std::fgetc(f);
        b = static_cast<unsigned char>(c == EOF ? 0xFF : c);
    }
    std::fclose(f);
    std::snprintf(command, sizeof command, "del %s", name);
    plat::dosSystem(command);

    char kept[41];
    int n = 0;
    for (unsigned char b : raw)
        if (b != '\n') kept[n++] = static_cast<char>(b);
    kept[n] = 0;
    // The bounded copy over the remaining bytes never keeps the last of them.
    if (n > 0) copyBounded(osVersionText, kept, n);
}

char* printablePrefix(char* text) {
    char* p = text;
    while (static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) <= 0x7E) ++p;
    *p = 0;
    return text;
}

void writeSoftwareVersion(Report& report) {
    if (!fileExists(kernelLibrary)) return;
    FILE* f = plat::dosOpen(kernelLibrary, "at");
    if (!f) return;
    uint16_t date = 0, time = 0;
    // The software version is carried by the time of day of the file's stamp.
    if (plat::dosFileTime(f, &date, &time))
        report.print("   Software Version: %u.%02u\n", static_cast<unsigned>(time >> 11),
                     static_cast<unsigned>((time >> 5) & 0x3F));
    std::fclose(f);
}

void writeSystemInformation(Report& report, const Installation& installation) {
    copyBounded(registrationNumber, GETRNO(), sizeof registrationNumber);
    const char* systemName = findOptionText(installation.mainOptionFile, "BBSTTL", 43);
    readOsVersion();
    report.print("\n\nSystem Information\n------------------\n\n");
    report.print("        System Name: %s\n", orNull(systemName));
    report.print("Registration Number: %s\n", registrationNumber);
    writeSoftwareVersion(report);
    report.print("         OS Version: %s\n", printablePrefix(osVersionText));
    report.print("               Date: %s\n", dateText(packedDateNow()));
    // The packed DOS time holds seconds / 2, so the seconds are always even: kept on purpose.
    report.print("               Time: %s\n", timeText(packedTimeNow()));
    report.print("               Path: %s\n", orNull(std::getenv("PATH")));
}
