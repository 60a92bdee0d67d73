// The channel step of the input reader and the channel-bed infiltration:
// the cross checks of channel inflow and outflow nodes, the outflow-element
// flag, the floodplain cross sections that cross a channel, the conductivity
// of every channel element and the channel "C" records of "INFIL.DAT".
#include <gtest/gtest.h>

#include <string>

#include "channel_fixture.h"
#include "input/channel_infiltration.h"
#include "input/sections.h"

namespace rivula::channel::test {
namespace {

using testing::ProjectDir;

constexpr double FT_PER_S_PER_IN_PER_HR = 1.0 / 43200.0;

// Channel elements in cells 5, 6 and 7.
const char* const THREE_ELEMENTS = "0 0.9 0.3\nR 5 0.04 10 2 50\nR 6 0.04 10 2 50\nR 7 0.04 10 2 50\n";

TEST(ChannelStep, WithoutChannelsOnlyTheCountAndNoprtcAreSet) {
    ProjectDir dir;
    auto m = channel_model(dir);
    // The fixture turns channels on, so the switch is cleared after the model is built. The count
    // of 9 is a leftover that the channel step has to reset to 0.
    m->control.ICHANNEL = 0;
    m->channel.CHAN_ELEMENT_COUNT = 9;
    EXPECT_EQ(input::read_channel_files(*m), Flow::go_on);
    EXPECT_EQ(m->channel.CHAN_ELEMENT_COUNT, 0);
    EXPECT_EQ(m->control.NOPRTC, 2);
}

TEST(ChannelStep, InflowNodeOutsideTheChannelsIsReported) {
    ProjectDir dir;
    dir.write("CHAN.DAT", THREE_ELEMENTS);
    auto m = channel_model(dir);
    m->inflow.CHAN_INFLOW_COUNT = 2;
    m->inflow.CHAN_INFLOW_NODE.assign(2);
    m->inflow.CHAN_INFLOW_NODE(1) = 6;
    // Cell 9 lies in the grid but carries none of the three elements, while cell 6 does. Only the
    // second node may therefore appear in the report, and one bad node is enough for a data error.
    m->inflow.CHAN_INFLOW_NODE(2) = 9;
    EXPECT_EQ(input::read_channel_files(*m), Flow::data_error_exit);
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(chk, "INFLOW CHANNEL ELEMENT:         9 IS NOT A CHANNEL ELEMENT IN CHAN.DAT")) << chk;
    EXPECT_FALSE(has(chk, "ELEMENT:         6")) << chk;
}

TEST(ChannelStep, OutflowFlagOnlyAtANormalDepthNodeAndEveryUnmatchedNodeIsReported) {
    ProjectDir dir;
    dir.write("CHAN.DAT", THREE_ELEMENTS);
    dir.write("OUTFLOW.DAT", "K 5\nK 6\nH 0 1 1\nK 9\nK 7\nT 0 0\nT 1 10\nK 11\n");
    auto m = channel_model(dir);
    ASSERT_TRUE(m->files.open(126, "OUTFLOW.DAT", records::OpenMode::existing).ok());
    auto& o = m->outflow;
    o.CHAN_OUTFLOW_COUNT = 5;
    o.KOUT.assign(5);
    o.CHAN_OUTFLOW_RATING_ROWS.assign(5);
    o.CHAN_OUTFLOW_TABLE_ROWS.assign(5);
    // This order must match the K records of the file, since a node's position in the table is
    // what ties it to its line. The tables are filled by hand because this test does not run the
    // reader of the outflow file.
    const int nodes[] = {5, 6, 9, 7, 11};
    for (int k = 1; k <= 5; ++k) o.KOUT(k) = nodes[k - 1];
    o.CHAN_OUTFLOW_RATING_ROWS(2) = 1;    // rated
    o.CHAN_OUTFLOW_TABLE_ROWS(4) = 2.0f;  // tabled
    EXPECT_EQ(input::read_channel_files(*m), Flow::data_error_exit);
    const ChannelState& ch = m->channel;
    // Cell 5 has neither rating nor table rows, so it drains at normal depth and its element is
    // flagged. Cells 6 and 7 are outflow nodes too, but a rating or a table governs them and their
    // flags stay 0.
    EXPECT_EQ(ch.CHAN_OUTFLOW_FLAG(1), 1);
    EXPECT_EQ(ch.CHAN_OUTFLOW_FLAG(2), 0);
    EXPECT_EQ(ch.CHAN_OUTFLOW_FLAG(3), 0);
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(chk, "OUTFLOW.DAT LINE 4: CHANNEL OUTFLOW NODE 3, GRID ELEMENT 9, CARRIES NO CHANNEL ELEMENT"))
        << chk;
    EXPECT_TRUE(has(chk, "OUTFLOW.DAT LINE 8: CHANNEL OUTFLOW NODE 5, GRID ELEMENT 11, CARRIES NO CHANNEL ELEMENT"))
        << chk;
    EXPECT_TRUE(has(chk, "CHANNEL OUTFLOW VARIABLE - KOUT - IN THE OUTFLOW.DAT FILE MUST BE A CHANNEL ELEMENT"))
        << chk;
}

