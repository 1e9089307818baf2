// Installs the fatal module's stops for the layers below it (support/fail.h), before main
// runs. The library's link options make every program that links the fatal module keep
// this file (the symbol below), so no program reaches the fallback stop by accident.
#include <new>

#include "fatal/fatal.h"
#include "support/fail.h"

namespace {

[[noreturn]] void errorStop(const char* message) { fatalError("%s", message); }

}  // namespace

extern "C" const bool vrlFatalStopsInstalled = [] {
    setFatalStops(errorStop, outOfMemory);
    // The heap behind the library's containers and strings ends the same way: a failed
    // operator new takes the out-of-memory stop instead of an uncaught exception that
    // would leave the terminal raw and nothing in the log.
    std::set_new_handler(outOfMemory);
    return true;
}();
