// Channel structures that share a channel element, run through the whole
// program on the closed channel of the channel_culverts fixture (a
// floodplain-to-channel culvert from the north basin into element 20, a
// channel-to-floodplain culvert from element 23 into the south basin, nothing
// leaves the grid). Every structure at a shared element must move its own
// water at both of its nodes: the cells, the channel and the long-culvert
// storage keep the starting water and the two hydrographs.
#include <gtest/gtest.h>

#include <string>

#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "bridges/bridge_fixture.h"
#include "driver_fixtures.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

// Hand integration of the fixture's inputs (ft3): the floodplain hydrograph
// 0 -> 20 cfs over 0.1 h, 20 to 0.3 h, 0 at 0.4 h; the channel hydrograph
// 10 cfs to 0.5 h, 0 at 0.6 h; 1 ft of starting water in eight 20 ft x 100 ft
// channel elements.
constexpr double CHAIN_INPUT_FT3 = (0.5 * 0.1 + 0.2 + 0.5 * 0.1) * 20.0 * 3600.0 +  // 21 600
                                   (0.5 + 0.5 * 0.1) * 10.0 * 3600.0 +              // 19 800
                                   8 * 1.0 * 20.0 * 100.0;                          // 16 000

struct ChainCase {
    const char* name;
    std::string added;  // structure records added to the fixture's two culverts
    bool ahead;         // added before the fixture's culverts (else after them)
    int structures;     // structures of the run, all of which must carry water
    bool bridge = false;  // the project gets the bridge section and coefficient files
};

// An S record followed by the rating table of every added table structure:
// its inflow element's depth (ft) against discharge (cfs).
std::string chain_rated(const char* s_record) { return std::string(s_record) + "\nT 0 0\nT 1 4\nT 2 10\nT 6 40\n"; }

// An S record of a bridge followed by its "B" records.
std::string chain_bridge(const char* s_record) {
    structures::test::BridgeLines bridge;
    bridge.width = 20.0;
    return s_record + bridge.text();
}

// Water in the cells and the channel at the end of the run, ft3 (a channel
// long culvert hands its inflow to the link joining its elements at once).
double chain_stored(const Model& m) {
    double v = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) v += m.channel.CHAN_VOLUME(e);
    return v;
}

class ChannelStructureChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChannelStructureChain, EveryStructureAtASharedElementMovesItsOwnWater) {
    const ChainCase& c = GetParam();
    ProjectDir dir;
    dir.copy_fixture("channel_culverts");
    const std::string culverts = dir.read("HYSTRUC.DAT");
    dir.write("HYSTRUC.DAT", c.ahead ? c.added + culverts : culverts + c.added);
    if (c.bridge) {
        // A 20 ft rectangular opening on the bed of element 22 (99.75 ft), banks 10 ft high.
        dir.write("BRIDGE_XSEC.DAT", "X 22\n0 109.75 109.75\n0 99.75 99.75\n10 99.75 99.75\n20 99.75 99.75\n"
                                     "20 109.75 109.75\n20 109.75 109.75\n");
        dir.write("BRIDGE_COEFF_DATA.DAT", structures::test::coefficient_file());
    }
    RunResult r = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *r.model;
    ASSERT_EQ(m.structures.HYDSTR_COUNT, c.structures);
    for (int s = 1; s <= c.structures; ++s) EXPECT_GT(m.structures.HYDSTR_QIN_REPORT(s), 0.0) << "structure " << s;
    const double stored = chain_stored(m);
    EXPECT_NEAR(stored, CHAIN_INPUT_FT3, 1e-3 * CHAIN_INPUT_FT3);  // the steps integrate the hydrographs
    const double started = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(stored, started, 1e-9 * started);
    EXPECT_LE(m.driver.VOLUME_ERROR_FRACTION, 1e-9) << m.driver.VOLUME_ERROR;
}

const ChainCase CHAIN_CASES[] = {
    // A channel-to-channel table into element 23, the inflow element of the
    // channel-to-floodplain culvert, read after that culvert and before it.
    {"IntoTheInflowElementOfAChannelToFloodplainCulvert", chain_rated("S CHAIN 1 1 22 23 0 0 0 0"), false, 3},
    {"IntoTheInflowElementOfALaterChannelToFloodplainCulvert", chain_rated("S CHAIN 1 1 22 23 0 0 0 0"), true, 3},
    // A road bridge (synthetic coefficient curves, 20 ft opening, low chord
    // 108 ft) from element 22 into that element.
    {"ABridgeIntoTheInflowElementOfAChannelToFloodplainCulvert", chain_bridge("S BRIDGE 1 3 22 23 0 0 0 0\n"), false, 3,
     true},
    // Out of that element, upstream.
    {"OutOfTheInflowElementOfAChannelToFloodplainCulvert", chain_rated("S CHAIN 1 1 23 22 0 0 0 0"), false, 3},
    // Two channel-to-channel tables chained through element 19, the second
    // into element 20, the outflow element of the floodplain-to-channel culvert.
    {"TwoChannelTablesChainedThroughOneElement",
     chain_rated("S UPPER 1 1 18 19 0 0 0 0") + chain_rated("S LOWER 1 1 19 20 0 0 0 0"), false, 4},
    // Two channel-to-channel tables leaving element 21, one to each side.
    {"TwoChannelTablesLeavingOneElement",
     chain_rated("S BACK 1 1 21 20 0 0 0 0") + chain_rated("S ON 1 1 21 22 0 0 0 0"), false, 4},
    // Two channel-to-channel tables joining element 21 to elements that are no
    // neighbours of it, one upstream and one downstream.
    {"TwoDistantChannelTablesAtOneElement",
     chain_rated("S FAR_IN 1 1 18 21 0 0 0 0") + chain_rated("S FAR_OUT 1 1 21 24 0 0 0 0"), false, 4},
    // A 600 ft channel long culvert (rating curve Q = 3 H^1.5, A = 2 H) from
    // element 18 to element 21, then a table from 21 on into element 22.
    {"ALongCulvertIntoTheInflowElementOfATable",
     "S LONG 1 0 18 21 0 0 600 2\nC 0 3.0 1.5 2.0 1.0\n" + chain_rated("S ON 1 1 21 22 0 0 0 0"), false, 4},
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

std::string chain_case_name(const ::testing::TestParamInfo<ChainCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(SharedElements, ChannelStructureChain, ::testing::ValuesIn(CHAIN_CASES), chain_case_name);

// A joining structure (unit length, no diameter) gives way to channel flow
// when its inflow is shallow, so it cannot share the link between two channel
// elements with another structure: the file is refused, the message names the
// file, the record and both elements.
TEST(ChannelStructureChainInput, AJoiningStructureSharingItsElementsWithAnotherIsRefused) {
    ProjectDir dir;
    dir.copy_fixture("channel_culverts");
    // The fixture's two culverts take lines 1-11; the joining structure is
    // line 12, the table sharing its elements line 17.
    dir.write("HYSTRUC.DAT", dir.read("HYSTRUC.DAT") + chain_rated("S JOIN 1 1 21 22 0 0 1 0") +
                                 chain_rated("S TABLE 1 1 22 21 0 0 0 0"));
    RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_DATA_ERRORS);
    EXPECT_NE(dir.read("ERROR.CHK").find("HYSTRUC.DAT LINE 17: STRUCTURE 4 (TABLE): STRUCTURE 3 (JOIN) ALREADY JOINS "
                                         "CHANNEL ELEMENTS 22 AND 21"),
              std::string::npos)
        << dir.read("ERROR.CHK");
}

}  // namespace
}  // namespace rivula::driver
