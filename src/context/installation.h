// The installation the program examines: its kind and the names of its option files.
#pragma once
#include <cstdint>

// The kinds keep the numbers the design gives them; there is no kind 1.
enum class InstallationKind : int16_t { LegacyHost = 2, NtServer = 3, DosServer = 4 };

struct Installation {
    InstallationKind kind = InstallationKind::LegacyHost;
    char mainOptionFile[13] = "";    // "BBSZORVA.MSG" or "QXSZORVA.MSG"
    char serverConfigFile[13] = "";  // "ZRVBBS.CFG" or "QXSERV.CFG"

    bool isServer() const { return kind != InstallationKind::LegacyHost; }
    bool isNtServer() const { return kind == InstallationKind::NtServer; }
};
