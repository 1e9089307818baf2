// Room for the run context's two tables in a test: start-up takes them from the allocator
// for the whole run, a test lends them from its own storage.
#pragma once
#include "context/run_context.h"

struct RunTables {
    ChannelGroup groups[HardwareFacts::kMaxGroups] = {};
    AddOnEntry entries[AddOnTable::kMaxEntries] = {};

    void lendTo(RunContext& c) {
        c.hardware.groups = groups;
        c.addOns.entries = entries;
    }
};
