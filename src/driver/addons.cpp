// Add-on tools: the *.tqd descriptors read at start-up, their menu texts and help
// lines, and the tools run after the report.
#include "driver/addons.h"

#include <cstring>

#include "platform/interpreter.h"
#include "support/files.h"
#include "support/text.h"
#include "support/tfscan.h"

namespace {

constexpr std::size_t kMaxCommand = 45, kMaxDescription = 30, kMaxHelp = 44;
constexpr int kMenuWidth = 36;

// Stores the first n - 1 characters of a form of length n in a field, the rest zero:
// the stored text always lacks the form's last character.
void storeForm(char* dest, int fieldSize, const char* form, int n) {
    // Clearing the whole field supplies the terminating zero, since at most fieldSize - 1
    // characters are copied over it. A form of 36 in a field of 36 keeps 35.
    std::memset(dest, 0, static_cast<std::size_t>(fieldSize));
    int keep = n - 1;
    if (keep > fieldSize - 1) keep = fieldSize - 1;
    if (keep > 0) std::memcpy(dest, form, static_cast<std::size_t>(keep));
}

// What one descriptor file has shown so far.
struct DescriptorNotes {
    bool invalid = false, commandSeen = false, descriptionSeen = false;
};

void examineLine(AddOnEntry& entry, DescriptorNotes& notes, DiagnosticMethod method) {
    if (tfscanKey("Nopro")) {
        entry.runWithoutPrompt = 1;
        // Under Manual only the flag is kept, and the choice is left to the menu.
        if (method == DiagnosticMethod::Auto) entry.selected = 1;
    }
    if (tfscanKey("Filename:")) {
        if (std::strlen(tfscanValue()) > kMaxCommand) {
            // One overlong value rejects the whole file, even when a later line gives a good one,
            // because nothing clears the flag before the file ends.
            notes.invalid = true;
        } else {
            copyPadded(entry.commandLine, tfscanValue(), sizeof entry.commandLine);
            notes.commandSeen = true;
        }
    }
    if (tfscanKey("Description:")) {
        if (std::strlen(tfscanValue()) > kMaxDescription) {
            notes.invalid = true;
        } else {
            notes.descriptionSeen = true;
            buildMenuText(tfscanValue(), 0, entry.plainText);
            buildMenuText(tfscanValue(), 1, entry.markedText);
        }
    }
    static const char* const helpKeys[3] = {"1:", "2:", "3:"};
    char* helpLines[3] = {entry.help1, entry.help2, entry.help3};
    for (int h = 0; h < 3; ++h) {
        if (tfscanKey(helpKeys[h]) && std::strlen(tfscanValue()) <= kMaxHelp) {
            centreHelpLine(tfscanValue(), helpLines[h]);
            entry.hasHelp = 1;
        }
    }
}

// table.accepted is both the count and the index of the next slot. A rejected file leaves it
// unchanged, so the next file reuses the slot and would inherit old flags and texts if they were
// not cleared.
void finishDescriptor(AddOnTable& table, AddOnEntry& entry, const DescriptorNotes& notes) {
    bool accepted = !notes.invalid && notes.commandSeen && notes.descriptionSeen &&
                    fileExists(commandName(entry.commandLine));
    if (accepted)
        ++table.accepted;
    else
        std::memset(&entry, 0, sizeof entry);  // a rejected descriptor leaves nothing behind
}

}  // namespace

void buildMenuText(const char* value, int marked, char* dest) {
    int len = static_cast<int>(std::strlen(value));
    if (len > kMenuWidth - 2) len = kMenuWidth - 2;
    int pad = (kMenuWidth - len) / 2;
    char form[kMenuWidth + 8];
    int n = 0;
    if (!marked) {
        for (int i = 0; i < pad; ++i) form[n++] = ' ';
        std::memcpy(form + n, value, static_cast<std::size_t>(len));
        n += len;
        for (int i = 0; i < pad; ++i) form[n++] = ' ';
    } else {
        // The blank and the mark on each side take two columns of the padding. A value of 5
        // characters gives pad 15 and inner 13, 33 columns so far; one blank fills up to 34, the
        // mark and a last blank make 36, and storeForm drops that blank.
        int inner = pad - 2;
        if (inner < 0) inner = 0;
        form[n++] = ' ';
        form[n++] = '\x10';
        for (int i = 0; i < inner; ++i) form[n++] = ' ';
        std::memcpy(form + n, value, static_cast<std::size_t>(len));
        n += len;
        for (int i = 0; i < inner; ++i) form[n++] = ' ';
        // The closing mark always stands in the 35th column.
        while (n < kMenuWidth - 2) form[n++] = ' ';
        form[n++] = '\x11';
        form[n++] = ' ';
    }
    storeForm(dest, kMenuWidth, form, n);
}

void centreHelpLine(const char* value, char* dest) {
    int len = static_cast<int>(std::strlen(value));
    if (len > static_cast<int>(kMaxHelp)) len = kMaxHelp;
    // A value of 10 characters gets 17 blanks on each side, 44 in all, of which 43 are stored. A
    // value of 44 gets no blanks and loses its own last character.
    int pad = (static_cast<int>(kMaxHelp) - len) / 2;
    char form[kMaxHelp + 1];
    int n = 0;
    for (int i = 0; i < pad; ++i) form[n++] = ' ';
    std::memcpy(form + n, value, static_cast<std::size_t>(len));
    n += len;
    for (int i = 0; i < pad; ++i) form[n++] = ' ';
    storeForm(dest, static_cast<int>(kMaxHelp), form, n);
}

// The result lies in one static buffer and holds until the next call. Copying stops at the first
// blank or after 13 characters, so "TOOL.EXE /Q" gives "TOOL.EXE"; the 14th byte stays zero.
const char* commandName(const char* commandLine) {
    static char name[14];
    std::memset(name, 0, sizeof name);
    for (int i = 0; i < 13 && commandLine[i] && commandLine[i] != ' '; ++i)
        name[i] = commandLine[i];
    return name;
}

void readDescriptors(AddOnTable& table, DiagnosticMethod method) {
    table.accepted = 0;
    if (tfscanBegin("*.tqd") > 0) {
        DescriptorNotes notes;
        for (TfscanStep step = tfscanNext(); step != kTfscanDone; step = tfscanNext()) {
            if (table.accepted >= std::ssize(table.entries))
                continue;  // the table is full: lines ignored
            AddOnEntry& entry = table.entries[static_cast<std::size_t>(table.accepted)];
            if (step == kTfscanLine) {
                examineLine(entry, notes, method);
            } else if (step == kTfscanFileEnded) {
                finishDescriptor(table, entry, notes);
                notes = DescriptorNotes{};
            }
        }
    }
}

void runAddOnTools(RunContext& c) {
    // The walk covers the whole table, not just the accepted entries: unused slots are zero, so
    // both flags are clear and they are skipped.
    for (const AddOnEntry& entry : c.addOns.entries) {
        if (c.isAuto()) {
            // The file is looked for again because it may have gone since start-up accepted it.
            if (!entry.runWithoutPrompt || !fileExists(commandName(entry.commandLine))) continue;
            // Esc here ends the program before this tool starts; the check after it catches an Esc
            // still waiting when the tool returns.
            c.checkEscape();
            plat::dosSystem(entry.commandLine);
            c.checkEscape();
        } else {
            if (!entry.selected || !fileExists(commandName(entry.commandLine))) continue;
            plat::dosSystem(entry.commandLine);
        }
    }
}