// Beds 98, 97 and 97 (banks less the bank-full depth of 2 ft) in cells 5, 6, 7.
const char* const LEVEL_END = "0 0.9 0.3\nR 5 100 100 0.04 10 2 50\nR 6 99 99 0.04 10 2 50\nR 7 99 99 0.04 10 2 50\n";
// The last banks are at 98, which puts the bed of cell 7 at 96, one foot below the 97 of cell 6.
const char* const FALLING_END = "0 0.9 0.3\nR 5 100 100 0.04 10 2 50\nR 6 99 99 0.04 10 2 50\nR 7 98 98 0.04 10 2 50\n";

// Runs the channel step with a single outflow node that has no rating or table rows, which makes
// it a normal-depth node. The model ends with this function, so the check file is closed here and
// the caller can read it from the directory.
Flow run_with_outflow_node(const ProjectDir& dir, const char* chan, int node) {
    dir.write("CHAN.DAT", chan);
    auto m = channel_model(dir);
    auto& o = m->outflow;
    o.CHAN_OUTFLOW_COUNT = 1;
    o.KOUT.assign(1, node);
    o.CHAN_OUTFLOW_RATING_ROWS.assign(1);
    o.CHAN_OUTFLOW_TABLE_ROWS.assign(1);
    const Flow f = input::read_channel_files(*m);
    close_files(*m);
    return f;
}

// A normal-depth outflow node needs a bed below the element before it: an
// equal bed is reported, a lower one is not, and element 1 has none before it.
TEST(ChannelStep, NormalDepthOutflowNodeNeedsALowerBed) {
    const std::string x3 = "CHANNEL OUTFLOW NODE        7 MUST HAVE A LOWER BED ELEVATION THAN THE CONTIGUOUS UPSTREAM";
    {
        ProjectDir dir;
        EXPECT_EQ(run_with_outflow_node(dir, LEVEL_END, 7), Flow::data_error_exit);
        EXPECT_TRUE(has(dir.read("ERROR.CHK"), x3));
    }
    {
        ProjectDir dir;
        EXPECT_EQ(run_with_outflow_node(dir, FALLING_END, 7), Flow::go_on);
        EXPECT_FALSE(has(dir.read("ERROR.CHK"), "MUST HAVE A LOWER BED ELEVATION"));
    }
    {
        ProjectDir dir;
        // The level beds of cells 6 and 7 do not matter here, because the check looks only at the
        // outflow node and the element before it. Cell 5 holds the first element, so there is
        // nothing to compare.
        EXPECT_EQ(run_with_outflow_node(dir, LEVEL_END, 5), Flow::go_on);
        EXPECT_FALSE(has(dir.read("ERROR.CHK"), "MUST HAVE A LOWER BED ELEVATION"));
    }
}

