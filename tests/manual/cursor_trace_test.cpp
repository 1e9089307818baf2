// The Manual build's trace of the menu: every return to the menu after a run enters it
// again, and entering the menu hides the cursor.
#include <sys/stat.h>

#include "manual_fixture.h"

using namespace manual;

namespace {

TEST(ManualMenuTrace, EveryReturnToTheMenuHidesTheCursor) {
    const std::string toTool = repeat(Down, 6);
    struct Case {
        const char* name;
        std::string keys;
        std::vector<std::string> events;  // cursor, bell, tone, exit and the tool's run line
    };
    // Start-up hides the cursor, then the menu after the first pass hides it again.
    const Case cases[] = {
        {"Esc at once", Dismiss + Esc, {"cursor 0", "cursor 0", "cursor 1", "exit 0"}},
        {"nothing chosen",
         Dismiss + F9 + F10 + Esc,
         {"cursor 0", "cursor 0", "bell 850", "cursor 0", "cursor 1", "exit 0"}},
        {"one section",
         Dismiss + F9 + repeat(Down, 5) + " " + F10 + Dismiss + Esc,
         {"cursor 0", "cursor 0", "cursor 0", "cursor 1", "exit 0"}},
        {"only a tool",
         Dismiss + F9 + toTool + " " + F10 + Esc,
         {"cursor 0", "cursor 0", "run MARKER.SH", "cursor 0", "cursor 1", "exit 0"}},
        {"two runs",
         Dismiss + F10 + Dismiss + F10 + Dismiss + Esc,
         {"cursor 0", "cursor 0", "cursor 0", "cursor 0", "cursor 1", "exit 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        inst.tree.write("inst/MARKER.TQD", "Filename: MARKER.SH\nDescription: Marker Tool\n");
        inst.tree.write("inst/MARKER.SH", "#!/bin/sh\n");
        chmod((inst.dir / "MARKER.SH").c_str(), 0755);
        e2e::Result r = inst.run(c.keys);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0);
        std::vector<std::string> events;
        for (const std::string& l : e2e::traceLines(inst.trace()))
            for (const char* kind : {"cursor ", "bell ", "tone ", "exit ", "run MARKER.SH"})
                if (l.rfind(kind, 0) == 0) events.push_back(l);
        EXPECT_EQ(events, c.events);
    }
}

}  // namespace
