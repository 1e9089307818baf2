// vrlansi: what it draws of a file, where it writes the image, its errors, and a
// cross-check of its screen images against ansilove's own ANSI rendering.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/vrlansi.h"
#include "e2e_support.h"
#include "gtest/gtest.h"

namespace {

namespace fs = std::filesystem;

// Runs a program with arguments (no shell) in cwd; returns its exit code (127 when it
// cannot be found), standard error in err.
int runProgram(const std::vector<std::string>& args, const fs::path& cwd,
               std::string* err = nullptr) {
    e2e::Run r;
    // The first argument is the program itself, so args must hold at least one string; front() of
    // an empty vector is undefined.
    r.program = args.front();
    r.args.assign(args.begin() + 1, args.end());
    r.cwd = cwd;
    const e2e::Result res = e2e::run(r);
    if (err) *err = res.err;
    return res.exitCode;
}

// What drawAnsiFile gives of a file, the pieces joined; "!" + errno name when it fails.
std::string drawnOf(const std::string& path) {
    std::string all;
    // The errno is read straight after the failed call, before anything else can change it. Text
    // already gathered is thrown away on failure. The result carries strerror's wording, so a test
    // has to build its expected value with strerror as well.
    if (!drawAnsiFile(path.c_str(), [&all](std::string_view piece) { all += piece; }))
        return std::string("!") + std::strerror(errno);
    return all;
}

// What is drawn of bytes as a whole: the SAUCE record off the end, then the NULs.
std::string drawnOfWhole(const std::string& bytes) {
    // Must live until the returned string has been copied from the view that withoutNul gives, as
    // that view may lie in this storage.
    std::string kept;
    return std::string(withoutNul(
        std::string_view(bytes).substr(0, ansiDrawnLength(bytes.data(), bytes.size())), kept));
}

// A 128-byte SAUCE record, blank but for its id, version and the count of comment lines at offset
// 104. The count is one byte: 255 is stored as 0xFF. The comment block itself, "COMNT" and 64
// bytes a line, is for the caller to put in front.
std::string sauce(int comments) {
    std::string s = "SAUCE00";
    s.resize(128, ' ');
    s[104] = static_cast<char>(comments);
    return s;
}

struct Render {
    const char* name;
    std::string input;
    std::string drawn;  // characters of row 0 from column 0
};

TEST(Vrlansi, DrawsTheFileButNotItsSauceRecord) {
    // Inputs holding NULs are built with an explicit length, since a plain literal would end at
    // the first one. The sequence with NULs inside is split into two literals so that the 2 is not
    // taken into the octal escape \0; its 7 bytes come to "move two right, Z".
    const std::vector<Render> renders = {
        {"plain text", "Hi", "Hi  "},
        {"NUL bytes are dropped", std::string("A\0B", 3), "AB  "},
        {"NUL bytes first, last and in a row", std::string("\0\0A\0\0\0B\0", 8), "AB  "},
        {"NUL bytes inside an escape sequence",
         std::string("\x1b[\0"
                     "2C\0Z",
                     7),
         "  Z "},
        {"an empty file", "", "    "},
        {"a SAUCE record", "Hi\x1a" + sauce(0), "Hi  "},
        {"a SAUCE record with a comment block",
         "Hi\x1a"
         "COMNT" +
             std::string(64, 'c') + sauce(1),
         "Hi  "},
        {"SAUCE not at the end is drawn", "SAUCE", "SAUC"},
        {"ANSI sequences", "\x1b[2CZ\x1b[1;31m!", "  Z!"},
    };
    for (const Render& r : renders) {
        SCOPED_TRACE(r.name);
        e2e::TempTree tree;
        tree.write("ART.ANS", r.input);
        ASSERT_EQ(runProgram({VRLANSI_BIN, "ART.ANS"}, tree.root), 0);
        const std::string image = e2e::readFile(tree / "ART.BIN");
        // 80 columns by 25 rows, two bytes a cell: the character at the even offset, its attribute
        // at the odd one. Column 3 of row 0 is thus at offset 6, and row 1 starts at 160.
        ASSERT_EQ(image.size(), 4000u);
        std::string row;
        for (std::size_t c = 0; c < 4; ++c) row += image[c * 2];
        EXPECT_EQ(row, r.drawn);
        // The first and the last cell keep the default attribute. This holds for the coloured case
        // too, where the cursor moves past cell 0 and red starts only at column 3.
        EXPECT_EQ(image[1], 0x07);
        EXPECT_EQ(image[3999], 0x07);
        EXPECT_EQ(image[160], ' ');  // nothing of the record spills onto row 1
    }
}

TEST(Vrlansi, DropsNulWithoutCopyingTextThatHasNone) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"abc", "abc"},
        {"", ""},
        {std::string("\0", 1), ""},
        {std::string("a\0b\0\0c", 6), "abc"},
        {std::string(100000, 'x') + '\0', std::string(100000, 'x')},
    };
    for (const Case& c : cases) {
        std::string kept;
        const std::string_view drawn = withoutNul(c.in, kept);
        EXPECT_EQ(drawn, c.out);
        // Equal data pointers show that the view is of the input itself. The empty input has no
        // NUL either, so it is held to the same rule.
        if (c.in.find('\0') == std::string::npos) {
            EXPECT_EQ(drawn.data(), c.in.data());  // no copy
        }
    }
}

