// DOS programs through the emulator (temporary stub: no emulator).
#include <cstdio>

#include "platform/interpreter.h"

namespace plat {

bool runInEmulator(const std::string&, const char*) {
    std::fprintf(stderr, "vrldiag: cannot run DOS program: emulator not built yet\n");
    return false;
}

}  // namespace plat
