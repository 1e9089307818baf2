// DOS programs through the emulator: DOSBox run headless with a configuration of our own
// in a temporary directory, every mapped drive mounted at its letter, under a time limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cleanup.h"
#include "platform/dosfs.h"
#include "platform/interpreter.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/spawn.h"

extern char** environ;

namespace plat {

// The limit of one emulator run; tests shorten it.
int emulatorTimeLimitSeconds = 60;

namespace {

constexpr std::size_t kMaxCommandLine = 126;  // what a DOS command line holds

std::string programName(const std::string& hostProgram) {
    std::size_t slash = hostProgram.rfind('/');
    return slash == std::string::npos ? hostProgram : hostProgram.substr(slash + 1);
}

void complain(const std::string& program, const std::string& why) {
    noteError("vrldiag: cannot run DOS program %s: %s\n", program.c_str(), why.c_str());
}

bool isExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The configured emulator: a path as given, or a name looked up on PATH.
std::string findEmulator() {
    const std::string& name = settings().dosbox;
    if (name.empty()) return std::string();
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t colon = dirs.find(':', start);
        std::string dir =
            dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        // The emulator starts in a directory of its own: a relative PATH entry is taken
        // from where we are now.
        if (isExecutableFile(candidate)) {
            std::error_code ec;
            std::string absolute = std::filesystem::absolute(candidate, ec).string();
            return ec ? candidate : absolute;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::string();
}

// The autoexec runs as a batch file: a line break or control byte would start another
// command, '|' is the shell's (unsupported) pipe, and '%' would expand a variable.
// '%' is kept by doubling it; the others make the line one we refuse.
bool autoexecText(const char* text, std::string& out) {
    out.clear();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F || *p == '|') return false;
        if (*p == '%') out += '%';
        out += static_cast<char>(*p);
    }
    return true;
}

// A host directory as a mount argument: quoted, and only where quoting holds it.
bool mountPath(const std::string& hostDir, std::string& out) {
    constexpr std::size_t kMaxMountPath = 2000;  // the emulator reads lines of up to 4K
    std::string text;
    if (!autoexecText(hostDir.c_str(), text) || text.find('"') != std::string::npos ||
        text.size() > kMaxMountPath)
        return false;
    out = "\"" + text + "\"";
    return true;
}

bool isBatchFile(const std::string& hostProgram) {
    std::string name = programName(hostProgram);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot != 4) return false;
    return dosUpperText(name.substr(dot + 1)) == "BAT";
}

bool sameHostDirectory(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

// The program's path as the emulator sees it, "C:\\TOOLS\\TOOL.EXE", under the mapped drive
// whose directory holds it most deeply; empty when it lies under none or a component is
// no 8.3 name.
std::string dosPathOnDrives(const std::string& hostProgram) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path program(hostProgram);
    fs::path dir = fs::canonical(program.parent_path(), ec);
    if (ec) return std::string();
    std::string full = (dir / program.filename()).string();
    int best = -1;
    for (int d = 0; d < 26; ++d) {
        if (!driveMapped(d)) continue;
        const std::string& r = driveHostRoot(d);
        bool holds = r == "/" || full.compare(0, r.size() + 1, r + "/") == 0;
        if (holds && (best < 0 || r.size() > driveHostRoot(best).size())) best = d;
    }
    if (best < 0) return std::string();
    const std::string& r = driveHostRoot(best);
    std::string rest = full.substr(r == "/" ? 1 : r.size() + 1);
    std::string dos = std::string(1, static_cast<char>('A' + best)) + ":";
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t slash = rest.find('/', start);
        std::string c =
            rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!isValid83(c.c_str())) return std::string();
        dos += "\\" + dosUpperText(c);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return dos;
}

