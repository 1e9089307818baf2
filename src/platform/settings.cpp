// The VRLDIAG_* settings, read once from the environment at start.
#include "platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dosfs.h"
#include "platform/hex.h"

namespace plat {

namespace {

// Until loadSettings succeeds, settings() shows this value: drive C: at "/", the other drives as
// Settings leaves them. driveRoot is indexed by letter - 'A', so 2 is C:.
Settings current = [] {
    Settings s;
    s.driveRoot[2] = "/";
    return s;
}();

// Only a is folded to lower case, so b must be written in lower case; a capital in b could never
// match. Folding covers A to Z alone and does not depend on the locale.
bool sameWord(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// Host paths in settings are kept absolute: the program changes its working directory
// as DOS drives and directories change.
std::string absoluteFrom(const std::string& startDir, const std::string& path) {
    // An empty path stays empty rather than turning into the start directory. Nothing is
    // normalised here: "../x" from "/home/u" becomes "/home/u/../x".
    if (path.empty() || path[0] == '/') return path;
    if (startDir.empty() || startDir == "/") return "/" + path;
    return startDir + "/" + path;
}

// Returns an empty string on success, otherwise the message. On an error root is left as it was.
std::string parseDrive(char letter, const char* value, const std::string& startDir,
                       std::string& root) {
    std::string name = std::string("VRLDIAG_DRIVE_") + letter;
    // Set but empty means no such drive, which differs from unset: parseSettings gives an unset C:
    // the root "/", while an empty VRLDIAG_DRIVE_C takes C: away.
    if (!*value) {
        root.clear();
        return "";
    }
    std::string path = absoluteFrom(startDir, value);
    char real[PATH_MAX];
    struct stat st;
    const char* reason = nullptr;
    // The || stops at the first call that fails, so errno below belongs to that call. realpath
    // also resolves links and "..", so the root kept is the real folder even if a link is changed
    // later.
    if (!realpath(path.c_str(), real) || stat(real, &st) != 0)
        reason = errno == ENOTDIR  ? "not a directory"
                 : errno == EACCES ? "permission denied"
                                   : "no such directory";
    else if (!S_ISDIR(st.st_mode))
        reason = "not a directory";
    // The program enters the drive's folders and lists them.
    else if (access(real, R_OK | X_OK) != 0)
        reason = "permission denied";
    if (reason) return name + ": " + reason + ": " + value;
    root = real;
    return "";
}

// Takes one to four hexadecimal digits after an optional 0x, so the value cannot pass FFFF and the
// cast loses nothing. "3F8" runs 3, 63, 1016. port is written only on success.
bool parseHexPort(const std::string& text, uint16_t& port) {
    std::size_t i = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
    // A bare "0x" keeps i at 0, because the prefix counts only when something follows it, and then
    // fails as digits.
    if (i >= text.size() || text.size() - i > 4) return false;
    unsigned v = 0;
    for (; i < text.size(); ++i) {
        int digit = hexDigitValue(text[i]);
        if (digit < 0) return false;
        auto d = static_cast<unsigned>(digit);
        v = v * 16 + d;
    }
    port = static_cast<uint16_t>(v);
    return true;
}

// Reads PORT=MODEL with an optional :FLAG. "3F8=16550A:rx" gives base 3F8, model U16550A and line
// status 0x61. On an error bank may be half filled, and parsePorts drops it.
std::string parseBank(const std::string& item, UartBank& bank) {
    const std::string prefix = "VRLDIAG_IOPORTS: ";
    std::size_t eq = item.find('=');
    if (eq == std::string::npos) return prefix + "bank \"" + item + "\" is not PORT=MODEL";
    if (!parseHexPort(item.substr(0, eq), bank.base))
        return prefix + "bad port in \"" + item + "\" (hexadecimal, such as 3F8)";
    // A bank covers eight ports, base to base + 7. FFF8 is the last base that fits, as it ends
    // exactly at FFFF.
    if (bank.base > 0xFFF8) return prefix + "bank \"" + item + "\" runs past port FFFF";
    std::string model = item.substr(eq + 1), flag;
    std::size_t colon = model.find(':');
    if (colon != std::string::npos) {
        // The flag is copied out before resize cuts it off the model.
        flag = model.substr(colon + 1);
        model.resize(colon);
    }
    if (sameWord(model, "8250"))
        bank.model = UartModel::U8250;
    else if (sameWord(model, "16450"))
        bank.model = UartModel::U16450;
    else if (sameWord(model, "16550"))
        bank.model = UartModel::U16550;
    else if (sameWord(model, "16550a"))
        bank.model = UartModel::U16550A;
    else
        return prefix + "unknown UART model in \"" + item + "\" (8250, 16450, 16550, 16550A)";
    // This becomes the fixed answer of bankIn at the line status offset; writes there are ignored
    // by bankOut. :rx adds bit 0 to the plain value and :err adds bit 1. A colon with nothing
    // after it is refused, not taken as no flag.
    if (colon == std::string::npos)
        bank.lineStatus = 0x60;
    else if (sameWord(flag, "rx"))
        bank.lineStatus = 0x61;
    else if (sameWord(flag, "err"))
        bank.lineStatus = 0x62;
    else
        return prefix + "unknown flag in \"" + item + "\" (:rx or :err)";
    return "";
}

std::string parsePorts(const char* value, Settings& out) {
    std::string v = value;
    out.banks.clear();
    if (v.empty() || sameWord(v, "none")) {
        out.ports = PortMode::None;
        return "";
    }
    if (sameWord(v, "hardware")) {
        out.ports = PortMode::Hardware;
        return "";
    }
    out.ports = PortMode::Banks;
    std::size_t start = 0;
    // One item per pass, with the spaces around it dropped. The text after a trailing comma is an
    // item too: "3F8=8250," ends with an empty one, which parseBank refuses for want of '='.
    while (true) {
        std::size_t comma = v.find(',', start);
        std::string item =
            v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        while (!item.empty() && item.back() == ' ') item.pop_back();
        UartBank bank;
        std::string err = parseBank(item, bank);
        if (!err.empty()) return err;
        for (const UartBank& other : out.banks) {
            // Signed, since either base may be the higher one. 3F8 and 3FC are 4 apart and share
            // ports; 3F8 and 3F0 are 8 apart and only touch. Overlap must be refused because
            // uartAt answers with the first bank that matches, hiding the other.
            int gap = static_cast<int>(bank.base) - static_cast<int>(other.base);
            if (gap > -8 && gap < 8) {
                char msg[96];
                std::snprintf(msg, sizeof msg, "VRLDIAG_IOPORTS: banks at %X and %X overlap",
                              static_cast<unsigned>(other.base), static_cast<unsigned>(bank.base));
                return msg;
            }
        }
        out.banks.push_back(bank);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return "";
}

// Both the text shown to the user and the marker by which nearestSetting and isKnownSetting
// recognise the drive entry in the table.
const char* const kDrivePattern = "VRLDIAG_DRIVE_<L>";

// Levenshtein distance, letters compared without case.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // One row serves for the whole table. Before pass i, row[j] is the distance from the first i -
    // 1 letters of a to the first j letters of b. "SPEAKR" to "SPEAKER" comes to 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before row[j] is overwritten: the next column needs the old value as its
            // diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (dosUpper(a[i - 1]) == dosUpper(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The letter must be a capital, as in the names parseSettings looks up, so VRLDIAG_DRIVE_c is
// reported as unknown instead of being silently ignored.
bool isDriveSetting(const std::string& name) {
    const std::string prefix = "VRLDIAG_DRIVE_";
    return name.size() == prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.back() >= 'A' && name.back() <= 'Z';
}

// The known name nearest to an unknown one; several drives equally near give the pattern.
std::string nearestSetting(const std::string& name) {
    // Larger than any real distance, so the first candidate is always taken.
    std::size_t best = SIZE_MAX;
    std::string nearest;
    int drivesAtBest = 0;
    for (const SettingInfo& info : knownSettings()) {
        std::vector<std::string> candidates;
        if (info.name == std::string(kDrivePattern)) {
            for (char l = 'A'; l <= 'Z'; ++l)
                candidates.push_back(std::string("VRLDIAG_DRIVE_") + l);
        } else {
            candidates.push_back(info.name);
        }
        for (const std::string& c : candidates) {
            const std::size_t d = editDistance(name, c);
            const bool drive = isDriveSetting(c);
            // A tie keeps the earlier name, and drives are counted only against a drive.
            // VRLDIAG_DRIVE_1 is 1 away from all 26 drives and gives the pattern; VRLDIAG_DRIV_D
            // is 1 away from drive D alone and gives that name.
            if (d < best) {
                best = d;
                nearest = c;
                drivesAtBest = drive ? 1 : 0;
            } else if (d == best && drive && isDriveSetting(nearest)) {
                ++drivesAtBest;
            }
        }
    }
    return drivesAtBest > 1 ? std::string(kDrivePattern) + " with a drive letter A-Z" : nearest;
}

}  // namespace

// The list of accepted names: a VRLDIAG_ variable missing here stops the program at start, so a
// new setting needs an entry as well as its reading in parseSettings.
const std::vector<SettingInfo>& knownSettings() {
    static const std::vector<SettingInfo> known = {
        {kDrivePattern, "host folder of drive L: (A-Z), empty: none; C: is /"},
        {"VRLDIAG_IOPORTS", "none (default), hardware, or UARTs: 3F8=16550A,2F8=8250"},
        {"VRLDIAG_VIDEO_MODE", "3 (colour, default) or 7 (monochrome)"},
        {"VRLDIAG_SCREEN_DUMP", "file for the 4000-byte screen image at every exit"},
        {"VRLDIAG_SPEAKER", "auto (speaker device, else sound server), off, wav:FILE"},
        {"VRLDIAG_TRACE", "file for a trace of ports, tones, commands, exit code"},
        {"VRLDIAG_DOSBOX", "emulator for DOS programs (dosbox on PATH), or off"},
        {"VRLDIAG_SIMD", "scanners: auto (default), baseline, scalar, avx2, avx512"},
    };
    return known;
}

// The pattern itself is skipped, as it stands for 26 names and is not one.
bool isKnownSetting(const std::string& name) {
    if (isDriveSetting(name)) return true;
    for (const SettingInfo& info : knownSettings())
        if (name == info.name && name != kDrivePattern) return true;
    return false;
}

std::string checkSettingNames(const std::vector<std::string>& environment) {
    const std::string prefix = "VRLDIAG_";
    for (const std::string& entry : environment) {
        // An entry without '=' is taken whole, since substr then runs to the end.
        const std::string name = entry.substr(0, entry.find('='));
        // vrldiag_speaker is a slip of the same kind as VRLDIAG_SPEAKR.
        if (name.size() < prefix.size() || !sameWord(name.substr(0, prefix.size()), "vrldiag_"))
            continue;
        if (!isKnownSetting(name))
            return "unknown setting " + name + " (did you mean " + nearestSetting(name) + "?)";
    }
    return "";
}

// The environment and start directory are passed in, but drive folders are still checked on the
// real file system. The first bad value ends the parse with its message and leaves out partly
// filled.
std::string parseSettings(const std::function<const char*(const char*)>& getenv,
                          const std::string& startDir, Settings& out) {
    out = Settings();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string name = std::string("VRLDIAG_DRIVE_") + letter;
        const char* v = getenv(name.c_str());
        std::string& root = out.driveRoot[letter - 'A'];
        if (!v) {
            root = letter == 'C' ? "/" : "";
            continue;
        }
        std::string err = parseDrive(letter, v, startDir, root);
        if (!err.empty()) return err;
    }

    if (const char* v = getenv("VRLDIAG_IOPORTS")) {
        std::string err = parsePorts(v, out);
        if (!err.empty()) return err;
    }

    // Here and in the settings below an empty value counts as unset.
    if (const char* v = getenv("VRLDIAG_VIDEO_MODE"); v && *v) {
        if (std::strcmp(v, "3") == 0)
            out.videoMode = 3;
        else if (std::strcmp(v, "7") == 0)
            out.videoMode = 7;
        else
            return std::string("VRLDIAG_VIDEO_MODE: \"") + v + "\" is not 3 or 7";
    }

    if (const char* v = getenv("VRLDIAG_SCREEN_DUMP"); v && *v)
        out.screenDump = absoluteFrom(startDir, v);

    // Only the keyword ignores case; the path after "wav:" is kept as typed. "wav:" with no path
    // falls through to the error.
    if (const char* v = getenv("VRLDIAG_SPEAKER"); v && *v) {
        std::string s = v;
        if (sameWord(s, "auto"))
            out.speaker = SpeakerMode::Auto;
        else if (sameWord(s, "off"))
            out.speaker = SpeakerMode::Off;
        else if (s.size() > 4 && sameWord(s.substr(0, 4), "wav:")) {
            out.speaker = SpeakerMode::Wav;
            out.wavPath = absoluteFrom(startDir, s.substr(4));
        } else {
            return "VRLDIAG_SPEAKER: \"" + s + "\" is not auto, off or wav:PATH";
        }
    }

    if (const char* v = getenv("VRLDIAG_TRACE"); v && *v) out.tracePath = absoluteFrom(startDir, v);

    // "off" in any case is the switch, so a program of that name has to be given with a path, such
    // as ./off.
    if (const char* v = getenv("VRLDIAG_DOSBOX"); v && *v) {
        std::string s = v;
        if (sameWord(s, "off")) {
            out.dosboxOff = true;
        } else {
            // A name without '/' is looked up on PATH; a path is taken from the start directory.
            out.dosbox = s.find('/') == std::string::npos ? s : absoluteFrom(startDir, s);
        }
    }
    return "";
}

// Must run before the working directory first changes, because relative paths are resolved from
// the directory found here; platformInit calls it ahead of initDrives.
void loadSettings() {
    char cwd[PATH_MAX];
    std::string startDir = getcwd(cwd, sizeof cwd) ? cwd : "/";
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) environment.push_back(*e);
    Settings parsed;
    // Names are checked before values, so a misspelt setting is reported first.
    std::string err = checkSettingNames(environment);
    if (err.empty())
        err = parseSettings([](const char* n) -> const char* { return std::getenv(n); }, startDir,
                            parsed);
    if (!err.empty()) {
        std::fprintf(stderr, "vrldiag: %s\n", err.c_str());
        // _exit does not flush the standard streams.
        std::fflush(stderr);
        _exit(2);
    }
    // Replaced in one step after everything has parsed, so no reader sees a half-read set.
    current = std::move(parsed);
}

const Settings& settings() { return current; }
// The same object as settings(), so a change shows there at once. portsInit keeps its own copy of
// the mode and banks, and changes to those reach the ports only when it runs again.
Settings& mutableSettings() { return current; }

}  // namespace plat
