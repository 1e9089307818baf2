// DOS file services over the drive map: paths, current drive and directory,
// find-first/next, streams with DOS text translation, file time stamps.
#pragma once
#include <sys/stat.h>
#include <cstdint>
#include <cstdio>

#include <string>
#include <vector>

namespace plat {

// DOS's upper case: ASCII letters only, every other byte as it is.
inline char dosUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline std::string dosUpperText(std::string s) {
    for (char& c : s) c = dosUpper(c);
    return s;
}

// A valid 8.3 name: 1-8 and 0-3 characters from letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ (trailing blanks are ignored by callers).
bool isValid83(const char* name);

// Sets up the drive map from settings() and the current drive and directory from the
// host working directory (the own-drive rule for one under no drive or too long).
void initDrives();
bool driveMapped(int drive);                  // 0 = A:
const std::string& driveHostRoot(int drive);  // host directory of a mapped drive
int currentDrive();                           // 0 = A:
bool setCurrentDrive(int drive);              // false (nothing changes) for an unmapped drive
// "C:\\DIR\\SUB" form, at most 79 characters; false for an unmapped drive.
bool currentDirectory(int drive, char* out, std::size_t size);
// DOS chdir: "C:\\X", "\\X", "X", ".."; changes the named drive's directory (the current
// drive's when none is named), and the host working directory when that drive is current.
bool changeDirectory(const char* dosPath);

// Resolves a DOS path through the drive map, components matched case-insensitively.
// forCreate: the last component need not exist (it keeps the case given). False when the
// drive is unmapped, a directory on the way is missing, or a component is no 8.3 name.
bool resolvePath(const char* dosPath, std::string& hostPath, bool forCreate = false);

enum : uint8_t {
    ATTR_READONLY = 0x01,
    ATTR_HIDDEN = 0x02,
    ATTR_SYSTEM = 0x04,
    ATTR_VOLUME = 0x08,
    ATTR_DIRECTORY = 0x10,
    ATTR_ARCHIVE = 0x20
};

// DOS attribute byte of a host file: from the FAT attribute ioctl or user.DOSATTRIB.
uint8_t hostAttributes(const std::string& hostPath);
// The same for a file whose status is at hand.
uint8_t hostAttributes(const std::string& hostPath, const struct stat& st);

// Find-file record. With attribute mask 0 only ordinary files (not hidden, system,
// directories); names upper-case, valid 8.3 only, in byte order of the upper-cased names.
struct FindData {
    char name[13] = {};
    uint8_t attrib = 0;
    uint32_t size = 0;
    uint16_t date = 0, time = 0;         // packed DOS forms
    std::vector<std::string> found;      // search state: upper-cased names
    std::vector<std::string> hostNames;  // the host name behind each of them
    std::size_t next = 0;
    std::string dir;  // host directory searched
};
bool findFirst(FindData& fd, const char* pattern, int attrMask);
bool findNext(FindData& fd);

// fopen on a DOS path. Modes "r","w","a" with "t" (default) or "b", and "+".
// Text mode writes every LF as CR LF; reading drops CR bytes and stops at 0x1A.
// Text streams for writing hold what is written in a buffer of their own (stdio's stays
// off) until they are closed, seeked, read or flushed by flushTextStreams. Null on
// failure (errno set).
FILE* dosOpen(const char* dosPath, const char* mode);
// Sends what every text stream holds (before a command runs, at exit).
void flushTextStreams();
// The same from a signal handler: write(2) only, so what was written before the signal
// reaches the file even when the signal came in the middle of a write.
void flushTextStreamsFromSignal();

// DOS wildcard match of an 8.3 name against a pattern (* and ?, in the 11-character
// name-and-extension form DOS compares).
bool wildcardMatch(const char* pattern, const char* name);

// The host directory entry that the DOS name stands for in hostDir: matched without
// regard to case; of two host names that differ only in case, the first in byte order.
// need83: only entries that are valid 8.3 names count.
bool findHostEntry(const std::string& hostDir, const std::string& name, std::string& entry,
                   bool need83 = true);

// open(2) for the DOS file services: a regular file, the null device, or a device opened
// only for writing; a named pipe, or a device to read, fails at once (EACCES) instead of
// blocking or never ending.
int openHostFile(const std::string& hostPath, int flags, int mode = 0666);
// The same, telling whether the open made the file (its directory's listing changed) and
// the status of the file it opened (one fstat fewer for a caller that needs it).
int openHostFile(const std::string& hostPath, int flags, int mode, bool& created, struct stat& st);
// Writes all n bytes to a descriptor, resuming after interruptions; false on an error.
bool writeAll(int fd, const char* p, std::size_t n);

// Packs a host time stamp (local time) into the DOS date and time forms.
void packDosTime(long long unixTime, uint16_t* date, uint16_t* time);

// Last-write time stamp of an open stream in local time, packed DOS forms.
bool dosFileTime(FILE* f, uint16_t* date, uint16_t* time);

}  // namespace plat
