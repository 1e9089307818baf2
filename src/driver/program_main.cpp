// Program entry: the platform first, then the diagnostic's own start-up.
#include "driver/startup.h"
#include "platform/process.h"

int main() {
    plat::platformInit();
    programMain();
    plat::platformExit(0);
}
