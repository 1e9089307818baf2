// What the hardware setup finds out for the sections after it: the channel-group records
// that the port probing reads, and whether a group runs on Equinox boards.
#pragma once
#include <cstdint>
#include <span>

struct ChannelGroup {
    int16_t group, channels, basePort, channelOffset, unprobed;
};

struct HardwareFacts {
    static constexpr int kMaxGroups = 16;
    std::span<ChannelGroup> groups;  // the channel-group record table: kMaxGroups records
    int16_t groupCount = 0;
    int16_t equinox = 0;  // 1 when a group's hardware type is EQXSST
};
