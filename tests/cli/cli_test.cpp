// The command line and the environment as a user meets them: --help and --version of the
// three programs, ignored arguments, unknown VRLDIAG_ names, the reasons a drive setting
// is refused, and vrlansi's default output name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "badinput/harness.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

// One row per executable, and the tests loop over these rows. settings decides whether a program
// takes part in the report and unknown-setting tests, and whether its help must list the VRLDIAG_
// names or must leave them out. exitCodes holds labels as the help text prints them, not numbers
// to compare with an exit status.
struct Program {
    const char* name;
    const char* path;
    bool settings;  // reads the VRLDIAG_ settings
    std::vector<std::string> exitCodes;
};
// "130, 143" is one label, because the help test looks for each entry as a whole after a line
// break and two spaces. Splitting it in two would make the search for "143" at the start of a line
// fail.
const std::vector<std::string> kDiagnosticCodes = {"0", "2", "90", "80", "130, 143", "129"};
const Program kPrograms[] = {
    {.name = "vrldiag", .path = VRLDIAG_BIN, .settings = true, .exitCodes = kDiagnosticCodes},
    {.name = "vrldiag-manual",
     .path = VRLDIAG_MANUAL_BIN,
     .settings = true,
     .exitCodes = kDiagnosticCodes},
    {.name = "vrlansi", .path = VRLANSI_BIN, .settings = false, .exitCodes = {"0", "1"}},
};

