// Lookups through the kept file and its item index against the scanner they replaced (a
// scan from the first byte on every lookup) on thousands of generated files: values, cut
// lengths, last words, missing options and every fatal stop, with several lookups of one
// file in a row so that the index, its table and files changed between lookups are used.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "options_reference.h"
#include "platform/interpreter.h"
#include "support/options.h"
#include "support/optscan.h"
#include "support_fixture.h"

namespace {

using supt::DosDir;

// Gives the file a time stamp of its own, so that a rewrite is told apart whatever the
// file system's clock.
void stamp(const std::string& path, long long n) {
    struct timespec t[2];
    t[0].tv_sec = t[1].tv_sec = 1000000000 + n;
    t[0].tv_nsec = t[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

struct Generator {
    std::mt19937 rng{20261225};
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    }

    const std::vector<std::string> tokens = {
        "A",
        "B",
        "AB",
        "x",
        "1",
        "_",
        " ",
        "\t",
        "\r",
        "\n",
        "\r\n",
        "{",
        "}",
        "~",
        "|",
        "]",
        "~}",
        "~~",
        "~\r}",
        "~~~}",
        std::string(1, '\0'),
        "\xE9",
        "=",
        ",",
        "CRT",
        "crt",
        "ABCDEFGH",
        "ABCDEFGHI",
        "LONGNAMEXYZ",
        "B {v} ",
        "} {",
        " CRT {COLOR} ",
        "OPT {a b  c}",
        "ABCDEFGH {8} ",
        std::string(70, 'v'),
        std::string(20, ' '),
        "word " + std::string(12, 'w') + " {long value " + std::string(250, 'z') + "}\r\n"};
    const std::vector<std::string> names = {"A",   "b",        "AB",        "x",  "1",  "CRT",
                                            "opt", "ABCDEFGH", "ABCDEFGHI", "BA", "B_", ""};

    std::string file(int k) {
        std::string f;
        // Sound items first, so that the rest lies across the scanner's 64-byte blocks, its
        // 4 KiB runs of them and its 64 KiB read blocks.
        if (k % 7 == 0) {
            static const std::size_t edges[] = {64, 128, 4096, 65536, 131072};
            std::size_t edge = edges[pick(5)] - 24 + pick(40);
            while (f.size() + 14 < edge) f += "Fill F" + std::to_string(pick(10)) + " {v}\r\n";
            f.append(edge > f.size() ? edge - f.size() : 0, ' ');
        }
        for (std::size_t n = pick(40); n > 0; --n) f += tokens[pick(tokens.size())];
        return f;
    }
};

TEST_F(DosDir, KeptIndexAgreesWithTheFormerScanner) {
    optionFilesSettled(true);
    Generator g;
    static const uint16_t capacities[] = {0, 1, 2, 5, 43, 200, 201, 300};
    long long stamps = 0;
    for (int k = 0; k < 3000; ++k) {
        // Files of their own, eight of them kept at a time; now and then one rewritten.
        std::string name = "G" + std::to_string(k % 11) + ".MSG";
        std::string bytes = g.file(k);
        write(name, bytes);
        stamp((root / name).string(), ++stamps);
        for (int j = 0; j < 6; ++j) {
            const std::string& want = g.names[g.pick(g.names.size())];
            SCOPED_TRACE("file [" + bytes.substr(bytes.size() > 300 ? bytes.size() - 300 : 0) +
                         "] name [" + want + "] lookup " + std::to_string(j));
            if (g.pick(3) == 0) {
                EXPECT_EQ(
                    supt::lookupOutcome([&] { return findOption(name.c_str(), want.c_str()); }),
                    supt::lookupOutcome(
                        [&] { return optref::findLastWord(name.c_str(), want.c_str()); }));
            } else {
                uint16_t cap = capacities[g.pick(8)];
                EXPECT_EQ(supt::lookupOutcome(
                              [&] { return findOptionText(name.c_str(), want.c_str(), cap); }),
                          supt::lookupOutcome(
                              [&] { return optref::findText(name.c_str(), want.c_str(), cap); }));
            }
        }
        if (HasFailure()) break;
    }
    optionFilesSettled(false);
}

TEST_F(DosDir, AFileChangedBetweenLookupsIsReadAfresh) {
    optionFilesSettled(true);
    write("OPT.MSG", "A {1} CRT {COLOR}");
    stamp((root / "OPT.MSG").string(), 1);
    ASSERT_STREQ(findOption("OPT.MSG", "CRT"), "COLOR");
    unsigned long reads = optionFileReads();
    EXPECT_STREQ(findOption("OPT.MSG", "A"), "1");
    EXPECT_EQ(optionFileReads(), reads);  // the same file: what is kept answers
    struct Change {
        const char* what;
        const char* bytes;
        const char* crt;  // or "(fatal)"
    };
    const Change changes[] = {
        {"same size", "A {1} CRT {MONO!}", "MONO!"},
        {"longer", "A {2} CRT {COLOUR}", "COLOUR"},
        {"made malformed", "ABCDEFGHIJ {1} CRT {C}", "(fatal)"},
        {"mended", "CRT {x}", "x"},
    };
    long long n = 1;
    for (const Change& c : changes) {
        write("OPT.MSG", c.bytes);
        stamp((root / "OPT.MSG").string(), ++n);
        std::string got = supt::lookupOutcome([] { return findOption("OPT.MSG", "CRT"); });
        EXPECT_EQ(got, c.crt[0] == '(' ? "FOption name \"ABCDEFGH...\" is too long in the .MSG file"
                                       : "V" + std::string(c.crt))
            << c.what;
    }
    // Changed behind the program's back with nothing to tell it: seen at the next lookup.
    write("OPT.MSG", "CRT {z}");
    stamp((root / "OPT.MSG").string(), ++n);
    EXPECT_EQ(supt::lookupOutcome([] { return findOption("OPT.MSG", "CRT"); }), "Vz");
    write("OPT.MSG", "CRT {x}");
    stamp((root / "OPT.MSG").string(), ++n);
    // A child program that rewrites the file in place between two lookups.
    write("CHANGE.SH", "#!/bin/sh\nprintf 'CRT {y}' > OPT.MSG\n");
    ASSERT_EQ(chmod((root / "CHANGE.SH").c_str(), 0755), 0);
    ASSERT_STREQ(findOption("OPT.MSG", "CRT"), "x");
    plat::dosSystem("CHANGE.SH");
    EXPECT_STREQ(findOption("OPT.MSG", "CRT"), "y");
    optionFilesSettled(false);
}

// The tests run once more with VRLDIAG_SIMD=baseline and once with avx2: the path asked
// for is then in force, or the widest below it that the processor has.
TEST(OptionScanner, TheVectorPathAskedForIsUsed) {
    const char* wanted = std::getenv("VRLDIAG_SIMD");
    const std::string w = wanted ? wanted : "auto";
#if defined(__x86_64__)
    // What the processor and the system allow, as the compiler's own probe tells it.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool avx512 = __builtin_cpu_supports("avx512bw");
    if (w == "baseline" || w == "sse2")
        EXPECT_STREQ(optscan::simdPath(), "sse2");
    else if (w == "scalar")
        EXPECT_STREQ(optscan::simdPath(), "scalar");
    else if (w == "avx2")
        EXPECT_STREQ(optscan::simdPath(), avx2 ? "avx2" : "sse2");
    else
        EXPECT_STREQ(optscan::simdPath(), avx512 ? "avx512" : avx2 ? "avx2" : "sse2");
#else
    EXPECT_STREQ(optscan::simdPath(), "scalar");
#endif
}

}  // namespace
