// The trace of a run: where it cannot be written.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"

namespace {

// The run goes on without the trace it cannot write, and says so; its exit code is its own.
TEST(Trace, APathThatCannotBeWrittenIsReported) {
    e2e::TempTree t;
    e2e::Run r;
    r.program = VRLDIAG_BIN;
    r.cwd = t.root;
    const std::string path = (t / "no/such/dir/trace.txt").string();
    r.env = {{"VRLDIAG_TRACE", path}};
    e2e::Result res = e2e::run(r);
    EXPECT_EQ(res.exitCode, 90);  // no main option file
    EXPECT_NE(res.err.find("vrldiag: VRLDIAG_TRACE: cannot write " + path + ": "),
              std::string::npos)
        << res.err;
    EXPECT_TRUE(e2e::exists(t / "VRLCAT.OUT"));
}

}  // namespace
