// Fuzzes the add-on descriptor reader. The input becomes descriptor files in a scratch
// directory made current: X.TQD, and X01.TQD onward for each further part after a 0x1E
// byte; every program file a "Filename:" line names is created beside them (unless its
// name holds '#'), so that descriptors can be accepted. The table is checked after each read.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/addons.h"
#include "menu/items.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "support/files.h"
#include "support/tfscan.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;
constexpr int kMaxFiles = 20;  // more than the 16 entries the table holds

// Empty until setUpOnce has made the directory, which is also how that function knows it has
// already run.
std::string scratch;
// Set only while one input is being checked; broken() reads it, so it must not be called outside
// that span.
AddOnTable* table = nullptr;
DiagnosticMethod method = DiagnosticMethod::Auto;

// Works on the current directory, so it may run only after setUpOnce has changed into the scratch
// directory. The names are gathered before anything is unlinked, so the directory does not change
// under readdir.
void clearScratch() {
    DIR* d = opendir(".");
    if (!d) abort();
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    for (auto& n : names) unlink(n.c_str());
}

void removeScratch() {
    clearScratch();
    rmdir(scratch.c_str());
}

void setUpOnce() {
    if (!scratch.empty()) return;
    char tmpl[] = "/tmp/VFXXXXXX";  // an 8.3 name, so the directory is a plain DOS path
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) abort();
    scratch = tmpl;
    plat::Settings& s = plat::mutableSettings();
    // The lookup answers null to every name, so it passes on nothing from the environment the
    // fuzzer was started in.
    std::string err =
        plat::parseSettings([](const char*) -> const char* { return nullptr; }, scratch, s);
    if (!err.empty()) abort();
    s.speaker = plat::SpeakerMode::Off;
    plat::initDrives();
    atexit(removeScratch);
}

// Without truncate an existing file keeps its bytes: a "Filename:" line may name X.TQD itself, and
// the descriptor just written there must survive.
void writeFile(const std::string& name, const std::string& bytes, bool truncate) {
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | (truncate ? O_TRUNC : 0), 0644);
    if (fd < 0) return;
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) < 0) {}
    close(fd);
}

// The program name of each "Filename:" line (any case), as the reader would test it.
void createProgramFiles(const std::string& bytes) {
    std::string text;  // as the text-mode reader sees it: no CR, ended at Ctrl-Z
    for (char c : bytes) {
        if (c == '\x1a') break;
        if (c != '\r') text += c;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // For a last line without a line feed, end is the text's size, so pos moves past it and
        // the loop stops.
        pos = end + 1;
        if (line.size() < 9 || strncasecmp(line.c_str(), "filename:", 9) != 0) continue;
        std::size_t v = line.find_first_not_of(' ', 9);
        if (v == std::string::npos) continue;
        // The length 2 keeps the zero byte in the set of terminators. "Filename: FOO.EXE /x" gives
        // v = 10 and a space at 17, so the name is the 7 characters FOO.EXE; with no terminator
        // substr runs to the line's end.
        std::string name = line.substr(v, line.find_first_of(std::string(" \0", 2), v) - v);
        // A name with '#' is left missing, so descriptors naming no program are reached too.
        if (name.size() > 12 || name.find_first_of("/#") != std::string::npos) continue;
        if (plat::isValid83(name.c_str())) writeFile(name, "", false);
    }
}

// An entry of -1 means the fault concerns the whole table; abort makes the fuzzer keep the input
// as a crash.
[[noreturn]] void broken(const char* what, int entry) {
    fprintf(stderr, "descriptor invariant broken: %s (entry %d, accepted %d)\n", what, entry,
            table->accepted);
    abort();
}

bool terminated(const char* field, std::size_t size) { return memchr(field, 0, size) != nullptr; }

