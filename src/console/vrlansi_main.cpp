// vrlansi INPUT [OUTPUT]: renders a file through the console engine in ANSI mode onto a
// blank 80x25 screen and writes the 4000-byte screen image (default: INPUT with its
// extension replaced by .BIN or .bin, after the input name's case).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console/engine.h"
#include "console/vrlansi.h"
#include "platform/terminal.h"
#include "platform/usage.h"
#include "platform/video.h"

#ifndef VRLDIAG_VERSION
#define VRLDIAG_VERSION "0"
#endif

int main(int argc, char** argv) {
    const plat::ProgramInfo info{
        "vrlansi",
        VRLDIAG_VERSION,
        "vrlansi INPUT [OUTPUT]\n       vrlansi --help | -h | --version | -V",
        "Renders INPUT through the console engine in ANSI mode onto a blank 80x25 screen\n"
        "and writes the 4000-byte screen image to OUTPUT (default: INPUT with its\n"
        "extension replaced by .BIN, or .bin when the input's name is lower case).\n"
        "A file named like an option is given as ./--help.",
        false,
        "  0  the image is written\n"
        "  1  INPUT cannot be read, OUTPUT cannot be written, or no INPUT or too many\n",
        "Writes 4000-byte screen images: 80x25 cells of a character and an attribute byte."};
    plat::answerInfoArgument(argc, argv, info);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vrlansi INPUT [OUTPUT]\n");
        return 1;
    }
    plat::terminalCheckSize(plat::ScreenUse::Picture);  // its note names this program
    const char* input = argv[1];
    const std::string output = argc == 3 ? argv[2] : ansiOutputName(input);

    // The screen is set up with the first piece read, so that an input that cannot be
    // read (missing, a folder) draws nothing.
    bool drawing = false;
    const bool read = drawAnsiFile(input, [&drawing](std::string_view piece) {
        if (!drawing) {
            drawing = true;
            resetConsoleEngine();
            setWindow(nullptr, 0, 0, 79, 24, 1);
            setBellTone(0);
            setAnsiMode(1);
            plat::biosSetCursor(0, 0);
        }
        consoleWriteBytes(piece.data(), piece.size());
    });
    if (!read) {
        const int saved = errno;
        if (drawing) plat::terminalHandBack();
        std::fprintf(stderr, "vrlansi: cannot read %s: %s\n", input, std::strerror(saved));
        return 1;
    }
    plat::terminalHandBack();  // the picture stays; what follows goes below it

    FILE* out = std::fopen(output.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "vrlansi: cannot write %s: %s\n", output.c_str(),
                     std::strerror(errno));
        return 1;
    }
    bool ok = std::fwrite(plat::videoMemory(), 1, plat::kScreenBytes, out) == plat::kScreenBytes;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "vrlansi: cannot write %s: %s\n", output.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