// Files larger than the reader's buffer, with NULs and the SAUCE record's bytes where the
// pieces meet and at the end: the same bytes drawn as from the file taken whole.
TEST(Vrlansi, ReadsFilesInPiecesAsAWhole) {
    struct File {
        const char* name;
        std::size_t size;
        int comments;  // of a SAUCE record at the end; -1 for none
    };
    // The size counts the text alone; the 0x1A, the comment block and the record come on top of
    // it. With 255 comments that is 1 + 5 + 255 * 64 + 128 = 16454 bytes more.
    const std::vector<File> files = {
        {.name = "empty", .size = 0, .comments = -1},
        {.name = "small", .size = 1000, .comments = -1},
        {.name = "one buffer", .size = 256 << 10, .comments = -1},
        {.name = "one buffer and a byte", .size = (256 << 10) + 1, .comments = -1},
        {.name = "a few buffers", .size = 900000, .comments = -1},
        {.name = "SAUCE after a few buffers", .size = 900000, .comments = 0},
        {.name = "the longest comment after a few buffers", .size = 700000, .comments = 255},
        {.name = "the longest comment, the file one buffer",
         .size = (256 << 10) - kTailHeld,
         .comments = 255},
        {.name = "nothing but the longest comment", .size = 0, .comments = 255},
    };
    e2e::TempTree tree;
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        std::string bytes;
        // A NUL at each multiple of 4093, letters in a cycle of 26 elsewhere. The cycle gives away
        // lost or repeated pieces: 262144 leaves 12 when divided by 26, so dropping one whole
        // buffer would shift the letters after it by 12.
        for (std::size_t i = 0; i < f.size; ++i)
            bytes += static_cast<char>(i % 4093 == 0 ? 0 : 'a' + i % 26);
        if (f.comments >= 0) {
            bytes += '\x1a';
            // With a count of 0 the record follows the 0x1A directly, without an empty comment
            // block.
            if (f.comments)
                bytes += "COMNT" + std::string(static_cast<std::size_t>(f.comments) * 64, 'c');
            bytes += sauce(f.comments);
        }
        tree.write("f.ans", bytes);
        const std::string drawn = drawnOf(tree / "f.ans");
        // The sizes are compared first because a mismatch then prints two numbers. The contents go
        // through EXPECT_TRUE, which keeps a failure from printing several hundred thousand
        // characters.
        EXPECT_EQ(drawn.size(), drawnOfWhole(bytes).size());
        EXPECT_TRUE(drawn == drawnOfWhole(bytes));
    }
    EXPECT_EQ(drawnOf(tree / "missing.ans"), std::string("!") + std::strerror(ENOENT));
    // On Linux a folder can be opened for reading and it is read() that gives EISDIR, so a
    // successful open alone does not pass here.
    EXPECT_EQ(drawnOf(tree.root), std::string("!") + std::strerror(EISDIR));
}