// Stages 90, 95 and 99 at a channel stage node in cell 6 (bed 97): the first
// row is kept, 95 is raised to the bed and listed, 99 stays. A second channel
// stage node in cell 9, which carries no channel, is a data error with its line.
TEST(ChannelStep, ChannelStagesBelowTheBedAreRaisedAfterTheFirstRow) {
    ProjectDir dir;
    dir.write("CHAN.DAT", LEVEL_END);
    dir.write("OUTFLOW.DAT", "N 6 1\nS 0 90\nS 1 95\nS 2 99\nN 9 1\nS 0 90\n");
    auto m = channel_model(dir);
    ASSERT_TRUE(m->files.open(126, "OUTFLOW.DAT", records::OpenMode::existing).ok());
    auto& o = m->outflow;
    o.STAGE_BC_COUNT = 2;
    o.TIMESTAGE_NODE.assign(2);
    o.TIMESTAGE_NODE(1) = 6;
    o.TIMESTAGE_NODE(2) = 9;
    o.STAGE_BC_CHANNEL.assign(2, 1);
    o.TIMESTAGE_PAIRS.assign(2);
    o.TIMESTAGE_PAIRS(1) = 3;
    o.TIMESTAGE_PAIRS(2) = 1;
    o.TIMESTAGE_TABLE.assign(2, 3, 2);
    // The last index 2 selects the stage; index 1 of the same row is the time, which has no part
    // in this check.
    o.TIMESTAGE_TABLE(1, 1, 2) = 90.0f;
    o.TIMESTAGE_TABLE(1, 2, 2) = 95.0f;
    o.TIMESTAGE_TABLE(1, 3, 2) = 99.0f;
    o.TIMESTAGE_TABLE(2, 1, 2) = 90.0f;
    EXPECT_EQ(input::read_channel_files(*m), Flow::data_error_exit);
    EXPECT_FLOAT_EQ(o.TIMESTAGE_TABLE(1, 1, 2), 90.0f);
    EXPECT_FLOAT_EQ(o.TIMESTAGE_TABLE(1, 2, 2), 97.0f);
    EXPECT_FLOAT_EQ(o.TIMESTAGE_TABLE(1, 3, 2), 99.0f);
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    // The list shows the stage as it was given, 95.00, and not the 97 that replaced it. The 90.00
    // of a first row is neither raised nor listed, although it is below the bed as well.
    EXPECT_TRUE(has(chk, "          6         95.00\n")) << chk;
    EXPECT_FALSE(has(chk, "         90.00")) << chk;
    EXPECT_TRUE(has(chk, "OUTFLOW.DAT LINE 5: CHANNEL TIME-STAGE NODE 2, GRID ELEMENT 9, CARRIES NO CHANNEL ELEMENT"))
        << chk;
}

// The initial channel water is booked as channel inflow and starting volume,
// also when the segment depth was too small to raise the initial-depth flag;
// in a mudflow run the whole starting volume becomes bulked inflow.
TEST(InitialChannelVolume, IsBookedInTheBalanceTotals) {
    struct Case {
        int mud;
        int flag;
        double initial, starting_before, starting_after, bulked_after;
    };
    // In the mudflow case the starting volume of 100 and the initial 50 move to the bulked inflow
    // together, which leaves a starting volume of 0. In the last case there is no initial water,
    // so the starting volume stays 10.
    for (const Case& c : {Case{0, 0, 0.5, 10.0, 10.5, 0.0}, Case{0, 1, 300.0, 0.0, 300.0, 0.0},
                          Case{1, 1, 50.0, 100.0, 0.0, 150.0}, Case{0, 0, 0.0, 10.0, 10.0, 0.0}}) {
        Model m;
        m.control.ICHANNEL = 1;
        m.control.MUD = c.mud;
        m.channel.CHAN_ELEMENT_COUNT = 3;
        m.channel.CHAN_INITIAL_DEPTH_FLAG = c.flag;
        m.channel.CHAN_INITIAL_VOLUME = c.initial;
        // A leftover value that has to be replaced, not added to: the mudflow case expects 150
        // rather than 157, and the clear-water cases with initial water expect 0.
        m.channel.CHAN_INFLOW_VOL_BULKED = 7.0;
        m.driver.STARTING_WS_VOLUME = c.starting_before;
        EXPECT_EQ(input::channel_infiltration_and_volumes(m), Flow::go_on);
        EXPECT_DOUBLE_EQ(m.balance.CHAN_INFLOW_VOLUME, c.initial) << c.initial;
        EXPECT_DOUBLE_EQ(m.driver.STARTING_WS_VOLUME, c.starting_after) << c.initial;
        if (c.initial != 0.0) {
            EXPECT_DOUBLE_EQ(m.channel.CHAN_INFLOW_VOL_BULKED, c.bulked_after) << c.initial;
        }
    }
}