// Takes the expected version from the build script, so a version bump needs no change here. A file
// that cannot be opened and a project line that does not match both give "", which the caller has
// to rule out before comparing.
std::string projectVersion() {
    std::ifstream in(fs::path(VRLDIAG_SOURCE_DIR) / "CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    // The match results hold iterators into this string, so it has to be a named object that lives
    // until m[1] has been copied out.
    const std::string s = text.str();
    return std::regex_search(s, m, std::regex(R"(project\(vrldiag VERSION ([0-9.]+))")) ? m[1].str()
                                                                                        : "";
}

// Splits at line feeds. A final line feed adds no empty element, so "a\nb\n" gives two lines,
// while "a\n\nb" gives three. Empty text gives an empty vector, so check the size before taking
// element 0.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Prepares a run without starting it, so the caller can still add an environment or close a
// stream. The first element of argv is the program and the rest are its arguments; argv must hold
// at least one element.
e2e::Run launchIn(const fs::path& dir, std::vector<std::string> argv) {
    e2e::Run l;
    l.program = argv.front();
    l.args.assign(argv.begin() + 1, argv.end());
    l.cwd = dir;
    l.timeoutSeconds = 20;
    return l;
}

// --help and --version answer before anything else: in a folder that is no installation,
// with a bad and an unknown setting and a trace and screen image asked for, the folder
// stays empty and the answer is exit 0.
TEST(CommandLine, HelpAndVersionReadAndWriteNothing) {
    const std::string version = projectVersion();
    // With an empty version the comparison below would ask for the bare program name and a space,
    // and the failure would point at the program instead of at the lookup.
    ASSERT_FALSE(version.empty());
    for (const Program& p : kPrograms) {
        for (const char* arg : {"--help", "-h", "--version", "-V"}) {
            e2e::TempTree t;
            e2e::Run l = launchIn(t.root, {p.path, arg});
            // The trace and the screen image are both placed inside the working folder, so opening
            // either one would leave an entry there and break the is_empty check below.
            l.env = {{"VRLDIAG_VIDEO_MODE", "9"},
                     {"VRLDIAG_DRIVEC", "/"},
                     {"VRLDIAG_TRACE", (t / "trace.txt").string()},
                     {"VRLDIAG_SCREEN_DUMP", (t / "screen.bin").string()}};
            const e2e::Result o = e2e::run(l);
            SCOPED_TRACE(std::string(p.name) + " " + arg);
            EXPECT_EQ(o.exitCode, 0);
            EXPECT_EQ(o.err, "");
            EXPECT_TRUE(fs::is_empty(t.root));
            const std::vector<std::string> out = lines(o.out);
            ASSERT_FALSE(out.empty());
            // Picks out "-V" by its second character and "--version" by its third. For "-h" the
            // third character is the terminating null, so the read stays inside the string and the
            // help branch follows.
            if (arg[1] == 'V' || arg[2] == 'v') {
                EXPECT_EQ(out[0], std::string(p.name) + " " + version);
                ASSERT_EQ(out.size(), 2u);
                continue;
            }
            // rfind with start position 0 can match at the very beginning alone, which makes it a
            // prefix test.
            EXPECT_EQ(out[0].rfind(std::string("Usage: ") + p.name, 0), 0u) << out[0];
            for (const std::string& line : out) EXPECT_LE(line.size(), 80u) << line;
            // The search starts at the heading, so a number elsewhere in the help cannot stand in
            // for a missing exit code. The heading's own line break stays in the piece and lets
            // the first code match "\n  ". Without the heading, find gives npos and substr throws,
            // which fails the test.
            const std::string codes = o.out.substr(o.out.find("\nExit codes:\n"));
            for (const std::string& code : p.exitCodes)
                EXPECT_NE(codes.find("\n  " + code + " "), std::string::npos)
                    << "exit code " << code;
            EXPECT_NE(o.out.find(std::string("man ") + p.name), std::string::npos);
            EXPECT_NE(o.out.find("README.md"), std::string::npos);
            // The comparison works in both directions: a program with settings has to list each
            // known name at the start of a line, and vrlansi must list none of them.
            for (const plat::SettingInfo& s : plat::knownSettings())
                EXPECT_EQ(o.out.find(std::string("\n  ") + s.name + " ") != std::string::npos,
                          p.settings)
                    << s.name;
        }
    }
}

// Help that cannot be written is a failure, not a silent exit 0.
TEST(CommandLine, HelpThatCannotBeWrittenExitsOne) {
    for (const Program& p : kPrograms) {
        for (const char* arg : {"--help", "-V"}) {
            e2e::TempTree t;
            e2e::Run l = launchIn(t.root, {p.path, arg});
            // With its standard output closed, the program gets an error from the write itself,
            // and the expected message ends in the system's text for that error.
            l.closeStdout = true;
            const e2e::Result o = e2e::run(l);
            EXPECT_EQ(o.exitCode, 1) << p.name << " " << arg;
            EXPECT_EQ(o.err, std::string(p.name) +
                                 ": cannot write to standard output: Bad file descriptor\n");
            EXPECT_TRUE(fs::is_empty(t.root));
        }
    }
}

// The report format --version names is the first line of the report the program writes.
TEST(CommandLine, VersionNamesTheReportFormat) {
    for (const Program& p : kPrograms) {
        if (!p.settings) continue;
        bad::Install in;
        e2e::Run version = launchIn(in.install(), {p.path, "--version"});
        const std::vector<std::string> out = lines(e2e::run(version).out);
        ASSERT_EQ(out.size(), 2u);
        e2e::Run run = launchIn(in.install(), {p.path});
        // Drive C: is pointed at the installation's own folder, so the run does not depend on the
        // host's files.
        run.env = {{"VRLDIAG_DRIVE_C", in.c().string()}};
        ASSERT_EQ(e2e::run(run).exitCode, 0);
        const std::string banner = lines(in.report())[0];
        // The format name is the part of the first report line before " - LOG": a line "ABC - LOG
        // 1" would give "ABC". If the separator is absent, find returns npos and the whole line is
        // compared.
        EXPECT_EQ(out[1], "Writes VRLDIAG.TXT in the report format \"" +
                              banner.substr(0, banner.find(" - LOG")) + "\".");
    }
}

// Any other command line is ignored as it always was, with one line saying so.
TEST(CommandLine, OtherArgumentsAreIgnoredWithANote) {
    struct Case {
        // A reference is enough, since kPrograms has static storage and outlives the cases.
        const Program& program;
        std::vector<std::string> args;
        std::string note;
    };
    // Help and version answer when they are the sole argument and spelt exactly: "--help -V" and
    // "--HELP" are both ignored, and so is "-v" beside another argument. The note joins the
    // arguments with single spaces and adds no quotes, so "a b" looks like two of them. The last
    // row checks that a run without arguments prints no note.
    const Case cases[] = {
        {.program = kPrograms[0], .args = {"x"}, .note = "vrldiag: arguments are ignored: x\n"},
        {.program = kPrograms[0],
         .args = {"--help", "-V"},
         .note = "vrldiag: arguments are ignored: --help -V\n"},
        {.program = kPrograms[0],
         .args = {"--HELP"},
         .note = "vrldiag: arguments are ignored: --HELP\n"},
        {.program = kPrograms[1],
         .args = {"-v", "a b"},
         .note = "vrldiag-manual: arguments are ignored: -v a b\n"},
        {.program = kPrograms[0], .args = {}, .note = ""},
    };
    for (const Case& c : cases) {
        bad::Install in;
        std::vector<std::string> argv = {c.program.path};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        e2e::Run l = launchIn(in.install(), argv);
        l.env = {{"VRLDIAG_DRIVE_C", in.c().string()}};
        const e2e::Result o = e2e::run(l);
        SCOPED_TRACE(c.note);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.err, c.note);
        EXPECT_EQ(lines(in.report()).size() > 10, true);  // the whole run went on
    }
}

