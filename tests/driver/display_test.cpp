// The display kind that start-up reads from the CRT option of "qxszorva.msg".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "driver/startup.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "support/options.h"

namespace {

TEST(DisplayKindFromCrt, ValuesOfTheOption) {
    struct Case {
        const char* value;
        DisplayKind kind;
    };
    const Case cases[] = {
        {.value = "COLOR", .kind = DisplayKind::Colour},
        {.value = "color", .kind = DisplayKind::Colour},
        {.value = "MONO", .kind = DisplayKind::Mono},
        {.value = "", .kind = DisplayKind::Mono},  // an empty value is not AUTO
        {.value = "aUtO", .kind = DisplayKind::Detect},
        {.value = nullptr, .kind = DisplayKind::Detect},  // no option, or no file
    };
    for (const Case& c : cases)
        EXPECT_EQ(crtDisplayKind(c.value), c.kind) << (c.value ? c.value : "(none)");
}

// The option is read from the servers' option file in the current directory.
TEST(DisplayKindFromCrt, ReadFromTheOptionFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vrlcrt" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path start = fs::current_path();
    fs::current_path(dir);
    plat::loadSettings();
    plat::initDrives();
    struct Case {
        const char* file;  // contents of qxszorva.msg; null: no file
        DisplayKind kind;
    };
    const Case cases[] = {
        {.file = "Display CRT {MONO}\n", .kind = DisplayKind::Mono},
        {.file = "Display CRT {}\n", .kind = DisplayKind::Mono},
        {.file = "Display CRT {color}\n", .kind = DisplayKind::Colour},
        {.file = "Other thing X {1}\n", .kind = DisplayKind::Detect},
        {.file = nullptr, .kind = DisplayKind::Detect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        fs::remove(dir / "qxszorva.msg");
        if (c.file) std::ofstream(dir / "qxszorva.msg") << c.file;
        EXPECT_EQ(crtDisplayKind(findOption("qxszorva.msg", "CRT")), c.kind);
    }
    fs::current_path(start);
    fs::remove_all(dir);
}

}  // namespace