// A pipe, a named pipe whose writer pauses between pieces (the size when opened says
// nothing of what follows), and a regular file that reports no size but has content (the
// kernel's own files).
TEST(Vrlansi, ReadsInputsWhoseSizeIsNotKnownWhenOpened) {
    e2e::TempTree tree;
    // Letters only, with no NUL, escape or SAUCE record, so what is drawn must equal what was
    // written. It is more than a Linux pipe holds by default, so the writer needs a process of its
    // own: written beforehand, it would block with nobody reading.
    std::string big;
    for (int i = 0; i < 600000; ++i) big += static_cast<char>('A' + i % 26);
    // Runs in the forked child and does not return. It leaves by _exit, so the child runs none of
    // the exit handlers and flushes none of the stdio buffers it inherited from the test.
    const auto writeSlowly = [&big](int fd) {
        for (std::size_t at = 0; at < big.size();) {
            // At most 70000 bytes at a time, so 600000 take nine writes or more. A short write is
            // no error: the next one goes on from where it stopped.
            const ssize_t n =
                write(fd, big.data() + at, std::min<std::size_t>(big.size() - at, 70000));
            if (n <= 0) _exit(1);
            at += static_cast<std::size_t>(n);
            usleep(5000);
        }
        _exit(0);
    };
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t writer = fork();
    if (writer == 0) {
        // Without this the child would hold a read end itself, and its writes would block for good
        // instead of failing if the parent stopped reading.
        close(fds[0]);
        writeSlowly(fds[1]);
    }
    // The reader sees end of file only when each write end is closed, so the parent has to give up
    // its own before reading.
    close(fds[1]);
    // drawAnsiFile takes a path, and /proc/self/fd gives the pipe one. The descriptor must stay
    // open until the call returns.
    EXPECT_TRUE(drawnOf("/proc/self/fd/" + std::to_string(fds[0])) == big);
    close(fds[0]);
    int status = 0;
    waitpid(writer, &status, 0);
    // A status of 0 means that the child got all its bytes written and left by _exit(0).
    EXPECT_EQ(status, 0);

    const fs::path fifo = tree / "pipe.ans";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    writer = fork();
    if (writer == 0) {
        // Opening a named pipe for writing blocks until someone opens it for reading, so the child
        // waits here for the parent's drawnOf.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) _exit(1);
        writeSlowly(fd);
    }
    EXPECT_TRUE(drawnOf(fifo) == big);
    waitpid(writer, &status, 0);
    EXPECT_EQ(status, 0);

    // The kernel's stat gives 0 bytes for this file, though reading it yields the test's own
    // command line. Its NUL separators are not drawn, and the text depends on how the test was
    // started, so only its presence is checked.
    EXPECT_FALSE(drawnOf("/proc/self/cmdline").empty());
}

// Another process truncating the input and writing it anew while vrlansi reads it must
// never kill vrlansi (a reader that mapped the file would die of SIGBUS on the vanished pages).
TEST(Vrlansi, SurvivesItsInputTruncatedWhileItRuns) {
    e2e::TempTree tree;
    const fs::path art = tree / "ART.ANS";
    const std::string text(8 << 20, 'x');
    tree.write("ART.ANS", text);
    // The destructor stops the child even when an ASSERT returns early. In the child pid is 0, and
    // kill(0) would reach the whole process group, so the child must leave by _exit and not run
    // this destructor.
    struct Churner {  // stopped however the test ends
        pid_t pid;
        ~Churner() {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    } churner{fork()};
    if (churner.pid == 0) {
        const int fd = ::open(art.c_str(), O_WRONLY);
        if (fd < 0) _exit(1);
        for (;;) {
            // Between the two calls the file is empty, and during the write it is partly filled.
            // pwrite at offset 0 refills it without regard to the descriptor's position.
            if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) < 0) _exit(1);
        }
    }
    for (int round = 0; round < 20; ++round) {
        std::string err;
        ASSERT_EQ(runProgram({VRLANSI_BIN, "ART.ANS"}, tree.root, &err), 0)
            << "round " << round << ": " << err;
        // Whatever length of input a run happened to see, the image is a full screen.
        EXPECT_EQ(e2e::readFile(tree / "ART.BIN").size(), 4000u);
    }
}

TEST(Vrlansi, OutputNames) {
    struct Name {
        std::string input, output;
    };
    // Only the last dot of the last path component starts an extension, and a leading dot does
    // not. Folder letters do not count for the case: dir.x/NOEXT gives .BIN. An extension of mixed
    // case or without letters leaves the choice to the base name, and if that does not settle it
    // either, as in Colors.Ans or 1997.001, the result is .BIN.
    const std::vector<Name> names = {
        {"A.ANS", "A.BIN"},
        {"NOEXT", "NOEXT.BIN"},
        {"dir.x/NOEXT", "dir.x/NOEXT.BIN"},
        {"d/B.C.ANS", "d/B.C.BIN"},
        {".HIDDEN", ".HIDDEN.BIN"},
        // The name's case: the extension's when it is of one case, else the base name's.
        {"colors.ans", "colors.bin"},
        {"COLORS.ANS", "COLORS.BIN"},
        {"art/noext", "art/noext.bin"},
        {"ART/colors.ANS", "ART/colors.BIN"},
        {"COLORS.ans", "COLORS.bin"},
        {"colors.Ans", "colors.bin"},
        {"Colors.Ans", "Colors.BIN"},
        {"colors.001", "colors.bin"},
        {"Colors", "Colors.BIN"},
        {"1997.001", "1997.BIN"},
        {".hidden", ".hidden.bin"},
    };
    for (const Name& n : names) EXPECT_EQ(ansiOutputName(n.input), n.output) << n.input;

    e2e::TempTree tree;
    tree.write("x.ans", "x");
    // A second argument is used as the output name just as given, with no extension added.
    EXPECT_EQ(runProgram({VRLANSI_BIN, "x.ans", "out.img"}, tree.root), 0);
    EXPECT_EQ(e2e::readFile(tree / "out.img").substr(0, 2), "x\x07");
    EXPECT_FALSE(e2e::exists(tree / "x.BIN"));
}

