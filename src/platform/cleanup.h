// The temporary files and folders this run makes: known by their host paths from the
// moment they are made, so that a signal or any other exit removes them, and only them.
#pragma once
#include <string>

namespace plat {

// A DOS file a step has a command make and deletes again ("ver > ver.tmp", a copy to
// append). While the guard lives, the file becomes this run's temporary when a command
// creates it new; a file of that name that was there before is never this run's. The
// guard's end forgets the name unless the file was made and is still there (then it stays
// known until it is removed at exit).
class TemporaryName {
public:
    explicit TemporaryName(const std::string& dosPath);  // "" for none
    ~TemporaryName();
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

private:
    int slot_ = -1;
    unsigned generation_ = 0;
};

// Whether a file about to be created at hostPath would be this run's temporary.
bool temporaryExpected(const std::string& hostPath);
// hostPath was just created new (O_EXCL): it is this run's temporary when expected. Call it
// with the end signals held, so no signal comes between the creation and this.
void temporaryCreated(const std::string& hostPath);
// hostPath, made new by this run just now, is its temporary (a file an emulated program
// wrote under its own case of a temporary's name).
void temporaryAdopted(const std::string& hostPath);
bool isTemporary(const std::string& hostPath);
// The program removed hostPath itself (del, or moved its contents elsewhere).
void temporaryRemoved(const std::string& hostPath);

// A folder this run made (mkdtemp): removed whole at exit unless the program removed it
// itself first. The path is made absolute here. The number is for temporaryFolderRemoved.
int temporaryFolderMade(const std::string& hostPath);
void temporaryFolderRemoved(int folder);

// Removes every temporary still known; async-signal-safe (unlink, rmdir, the kernel's
// directory listing), for the signal handler as for a normal exit.
void removeTemporaries();

}  // namespace plat
