// Duplicate module definitions: a module name present as both .MDF and .DMD.
#include <cstdio>
#include <cstring>

#include "fatal/fatal.h"
#include "sections/sections.h"
#include "support/files.h"
#include "support/text.h"

namespace {

struct ModuleNames {
    char mdf[13];
    char dmd[13];
};

int16_t countMatches(const char* pattern) {
    plat::FindData rec;
    int16_t n = 0;
    for (bool found = plat::findFirst(rec, pattern, 0); found && n < INT16_MAX;
         found = plat::findNext(rec))
        ++n;
    return n;
}

// Puts the k-th match of pattern into field of entry k, for at most limit matches.
void collect(ModuleNames* table, const char* pattern, int16_t limit,
             char (ModuleNames::*field)[13]) {
    plat::FindData rec;
    int16_t k = 0;
    for (bool found = plat::findFirst(rec, pattern, 0); found && k < limit;
         found = plat::findNext(rec))
        copyBounded(table[k++].*field, rec.name, 13);
}

// The name up to its first point.
void baseName(const char* name, char* out /*13*/) {
    copyBounded(out, name, 13);
    if (char* dot = std::strchr(out, '.')) *dot = '\0';
}

}  // namespace

void writeDuplicateModules(Report& report) {
    if (!report.openAppend()) return;
    report.put("\n\nDuplicate .MDFs and .DMDs");
    report.put("\n-------------------------");
    int16_t mdfCount = countMatches("*.MDF");
    int16_t dmdCount = countMatches("*.DMD");
    // The table is one block of at most 64K, as the allocator gives; more module files
    // than fit is memory exhaustion, never a short table that the names overrun.
    long entries = static_cast<long>(mdfCount) + dmdCount;
    if (entries < 1) entries = 1;
    if (entries * static_cast<long>(sizeof(ModuleNames)) > UINT16_MAX) outOfMemory();
    auto* table = static_cast<ModuleNames*>(
        allocZeroed(static_cast<uint16_t>(entries * static_cast<long>(sizeof(ModuleNames)))));
    collect(table, "*.MDF", mdfCount, &ModuleNames::mdf);
    collect(table, "*.DMD", dmdCount, &ModuleNames::dmd);
    bool duplicate = false;
    char mdfBase[13], dmdBase[13];
    for (int16_t i = 0; i < mdfCount && table[i].mdf[0]; ++i) {
        baseName(table[i].mdf, mdfBase);
        for (int16_t j = 0; j < dmdCount && table[j].dmd[0]; ++j) {
            baseName(table[j].dmd, dmdBase);
            if (sameText(mdfBase, dmdBase)) {
                report.print("\nBoth .MDF and .DMD are present for: %s", mdfBase);
                duplicate = true;
            }
        }
    }
    freeBlock(table);
    // "We recommended" (sic): the report keeps the wording on purpose.
    if (duplicate)
        report.put("\n\nNOTE: We recommended you delete the duplicate .DMD(s) or .MDF(s)");
    else
        report.put("\nNo duplicates found.");
    report.close();
}
