// The registers the port probing touches, in order, and the port lines of the setup.
#include <gtest/gtest.h>

#include "install.h"

namespace {

using e2e::contains;

// Each case runs in a fresh tree against the ports simulated through VRLDIAG_IOPORTS, and the
// traced accesses are compared as one whole list. An extra, missing or reordered access therefore
// fails just as a wrong value does.
TEST(Ports, RegisterAccessesInOrder) {
    struct Case {
        const char* name;
        std::vector<inst::Opt> groups;
        std::string ioPorts;
        // Picks the marker file, QXSERV.NT instead of QXSERV.DOS; the rest of the tree is built
        // the same way.
        bool nt;
        std::vector<std::string> accesses;
    };
    // Line status is read at base + 5 and the FIFO and identification register is used at base +
    // 2, so 3F8 gives 03FD and 03FA.
    const std::vector<std::string> standard = {
        // 16550A at 3F8: line status, FIFO enable, interrupt identification
        "in 03FD 60", "out 03FA 01", "in 03FA C1",
        // 8250 at 2F8: FIFOs never show
        "in 02FD 60", "out 02FA 01", "in 02FA 01",
        // nothing at 3E8, and a line error at 2E8: one read each, no write
        "in 03ED FF", "in 02ED 62"};
    // Three channels 8 apart from 2A0 give bases 2A0, 2A8 and 2B0, hence line status at 02A5, 02AD
    // and 02B5. Only 2A8 holds a UART, and its 61 (data waiting) does not stop the probe as the
    // error value 62 does. The EQXSST group at 300 adds no access.
    std::vector<std::string> withSetup = standard;
    for (const char* l : {"in 02A5 FF", "in 02AD 61", "out 02AA 01", "in 02AA 81", "in 02B5 FF"})
        withSetup.push_back(l);
    const Case cases[] = {
        {"standard ports only", {}, "3F8=16550A,2F8=8250,2E8=16550A:err", false, standard},
        {"a MULTI group of three channels at 2A0, an EQXSST group not probed",
         {{"GROUP1", "MODEM"},
          {"NUMBR1", "3"},
          {"ADDR1", "2A0"},
          {"HTYPE1", "MULTI"},
          {"CHOFF1", "8"},
          {"GROUP2", "SERIAL"},
          {"NUMBR2", "2"},
          {"ADDR2", "300"},
          {"HTYPE2", "EQXSST"}},
         "3F8=16550A,2F8=8250,2E8=16550A:err,2A8=16550:rx",
         false,
         withSetup},
        {"nt server touches no port",
         {{"GROUP1", "MODEM"}, {"NUMBR1", "1"}, {"ADDR1", "3F8"}, {"HTYPE1", "SINGLE"}},
         "3F8=16550A",
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempTree t;
        t.write(c.nt ? "QXSERV.NT" : "QXSERV.DOS", "");
        t.write("QXSZORVA.MSG", inst::optionFile(c.groups));
        t.write("VRLBASE.DLL", inst::baseLibrary());
        inst::Outcome o = inst::runAuto(t, {{"VRLDIAG_IOPORTS", c.ioPorts}});
        EXPECT_EQ(o.result.exitCode, 0) << o.result.err;
        // The trailing spaces in the prefixes keep the match to whole words at the start of a
        // trace line.
        EXPECT_EQ(inst::traceOf(o, {"in ", "out "}), c.accesses);
    }
}

TEST(Ports, SetupPortLines) {
    e2e::TempTree t;
    t.write("QXSERV.DOS", "");
    t.write("QXSZORVA.MSG", inst::optionFile({
                                // SINGLE: the channel offset stays 0, so the same port three times
                                {"GROUP1", "SERIAL"},
                                {"NUMBR1", "3"},
                                {"ADDR1", "3e8"},
                                {"HTYPE1", "single"},
                                // no channels: the heading only
                                {"GROUP2", "MODEM"},
                                {"NUMBR2", "0"},
                                {"ADDR2", "2F8"},
                                {"HTYPE2", "MULTI"},
                                {"CHOFF2", "8"},
                                // an address that is no number is probed as FFFF, wrapping to 0007
                                {"GROUP3", "MODEM"},
                                {"NUMBR3", "2"},
                                {"ADDR3", "0x300"},
                                {"HTYPE3", "MULTI"},
                                {"CHOFF3", "8"},
                            }));
    t.write("VRLBASE.DLL", inst::baseLibrary());
    // Only 3E8 answers, so group 1 reports a UART on all three channels while both addresses of
    // group 3 come up empty.
    inst::Outcome o = inst::runAuto(t, {{"VRLDIAG_IOPORTS", "3E8=16450"}});
    EXPECT_EQ(o.result.exitCode, 0);
    // Addresses are expected as four upper-case digits although the option says 3e8.
    const std::string want = e2e::crlf(
        "\n\nPorts defined in hardware setup\n-------------------------------\n"
        "\n\nChannel group 1\n---------------\n"
        "\nUART detected at 03E8 -\tNon-16550 UART type."
        "\nUART detected at 03E8 -\tNon-16550 UART type."
        "\nUART detected at 03E8 -\tNon-16550 UART type."
        "\n\nChannel group 2\n---------------\n"
        "\n\nChannel group 3\n---------------\n"
        "\nUART not detected at FFFF, but defined."
        "\nUART not detected at 0007, but defined.\n\n");
    EXPECT_TRUE(contains(o.report, want)) << o.report;
    // The standard port section words its result differently. The full stop right after 16550
    // keeps this text from matching the group lines, which go on with "UART type".
    EXPECT_TRUE(contains(o.report, e2e::crlf("\nUART detected at 03E8 -\tNon-16550.\n\n")));
}

}  // namespace
