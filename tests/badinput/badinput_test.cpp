// Bad input end to end: broken option files and descriptors, names the DOS side cannot
// see, unreadable and unwritable files, bad settings, closed descriptors and signals.
// Every run is under a time limit and must leave every file it found as it was, except
// the report (replaced by design) and the catastrophe log (appended by a fatal error).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include "harness.h"

namespace {

using bad::Install;
namespace fs = std::filesystem;

// Each test builds its own temporary installation, spoils one thing in it or in the launch, and
// takes a snapshot of the tree. It then runs the real program and compares what is left behind.
// Most tests hand that comparison to checkRun, which picks its checks from an Expect value built
// by completed, fatal, badSetting or fatalUnlogged. The order matters: setup first, then the
// snapshot and the old log text, then the run, or the setup's own changes would count as the
// program's. The installation object carries the paths of the report, log, trace and screen image
// that the checks read.
const std::string kBanner = "Vorlanic Tarnhollow Diagnostic V2.0 Rev 4, 09/08/97 - LOG";
// The opening of a report, without a line end after "Auto". Most checks compare it as a prefix.
// Two compare the whole report with it, alone or followed by the user-abort notice, so a change of
// even one byte here shows up in many tests.
const std::string kHead =
    e2e::crlf(kBanner + "\n" + std::string(60, '-') + "\n\nDiagnostic Method: Auto");

e2e::Run baseLaunch(const Install& in) {
    e2e::Run l = in.launch();
    l.timeoutSeconds = 10;  // a normal run takes well under a second
    return l;
}

// Wraps the launch so the program runs as nobody: CI runs as root, which reads anything.
// A user who is not root is unprivileged already.
bool runAsNobody(Install& in, e2e::Run& l) {
    // Done before the root check, so the tree is opened up for ordinary users too and both kinds
    // of run start from the same state.
    in.openToAll();
    if (geteuid() != 0) return true;
    std::string setpriv;
    for (const char* p : {"/usr/bin/setpriv", "/bin/setpriv", "/usr/sbin/setpriv"})
        if (access(p, X_OK) == 0) {
            setpriv = p;
            break;
        }
    if (setpriv.empty()) {
        // ADD_FAILURE is used because the ASSERT macros cannot return from a function with a bool
        // result. The false return tells the caller to stop without reporting again.
        ADD_FAILURE() << "setpriv (util-linux) is needed to run the program unprivileged";
        return false;
    }
    // The program is put in front of its arguments first and the options in front of that, giving
    // "--reuid=nobody --regid=nogroup --clear-groups program args...". l.program may be
    // overwritten only after this copy is made.
    l.args.insert(l.args.begin(), l.program);
    l.args.insert(l.args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    l.program = setpriv;
    return true;
}

// A host tool: a shell script that leaves a marker outside the drives.
void putTool(const Install& in, const std::string& name, const std::string& body = "") {
    // The marker goes into out/, which newFiles leaves out, so a tool that ran does not count as a
    // file left behind by the program.
    std::string marker = (in.out() / (name + ".ran")).string();
    in.here(name, "#!/bin/sh\necho ran > '" + marker + "'\n" + body);
    // Others need both read and execute: the kernel starts the script through /bin/sh, which must
    // open the file itself, and some runs are as nobody.
    fs::permissions(in.install() / name, fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
}
bool toolRan(const Install& in, const std::string& name) {
    return fs::exists(in.out() / (name + ".ran"));
}

std::string descriptor(const std::string& tool, bool nopro) {
    // With nopro true and "T.SH" this gives "Nopro yes", "Filename: T.SH" and "Description: T.SH",
    // each ended by CRLF. Pass false when a case supplies its own Nopro line or tests what happens
    // without a proper one.
    return std::string(nopro ? "Nopro yes\r\n" : "") + "Filename: " + tool +
           "\r\nDescription: " + tool + "\r\n";
}

// Every file present before the run is there after it with the same bytes; the report may
// be replaced and the catastrophe log may only grow at its end.
void expectUntouched(const inst::Snapshot& before, const inst::Snapshot& after) {
    for (auto& [path, bytes] : before) {
        fs::path p(path);
        std::string name = p.filename().string();
        auto it = after.find(path);
        // Skipped before the missing-file test, so a report that was replaced or even removed
        // passes here. Cases that need an old report kept must check it in their extra function.
        if (name == "VRLDIAG.TXT") continue;
        if (it == after.end()) {
            ADD_FAILURE() << path << " is gone or no longer a regular file";
        } else if (name == "VRLCAT.OUT") {
            // Only the first bytes.size() bytes are compared, which allows growth at the end. A
            // log that became shorter yields a shorter substring and fails.
            EXPECT_EQ(it->second.substr(0, bytes.size()), bytes) << path << " was rewritten";
        } else {
            // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full, which
            // EXPECT_EQ would do.
            EXPECT_TRUE(it->second == bytes) << path << " changed";
        }
    }
}

// Files the run created in the drives (the out/ folder is the harness's own).
std::vector<std::string> newFiles(const inst::Snapshot& before, const inst::Snapshot& after) {
    std::vector<std::string> made;
    // Snapshot paths are relative to the tree's root, and rfind with position 0 matches at the
    // start alone: "out/args" is skipped, while a file such as "x/out/args" would be reported.
    for (auto& [path, bytes] : after)
        if (!before.count(path) && path.rfind("out/", 0) != 0) made.push_back(path);
    return made;
}

// Covers the whole tree under the root, out/ included, which is why newFiles has to filter that
// folder.
inst::Snapshot drives(const Install& in) { return inst::snapshot(in.t.root); }

// Selects the branch of checkRun: Completed wants the closing tune and exit 0, Fatal the error box
// and normally a log entry, BadSetting no output files at all.
enum class End { Completed, Fatal, BadSetting };

// The defaults describe a clean, completed run, so the helpers below set just what differs. The
// text lists are looked for after the branch for the ending, whichever ending it is.
struct Expect {
    End end = End::Completed;
    int exitCode = 0;
    std::string message;  // fatal: the catastrophe log entry; bad setting: on stderr
    std::vector<std::string> reportHas;
    std::vector<std::string> screenHas;
    bool logWritable = true;  // false: VRLCAT.OUT cannot be opened
};

Expect completed(std::vector<std::string> reportHas = {}) {
    Expect x;
    x.reportHas = std::move(reportHas);
    return x;
}
Expect fatal(std::string message) {
    Expect x;
    x.end = End::Fatal;
    // A fatal error exits with 90. The same number is expected in the last line of the trace, so
    // both must change together.
    x.exitCode = 90;
    x.message = std::move(message);
    return x;
}
Expect badSetting(std::string variable) {
    Expect x;
    x.end = End::BadSetting;
    x.exitCode = 2;
    x.message = std::move(variable);
    return x;
}
// A fatal error whose log entry cannot be written: what the screen shows instead.
Expect fatalUnlogged(std::vector<std::string> screenHas) {
    // The empty message is found in any screen text, so checkRun's message test passes by itself.
    // The wanted texts are given in screenHas instead, and the log comparison is turned off.
    Expect x = fatal("");
    x.screenHas = std::move(screenHas);
    x.logWritable = false;
    return x;
}

// Checks one run against what its kind of ending gives.
void checkRun(const Install& in, const e2e::Result& r, const inst::Snapshot& before,
              const Expect& x, const std::string& oldLog = "") {
    // An ASSERT returns from checkRun alone; the caller carries on with its own checks. After a
    // timeout nothing further is compared here, since the files may be half written.
    ASSERT_FALSE(r.timedOut) << "the run did not end in time";
    EXPECT_EQ(r.exitCode, x.exitCode) << "stderr: " << r.err;
    inst::Snapshot after = drives(in);
    expectUntouched(before, after);
    std::vector<std::string> made = newFiles(before, after);
    auto trace = e2e::traceLines(in.trace());
    // Made relative to the root so that it can be compared with the snapshot's paths. It is
    // derived from in.install(), so it stays right for a test that moves the installation and
    // updates installDir.
    std::string reportPath = fs::relative(in.install() / "VRLDIAG.TXT", in.t.root).string();
    std::string logPath = fs::relative(in.install() / "VRLCAT.OUT", in.t.root).string();
    bool tune = std::any_of(trace.begin(), trace.end(),
                            [](const std::string& t) { return t.rfind("tone ", 0) == 0; });

    switch (x.end) {
    case End::BadSetting:
        EXPECT_NE(r.err.find(x.message), std::string::npos)
            << "stderr does not name " << x.message << ": " << r.err;
        // made.front() is evaluated only when the expectation fails, because gtest builds the
        // message on that path alone. An empty list is therefore never asked for its first
        // element.
        EXPECT_TRUE(made.empty()) << "created " << made.front();
        // The list of new files could not show a trace: a completed run writes one and still
        // passes its own check of that list. So the trace is tested by itself.
        EXPECT_FALSE(e2e::exists(in.trace())) << "a trace was written";
        EXPECT_FALSE(e2e::exists(in.screen())) << "a screen image was written";
        break;
    case End::Completed: {
        // A report that was there before the run is not in the list, and a new one is the sole
        // file allowed. A completed run that created VRLCAT.OUT fails here.
        for (auto& m : made) EXPECT_EQ(m, reportPath) << "left behind " << m;
        std::string rep = in.report();
        EXPECT_EQ(rep.substr(0, kHead.size()), kHead);
        // Guards the iterator arithmetic below, which would step before the start of a trace with
        // fewer than five lines.
        ASSERT_GE(trace.size(), 5u);
        std::vector<std::string> end(trace.end() - 5, trace.end());
        // The last five lines must be the four tones of the closing tune and then the exit line,
        // so a tone or other event logged after the tune fails too.
        EXPECT_EQ(end, (std::vector<std::string>{"tone 400 250", "tone 500 250", "tone 600 250",
                                                 "tone 400 250", "exit 0"}));
        break;
    }
    case End::Fatal: {
        // Either file may be new or missing: an error in the option file can come before the
        // report is opened, and the log may have been there already.
        for (auto& m : made) EXPECT_TRUE(m == reportPath || m == logPath) << "left behind " << m;
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "exit " + std::to_string(x.exitCode));
        EXPECT_FALSE(tune) << "a tune after a fatal error";
        {
            std::string screen = in.screenText();
            EXPECT_NE(screen.find("Unexpected exit, no recovery method supplied..."),
                      std::string::npos)
                << screen;
            // The unterminated-brace message has 61 characters, so it is checked in the log alone.
            // The one for the long option name has 54 and must appear on the screen as well.
            if (x.message.size() <= 59) {  // one row of the error box
                EXPECT_NE(screen.find(x.message), std::string::npos) << screen;
            }
        }
        if (x.logWritable) {
            std::string log = in.catalog();
            // Guards the substr below, which throws when its start lies past the end of the
            // string.
            ASSERT_GE(log.size(), oldLog.size());
            std::string entry = log.substr(oldLog.size());
            // "\r\n" DD-MON-YY HH:MM:SS message "\r\n"
            static const std::regex stamp(R"(\r\n\d\d-[A-Z]{3}-\d\d \d\d:\d\d:\d\d )");
            // The stamp has a fixed length of 21: 2 for the CRLF, 9 for the date, a space, 8 for
            // the time and a space. The size is tested first so that a short entry is reported as
            // it stands.
            EXPECT_TRUE(entry.size() > 21 && std::regex_match(entry.substr(0, 21), stamp))
                << "log entry: " << entry;
            // Equality with the rest of the file means exactly one entry was added; a second one
            // after it would fail.
            EXPECT_EQ(entry.size() > 21 ? entry.substr(21) : entry, x.message + "\r\n");
        }
        break;
    }
    }
    // The report and screen are read here only when a case asks for text in them. Since this
    // follows the switch, an ASSERT that returned above skips it.
    if (!x.reportHas.empty() || !x.screenHas.empty()) {
        std::string rep = in.report();
        for (auto& s : x.reportHas)
            EXPECT_NE(rep.find(s), std::string::npos) << "report lacks: " << s;
        std::string screen = in.screenText();
        for (auto& s : x.screenHas)
            EXPECT_NE(screen.find(s), std::string::npos) << "screen lacks: " << s << "\n" << screen;
    }
}

// Option-file bytes that hold nothing a lookup can find: control and high bytes, with
// closed values whose names are empty.
std::string garbageOptions() {
    std::string g;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
    // 32-bit arithmetic wraps around by definition.
    uint32_t seed = 12345;
    for (int i = 0; i < 6000; ++i) {
        seed = seed * 1103515245u + 12345u;
        unsigned char c = static_cast<unsigned char>(seed >> 16);
        bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // Setting the high bit takes letters, digits, braces and tildes out of the noise: "{" is
        // 0x7B and becomes 0xFB. Without this a stray brace could open a value and turn the case
        // into the unterminated-brace error.
        if (alnum || c == '{' || c == '}' || c == '~') c = static_cast<unsigned char>(c | 0x80);
        g += static_cast<char>(c);
        // Added after each 97 noise bytes, 61 times in 6000. The length 9 is given because the
        // literal holds a NUL, at which the plain constructor would stop.
        if (i % 97 == 96) g += std::string("{\x01\xff\x00 \x7f~|}", 9);
    }
    return g;
}

// setup runs before the launch and the snapshot, extra after checkRun. extra may be null. Names
// must stay distinct after caseName has turned their punctuation into underscores.
struct RunCase {
    const char* name;
    std::function<void(Install&)> setup;
    bool asNobody;
    Expect expect;
    std::function<void(const Install&)> extra;  // case-specific checks after the run
};

std::vector<RunCase> runCases() {
    // With no options found, the run still completes: the report has this line for the first group
    // and "(null)" for the title. The garbage, empty and unreadable cases all expect both.
    const std::string noName = "Channel group 01 cannot be found!";
    const std::string nullName = "        System Name: (null)\r\n";
    std::vector<RunCase> cases;

    // --- the main option file
    cases.push_back({"garbage option file",
                     [](Install& in) { in.here("QXSZORVA.MSG", garbageOptions()); }, false,
                     completed({nullName, noName}), nullptr});
    cases.push_back({"empty option file", [](Install& in) { in.here("QXSZORVA.MSG", ""); }, false,
                     completed({nullName, noName}), nullptr});
    // Run as nobody because root would read the file in spite of its mode. A file that exists but
    // cannot be read counts as empty, while a missing one or a directory is fatal.
    cases.push_back(
        {"unreadable option file reads as no options",
         [](Install& in) { fs::permissions(in.install() / "QXSZORVA.MSG", fs::perms::none); }, true,
         completed({nullName, noName}), nullptr});
    cases.push_back({"a value of 1 MiB on a single line is cut, the next item still found",
                     [](Install& in) {
                         // The value has 1,048,576 characters and the report shows the first 199.
                         // GROUP2 comes after it on the same line, so finding it proves that the
                         // reader went on to the closing brace.
                         in.here("QXSZORVA.MSG", "GROUP1 {<NONE>} BBSTTL {" +
                                                     std::string(1 << 20, 'A') +
                                                     "} GROUP2 {<NONE>}");
                     },
                     false,
                     completed({"        System Name: " + std::string(199, 'A') + "\r\n",
                                "Channel group 02 is: <NONE>"}),
                     nullptr});
    cases.push_back(
        {"conversions in an option value are printed as text",
         [](Install& in) { in.here("QXSZORVA.MSG", "BBSTTL {%s%n%d%%}\r\nGROUP1 {<NONE>}\r\n"); },
         false, completed({"        System Name: %s%n%d%%\r\n"}), nullptr});
    cases.push_back({"unterminated brace",
                     [](Install& in) {
                         in.here("QXSZORVA.MSG", "GROUP1 {<NONE>}\r\nGROUP2 {<NONE>\r\n");
                         // An older entry makes this case cover appending as well: checkRun takes
                         // the old text off the front and expects just the new entry after it.
                         in.here("VRLCAT.OUT", "\r\n01-JAN-97 10:00:00 an older entry\r\n");
                     },
                     false,
                     fatal("After \"GROUP2 {\", we can't find a normal \"}\" in the .MSG file"),
                     nullptr});
    // The message shows the first eight of the ten letters and then "...", so the name is
    // shortened in the log too.
    cases.push_back(
        {"option name of ten characters",
         [](Install& in) {
             in.here("QXSZORVA.MSG", "GROUP1 {<NONE>}\r\nABCDEFGHIJ {x}\r\nCRT {MONO}\r\n");
         },
         false, fatal("Option name \"ABCDEFGH...\" is too long in the .MSG file"), nullptr});
    cases.push_back({"main option file a directory",
                     [](Install& in) {
                         fs::remove(in.install() / "QXSZORVA.MSG");
                         in.hereDir("QXSZORVA.MSG");
                     },
                     false, fatal("Fatal Error - QXSZORVA.MSG not found!"), nullptr});
    cases.push_back(
        {"main option file missing, VRLCAT.OUT a directory",
         [](Install& in) {
             fs::remove(in.install() / "QXSZORVA.MSG");
             // A directory cannot be opened for writing, so the screen must carry both the first
             // error and the note about the log. The extra check confirms that the directory was
             // not replaced.
             fs::create_directory(in.install() / "VRLCAT.OUT");
         },
         false, fatalUnlogged({"Fatal Error - QXSZORVA.MSG not found!", "(Can't open VRLCAT.OUT)"}),
         [](const Install& in) { EXPECT_TRUE(fs::is_directory(in.install() / "VRLCAT.OUT")); }});

    // --- descriptors
    cases.push_back({"descriptors with 200-character lines and NUL bytes",
                     [](Install& in) {
                         // Each descriptor gets a tool of its own, so the four markers show
                         // separately which descriptors were accepted.
                         for (auto t : {"ATOOL.SH", "BTOOL.SH", "CTOOL.SH", "DTOOL.SH"})
                             putTool(in, t);
                         // A runs: a NUL ends a line's text, a long help line is ignored.
                         in.here("A.TQD", descriptor("ATOOL.SH", true) +
                                              std::string("junk\0Filename: NOSUCH.EXE\r\n", 27) +
                                              "1: " + std::string(197, 'y') + "\r\n");
                         // B: its Nopro line is the five letters alone once the NUL ends it.
                         in.here("B.TQD", std::string("Nopro\0 yes\r\n", 12) +
                                              descriptor("BTOOL.SH", false));
                         // C: the second part of a 200-character line is a line of its own.
                         in.here("C.TQD", descriptor("CTOOL.SH", false) + std::string(128, 'z') +
                                              "Nopro please" + std::string(60, 'z') + "\r\n");
                         // D: its Filename: line is cut at 128 characters, far over 45.
                         in.here("D.TQD", "Nopro yes\r\nDescription: D\r\nFilename: DTOOL.SH " +
                                              std::string(181, 'q') + "\r\n");
                     },
                     false, completed(),
                     [](const Install& in) {
                         // The second Filename: sits behind the NUL and must not replace ATOOL.SH
                         // by NOSUCH.EXE.
                         EXPECT_TRUE(toolRan(in, "ATOOL.SH"));
                         EXPECT_FALSE(toolRan(in, "BTOOL.SH"));
                         // Its long line is 128 + 12 + 60 = 200 characters. Split at 128, the
                         // second piece starts exactly at "Nopro please", which is what lets this
                         // tool run.
                         EXPECT_TRUE(toolRan(in, "CTOOL.SH"));
                         // "Filename: DTOOL.SH " is 19 characters and the q's add 181, again 200
                         // in all.
                         EXPECT_FALSE(toolRan(in, "DTOOL.SH"));
                     }});
    cases.push_back({"a descriptor with no 8.3 name is not seen",
                     [](Install& in) {
                         putTool(in, "SEEN.SH");
                         // The descriptors that must be ignored share this one tool, so a single
                         // missing marker covers them together.
                         putTool(in, "UNSEEN.SH");
                         in.here("OK.TQD", descriptor("SEEN.SH", true));
                         // Nine letters before the dot, one too many for a DOS name. The next ones
                         // fail for a second dot, letters outside ASCII and a trailing space.
                         in.here("LONGNAMED.TQD", descriptor("UNSEEN.SH", true));
                         in.here("two.dots.tqd", descriptor("UNSEEN.SH", true));
                         in.here("\xc3\x89T\xc3\x89.TQD", descriptor("UNSEEN.SH", true));
                         in.here("SPACE.TQD ", descriptor("UNSEEN.SH", true));
                         in.hereDir("DIR.TQD");
                         // One DOS name for both: the first in byte order is the one seen.
                         putTool(in, "SEEN2.SH");
                         // "C" is 0x43 and "c" is 0x63, so the upper-case name sorts first. The
                         // pair needs a file system that tells case apart.
                         in.here("CASE.TQD", descriptor("SEEN2.SH", true));
                         in.here("case.tqd", descriptor("UNSEEN.SH", true));
                     },
                     false, completed(),
                     [](const Install& in) {
                         EXPECT_TRUE(toolRan(in, "SEEN.SH"));
                         EXPECT_TRUE(toolRan(in, "SEEN2.SH"));
                         EXPECT_FALSE(toolRan(in, "UNSEEN.SH"));
                     }});
    cases.push_back({"a command line with shell syntax reaches no shell",
                     [](Install& in) {
                         // The tool writes each argument on a line of its own, which makes the
                         // exact splitting visible.
                         putTool(
                             in, "T.SH",
                             "printf '%s\\n' \"$@\" > '" + (in.out() / "args").string() + "'\n");
                         in.here("T.TQD",
                                 "Nopro y\r\nDescription: shell\r\n"
                                 "Filename: T.SH $(touch P1);touch P2 `touch P3`&touch P4\r\n");
                     },
                     false, completed(),
                     [](const Install& in) {
                         // The text is split at spaces into six arguments, with the quotes,
                         // semicolons and ampersand left in them. Had a shell run the touch
                         // commands in the drives, checkRun would report P1 to P4 as new files.
                         EXPECT_EQ(e2e::readFile(in.out() / "args"),
                                   "$(touch\nP1);touch\nP2\n`touch\nP3`&touch\nP4\n");
                     }});
    cases.push_back({"unreadable descriptor",
                     [](Install& in) {
                         putTool(in, "T.SH");
                         in.here("X.TQD", descriptor("T.SH", true));
                         fs::permissions(in.install() / "X.TQD", fs::perms::none);
                     },
                     true, fatal("TFSCAN: Cannot find \"X.TQD\" file"),
                     [](const Install& in) { EXPECT_FALSE(toolRan(in, "T.SH")); }});

    cases.push_back({"unreadable descriptor whose name holds conversions",
                     [](Install& in) {
                         // The name must appear in the message letter for letter. T.SH is never
                         // created, since the run has to end before any tool starts.
                         in.here("%S%N.TQD", descriptor("T.SH", true));
                         fs::permissions(in.install() / "%S%N.TQD", fs::perms::none);
                     },
                     true, fatal("TFSCAN: Cannot find \"%S%N.TQD\" file"), nullptr});

    // --- the registration file
    cases.push_back(
        {"unreadable VRLBASE.DLL",
         [](Install& in) { fs::permissions(in.install() / "VRLBASE.DLL", fs::perms::none); }, true,
         fatal("GETRNO: Error opening VRLBASE.DLL for input."),
         [](const Install& in) { EXPECT_EQ(in.report(), kHead); }});

    cases.push_back({"VRLBASE.DLL missing",
                     [](Install& in) { fs::remove(in.install() / "VRLBASE.DLL"); }, false,
                     fatal("GETRNO: Error opening VRLBASE.DLL for input."), nullptr});
    // The bytes do contain "ReG#" from index 3, but the expected search drops its partial match at
    // the second R and does not start again from it.
    cases.push_back({"VRLBASE.DLL whose tag is broken by a second R",
                     [](Install& in) { in.here("VRLBASE.DLL", "xxRReG#12345678"); }, false,
                     fatal("GETRNO: Cannot locate registration number."), nullptr});
    // The tag is found, but the data ends three bytes short of the eight digits the standard
    // installation has. That gives the reading error, not the "cannot locate" one.
    cases.push_back({"VRLBASE.DLL with five bytes after the tag",
                     [](Install& in) { in.here("VRLBASE.DLL", "ReG#12345"); }, false,
                     fatal("GETRNO: Error reading VRLBASE.DLL!"), nullptr});

    // A named pipe would block the open and a device never ends: neither is a DOS file.
    cases.push_back({"VRLBASE.DLL a named pipe",
                     [](Install& in) {
                         fs::remove(in.install() / "VRLBASE.DLL");
                         // The old file is removed first because mkfifo fails on an existing name.
                         // The ASSERT leaves only this lambda, which is allowed because it returns
                         // void.
                         ASSERT_EQ(mkfifo((in.install() / "VRLBASE.DLL").c_str(), 0644), 0);
                     },
                     false, fatal("GETRNO: Error opening VRLBASE.DLL for input."), nullptr});
    cases.push_back({"VRLBASE.DLL a link to an endless device",
                     [](Install& in) {
                         fs::remove(in.install() / "VRLBASE.DLL");
                         fs::create_symlink("/dev/zero", in.install() / "VRLBASE.DLL");
                     },
                     false, fatal("GETRNO: Error opening VRLBASE.DLL for input."), nullptr});
    cases.push_back({"named pipes and devices in place of descriptors and option files",
                     [](Install& in) {
                         // An ordinary descriptor beside the pipe and the device shows that these
                         // are passed over and the scan still finds its tool.
                         putTool(in, "T.SH");
                         in.here("T.TQD", descriptor("T.SH", true));
                         ASSERT_EQ(mkfifo((in.install() / "PIPE.TQD").c_str(), 0644), 0);
                         fs::create_symlink("/dev/zero", in.install() / "ZERO.TQD");
                         ASSERT_EQ(mkfifo((in.install() / "QXSERV.CFG").c_str(), 0644), 0);
                     },
                     false, completed(),
                     [](const Install& in) { EXPECT_TRUE(toolRan(in, "T.SH")); }});

    // --- the report file
    cases.push_back({"read-only VRLDIAG.TXT",
                     [](Install& in) {
                         // The old text is checked again by the extra function, because
                         // expectUntouched does not look at the report.
                         in.here("VRLDIAG.TXT", "an earlier report\r\n");
                         fs::permissions(in.install() / "VRLDIAG.TXT", fs::perms::owner_read |
                                                                           fs::perms::group_read |
                                                                           fs::perms::others_read);
                     },
                     true, fatal("Error opening GP file: VRLDIAG.TXT."),
                     [](const Install& in) { EXPECT_EQ(in.report(), "an earlier report\r\n"); }});
    cases.push_back({"VRLCAT.OUT on a full disk",
                     [](Install& in) {
                         fs::remove(in.install() / "QXSZORVA.MSG");
                         // /dev/full can be opened but each write to it fails with "no space".
                         // That separates this case from the directory one, so the "Can't open"
                         // note is not expected here.
                         fs::create_symlink("/dev/full", in.install() / "VRLCAT.OUT");
                     },
                     false, fatalUnlogged({"Fatal Error - QXSZORVA.MSG not found!"}), nullptr});
    cases.push_back(
        {"VRLDIAG.TXT a directory",
         [](Install& in) { fs::create_directory(in.install() / "VRLDIAG.TXT"); }, false,
         fatal("Error opening GP file: VRLDIAG.TXT."),
         [](const Install& in) { EXPECT_TRUE(fs::is_directory(in.install() / "VRLDIAG.TXT")); }});
    cases.push_back(
        {"VRLDIAG.TXT on a full disk",
         [](Install& in) { fs::create_symlink("/dev/full", in.install() / "VRLDIAG.TXT"); }, false,
         fatal("Error writing GP file: VRLDIAG.TXT."),
         [](const Install& in) { EXPECT_TRUE(fs::is_symlink(in.install() / "VRLDIAG.TXT")); }});
    return cases;
}

// gtest finds this by argument type and prints the name, not the raw bytes of the case.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Holds no state: each test makes its own Install in its body, so cases cannot affect one another.
class BadInstallation : public ::testing::TestWithParam<RunCase> {};

TEST_P(BadInstallation, EndsAsDesignedAndLeavesFilesAlone) {
    const RunCase& c = GetParam();
    Install in;
    c.setup(in);
    e2e::Run l = baseLaunch(in);
    // runAsNobody has already reported the failure when it returns false, so the test just ends.
    if (c.asNobody && !runAsNobody(in, l)) return;
    // Read after setup, which may have written an older log, and before the run adds to it.
    std::string oldLog = in.catalog();
    inst::Snapshot before = drives(in);
    e2e::Result r = e2e::run(l);
    checkRun(in, r, before, c.expect, oldLog);
    if (c.extra) c.extra(in);
}

std::string caseName(const ::testing::TestParamInfo<RunCase>& info) {
    std::string n;
    // gtest accepts letters, digits and underscores in these names: "VRLBASE.DLL missing" becomes
    // "VRLBASE_DLL_missing". The cast is needed because isalnum is undefined for negative char
    // values.
    for (const char* p = info.param.name; *p; ++p)
        n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInstallation, ::testing::ValuesIn(runCases()), caseName);

// An installation directory that is no DOS path (a long name, or a path over 79
// characters) becomes the root of its own drive, and the start-up files of C: still
// reach the report.
TEST(BadNames, InstallationDirectoryOutsideDosPathsIsItsOwnDrive) {
    std::string deep;
    // Each part is a valid eight-letter name, so the length alone rules this path out: 9 times 9
    // is 81, plus "C:" is 83. The other path fails by its name.
    for (int i = 0; i < 9; ++i) deep += "/DIRECTRY";  // C:\DIRECTRY\... is 83 characters
    for (const std::string& rel : {std::string("/Long Installation Dir"), deep}) {
        SCOPED_TRACE(rel);
        Install in;
        // Joined as strings because rel starts with a slash: the path operator "/" would treat it
        // as absolute and drop the C: folder.
        fs::path moved = in.c().string() + rel;
        fs::create_directories(moved.parent_path());
        fs::rename(in.install(), moved);
        // Must follow the move and come before baseLaunch, since in.install(), in.report() and the
        // checks find the installation through it. The leading slash is cut to keep it relative.
        in.installDir = rel.substr(1);
        e2e::Run l = baseLaunch(in);
        l.cwd = moved;
        inst::Snapshot before = drives(in);
        e2e::Result r = e2e::run(l);
        checkRun(in, r, before,
                 completed(
                     {"Registration Number: 12345678\r\n",
                      "\r\n\r\nAUTOEXEC.BAT\r\n------------\r\n\r\n@ECHO OFF\r\nPROMPT $P$G\r\n"}));
    }
}

// --- settings

struct SettingCase {
    const char* variable;
    std::string value;  // "@FILE" stands for a regular file of the tree
    bool bad;
};

TEST(BadSettings, EndBeforeAnythingElseWithExitTwo) {
    // The accepted rows matter as much as the rejected ones: they show that a 0x prefix, lower
    // case and a ":rx" or ":err" suffix are valid. The repeated 3F8 has another port between, so
    // comparing neighbours would not catch it.
    const std::vector<SettingCase> cases = {
        {"VRLDIAG_DRIVE_C", "/nonexistent", true},
        {"VRLDIAG_DRIVE_E", "/nonexistent/deeper", true},
        {"VRLDIAG_DRIVE_E", "@FILE", true},
        {"VRLDIAG_IOPORTS", "garbage", true},
        {"VRLDIAG_IOPORTS", "3F8=16550A,3FC=8250", true},  // 3F8-3FF and 3FC-403 overlap
        {"VRLDIAG_IOPORTS", "3F8=16550A,2F8=8250,3F8=16550A", true},
        {"VRLDIAG_IOPORTS", "3F8=16551", true},
        {"VRLDIAG_IOPORTS", "XYZ=16550A", true},
        {"VRLDIAG_IOPORTS", "123456=8250", true},
        {"VRLDIAG_IOPORTS", "3F8=16550A:loud", true},
        {"VRLDIAG_IOPORTS", "0x3f8=16550a:rx,2F8=8250:err", false},
        {"VRLDIAG_VIDEO_MODE", "5", true},
        {"VRLDIAG_VIDEO_MODE", "colour", true},
        {"VRLDIAG_VIDEO_MODE", "7", false},
        {"VRLDIAG_SPEAKER", "loud", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        Install in;
        e2e::Run l = baseLaunch(in);
        // QXSERV.DOS exists but is not a directory, so this row differs from the ones with a path
        // that does not exist.
        l.env[c.variable] = c.value == "@FILE" ? (in.install() / "QXSERV.DOS").string() : c.value;
        inst::Snapshot before = drives(in);
        e2e::Result r = e2e::run(l);
        checkRun(in, r, before, c.bad ? badSetting(c.variable) : completed());
    }
}

// "hardware" where the kernel gives no port access ends at start; where it does give
// access the program would touch real UARTs, so it is not run.
TEST(BadSettings, HardwarePortsWithoutAccess) {
    bool access = fs::exists("/dev/port");
#if defined(__x86_64__) || defined(__i386__)
    // Asks for ports 3F8 to 3FF and gives them back at once; success alone shows that access is
    // possible. The mere presence of /dev/port counts as access too, so in doubt the program is
    // not run.
    if (ioperm(0x3F8, 8, 1) == 0) {
        ioperm(0x3F8, 8, 0);
        access = true;
    }
#endif
    if (access) GTEST_SKIP() << "this machine gives real port access; the program is not run";
    Install in;
    e2e::Run l = baseLaunch(in);
    l.env["VRLDIAG_IOPORTS"] = "hardware";
    inst::Snapshot before = drives(in);
    e2e::Result r = e2e::run(l);
    // Like a bad setting: no trace either.
    EXPECT_FALSE(e2e::exists(in.trace()));
    checkRun(in, r, before, badSetting("VRLDIAG_IOPORTS"));
}

// --- standard descriptors

// A closed descriptor is opened on /dev/null, so no file the program or a tool opens later
// takes its number: the report is the one an ordinary run writes.
TEST(ClosedDescriptors, RunCompletesAndWritesTheSameReport) {
    auto setUp = [](Install& in) {
        // Writes to both output streams, so its text would end up in the report if the report had
        // been given descriptor 1 or 2.
        putTool(in, "NOISY.SH", "echo to-stdout; echo to-stderr >&2\n");
        in.here("NOISY.TQD", descriptor("NOISY.SH", true));
    };
    // The date and time lines differ from run to run.
    auto steady = [](const std::string& rep) {
        // "Date: 09/08/97" becomes "Date: -", so two runs at different times can be compared as
        // whole texts.
        static const std::regex clock(R"((Date|Time): [0-9/:]+)");
        return std::regex_replace(rep, clock, "$1: -");
    };
    Install plain;
    setUp(plain);
    e2e::Result ref = e2e::run(baseLaunch(plain));
    ASSERT_EQ(ref.exitCode, 0);
    std::string expected = steady(plain.report());
    // Makes sure the reference really holds a full report; two equally empty ones would otherwise
    // pass as the same.
    ASSERT_NE(expected.find("Registration Number: 12345678\r\n"), std::string::npos);

    struct Row {
        bool in, out, err;
    };
    // Each stream is closed by itself, then all three together, when the lowest free numbers are
    // 0, 1 and 2.
    for (Row row : {Row{true, false, false}, Row{false, true, false}, Row{false, false, true},
                    Row{true, true, true}}) {
        SCOPED_TRACE(std::string("closed:") + (row.in ? " stdin" : "") +
                     (row.out ? " stdout" : "") + (row.err ? " stderr" : ""));
        Install in;
        setUp(in);
        e2e::Run l = baseLaunch(in);
        l.closeStdin = row.in;
        l.closeStdout = row.out;
        l.closeStderr = row.err;
        inst::Snapshot before = drives(in);
        e2e::Result r = e2e::run(l);
        checkRun(in, r, before, completed());
        EXPECT_TRUE(toolRan(in, "NOISY.SH"));
        EXPECT_EQ(steady(in.report()), expected);
    }
}

// The search path is printed whole however long it is, and as "(null)" when unset.
TEST(Environment, SearchPathExtremes) {
    // Starts with the real folders so that tools can still be found. Each added part has 15
    // characters, so 13 + 333 * 15 = 5008 is the final length. The "%s%n" in it must be printed as
    // text.
    std::string longPath = "/usr/bin:/bin";
    while (longPath.size() < 5000) longPath += ":/opt/a%s%n/bin";
    struct Row {
        const char* name;
        bool unset;
        std::string path;
        std::string line;
    };
    const std::vector<Row> rows = {
        {"5000 characters", false, longPath, "               Path: " + longPath + "\r\n"},
        {"unset", true, "", "               Path: (null)\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Install in;
        e2e::Run l = baseLaunch(in);
        // An unset variable is not the same as an empty one, so it goes through the unset list and
        // not through env.
        if (row.unset)
            l.unset.push_back("PATH");
        else
            l.env["PATH"] = row.path;
        inst::Snapshot before = drives(in);
        e2e::Result r = e2e::run(l);
        checkRun(in, r, before, completed({row.line}));
    }
}

// Bytes on standard input that decode to no key are dropped; a lone ESC is the Esc key.
TEST(PipedKeys, GarbageIsDroppedAndOnlyEscEndsTheRun) {
    struct Row {
        const char* name;
        std::string keys;
        bool esc;
    };
    // The first row ends in an unfinished "ESC [", which must be dropped, while the last row's ESC
    // with nothing after it counts as the key. The second row gives its length, 9, because it
    // contains a NUL.
    const std::vector<Row> rows = {
        {"unknown and oversized sequences",
         "\x1b[999999999999999999~\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22A"
         "\x1bOz\x1b[",
         false},
        {"invalid UTF-8 and control bytes", std::string("\xff\xfe\xc3\x80\xe2\x82\x00\x01\x7f", 9),
         false},
        {"ESC and a letter", "\x1bx", true},
        {"a lone ESC at the end of the input", "\x1b", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Install in;
        e2e::Run l = baseLaunch(in);
        l.stdinBytes = row.keys;
        inst::Snapshot before = drives(in);
        e2e::Result r = e2e::run(l);
        if (!row.esc) {
            checkRun(in, r, before, completed({"Registration Number: 12345678\r\n"}));
            EXPECT_EQ(in.report().find("terminated by user"), std::string::npos);
        } else {
            ASSERT_FALSE(r.timedOut);
            EXPECT_EQ(r.exitCode, 0);
            // Compared as a whole: the key is already waiting when the run starts, so nothing may
            // stand between the head and the notice.
            EXPECT_EQ(in.report(), kHead + e2e::crlf("\n\n*** Output terminated by user ***\n\n"));
            expectUntouched(before, drives(in));
        }
    }
}

// --- signals while an add-on tool runs

TEST(Signals, EndTheRunAtOnceWithTheReportKept) {
    struct Row {
        int sig;
        int code;
    };
    // The exit codes are 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is 15 and
    // gives 143.
    for (Row row : {Row{SIGINT, 130}, Row{SIGTERM, 143}}) {
        SCOPED_TRACE("signal " + std::to_string(row.sig));
        Install in;
        fs::path started = in.out() / "started";
        // The marker is written before the sleep, so the signal arrives while the tool is running.
        // The tool sleeps 5 seconds and the program gets 4 after the signal, so one that waits for
        // its tool fails.
        in.here("SLOW.SH", "#!/bin/sh\necho started > '" + started.string() + "'\nsleep 5\n");
        fs::permissions(in.install() / "SLOW.SH",
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        in.here("SLOW.TQD", descriptor("SLOW.SH", true));
        e2e::Run l = baseLaunch(in);
        l.signal = row.sig;
        l.marker = started;
        l.afterSignalSeconds = 4;
        inst::Snapshot before = drives(in);
        e2e::Result r = e2e::run(l);
        // Checked first, because without the marker the other results say nothing about signals.
        ASSERT_TRUE(r.markerSeen) << "the tool never started; stderr: " << r.err;
        ASSERT_FALSE(r.timedOut) << "the program outlived the signal";
        EXPECT_EQ(r.exitCode, row.code);
        expectUntouched(before, drives(in));
        auto trace = e2e::traceLines(in.trace());
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "exit " + std::to_string(row.code));
        // No tone at all is allowed, neither the closing tune nor a part of it.
        EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                                [](const std::string& t) { return t.rfind("tone ", 0) == 0; }),
                  0);
        std::string rep = in.report();
        EXPECT_EQ(rep.substr(0, kHead.size()), kHead);
        // This line comes before the tools in the run, so finding it shows that text written
        // before the signal reached the file.
        EXPECT_NE(rep.find("Registration Number: 12345678\r\n"), std::string::npos);
        EXPECT_TRUE(e2e::exists(in.screen())) << "no screen image after the signal";
    }
}

}  // namespace