TEST(ChannelStep, CrossSectionsWithAChannelCellAreMarked) {
    ProjectDir dir;
    dir.write("CHAN.DAT", THREE_ELEMENTS);
    auto m = channel_model(dir);
    auto& x = m->fpxsec;
    x.FPXSEC_COUNT = 2;
    x.FPXSEC_NCELLS.assign(2);
    x.FPXSEC_CELLS.assign(2, 3);
    x.FPXSEC_HAS_CHANNEL.assign(2);
    x.FPXSEC_NCELLS(1) = 3;
    x.FPXSEC_NCELLS(2) = 2;
    const int cells[2][3] = {{1, 2, 6}, {8, 9, 7}};  // section 2 ends at cell 9: its third cell is not its own
    for (int s = 1; s <= 2; ++s) {
        for (int c = 1; c <= 3; ++c) x.FPXSEC_CELLS(s, c) = cells[s - 1][c - 1];
    }
    EXPECT_EQ(input::read_channel_files(*m), Flow::go_on);
    // The channel cell of section 1 is its third and last, so the search has to run through the
    // whole cell count. For section 2 it has to stop after two cells, or the 7 in the unused slot
    // would mark it.
    EXPECT_EQ(x.FPXSEC_HAS_CHANNEL(1), 1);
    EXPECT_EQ(x.FPXSEC_HAS_CHANNEL(2), 0);
}

// ------------------------------------------------------------------ channel-bed infiltration

struct InfilCase {
    const char* name;
    float k_all;      // one conductivity for all channels, in/hr
    double seg_k;     // segment conductivity, in/hr
    double seg_k_final;
    // The value decides how it acts: 1.5 multiplies, -1.5 halves and 0.5 is added, on the initial
    // and the final segment conductivity alike. The cases with 1, -1, 0.01 and 0 leave the
    // conductivities as they are.
    float adjust;
    double k;         // expected INFIL_CHAN_K_INIT x 43200
    double k_final;   // expected CHAN_K_FINAL x 43200
};

// The fixture holds no state; each case builds its own project directory and model, so no
// conductivity carries over from one case to the next.
class ChannelBedInfiltration : public ::testing::TestWithParam<InfilCase> {};

// A channel project read with channel-bed infiltration on; `records` segment
// ("R") records in "INFIL.DAT", all conductivities 0 until a test sets them.
std::unique_ptr<Model> infiltration_model(const ProjectDir& dir, const char* chan = THREE_ELEMENTS, int records = 1) {
    dir.write("CHAN.DAT", chan);
    auto m = channel_model(dir);
    m->control.INFIL = 1;
    m->infil.CHAN_INFIL_SWITCH = 1;
    m->infil.INFIL_SOIL_DEPTH_ALL = 3.0f;
    // The segment tables are sized well beyond the segments in use, so a test can also fill a row
    // or claim a record that has no segment in the channel file.
    m->infil.CHAN_SEG_INFIL_K.assign(500);
    m->infil.CHAN_SEG_INFIL_K_FINAL.assign(500);
    m->infil.CHAN_SEG_INFIL_FRONT_LIMIT.assign(500);
    m->infil.CHAN_SEG_INFIL_COUNT = records;
    // The channel files must be read before any infiltration call, because that step spreads
    // segment values over the channel elements set up here.
    EXPECT_EQ(input::read_channel_files(*m), Flow::go_on);
    return m;
}