TEST(Vrlansi, Errors) {
    e2e::TempTree tree;
    tree.write("x.ans", "x");
    // A folder under the output's name cannot be opened for writing, which makes the write fail
    // even for a user with full rights.
    tree.mkdir("dir.BIN");
    struct Bad {
        std::vector<std::string> args;
        std::string says;
    };
    // In the third case both names are bad, and the input's error is the one expected.
    const std::vector<Bad> bads = {
        {{VRLANSI_BIN, "missing.ans"}, "cannot read missing.ans"},
        {{VRLANSI_BIN, "x.ans", "no/such/dir/out"}, "cannot write no/such/dir/out"},
        {{VRLANSI_BIN, "dir.ans", "dir.BIN"}, "cannot read dir.ans"},
        {{VRLANSI_BIN, "x.ans", "dir.BIN"}, "cannot write dir.BIN"},
        {{VRLANSI_BIN}, "usage"},
    };
    for (const Bad& b : bads) {
        std::string err;
        EXPECT_EQ(runProgram(b.args, tree.root, &err), 1) << b.says;
        EXPECT_NE(err.find(b.says), std::string::npos) << err;
    }
}

// The pixels of a palette PNG as RGB triples (8-bit depth or less, no interlace), through
// the system's zlib, loaded at run time.
bool pngPixels(const std::string& png, std::vector<uint32_t>& rgb, uint32_t& w, uint32_t& h) {
    using Uncompress = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);
    // Loaded at the first call and kept for later ones; a failed load is kept as well, and each
    // call then returns false.
    static void* z = dlopen("libz.so.1", RTLD_NOW);
    if (!z) return false;
    auto uncompress = reinterpret_cast<Uncompress>(dlsym(z, "uncompress"));
    if (!uncompress || png.size() < 8) return false;
    // PNG numbers have the high byte first. The caller sees to it that four bytes are there.
    auto be32 = [&](std::size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    std::string idat, plte;
    int depth = 0, colourType = -1;
    // Chunks follow the 8-byte signature: length, type, data and checksum, 12 bytes more than the
    // data. The checksum is skipped, not compared.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const uint32_t len = be32(at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + len > png.size()) return false;
        const std::string data = png.substr(at + 8, len);
        if (type == "IHDR") {
            w = be32(at + 8);
            h = be32(at + 12);
            depth = static_cast<unsigned char>(data[8]);
            colourType = static_cast<unsigned char>(data[9]);
            if (data[12] != 0) return false;
        } else if (type == "PLTE") {
            plte = data;
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so they are joined before
            // unpacking.
            idat += data;
        }
        at += 12 + len;
    }
    // Without an IHDR chunk colourType is still -1, so w and h are not relied on unset.
    if (colourType != 3 || depth > 8 || w == 0 || h == 0) return false;
    // Rows are padded to whole bytes: 640 pixels of 4 bits take 320. Each row has a filter byte in
    // front, so 400 rows unpack to 400 * 321 = 128400 bytes, and any other length is refused.
    const std::size_t stride =
        (static_cast<std::size_t>(w) * static_cast<std::size_t>(depth) + 7) / 8;
    std::vector<unsigned char> raw(h * (stride + 1));
    unsigned long rawLen = raw.size();
    if (uncompress(raw.data(), &rawLen, reinterpret_cast<const unsigned char*>(idat.data()),
                   idat.size()) != 0 ||
        rawLen != raw.size())
        return false;
    std::vector<unsigned char> prev(stride, 0), line(stride);
    rgb.clear();
    for (uint32_t y = 0; y < h; ++y) {
        const unsigned char filter = raw[y * (stride + 1)];
        const unsigned char* in = &raw[y * (stride + 1) + 1];
        for (std::size_t i = 0; i < stride; ++i) {
            // The decoded bytes to the left, above, and above left, with 0 outside the picture.
            // The left neighbour is one byte back even when a byte holds several pixels, as PNG
            // asks for depths of 8 or less.
            const int a = i ? line[i - 1] : 0, b = prev[i], c = i ? prev[i - 1] : 0;
            int pred = 0;
            switch (filter) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = (a + b) / 2; break;
            case 4: {
                // Paeth: the neighbour nearest to a + b - c, ties going to a, then b. With a 10, b
                // 20, c 10, p is 20 and the distances are 10, 0 and 10, so b is taken.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: break;
            }
            // The sum wraps at 256: 200 + 100 gives 44.
            line[i] = static_cast<unsigned char>(in[i] + pred);
        }
        for (uint32_t x = 0; x < w; ++x) {
            // Pixels are packed from the high bits down. At depth 4, pixel 2 starts at bit 8 and
            // is shifted by 4, the high half of byte 1; pixel 3 starts at bit 12 and is shifted by
            // 0, the low half.
            const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(depth);
            const unsigned index = (static_cast<unsigned>(line[bit / 8]) >>
                                    (8 - static_cast<std::size_t>(depth) - bit % 8)) &
                                   ((1u << depth) - 1);
            if (index * 3 + 2 >= plte.size()) return false;
            rgb.push_back(uint32_t(static_cast<unsigned char>(plte[index * 3])) << 16 |
                          uint32_t(static_cast<unsigned char>(plte[index * 3 + 1])) << 8 |
                          static_cast<unsigned char>(plte[index * 3 + 2]));
        }
        prev = line;
    }
    return true;
}

