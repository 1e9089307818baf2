// The existence test and the last component of a path.
#include "support/files.h"

#include <cstring>

#include "support/text.h"

int fileExists(const char* name) {
    if (!name) return 0;
    plat::FindData found;
    return plat::findFirst(found, name, 0) ? 1 : 0;
}

// Where the last component of a path begins: after its last '\', '/' or drive colon.
std::size_t lastComponentStart(const char* path) {
    std::size_t start = 0;
    for (std::size_t i = 0; path[i]; ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
    return start;
}

char* fileNamePart(const char* path, char* dest, int size) {
    if (!path) path = "";
    const char* comp = path + lastComponentStart(path);
    const char* dot = std::strchr(comp, '.');
    std::size_t nameLen = dot ? static_cast<std::size_t>(dot - comp) : std::strlen(comp);
    char part[13] = {};
    std::size_t n = nameLen < 8 ? nameLen : 8;
    std::memcpy(part, comp, n);
    if (dot) {
        std::size_t extLen = std::strlen(dot);
        std::memcpy(part + n, dot, extLen < 4 ? extLen : 4);
    }
    return copyPadded(dest, part, size);
}
