// Settings of the hosted platform, read once from the environment (VRLDIAG_*).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

enum class PortMode { None, Hardware, Banks };
enum class SpeakerMode { Auto, Off, Wav };
enum class UartModel { U8250, U16450, U16550, U16550A };

// One emulated UART of VRLDIAG_IOPORTS, such as 3F8=16550A:rx.
struct UartBank {
    uint16_t base = 0;
    UartModel model = UartModel::U8250;
    uint8_t lineStatus = 0x60;  // 0x60, 0x61 with :rx, 0x62 with :err
};

struct Settings {
    std::string driveRoot[26];  // real host path of each mapped drive; empty: unmapped
    PortMode ports = PortMode::None;
    std::vector<UartBank> banks;
    int videoMode = 3;       // 3 or 7
    std::string screenDump;  // empty: no screen image
    SpeakerMode speaker = SpeakerMode::Auto;
    std::string wavPath;            // with SpeakerMode::Wav
    std::string tracePath;          // empty: no trace
    std::string dosbox = "dosbox";  // emulator program (looked up on PATH when it has no '/')
    bool dosboxOff = false;         // VRLDIAG_DOSBOX=off
};

// One setting the programs read, for the usage text and the check of names;
// "VRLDIAG_DRIVE_<L>" stands for the 26 drive settings VRLDIAG_DRIVE_A to VRLDIAG_DRIVE_Z.
struct SettingInfo {
    const char* name;
    const char* usage;  // values and meaning, one short line
};
// Every setting, in the order the usage text lists them.
const std::vector<SettingInfo>& knownSettings();
bool isKnownSetting(const std::string& name);

// Looks at the names of the environment (NAME=value entries): a name that starts with
// VRLDIAG_ (in any case) and is no known setting is a bad setting. Returns "" when all
// are known, else "unknown setting NAME (did you mean KNOWN?)" for the first unknown one.
std::string checkSettingNames(const std::vector<std::string>& environment);

// Parses every VRLDIAG_* variable through getenv. Relative drive directories are
// resolved against startDir. Returns "" on success, else a message naming the variable.
std::string parseSettings(const std::function<const char*(const char*)>& getenv,
                          const std::string& startDir, Settings& out);

// Reads the real environment; on an unknown VRLDIAG_ name or a bad value prints "vrldiag:
// <message>" to standard error and exits with code 2 before anything else happens.
void loadSettings();

const Settings& settings();
Settings& mutableSettings();  // for tests

}  // namespace plat