TEST_P(ChannelBedInfiltration, ConductivityIsAdjustedAndConverted) {
    const InfilCase& c = GetParam();
    ProjectDir dir;
    auto m = infiltration_model(dir);
    m->infil.CHAN_INFIL_K_ALL = c.k_all;
    m->infil.CHAN_SEG_INFIL_K(1) = c.seg_k;
    m->infil.CHAN_SEG_INFIL_K_FINAL(1) = c.seg_k_final;
    m->infil.INFIL_K_ADJUST = c.adjust;
    EXPECT_EQ(input::channel_bed_infiltration(*m), Flow::go_on);
    // The single segment holds all three elements, so the one segment value must reach each of
    // them. The conversion to ft/s comes after the adjustment: for 0.5 added to 2.0, the result is
    // 2.5 / 43200.
    for (int e = 1; e <= 3; ++e) {
        EXPECT_NEAR(m->channel.INFIL_CHAN_K_INIT(e), c.k * FT_PER_S_PER_IN_PER_HR, 1e-12) << e;
        EXPECT_NEAR(m->channel.CHAN_K_FINAL(e), c.k_final * FT_PER_S_PER_IN_PER_HR, 1e-10) << e;
        EXPECT_EQ(m->channel.CHAN_KDECAY_TIME(e), 0.0);
    }
}

// A nonzero shared conductivity takes the place of the segment's: 0.5 wins over 2.0 and the final
// conductivity becomes 0 in spite of the segment's 0.5. The adjustment still applies to it, giving
// 0.5 x 1.5 = 0.75, with the final value still 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelBedInfiltration,
    ::testing::Values(InfilCase{"shared_0_5", 0.5f, 2.0, 0.5, 0.0f, 0.5, 0.0},
                      InfilCase{"factor_1_5", 0.0f, 2.0, 0.5, 1.5f, 3.0, 0.75},
                      InfilCase{"factor_minus_1_5_halves", 0.0f, 2.0, 0.5, -1.5f, 1.0, 0.25},
                      InfilCase{"adds_0_5", 0.0f, 2.0, 0.5, 0.5f, 2.5, 1.0},
                      InfilCase{"one_changes_nothing", 0.0f, 2.0, 0.5, 1.0f, 2.0, 0.5},
                      InfilCase{"minus_one_changes_nothing", 0.0f, 2.0, 0.5, -1.0f, 2.0, 0.5},
                      InfilCase{"one_hundredth_changes_nothing", 0.0f, 2.0, 0.5, 0.01f, 2.0, 0.5},
                      InfilCase{"shared_scaled_final_stays_0", 0.5f, 2.0, 0.5, 1.5f, 0.75, 0.0}),
    [](const ::testing::TestParamInfo<InfilCase>& info) { return std::string(info.param.name); });

TEST(ChannelBedInfiltrationDetails, MetricConductivityIsInMillimetresPerHour) {
    ProjectDir dir;
    auto m = infiltration_model(dir);
    // The switch changes the divisor from 43200 to 3600000, which is 1000 mm per metre times 3600
    // seconds. With the foot and inch divisor the result would be about 8.3e-4 instead of 1e-5.
    m->units.UNITS_SWITCH = 1;
    m->infil.CHAN_SEG_INFIL_K(1) = 36.0;
    EXPECT_EQ(input::channel_bed_infiltration(*m), Flow::go_on);
    EXPECT_NEAR(m->channel.INFIL_CHAN_K_INIT(1), 36.0 / 3600000.0, 1e-15);  // 1e-5 m/s
}

TEST(ChannelBedInfiltrationDetails, DeficitFollowsThePorosity) {
    // At a porosity of 0.4 the deficit is 0.4 x (0.9 - 0.3) = 0.24. At 0.995 it is the plain
    // saturation difference of 0.6; multiplying by the porosity would give 0.597, which the
    // tolerance rejects.
    for (const auto& [poros, deficit] : {std::pair{0.995f, 0.6f}, std::pair{0.4f, 0.24f}}) {
        ProjectDir dir;
        auto m = infiltration_model(dir);
        m->infil.POROS = poros;
        m->infil.SATI = 0.3f;
        m->infil.SATF = 0.9f;
        input::channel_bed_infiltration(*m);
        EXPECT_NEAR(m->channel.CHAN_INFIL_DEFICIT, deficit, 1e-6) << poros;
    }
}