// Calls the name check directly with NAME=value strings, so no program is started and the
// environment of the test run plays no part.
TEST(UnknownSettings, NameTheNearestKnownOne) {
    struct Case {
        std::vector<std::string> env;
        std::string message;  // "" when every name is known
    };
    // Letter case counts for acceptance but not for the suggestion: VRLDIAG_DRIVE_c and
    // vrldiag_trace are refused, yet lead to the right name. An entry without '=' is still
    // checked, and of two unknown names the first is reported, as VRLDIAG_IOPORTZ before VRLDIAG_X
    // shows. The last row holds valid names, one with an empty value, beside names that merely
    // resemble the prefix, such as VRLDIAGNOSTIC and MY_VRLDIAG_X.
    const Case cases[] = {
        {.env = {"VRLDIAG_DRIVEC=/"},
         .message = "unknown setting VRLDIAG_DRIVEC (did you mean VRLDIAG_DRIVE_C?)"},
        {.env = {"VRLDIAG_DRIVE_c=/"},
         .message = "unknown setting VRLDIAG_DRIVE_c (did you mean VRLDIAG_DRIVE_C?)"},
        {.env = {"VRLDIAG_DRIVE_1=/"},
         .message = "unknown setting VRLDIAG_DRIVE_1 (did you mean VRLDIAG_DRIVE_<L> with a drive "
                    "letter A-Z?)"},
        {.env = {"VRLDIAG_DRIVE__C=/"},
         .message = "unknown setting VRLDIAG_DRIVE__C (did you mean VRLDIAG_DRIVE_C?)"},
        {.env = {"VRLDIAG_IOPORT=none"},
         .message = "unknown setting VRLDIAG_IOPORT (did you mean VRLDIAG_IOPORTS?)"},
        {.env = {"VRLDIAG_SPEAKR="},
         .message = "unknown setting VRLDIAG_SPEAKR (did you mean VRLDIAG_SPEAKER?)"},
        {.env = {"vrldiag_trace=t"},
         .message = "unknown setting vrldiag_trace (did you mean VRLDIAG_TRACE?)"},
        {.env = {"VRLDIAG_VIDEOMODE=7"},
         .message = "unknown setting VRLDIAG_VIDEOMODE (did you mean VRLDIAG_VIDEO_MODE?)"},
        {.env = {"VRLDIAG_SCREENDUMP=x"},
         .message = "unknown setting VRLDIAG_SCREENDUMP (did you mean VRLDIAG_SCREEN_DUMP?)"},
        {.env = {"VRLDIAG_DOSBOX_PATH=x"},
         .message = "unknown setting VRLDIAG_DOSBOX_PATH (did you mean VRLDIAG_DOSBOX?)"},
        {.env = {"PATH=/bin", "VRLDIAG_TRACE=t", "VRLDIAG_IOPORTZ", "VRLDIAG_X=1"},
         .message = "unknown setting VRLDIAG_IOPORTZ (did you mean VRLDIAG_IOPORTS?)"},
        {.env = {"VRLDIAG_DRIVE_A=", "VRLDIAG_DRIVE_Z=/", "VRLDIAG_IOPORTS=none",
                 "VRLDIAG_VIDEO_MODE=3", "VRLDIAG_SCREEN_DUMP=s", "VRLDIAG_SPEAKER=off",
                 "VRLDIAG_TRACE=t", "VRLDIAG_DOSBOX=off", "VRLDIAGNOSTIC=1", "MY_VRLDIAG_X=1",
                 "PATH=/bin"},
         .message = ""},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::checkSettingNames(c.env), c.message) << c.env[0];
}