// A small ANSI picture: a double-line box in colours, cursor moves, the screen's last row.
// (The two renderings differ only in their palette order, so pixels are compared.)
TEST(Vrlansi, SameImageAsAnsilove) {
    // 127 alone means that the program was not found; other exit codes of the help call do not
    // matter.
    if (runProgram({"ansilove", "-h"}, fs::temp_directory_path()) == 127)
        GTEST_SKIP() << "ansilove is not installed: the cross-check needs it";
    e2e::TempTree tree;
    // Sixteen characters start at column 70 of row 20, so eleven fit and " edge" goes on to row
    // 21.
    const std::string art =
        "\x1b[0m\x1b[1;37;44m\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xbb\x1b[0m vrldiag\r\n"
        "\x1b[1;37;44m\xba\x1b[33mAB\x1b[32mCD\x1b[31mEF\x1b[37m\xba\x1b[0m\r\n"
        "\x1b[1;37;44m\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xbc\x1b[0m\r\n"
        "\x1b[5;10H\x1b[31mred\x1b[3Cpast\x1b[2Bdown\x1b[A\x1b[4Dup\x1b[0;30;47mgrey\x1b[0m\r\n"
        "\x1b[12;40H\x1b[36;41m\xb0\xb1\xb2\xdb\x1b[1m\xdb\xb2\xb1\xb0\x1b[0m"
        "\x1b[20;70H\x1b[35mwrap at the edge\x1b[0m"
        "\x1b[25;1H\x1b[1;32mlast row";
    tree.write("PIC.ANS", art);
    ASSERT_EQ(runProgram({VRLANSI_BIN, "PIC.ANS"}, tree.root), 0);
    // ansilove draws both pictures, this one from vrlansi's image and the next from the ANSI file,
    // so a difference in pixels comes from how the sequences were interpreted and not from the
    // font.
    ASSERT_EQ(runProgram({"ansilove", "-q", "-c", "80", "-t", "bin", "PIC.BIN", "-o", "a.png"},
                         tree.root),
              0);
    ASSERT_EQ(runProgram({"ansilove", "-q", "-c", "80", "PIC.ANS", "-o", "b.png"}, tree.root), 0);
    std::vector<uint32_t> a, b;
    uint32_t aw = 0, ah = 0, bw = 0, bh = 0;
    ASSERT_TRUE(pngPixels(e2e::readFile(tree / "a.png"), a, aw, ah));
    ASSERT_TRUE(pngPixels(e2e::readFile(tree / "b.png"), b, bw, bh));
    EXPECT_EQ(aw, 640u);
    EXPECT_EQ(ah, 400u);
    // The loop below runs over a and indexes b with the same position, so unequal sizes must stop
    // the test here.
    ASSERT_EQ(aw, bw);
    ASSERT_EQ(ah, bh);
    std::size_t differ = 0, first = 0;
    // differ is counted up only on a mismatch, and first is set only while the count was still 0.
    // At width 640, a first of 1290 is reported as x 10, y 2.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !differ++) first = i;
    EXPECT_EQ(differ, 0u) << "first at x " << first % aw << " y " << first / aw;
}

}  // namespace
