// The "BASE.OUT" interval blocks: exact layouts and the switches that select them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/base_out.h"
#include "output_fixture.h"

namespace rivula::testing {
namespace {

using output::BaseOutSwitches;
using output::ChannelInflowLine;
using output::ChannelOutflowLine;
using output::ChannelReportLines;
using output::ChannelRow;
using records::OpenMode;
using records::RecordFile;

// "BASE.OUT" in a scratch folder; `lines` closes it and reads it back.
struct BaseFile {
    ProjectDir dir;
    // Declared after `dir`, so the folder exists before the file is opened in it, and the file
    // object is destroyed first.
    RecordFile file;
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor; a failed open is reported but the test body still runs.
    BaseFile() { EXPECT_TRUE(file.open(dir.file("BASE.OUT"), OpenMode::replace).ok()); }
    // Call it once, after the last write: the file stays closed afterwards.
    std::vector<std::string> lines() {
        file.close();
        return lines_of(dir.read("BASE.OUT"));
    }
};

// Three channel elements make this a project with channels; switches not set here keep their
// defaults, and tests change single fields on the returned copy.
BaseOutSwitches switches(int noprtc, int fpxsec = 0) {
    BaseOutSwitches s;
    s.NOPRTC = noprtc;
    s.FPXSEC_COUNT = fpxsec;
    s.CHAN_ELEMENT_COUNT = 3;
    return s;
}

// Must agree with the 2.25 and 1234.0 passed in HeadingCopies; the step number is a real printed
// without decimals, so its point remains: "1234."
const std::string MODEL_TIME =
    blanks(5) + "MODEL TIME =    2.25  HOURS    TOTAL TIMESTEP NUMBER = " + blanks(5) + "1234.";
const std::string TIME_STEPS = blanks(5) +
                               "MIN. TIMESTEP(SEC.) =   0.50    MAX. TIMESTEP(SEC.) =  12.00    MEAN TIMESTEP(SEC.) "
                               "=   3.25";

struct SeparatorCase {
    int noprtc;
    int fpxsec;
    int copies;  // of the separator, the model-time line and the time-step line
};

class HeadingCopies : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(HeadingCopies, ChannelSwitchAndCrossSections) {
    const SeparatorCase& c = GetParam();
    BaseFile f;
    const BaseOutSwitches s = switches(c.noprtc, c.fpxsec);
    output::base_heading(&f.file, s, 2.25, 1234.0);
    output::base_time_steps(&f.file, s, 0.5, 12.0, 3.25);
    // Copies are grouped by kind, not interleaved: with two copies both separators come first,
    // then both model-time lines, then both time-step lines, 6 + 4 + 6 = 16 lines. With zero
    // copies the file must be empty.
    std::vector<std::string> expected;
    for (int k = 0; k < c.copies; ++k) expected.insert(expected.end(), {"", std::string(130, '='), ""});
    for (int k = 0; k < c.copies; ++k) expected.insert(expected.end(), {"", MODEL_TIME});
    for (int k = 0; k < c.copies; ++k) expected.insert(expected.end(), {"", TIME_STEPS, ""});
    EXPECT_EQ(f.lines(), expected);
}

// The counts add up from two sources: one copy unless NOPRTC is 2, and one more when the
// cross-section count is above zero. So {0, 2} gives 1 + 1 = 2, {2, 1} gives 0 + 1 = 1 and {2, 0}
// gives nothing.
INSTANTIATE_TEST_SUITE_P(Switches, HeadingCopies,
                         ::testing::Values(SeparatorCase{0, 0, 1}, SeparatorCase{0, 2, 2}, SeparatorCase{1, 1, 2},
                                           SeparatorCase{2, 1, 1}, SeparatorCase{2, 0, 0}));

TEST(BaseOut, NothingWithNoprtfpTwo) {
    BaseFile f;
    BaseOutSwitches s = switches(0, 1);
    s.NOPRTFP = 2;
    // Without channels base_outflow_nodes would end with a line of dashes, so this makes NOPRTFP
    // suppress that line too.
    s.CHAN_ELEMENT_COUNT = 0;
    const std::vector<int> cells = {4};
    const std::vector<double> q = {1.0};
    output::base_heading(&f.file, s, 1.0, 10.0);
    output::base_outflow_nodes(&f.file, s, cells, q);
    output::base_channel_heading(&f.file, s, {});
    output::base_channel_segment(&f.file, s, 2);
    output::base_channel_row(&f.file, s, ChannelRow{});
    output::base_channel_outflow_lines(&f.file, s, ChannelReportLines{{}, {{5, 1.0, true}}, {}});
    output::base_time_steps(&f.file, s, 1.0, 2.0, 1.5);
    EXPECT_TRUE(f.lines().empty());
}

TEST(BaseOut, ChannelResultsOfAWaterRun) {
    BaseFile f;
    const BaseOutSwitches s = switches(0);
    const std::vector<ChannelInflowLine> inflow = {{123, 456.789, 0.0}};
    output::base_channel_heading(&f.file, s, inflow);
    output::base_channel_segment(&f.file, s, 2);
    // The last two values, sediment depth and concentration, have no column in a water run. The
    // others are rounded to two decimals: 1234.567 becomes 1234.57 and 3.456 becomes 3.46.
    output::base_channel_row(&f.file, s, ChannelRow{42, 1234.567, 3.456, 2.1, 1500.25, 0.0, 0.0});
    const std::vector<std::string> expected = {
        "",
        blanks(17) + "***CHANNEL RESULTS***",
        std::string(130, '-'),
        "",
        blanks(10) + "INFLOW RATE AT NODE     123 IS EQUAL TO " + blanks(6) + "456.79",
        "",
        blanks(10) + "AVERAGE HYDRAULIC CONDITIONS FOR THE OUTPUT INTERVAL",
        blanks(5) + "NODE   ELEVATION    DEPTH   VELOCITY OUT   DISCHARGE OUT",
        "",
        blanks(10) + "CHANNEL SEGMENT NO:    2",
        // ( 2X I7 4X F8.2 4X F6.2 6X F6.2 4X F11.2 )
        blanks(7) + "42" + blanks(5) + "1234.57" + blanks(6) + "3.46" + blanks(8) + "2.10" + blanks(8) + "1500.25",
    };
    EXPECT_EQ(f.lines(), expected);
}

TEST(BaseOut, MudflowInflowLinesCarryTheUnitAndTheConcentration) {
    // The unit system changes only the unit after the inflow rate; the column titles and the row
    // are the same in both passes.
    for (const bool metric : {false, true}) {
        BaseFile f;
        BaseOutSwitches s = switches(0);
        s.MUD = 1;
        s.metric = metric;
        const std::vector<ChannelInflowLine> inflow = {{123, 456.789, 0.456}};
        output::base_channel_heading(&f.file, s, inflow);
        output::base_channel_row(&f.file, s, ChannelRow{42, 1234.567, 3.456, 2.1, 1500.25, 0.0, 0.314});
        const std::vector<std::string> lines = f.lines();
        // Stops before the indexing below if lines are lacking. There are two fewer than in the
        // water run: no "AVERAGE HYDRAULIC CONDITIONS" line, and no segment line because
        // base_channel_segment is not called.
        ASSERT_EQ(lines.size(), 9u);
        // no blank between "NODE" and the number in the mudflow layouts
        EXPECT_EQ(lines[4], blanks(10) + "INFLOW RATE AT NODE    123 IS EQUAL TO " + blanks(6) + "456.79" +
                                (metric ? " CMS" : " CFS") + "   AT A CONC. BY VOL. OF  0.46");
        EXPECT_EQ(lines[6], blanks(5) + "NODE   ELEVATION    DEPTH   VELOCITY OUT   DISCHARGE OUT   CONC.");
        EXPECT_EQ(lines[8], blanks(7) + "42" + blanks(5) + "1234.57" + blanks(6) + "3.46" + blanks(8) + "2.10" +
                                blanks(8) + "1500.25" + blanks(8) + "0.31");
    }
}

TEST(BaseOut, SedimentColumnsAndRows) {
    BaseFile f;
    BaseOutSwitches s = switches(0);
    s.ISED = 1;
    s.metric = true;
    // An empty inflow list drops the inflow line together with the blank line after it, so the
    // column titles follow the first blank directly.
    output::base_channel_heading(&f.file, s, {});
    // The velocity sits one column further left than in a water row, 7 blanks before it instead of
    // 8, but 9 follow instead of 8, so the discharge keeps its place.
    output::base_channel_row(&f.file, s, ChannelRow{42, 1234.567, 3.456, 2.1, 1500.25, -0.123, 0.0});
    const std::vector<std::string> expected = {
        "",
        blanks(17) + "***CHANNEL RESULTS***",
        std::string(130, '-'),
        "",
        blanks(5) + "NODE   ELEVATION    DEPTH   VELOCITY OUT   DISCHARGE OUT   SED DEPTH (M)",
        "",
        // ( 2X I7 4X F8.2 4X F6.2 6X F5.2 5X F11.2 8X F6.2 )
        blanks(7) + "42" + blanks(5) + "1234.57" + blanks(6) + "3.46" + blanks(7) + "2.10" + blanks(9) + "1500.25" +
            blanks(9) + "-0.12",
    };
    EXPECT_EQ(f.lines(), expected);
}

TEST(BaseOut, OutflowLinesByChannelSwitch) {
    // The three lists are inflow, outflow and withdrawal. Only 502 has the bridge flag, and the
    // negative withdrawal rate is printed with its sign under the outflow wording.
    const ChannelReportLines lines{{}, {{501, 77.5, false}, {502, 12.25, true}}, {{600, -3.5, 0.0}}};
    const std::string title = blanks(5) + "DISCHARGE FROM CHANNEL OUTFLOW GRID ELEMENTS:";
    const std::string out_501 = blanks(10) + "OUTFLOW RATE AT NODE     501 IS EQUAL TO " + blanks(6) + "77.50";
    const std::string out_502 = blanks(10) + "OUTFLOW RATE AT NODE     502 IS EQUAL TO " + blanks(6) + "12.25";
    // Narrower than the ordinary outflow line: one blank less before the node number and two less
    // before the rate.
    const std::string bridge_502 = blanks(10) + "BRIDGE OUTFLOW RATE AT NODE    502 IS EQUAL TO" + blanks(5) + "12.25";
    const std::string withdrawal = blanks(10) + "OUTFLOW RATE AT NODE     600 IS EQUAL TO " + blanks(6) + "-3.50";
    {
        BaseFile f;
        BaseOutSwitches s = switches(0);
        s.HYDSTR_SWITCH = 1;
        output::base_channel_outflow_lines(&f.file, s, lines);
        // Node 502 appears twice with the same rate, its bridge line straight after its outflow
        // line; withdrawals come last.
        EXPECT_EQ(f.lines(), (std::vector<std::string>{"", title, "", out_501, out_502, bridge_502, withdrawal}));
    }
    {
        // NOPRTC 1: no outflow or withdrawal lines, the bridge line still
        BaseFile f;
        BaseOutSwitches s = switches(1);
        s.HYDSTR_SWITCH = 1;
        output::base_channel_outflow_lines(&f.file, s, lines);
        EXPECT_EQ(f.lines(), std::vector<std::string>{bridge_502});
    }
    {
        // without structures no bridge line
        BaseFile f;
        // Node 502 still has its bridge flag here, so the flag alone does not produce the line;
        // HYDSTR_SWITCH must be set as well.
        output::base_channel_outflow_lines(&f.file, switches(1), lines);
        EXPECT_TRUE(f.lines().empty());
    }
}

TEST(BaseOut, DashesAfterTheOutflowNodesOnlyWithoutChannels) {
    // With no outflow nodes there are no node lines, so whatever is written can only be the
    // dashes.
    const std::vector<int> none;
    const std::vector<double> q;
    {
        BaseFile f;
        BaseOutSwitches s = switches(2);
        s.CHAN_ELEMENT_COUNT = 0;
        output::base_outflow_nodes(&f.file, s, none, q);
        EXPECT_EQ(f.lines(), std::vector<std::string>{std::string(130, '-')});
    }
    {
        BaseFile f;
        // NOPRTC is 2 as in the block above; only the element count differs, 3 instead of 0, and
        // that alone removes the dashes.
        output::base_outflow_nodes(&f.file, switches(2), none, q);
        EXPECT_TRUE(f.lines().empty());
    }
}

}  // namespace
}  // namespace rivula::testing