// The emulator searches only the current directory and its own Z:, so a program the
// interpreter found along PATH is named by its full path there: on its drive, or, when it
// lies under no drive, on a drive of its own mounted for the run. mountLine is then that
// drive's mount. The line stays as written when the program is in the current directory
// or the command word names its path.
bool commandForEmulator(const std::string& hostProgram, const std::string& line, std::string& out,
                        std::string& mountLine) {
    out = line;
    mountLine.clear();
    ParsedCommand cmd;
    if (!parseCommandLine(line.c_str(), cmd) || cmd.command.empty() ||
        cmd.command.find_first_of("\\/:") != std::string::npos)
        return true;
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, cmd.command.size(), cmd.command) != 0)
        return true;
    char cwd[80];
    std::string hostCwd;
    std::string programDir = std::filesystem::path(hostProgram).parent_path().string();
    if (currentDirectory(currentDrive(), cwd, sizeof cwd) && resolvePath(cwd, hostCwd) &&
        sameHostDirectory(programDir, hostCwd))
        return true;
    std::string dos = dosPathOnDrives(hostProgram);
    if (dos.empty()) {
        std::string name = programName(hostProgram);
        int drive = 3;
        while (drive < 25 && driveMapped(drive)) ++drive;
        std::string path;
        if (drive == 25 || !isValid83(name.c_str()) || !mountPath(programDir, path)) return false;
        mountLine = std::string("mount ") + static_cast<char>('A' + drive) + " " + path + "\n";
        dos = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dosUpperText(name);
    }
    std::string escaped;  // '%' is a name character, and the autoexec would expand it
    autoexecText(dos.c_str(), escaped);
    out = line.substr(0, at) + escaped + line.substr(at + cmd.command.size());
    return true;
}

bool buildConfig(const std::string& hostProgram, const char* commandLine, std::string& conf,
                 std::string& why) {
    std::string command, runLine, programMount;
    if (!autoexecText(commandLine, command) || std::strlen(commandLine) > kMaxCommandLine) {
        why = "command line not accepted";
        return false;
    }
    if (!commandForEmulator(hostProgram, command, runLine, programMount)) {
        why = "its directory cannot be mounted";
        return false;
    }
    conf =
        "[sdl]\n"
        "fullscreen=false\n"
        "autolock=false\n"
        "waitonerror=false\n"
        "[mixer]\n"
        "nosound=true\n"
        "[midi]\n"
        "mpu401=none\n"
        "mididevice=none\n"
        "[sblaster]\n"
        "sbtype=none\n"
        "[gus]\n"
        "gus=false\n"
        "[speaker]\n"
        "pcspeaker=false\n"
        "tandy=off\n"
        "disney=false\n"
        "[serial]\n"
        "serial1=disabled\n"
        "serial2=disabled\n"
        "serial3=disabled\n"
        "serial4=disabled\n"
        "[ipx]\n"
        "ipx=false\n"
        "[autoexec]\n"
        "@echo off\n";
    for (int d = 0; d < 26; ++d) {
        if (!driveMapped(d)) continue;
        std::string path;
        if (!mountPath(driveHostRoot(d), path)) {
            why = std::string("drive ") + static_cast<char>('A' + d) + ": cannot be mounted";
            return false;
        }
        conf += std::string("mount ") + static_cast<char>('A' + d) + " " + path + "\n";
    }
    conf += programMount;
    int drive = currentDrive();
    char dir[80];
    if (!currentDirectory(drive, dir, sizeof dir)) {
        why = "no current directory";
        return false;
    }
    std::string cd;
    autoexecText(dir + 2, cd);  // the 8.3 components hold no byte the check refuses
    conf += std::string(1, static_cast<char>('A' + drive)) + ":\n";
    conf += "cd " + cd + "\n";
    // A batch file started from the autoexec without "call" would never come back to
    // its "exit", and the emulator would wait out its time limit.
    conf += (isBatchFile(hostProgram) ? "call " : "") + runLine + "\n";
    conf += "exit\n";
    return true;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// Starts the emulator in its own process group and waits for it within the limit.
bool runEmulator(const std::string& emulator, const std::string& dir, const std::string& program) {
    std::string confPath = dir + "/dosbox.conf";
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
            entry.rfind("HOME=", 0) == 0)
            continue;
        envs.push_back(entry);
    }
    envs.push_back("SDL_VIDEODRIVER=dummy");
    envs.push_back("SDL_AUDIODRIVER=dummy");
    envs.push_back("HOME=" + dir);

    // Not the interpreter's foreground-child set-up: the emulator never gets the terminal,
    // runs in its own group and directory with every standard stream on /dev/null, under
    // a time limit.
    ChildStart start;
    start.program = emulator;
    start.argv = {emulator, "-conf", confPath, "-noconsole"};
    start.env = &envs;
    start.workDir = dir;
    start.streams = {{.fd = 0, .openPath = "/dev/null", .openFlags = O_RDWR},
                     {.fd = 1, .dupFrom = 0},
                     {.fd = 2, .dupFrom = 0}};
    start.ownGroup = true;
    Started started = startChild(start);
    if (started.pid < 0) {
        if (started.error == EAGAIN || started.error == ENOMEM) {
            complain(program,
                     std::string("cannot start the emulator: ") + std::strerror(started.error));
            return false;
        }
        return true;  // the emulator could not be run in its folder: a run that did nothing
    }
    pid_t pid = started.pid;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(emulatorTimeLimitSeconds);
    int status = 0;
    while (true) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            noteError("vrldiag: DOS program %s stopped at the time limit of %d s\n",
                      program.c_str(), emulatorTimeLimitSeconds);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    setRunningChild(0);
    return true;
}