TEST(ChannelBedInfiltrationDetails, FrontLimitAndSegmentsWithoutRecord) {
    ProjectDir dir;
    // segment 2 has no "R" record
    auto m = infiltration_model(dir, "0 0.9 0.3\nR 5 0.04 10 2 50\n0 0.9 0.3\nR 6 0.04 10 2 50\n", 1);
    m->infil.CHAN_SEG_INFIL_K(1) = 1.0;
    m->infil.CHAN_SEG_INFIL_K(2) = 7.0;  // left over in the table, not from a record
    m->infil.CHAN_SEG_INFIL_FRONT_LIMIT(1) = 0.5f;
    ASSERT_EQ(input::channel_bed_infiltration(*m), Flow::go_on);
    EXPECT_FLOAT_EQ(m->channel.CHAN_INFIL_FRONT_LIMIT(1), 0.5f);
    // Without a record, segment 2 falls back on the general soil depth of 3.0 as its front limit,
    // but its conductivity is 0 and not the 7.0 in the table. Having fewer records than segments
    // raises no warning.
    EXPECT_FLOAT_EQ(m->channel.CHAN_INFIL_FRONT_LIMIT(2), 3.0f);
    EXPECT_NEAR(m->channel.INFIL_CHAN_K_INIT(1), 1.0 * FT_PER_S_PER_IN_PER_HR, 1e-12);
    EXPECT_EQ(m->channel.INFIL_CHAN_K_INIT(2), 0.0);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_OK);
}

TEST(ChannelBedInfiltrationDetails, MoreSegmentRecordsThanSegmentsIsAWarning) {
    ProjectDir dir;
    auto m = infiltration_model(dir);
    // The channel file has one segment, so two of the three claimed records have nowhere to go.
    // The run still continues, and only the input status shows that something needs a look.
    m->infil.CHAN_SEG_INFIL_COUNT = 3;
    EXPECT_EQ(input::channel_bed_infiltration(*m), Flow::go_on);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_REVIEW_WARNINGS);
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(chk, "INFIL.DAT HAS         3 CHANNEL SEGMENT RECORDS (R) BUT CHAN.DAT HAS ONLY         1")) << chk;
}

TEST(ChannelInfiltrationRecords, ReplaceTheConductivityOfTheirElement) {
    ProjectDir dir;
    auto m = infiltration_model(dir);
    // Cell 6 holds the second element, so the first C record sets element 2. Cell 8 is inside the
    // grid but has no channel, and 401 is just past the 400 cells of the fixture, which gives two
    // different messages. Records of other kinds are passed over but still count as lines.
    dir.write("INFIL.DAT", "1 0 0\nR 2.0\nC 6 0.5\nF 1 0.2\nC 8 1.0\nC 401 1.0\n");
    ASSERT_TRUE(m->files.open(33, "INFIL.DAT", records::OpenMode::existing).ok());
    EXPECT_EQ(input::read_channel_infiltration_records(*m), Flow::go_on);
    EXPECT_NEAR(m->channel.INFIL_CHAN_K_INIT(2), 0.5 * FT_PER_S_PER_IN_PER_HR, 1e-12);
    EXPECT_EQ(m->input.check.DATA_ERROR_FLAG, 1);
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(chk, "INFIL.DAT LINE 5: CHANNEL INFILTRATION RECORD (C): GRID ELEMENT 8 CARRIES NO CHANNEL ELEMENT"))
        << chk;
    EXPECT_TRUE(has(chk, "INFIL.DAT LINE 6: GRID ELEMENT 401 IS OUTSIDE THE GRID")) << chk;
}

}  // namespace
}  // namespace rivula::channel::test