// The misspelt name stops the program before it reads or writes anything: drive C: does
// not quietly become the whole host.
TEST(UnknownSettings, StopTheProgramBeforeAnythingIsWritten) {
    for (const Program& p : kPrograms) {
        if (!p.settings) continue;
        bad::Install in;
        // Taken from the root of the tree, not just the install folder, so a change beside the
        // installation shows up as well.
        const inst::Snapshot before = inst::snapshot(in.t.root);
        e2e::Run l = launchIn(in.install(), {p.path});
        // The value is a usable folder and the other two settings are spelt correctly, which
        // leaves the misspelt name as the reason for the refusal.
        l.env = {{"VRLDIAG_DRIVEC", in.c().string()},
                 {"VRLDIAG_TRACE", in.trace().string()},
                 {"VRLDIAG_SCREEN_DUMP", in.screen().string()}};
        const e2e::Result o = e2e::run(l);
        EXPECT_EQ(o.exitCode, 2) << p.name;
        // Both programs report this under "vrldiag:", unlike the note about ignored arguments,
        // which starts with the program's own name.
        EXPECT_EQ(o.err,
                  "vrldiag: unknown setting VRLDIAG_DRIVEC (did you mean VRLDIAG_DRIVE_C?)\n");
        EXPECT_EQ(inst::snapshot(in.t.root), before) << p.name;
    }
}

// Every VRLDIAG_ variable the project's own scripts set is a setting the program knows.
TEST(UnknownSettings, TheScriptsSetOnlyKnownSettings) {
    const fs::path top = VRLDIAG_SOURCE_DIR;
    // These two are named outright because the walk below picks files by the extension .sh, which
    // neither has.
    std::vector<fs::path> scripts = {top / "Makefile", top / ".ci/run"};
    for (const char* dir : {"examples", "doc", "bench", "tools", ".ci", "fuzz"}) {
        // With an error code the iterator reports a missing folder instead of throwing. The loop
        // then ends at once and the next folder is tried.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(top / dir, ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (it->path().extension() == ".sh") scripts.push_back(it->path());
    }
    // A variable assignment in a shell command; -DVRLDIAG_X=ON is a CMake option.
    const std::regex assignment(R"((^|[^-A-Za-z0-9_])(VRLDIAG_[A-Za-z0-9_]+)=)");
    // Counts the assignments found, so that the test cannot pass by finding no script or no match.
    int seen = 0;
    for (const fs::path& script : scripts) {
        if (!fs::exists(script)) continue;
        const std::string text = e2e::readFile(script);
        // Group 2 is the name without the character before it: " VRLDIAG_TRACE=t" gives
        // VRLDIAG_TRACE. In "-DVRLDIAG_X=ON" the name follows the letter D, which the pattern does
        // not accept there. The iterators point into text, so it must stay alive during the loop.
        for (std::sregex_iterator m(text.begin(), text.end(), assignment), end; m != end; ++m) {
            ++seen;
            EXPECT_TRUE(plat::isKnownSetting((*m)[2].str())) << (*m)[2].str() << " in " << script;
        }
    }
    EXPECT_GT(seen, 0);  // the demo script sets several
}

TEST(DriveSettings, GiveTheRealReason) {
    e2e::TempTree t;
    t.write("file", "x");
    t.mkdir("dir");
    struct Case {
        std::string value, reason;
    };
    // A path below a file and a path below a missing folder have different reasons, as the "/sub"
    // rows show. The last value is relative and resolves against the base folder handed to
    // parseSettings, and the message still quotes it as it was given.
    const Case cases[] = {
        {.value = (t / "file").string(), .reason = "not a directory"},
        {.value = (t / "file/sub").string(), .reason = "not a directory"},
        {.value = (t / "missing").string(), .reason = "no such directory"},
        {.value = (t / "missing/sub").string(), .reason = "no such directory"},
        {.value = "dir/../file", .reason = "not a directory"},
    };
    for (const Case& c : cases) {
        plat::Settings s;
        const std::string err = plat::parseSettings(
            [&](const char* n) -> const char* {
                // Stands in for getenv: one variable is set and the others read as unset. The
                // pointer refers to the case's own string, which outlives the call.
                return std::string(n) == "VRLDIAG_DRIVE_D" ? c.value.c_str() : nullptr;
            },
            t.root.string(), s);
        EXPECT_EQ(err, "VRLDIAG_DRIVE_D: " + c.reason + ": " + c.value);
    }
}

