// The Esc check between the steps of a run.
#include "context/run_context.h"

#include "console/video.h"
#include "platform/process.h"
#include "support/keys.h"
#include "support/memory.h"

int escapePressed() {
    if (!keyReady()) return 0;
    return readKey() == 27 ? 1 : 0;
}

void createRunTables(RunContext& c) {
    // The allocator takes a 16-bit size. The asserts compare each cast with the full product, so a
    // table grown past 65535 bytes stops the build instead of being allocated short.
    constexpr auto groupBytes =
        static_cast<uint16_t>(HardwareFacts::kMaxGroups * sizeof(ChannelGroup));
    constexpr auto entryBytes = static_cast<uint16_t>(AddOnTable::kMaxEntries * sizeof(AddOnEntry));
    static_assert(HardwareFacts::kMaxGroups * sizeof(ChannelGroup) == groupBytes);
    static_assert(AddOnTable::kMaxEntries * sizeof(AddOnEntry) == entryBytes);
    c.hardware.groups = {static_cast<ChannelGroup*>(allocZeroed(groupBytes)),
                         HardwareFacts::kMaxGroups};
    c.addOns.entries = {static_cast<AddOnEntry*>(allocZeroed(entryBytes)), AddOnTable::kMaxEntries};
}

void RunContext::checkEscape() {
    // Under Manual no key is read here, so typed keys stay waiting.
    if (!isAuto()) return;
    if (!escapePressed()) return;
    if (report.isOpen()) {
        report.put("\n\n*** Output terminated by user ***\n\n");
        // close checks the writes first, so lost text ends in fatalError with code 90 rather than
        // 0.
        report.close();
    }
    setCursorShape(kCursorNormal);
    plat::platformExit(0);
}