void checkTable() {
    const int16_t acceptedCount = table->accepted;
    // Checked first, because the count decides below which entries must be filled and which must
    // be zero.
    if (acceptedCount < 0 || acceptedCount > 16) broken("accepted count out of 0..16", -1);
    const Selection selection;
    const MenuItems items(selection, *table);
    // Six fixed items come before the add-ons, so entry k is menu item 6 + k.
    if (items.count != 6 + acceptedCount) broken("menu item count is not 6 + accepted", -1);
    if (tfscan.state != 0 || tfscan.file != nullptr) broken("scan left a file open", -1);
    for (int k = 0; k < 16; ++k) {
        const AddOnEntry& e = table->entries[static_cast<std::size_t>(k)];
        // Must precede the strlen and strcmp calls below, which would run past a field that has no
        // zero byte.
        if (!terminated(e.commandLine, sizeof e.commandLine) ||
            !terminated(e.help1, sizeof e.help1) || !terminated(e.help2, sizeof e.help2) ||
            !terminated(e.help3, sizeof e.help3) ||
            !terminated(e.markedText, sizeof e.markedText) ||
            !terminated(e.plainText, sizeof e.plainText))
            broken("text field without its zero byte", k);
        if (k >= acceptedCount) {
            static const AddOnEntry zero{};
            if (memcmp(&e, &zero, sizeof e) != 0)
                broken("entry past the accepted ones not zero", k);
            continue;
        }
        for (int16_t f : {e.selected, e.runWithoutPrompt, e.hasHelp})
            if (f != 0 && f != 1) broken("flag neither 0 nor 1", k);
        // In Auto an entry starts selected exactly when it runs without a prompt; in Manual none
        // does.
        if (e.selected != (method == DiagnosticMethod::Auto ? e.runWithoutPrompt : 0))
            broken("selected flag does not follow the method", k);
        if (e.hasHelp != (e.help1[0] || e.help2[0] || e.help3[0]))
            broken("has-help flag does not match the help lines", k);
        if (!e.commandLine[0] || strlen(e.commandLine) > 45) broken("command line", k);
        if (!fileExists(commandName(e.commandLine))) broken("accepted without its program", k);
        std::size_t plain = strlen(e.plainText), marked = strlen(e.markedText);
        if (plain != 34 && plain != 35) broken("plain menu text length", k);
        // The length test comes first, so index 34 is known to be the last character.
        if (marked != 35 || e.markedText[1] != '\x10' || e.markedText[34] != '\x11')
            broken("marked menu text form", k);
        if (!items.marked[6 + k] || strcmp(items.marked[6 + k], e.markedText) != 0 ||
            !items.plain[6 + k] || strcmp(items.plain[6 + k], e.plainText) != 0 ||
            !items.current[6 + k] || strcmp(items.current[6 + k], e.plainText) != 0)
            broken("menu item texts differ from the entry", k);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    setUpOnce();
    // Files left by the previous input would otherwise make a result depend on more than its own
    // bytes.
    clearScratch();
    std::string input(reinterpret_cast<const char*>(data), size);
    int files = 0;
    // With <=, empty input still writes one empty X.TQD, and a trailing 0x1E adds an empty last
    // file.
    for (std::size_t pos = 0; pos <= input.size() && files < kMaxFiles; ++files) {
        std::size_t end = input.find('\x1e', pos);
        if (end == std::string::npos) end = input.size();
        std::string name = "X.TQD";
        // Adding 100 and dropping the first digit pads to two places: 1 becomes 101, then X01.TQD;
        // the last possible, 19, gives X19.TQD.
        if (files > 0) name = "X" + std::to_string(100 + files).substr(1) + ".TQD";
        std::string part = input.substr(pos, end - pos);
        writeFile(name, part, true);
        createProgramFiles(part);
        pos = end + 1;
    }

    // The input's length picks the method, so no byte of the descriptors is spent on it.
    method = (size & 1) ? DiagnosticMethod::Auto : DiagnosticMethod::Manual;
    static AddOnEntry entries[AddOnTable::kMaxEntries];
    // The array is static and still holds the previous input's entries, while checkTable demands
    // zeros past the accepted count.
    for (AddOnEntry& e : entries) e = AddOnEntry{};
    table = new AddOnTable{.entries = entries};
    readDescriptors(*table, method);
    checkTable();
    delete table;
    table = nullptr;
    return 0;
}