// A folder that exists but that the user cannot enter or list. Root enters everything, so
// then the program runs as nobody, to whom the folder grants the bits of the case.
TEST(DriveSettings, AFolderThatCannotBeEnteredIsPermissionDenied) {
    const bool root = geteuid() == 0;
    std::string setpriv;
    for (const char* p : {"/usr/bin/setpriv", "/bin/setpriv"})
        if (access(p, X_OK) == 0) setpriv = p;
    // A failure and not a skip, so that a run as root without the tool does not look like a pass.
    if (root && setpriv.empty()) GTEST_FAIL() << "setpriv (util-linux) is needed to run as nobody";
    struct Case {
        bool read, enter;
        std::string err;  // "" for a run that goes on
    };
    // Both rights are needed: being able to enter without listing, or to list without entering, is
    // refused with the same words as having neither.
    const Case cases[] = {
        {.read = false, .enter = false, .err = "permission denied"},
        {.read = false, .enter = true, .err = "permission denied"},
        {.read = true, .enter = false, .err = "permission denied"},
        {.read = true, .enter = true, .err = ""},
    };
    for (const Case& c : cases) {
        bad::Install in;
        const fs::path locked = in.t / "locked";
        fs::create_directories(locked);
        // Comes before the case's own bits are set, so that opening the tree cannot undo them.
        in.openToAll();
        using fs::perms;
        // As root the child is nobody, who neither owns the folder nor shares its group, so the
        // bits for others apply. Otherwise the child is the user who created the folder, and the
        // owner's bits apply.
        const perms r = root ? perms::others_read : perms::owner_read;
        const perms x = root ? perms::others_exec : perms::owner_exec;
        // These bits replace the old ones. For read without enter the mode is 0704 as root and
        // 0400 as an ordinary user.
        fs::permissions(locked, (root ? perms::owner_all : perms::none) |
                                    (c.read ? r : perms::none) | (c.enter ? x : perms::none));
        e2e::Run l = launchIn(in.install(), {VRLDIAG_BIN});
        if (root) {
            // The program's path has to be copied into the arguments before l.program is
            // overwritten below; in the other order setpriv would be told to start itself.
            l.args.insert(l.args.begin(),
                          {"--reuid=nobody", "--regid=nogroup", "--clear-groups", l.program});
            l.program = setpriv;
        }
        l.env = {{"VRLDIAG_DRIVE_C", in.c().string()}, {"VRLDIAG_DRIVE_D", locked.string()}};
        const e2e::Result o = e2e::run(l);
        // Full owner access returns before the checks, since without it an ordinary user could not
        // list the folder, for instance when the tree is removed.
        fs::permissions(locked, perms::owner_all);
        SCOPED_TRACE(std::string("read ") + (c.read ? "yes" : "no") + ", enter " +
                     (c.enter ? "yes" : "no"));
        if (c.err.empty()) {
            EXPECT_EQ(o.exitCode, 0) << o.err;
        } else {
            EXPECT_EQ(o.exitCode, 2);
            EXPECT_EQ(o.err, "vrldiag: VRLDIAG_DRIVE_D: " + c.err + ": " + locked.string() + "\n");
        }
    }
}

// vrlansi's default output name follows the input name's case.
TEST(Vrlansi, DefaultOutputNameFollowsTheInputsCase) {
    // The stem is kept as it is and the extension is chosen as a whole: "Ans" in mixed case gives
    // "BIN", not "Bin".
    for (const auto& [input, output] :
         std::vector<std::pair<std::string, std::string>>{{"colors.ans", "colors.bin"},
                                                          {"COLORS.ANS", "COLORS.BIN"},
                                                          {"Logo.Ans", "Logo.BIN"}}) {
        e2e::TempTree t;
        t.write(input, "\x1b[1;31mred");
        const e2e::Result o = e2e::run(launchIn(t.root, {VRLANSI_BIN, input}));
        EXPECT_EQ(o.exitCode, 0) << o.err;
        // 80 columns by 25 rows at two bytes a cell make 4000, so even three visible letters give
        // a full screen image.
        EXPECT_EQ(e2e::readFile(t / output).size(), 4000u) << output;
        // The input and one output: a second file, under whatever name, would raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(t.root), fs::directory_iterator()), 2)
            << input;
    }
}

}  // namespace
