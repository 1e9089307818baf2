// DOS configuration, logs and batch files: whole files appended to the report by the
// command interpreter ("copy /b"), with the report stream closed around every command.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/cleanup.h"
#include "platform/dosfs.h"
#include "platform/interpreter.h"
#include "sections/appended.h"
#include "sections/sections.h"
#include "support/files.h"
#include "support/text.h"

namespace {

constexpr int kDriveB = 1, kDriveC = 2;

int installDrive = kDriveC;
char installDir[80];  // "C:\\BBS", with its drive letter
int bootDrive = kDriveC;

void run(const std::string& command) { plat::dosSystem(command.c_str()); }

void backToInstallation() {
    plat::setCurrentDrive(installDrive);
    plat::changeDirectory(installDir);
}

std::string dosJoin(const std::string& dir, const char* name) {
    return (!dir.empty() && dir.back() == '\\') ? dir + name : dir + "\\" + name;
}

std::string dashes(std::size_t n) { return std::string(n, '-'); }

// Writes a heading and appends one file of the installation directory.
void appendHere(Report& report, const char* name, const std::string& heading) {
    report.reopenOrStop(ReopenFailure::ForFile, name);
    if (fileExists(name))
        report.appendFile(heading, name, NullRedirect::Spaced);
    else
        report.close();
}

void appendBatchFiles(Report& report, const Installation& installation) {
    static const char* const serverNames[7] = {"QXSCLEAN.BAT", "QXSEVT1.BAT", "QXSEVT2.BAT",
                                               "QXSEVT3.BAT",  "QXSEVT4.BAT", "QXSUP.BAT",
                                               "QXSDN.BAT"};
    static const char* const hostNames[7] = {"BBSCLEAN.BAT", "BBSEVT1.BAT", "BBSEVT2.BAT",
                                             "BBSEVT3.BAT",  "BBSEVT4.BAT", "BBSUP.BAT",
                                             "BBSDN.BAT"};
    const char* const* names = installation.isServer() ? serverNames : hostNames;
    report.reopenOrStop(ReopenFailure::DiagFile);
    for (int i = 0; i < 7; ++i) {
        if (!fileExists(names[i])) continue;
        report.appendFile(
            std::string("\n\n") + names[i] + "\n" + dashes(std::strlen(names[i])) + "\n", names[i],
            NullRedirect::Tight);
        // The next step's open reports a report that cannot be opened.
        if (!report.openAppend()) return;
    }
    report.close();
}

// Host path of a DOS directory or file; empty when it does not resolve.
std::string hostPathOf(const std::string& dosPath) {
    std::string host;
    return plat::resolvePath(dosPath.c_str(), host, true) ? host : std::string();
}

bool sameDirectory(const std::string& dosA, const std::string& dosB) {
    std::string a = hostPathOf(dosA), b = hostPathOf(dosB);
    std::error_code ec;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

// Any directory entry of that name, hidden and system files and directories included:
// a name the program must not write over.
bool entryTaken(const std::string& dosDir, const char* name) {
    std::string host = hostPathOf(dosJoin(dosDir, name));
    struct stat st;
    return host.empty() || lstat(host.c_str(), &st) == 0;
}

// A name like VRLTMP01.BAT that nothing in the installation directory holds; empty when
// every one is taken.
std::string freeTemporaryName(const char* extension) {
    for (int i = 1; i <= 99; ++i) {
        char name[13];
        std::snprintf(name, sizeof name, "VRLTMP%02d.%s", i, extension);
        if (!entryTaken(installDir, name)) return name;
    }
    return std::string();
}

// How a file from outside gets into the installation directory for its append command.
struct Placement {
    bool ok = true;
    std::string appendName;   // the name the append command reads
    std::string copyCommand;  // run from the directory the file comes from; empty: none
    std::string copyHere;     // run from the installation directory; empty: none
    std::string deleteCommand;
};

// The documented copy into the installation directory serves unless that directory is
// the source itself (append the original in place, delete nothing) or already holds a
// file of that name (copy to a free temporary name and delete only that).
Placement placeCopy(const std::string& sourceDir, const char* name, const char* extension) {
    Placement p;
    if (sameDirectory(sourceDir, installDir)) {
        p.appendName = name;
    } else if (entryTaken(installDir, name)) {
        p.appendName = freeTemporaryName(extension);
        if (p.appendName.empty()) {
            p.ok = false;
            return p;
        }
        p.copyHere = "copy /b " + dosJoin(sourceDir, name) + " " + p.appendName + " >nul";
        p.deleteCommand = "del " + p.appendName + " >nul";
    } else {
        p.appendName = name;
        p.copyCommand = SPR("copy /b %s %s %s", name, installDir, ">nul");
        p.deleteCommand = std::string(SPR("del %s >nul", name));
    }
    return p;
}

// Appends a file found in sourceDir (the current directory of the boot drive) and
// returns to the installation directory.
void appendCopied(Report& report, const std::string& sourceDir, const char* name,
                  const char* extension, const std::string& heading, bool netConfig) {
    Placement p = placeCopy(sourceDir, name, extension);
    if (!p.ok) {
        backToInstallation();
        return;
    }
    // The copy in the installation directory lives until its delete (or any exit).
    plat::TemporaryName made(p.deleteCommand.empty() ? ""
                                                     : dosJoin(installDir, p.appendName.c_str()));
    if (!p.copyCommand.empty()) run(p.copyCommand);
    backToInstallation();
    if (!p.copyHere.empty()) run(p.copyHere);
    report.appendStep(netConfig ? ReopenFailure::NetConfig : ReopenFailure::ForFile, name, heading,
                      p.appendName, NullRedirect::Tight);
    if (!p.deleteCommand.empty()) run(p.deleteCommand);
}

bool driveOnC(int drive) {
    char dir[80];
    return plat::currentDirectory(drive, dir, sizeof dir) && (dir[0] == 'C' || dir[0] == 'c') &&
           dir[1] == ':';
}

// Walks down from the current drive to C:, stopping at B:. From A: or B:, which lie below
// the walk's stop, C: is the boot drive when it is mapped; otherwise the drive stays.
int findBootDrive() {
    int drive = plat::currentDrive();
    if (drive < kDriveC) {
        if (plat::driveMapped(kDriveC) && plat::setCurrentDrive(kDriveC)) return kDriveC;
        return drive;
    }
    while (!driveOnC(drive)) {
        --drive;
        plat::setCurrentDrive(drive);
        if (drive == kDriveB) break;
    }
    return drive;
}

void logMemOutput(Report& report) {
    static const char* const memDirs[4] = {"C:\\DOS", "C:\\WINDOWS\\COMMAND",
                                           "C:\\WINNT35\\SYSTEM32", "C:\\WINNT\\SYSTEM32"};
    const char* chosen = nullptr;
    if (plat::setCurrentDrive(bootDrive))
        for (const char* dir : memDirs)
            if (plat::changeDirectory(dir)) chosen = dir;  // the last that exists wins
    if (chosen && fileExists(dosJoin(chosen, "MEM.EXE").c_str())) {
        backToInstallation();
        // The output goes to temp.txt unless the installation has a file of that name.
        bool clash = entryTaken(installDir, "TEMP.TXT");
        std::string out = clash ? freeTemporaryName("TXT") : std::string("temp.txt");
        if (!out.empty()) {
            plat::TemporaryName made(out);  // lives until the del below (or any exit)
            run(std::string(chosen) + "\\mem /d > " + out);
            if (fileExists(clash ? out.c_str() : "TEMP.TXT")) {
                report.appendStep(ReopenFailure::ForFile, "MEM /D",
                                  "\nOutput of MEM /d\n----------------\n",
                                  clash ? out : std::string("TEMP.TXT"), NullRedirect::Tight);
                run("del " + out);
                return;
            }
        }
    }
    backToInstallation();
    report.reopenOrStop(ReopenFailure::ForFile, "MEM /D");
    report.put("\nCould not log MEM output.\n");
    report.close();
}

bool enterBootDirectory(const char* dir) {
    return plat::setCurrentDrive(bootDrive) && plat::changeDirectory(dir);
}

std::string bootRoot() { return std::string(1, static_cast<char>('A' + bootDrive)) + ":\\"; }

void appendStartupFile(Report& report, const char* name, const char* extension,
                       const char* heading) {
    if (enterBootDirectory("\\") && fileExists(name))
        appendCopied(report, bootRoot(), name, extension, heading, false);
    backToInstallation();
}

void appendNetConfigs(Report& report) {
    static const char* const netDirs[7] = {"C:\\",    "C:\\NWCLIENT", "C:\\NWLITE", "C:\\NETWORK",
                                           "C:\\NET", "C:\\LAN",      "C:\\NOVELL"};
    for (const char* dir : netDirs) {
        if (!enterBootDirectory(dir) || !fileExists(dosJoin(dir, "NET.CFG").c_str())) continue;
        std::string title = std::string("NET.CFG (") + dir + ")";
        appendCopied(report, dir, "NET.CFG", "CFG",
                     "\n\n" + title + "\n" + dashes(title.size()) + "\n\n", true);
    }
}

}  // namespace

void writeDosConfiguration(Report& report, const Installation& installation) {
    appendBatchFiles(report, installation);
    const char* config = installation.serverConfigFile;
    // Ten dashes whatever the name's length, and no empty line after them: the report
    // keeps this heading on purpose.
    appendHere(report, config, std::string("\n\n") + config + "\n----------\n");
    if (!fileExists("QXSERVER.OUT"))
        appendHere(report, "MODULE.LOG", "\n\nMODULE.LOG\n----------\n\n");
    appendHere(report, "QXSERVER.OUT", "\n\nQXSERVER.OUT\n------------\n\n");
    appendHere(report, "STATE.LOG", "\n\nSTATE.LOG\n---------\n\n");

    installDrive = plat::currentDrive();
    plat::currentDirectory(installDrive, installDir, sizeof installDir);
    bootDrive = findBootDrive();
    logMemOutput(report);
    appendStartupFile(report, "AUTOEXEC.BAT", "BAT", "\n\nAUTOEXEC.BAT\n------------\n\n");
    appendStartupFile(report, "CONFIG.SYS", "SYS", "\n\nCONFIG.SYS\n----------\n\n");
    appendNetConfigs(report);
    backToInstallation();
}

// ---- The script and the log of the dial-up add-on --------------------------------------

namespace {

bool isDeviceName(const char* name) {
    static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                          "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    char base[13];
    copyBounded(base, name, sizeof base);
    if (char* dot = std::strchr(base, '.')) *dot = '\0';
    for (const char* d : devices)
        if (sameText(base, d)) return true;
    return false;
}

// The name without trailing blanks, in a field of the option value's size.
void trimmedName(const char* name, char* out /*201*/) {
    copyBounded(out, name, 201);
    std::size_t n = std::strlen(out);
    while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t')) out[--n] = '\0';
}

// The file is in the current (installation) directory and is not a link to elsewhere.
bool insideCurrentDirectory(const char* name) {
    std::string host;
    if (!plat::resolvePath(name, host)) return false;
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(host, ec);
    if (ec) return false;
    std::filesystem::path here =
        std::filesystem::canonical(std::filesystem::path(host).parent_path(), ec);
    return !ec && real.parent_path() == here;
}

}  // namespace

bool isPlainScriptName(const char* name) {
    if (!name) return false;
    char plain[201];
    trimmedName(name, plain);
    // isValid83 admits only name characters and one point: no drive, path, wildcard,
    // blank or command character (< > | + ; , = ") can pass it.
    return plat::isValid83(plain) && !sameText(plain, Report::kFileName) && !isDeviceName(plain);
}

void appendScriptAndLog(Report& report, const char* scriptName) {
    char name[201] = "";
    if (scriptName) trimmedName(scriptName, name);
    report.close();
    report.reopenOrStop(ReopenFailure::ForFile, "VRLSLISP.SCR");
    if (name[0] && !isPlainScriptName(name)) {
        report.print("\n\nScript file name not valid: %s\n", scriptName);
        report.close();
    } else if (name[0] && fileExists(name)) {
        if (insideCurrentDirectory(name)) {
            // Eleven dashes whatever the name's length: the report keeps them on purpose.
            report.appendFile(std::string("\n\n") + name + "\n-----------\n", name,
                              NullRedirect::Tight);
        } else {
            report.print("\n\nScript file name not valid: %s\n", scriptName);
            report.close();
        }
    } else {
        report.close();
    }
    report.reopenOrStop(ReopenFailure::ForFile, "VRLSLISP.LOG");
    if (fileExists("VRLSLISP.LOG")) {
        // Eleven dashes under a twelve-letter name: the report keeps them on purpose.
        report.appendFile("\n\nVRLSLISP.LOG\n-----------\n\n", "VRLSLISP.LOG",
                          NullRedirect::Spaced);
        // The internet section goes on writing: a report that cannot be opened again
        // ends the run as every other failed re-open does.
        report.reopenOrStop(ReopenFailure::ForFile, "VRLSLISP.LOG");
    }
}