// The interpreter opens a line's output file before the emulator starts, under the name
// as the line gives it ("temp.txt"). An emulator that writes the file under a name of its
// own case ("TEMP.TXT") would leave two host files of one DOS name, the empty one behind
// after a later "del". Such a file, new after the run, is moved into the one the
// interpreter made.
struct RedirectTarget {
    std::string host;                 // the file the interpreter opened; empty: none
    std::vector<std::string> before;  // names of the same DOS name present before the run
};

std::vector<std::string> namesLike(const std::string& hostFile) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    fs::path file(hostFile);
    const std::string base = dosUpperText(file.filename().string());
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (dosUpperText(name) == base) names.push_back(name);
    }
    return names;
}

RedirectTarget redirectTarget(const char* commandLine) {
    RedirectTarget t;
    ParsedCommand cmd;
    std::string host;
    struct stat st;
    if (!parseCommandLine(commandLine, cmd) || cmd.output.empty() ||
        !resolvePath(cmd.output.c_str(), host) || lstat(host.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return t;
    t.host = host;
    t.before = namesLike(host);
    return t;
}

// Where the emulator would write a temporary's output under its own upper-case name, when
// no file is there yet: that file, made by this run, is a temporary too. Empty otherwise.
std::string emulatorsOwnCase(const RedirectTarget& t) {
    if (t.host.empty() || !isTemporary(t.host)) return std::string();
    std::filesystem::path file(t.host);
    const std::string upper = dosUpperText(file.filename().string());
    for (const std::string& b : t.before)
        if (b == upper) return std::string();
    return (file.parent_path() / upper).string();
}

bool appendFileTo(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::app);
    if (!in || !out) return false;
    out << in.rdbuf();
    out.flush();
    return static_cast<bool>(out);
}

void gatherRedirectedOutput(const RedirectTarget& t) {
    namespace fs = std::filesystem;
    struct stat st;
    if (t.host.empty() || lstat(t.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    fs::path dir = fs::path(t.host).parent_path();
    for (const std::string& name : namesLike(t.host)) {
        bool old = false;
        for (const std::string& b : t.before) old = old || b == name;
        fs::path other = dir / name;
        if (old || lstat(other.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (appendFileTo(other.string(), t.host)) unlink(other.c_str());
    }
}

}  // namespace

bool runInEmulator(const std::string& hostProgram, const char* dosCommandLine) {
    std::string program = programName(hostProgram);
    if (settings().dosboxOff) {
        complain(program, "emulator turned off (VRLDIAG_DOSBOX=off)");
        return false;
    }
    std::string emulator = findEmulator();
    if (emulator.empty()) {
        complain(program, "dosbox not found");
        return false;
    }
    std::string conf, why;
    if (!buildConfig(hostProgram, dosCommandLine ? dosCommandLine : "", conf, why)) {
        complain(program, why);
        return false;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "vrldosbox-XXXXXX").string();
    int folder = -1;
    {
        EndSignalsHeld held;  // made and known as this run's in one step
        if (mkdtemp(tmpl.data()))
            folder = temporaryFolderMade(tmpl.c_str());
        else {
            complain(program, std::string("no temporary directory: ") + std::strerror(errno));
            return false;
        }
    }
    std::string dir = tmpl.c_str();
    bool ran = false;
    if (writeFile(dir + "/dosbox.conf", conf)) {
        RedirectTarget target = redirectTarget(dosCommandLine ? dosCommandLine : "");
        std::string ownCase = emulatorsOwnCase(target);
        if (!ownCase.empty()) temporaryAdopted(ownCase);
        ran = runEmulator(emulator, dir, program);
        gatherRedirectedOutput(target);
        struct stat st;
        if (!ownCase.empty() && lstat(ownCase.c_str(), &st) != 0) temporaryRemoved(ownCase);
    } else
        complain(program, "cannot write the emulator's configuration");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    temporaryFolderRemoved(folder);
    return ran;
}

}  // namespace plat
