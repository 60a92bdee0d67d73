// The element pass of the end-of-run report: the per-element result files of
// a small table of cells, the channel combinations, the element-number field
// of the I7 files, and files that do not depend on the thread count.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "end_of_run_fixture.h"
#include "output/element_results.h"

namespace rivula::testing {
namespace {

using output::EndOfRunContext;
using output::EndOfRunParts;

// Three cells in a row (x 0, 10, 20; y 0): a plain wet cell, a cell whose
// largest depth equals its tolerance, and an outflow-node cell with two equal
// outflow sides.
void cell_table(Model& m) {
    OutputState& o = m.output;
    FloodplainState& fp = m.floodplain;
    o.MAX_DEPTH(1) = 1.5;
    o.MAX_WSE(1) = 101.5;
    fp.OVR_DEPTH(1) = 0.25;
    fp.OVR_OUTFLOW_VELOCITY(1) = 2.5;
    fp.OVR_V_DIR(1, 1) = 3.0;   // inflow: not an outflow side
    fp.OVR_V_DIR(1, 2) = -1.2;
    fp.OVR_V_DIR(1, 3) = -2.0;
    o.MAX_VEL_DIR(1) = 3;
    o.TIME_ONEFT(1) = 0.5;
    o.FLOODTIME(1) = 0.25;
    o.TIME_TO_PEAK(1) = 1.75;
    o.DEFLOOD_TIME(1) = 2.0;

    o.MAX_DEPTH(2) = 0.004;  // = CELL_TOL
    o.MAX_WSE(2) = 100.004;

    fp.OVR_OUTFLOW_NODE(3) = 1;
    o.MAX_DEPTH(3) = 0.8;
    o.MAX_WSE(3) = 100.8;
    fp.OVR_V_DIR(3, 5) = -1.0;
    fp.OVR_V_DIR(3, 2) = -1.0;
}

TEST(ElementPass, CellTableGivesTheValuesOfThePerElementFiles) {
    ReportRig rig(3, 1);
    Model& m = *rig.m;
    cell_table(m);
    EndOfRunParts parts;
    EndOfRunContext ctx;
    output::prepare_end_of_run(m, parts, ctx);
    output::element_pass(m, ctx);

    EXPECT_EQ(rig.lines("DEPFP.OUT"), (std::vector<std::string>{l1_line(1, 0, 0, 1.5), l1_line(2, 10, 0, 0.004),
                                                                 l1_line(3, 20, 0, 0.8)}));
    EXPECT_EQ(rig.lines("FINALDEP.OUT")[0], l1_line(1, 0, 0, 0.25));
    // Final velocity: the largest outflow side; none gives 0 and direction 0; a tie the lower side.
    EXPECT_EQ(rig.lines("FINALVEL.OUT"), (std::vector<std::string>{l1_line(1, 0, 0, 2.0), l1_line(2, 10, 0, 0.0),
                                                                    l1_line(3, 20, 0, 1.0)}));
    EXPECT_EQ(rig.lines("FINALDIR.OUT"), (std::vector<std::string>{"      1      3", "      2      0", "      3      2"}));
    EXPECT_EQ(rig.lines("VELDIREC.OUT")[0], "      1      3");
    EXPECT_EQ(rig.lines("VELFP.OUT")[0], l1_line(1, 0, 0, 2.5));
    EXPECT_EQ(rig.lines("DEPTH.OUT")[1], l1_line(2, 10, 0, 0.004));
    EXPECT_EQ(rig.lines("MAXWSELEV.OUT")[0], l1_line(1, 0, 0, 101.5));
    // A cell no deeper than its tolerance: no water surface, two "DEPTHTOL.OUT" lines.
    EXPECT_EQ(rig.lines("INTERGWS.OUT"), (std::vector<std::string>{"      1    101.50", "      3    100.80"}));
    EXPECT_EQ(rig.lines("FLOODWAY.OUT"), rig.lines("INTERGWS.OUT"));
    EXPECT_EQ(rig.lines("DEPTHTOL.OUT"),
              (std::vector<std::string>{"           0.00           0.00      1.50", "          10.00           0.00      0.00",
                                        "          10.00           0.00      0.00", "          20.00           0.00      0.80"}));
    const std::vector<std::string> wave = rig.lines("FLOODWAVETIME.OUT");
    ASSERT_EQ(wave.size(), 4u);
    EXPECT_EQ(wave[0].substr(0, 10), "      NODE");
    EXPECT_EQ(wave[1], " " + std::string("        1") + "          0.000" + " " + "          0.000" + std::string(12, ' ') +
                           "      0.50" + std::string(13, ' ') + "      0.25" + std::string(10, ' ') + "      1.75" +
                           std::string(10, ' ') + "      2.00" + std::string(10, ' ') + "    101.50");
    EXPECT_EQ(wave[2].substr(wave[2].size() - 10), "      0.00");  // no wet water surface
    EXPECT_TRUE(m.report.FP_VELOCITY_SEEN == 1);
    EXPECT_DOUBLE_EQ(ctx.fp_velocity_key(1), 2.5);
}

TEST(ElementPass, WithoutChannelsNoChannelFileGetsALine) {
    ReportRig rig(2, 1);
    rig.open(channel_report_files());
    EndOfRunParts parts;
    EndOfRunContext ctx;
    output::prepare_end_of_run(*rig.m, parts, ctx);
    output::element_pass(*rig.m, ctx);
    for (const char* name : {"CHANWS.OUT", "DEPCH.OUT", "DEPCHFINAL.OUT", "VELCHFINAL.OUT", "CHNBEDEL.OUT", "VELOC.OUT"}) {
        EXPECT_EQ(rig.text(name), "") << name;
    }
    EXPECT_EQ(rig.lines("DEPFP.OUT").size(), 2u);
}

// One channel element in cell 1, cell 2 between its banks, cell 3 its right bank.
void one_channel(Model& m) {
    const auto n = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    m.control.ICHANNEL = 1;
    ChannelState& ch = m.channel;
    ch.CHAN_ELEMENT_OF_CELL.assign(n, 0);
    ch.CHAN_INTERIOR_CELL.assign(n, 0);
    ch.CHAN_LEFT_OF_RIGHT.assign(n, 0);
    ch.CHAN_ELEMENT_OF_CELL(1) = 1;
    ch.CHAN_INTERIOR_CELL(2) = 1;
    ch.CHAN_LEFT_OF_RIGHT(3) = 1;
    ch.CHAN_ELEMENT_COUNT = 1;
    ch.ICHNSEG = 1;
    ch.CHAN_GRID_ELEMENT = Table<int>(1, 1);
    ch.CHAN_MAX_DEPTH = Table<double>(1, 3.0);
    ch.CHAN_MAX_VELOCITY = Table<double>(1, 4.0);
    ch.CHAN_MAX_WSE = Table<double>(1, 103.0);
    ch.CHAN_TIME_TO_THRESHOLD = Table<double>(1, 3.2);
    ch.CHAN_TIME_TO_PEAK = Table<double>(1, 1.7);
    ch.CHAN_DEPTH = Table<double>(1, 1.25);
    ch.CHAN_BED_ELEV = Table<float>(1, 96.5f);
}

TEST(ElementPass, ChannelBetweenAndBesideItsBanks) {
    ReportRig rig(3, 1);
    Model& m = *rig.m;
    rig.open(channel_report_files());
    OutputState& o = m.output;
    o.MAX_DEPTH(1) = 0.2;
    o.MAX_WSE(1) = 100.2;
    o.MAX_DEPTH(2) = 0.6;
    o.MAX_WSE(2) = 100.6;
    m.floodplain.OVR_DEPTH(2) = 0.3;
    m.floodplain.OVR_OUTFLOW_VELOCITY(2) = 1.0;
    o.MAX_DEPTH(3) = 0.5;
    o.MAX_WSE(3) = 100.5;
    // Flood times of the own channel's cell: fp 0 / ch 3.2 -> 3.2; fp 2.5 / ch 1.7 -> 1.7; fp 2.5 / ch 0 -> 0.
    o.TIME_ONEFT(1) = 0.0;
    o.TIME_TO_PEAK(1) = 2.5;
    o.FLOODTIME(1) = 2.5;
    o.FLOODTIME_CHAN(1) = 0.0;
    one_channel(m);
    EndOfRunParts parts;
    EndOfRunContext ctx;
    output::prepare_end_of_run(m, parts, ctx);
    output::element_pass(m, ctx);

    // The interior cell: no floodplain depth, the channel's velocity and depth.
    EXPECT_EQ(rig.lines("DEPFP.OUT")[1], l1_line(2, 10, 0, 0.0));
    EXPECT_EQ(rig.lines("FINALDEP.OUT")[1], l1_line(2, 10, 0, 0.0));
    EXPECT_EQ(rig.lines("VELFP.OUT")[1], l1_line(2, 10, 0, 4.0));
    EXPECT_EQ(rig.lines("DEPTH.OUT")[1], l1_line(2, 10, 0, 3.0));
    EXPECT_DOUBLE_EQ(o.MAX_DEPTH(2), 0.0);
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_OUTFLOW_VELOCITY(2), 4.0);
    EXPECT_EQ(rig.lines("INTERGWS.OUT"), (std::vector<std::string>{"      1    103.00", "      3    103.00"}));
    // The right bank keeps its floodplain depth; the combined depth and water surface are the channel's.
    EXPECT_EQ(rig.lines("DEPFP.OUT")[2], l1_line(3, 20, 0, 0.5));
    EXPECT_EQ(rig.lines("DEPTH.OUT")[2], l1_line(3, 20, 0, 3.0));
    EXPECT_EQ(rig.lines("MAXWSELEV.OUT")[2], l1_line(3, 20, 0, 103.0));
    // Channel files: every cell in the channel-wide files, only the own channel's cell in "CHANWS.OUT".
    EXPECT_EQ(rig.lines("CHANWS.OUT"), (std::vector<std::string>{l1_line(1, 0, 0, 103.0)}));
    EXPECT_EQ(rig.lines("DEPCHFINAL.OUT"), (std::vector<std::string>{l1_line(1, 0, 0, 1.25), l1_line(2, 10, 0, 0.0),
                                                                      l1_line(3, 20, 0, 0.0)}));
    EXPECT_EQ(rig.lines("CHNBEDEL.OUT")[0], "        1       96.50");
    EXPECT_EQ(rig.lines("VELOC.OUT")[2], l1_line(3, 20, 0, 4.0));
    EXPECT_EQ(rig.lines("TIMEONEFT.OUT")[0], l1_line(1, 0, 0, 3.2));
    EXPECT_EQ(rig.lines("TIMETOPEAK.OUT")[0], l1_line(1, 0, 0, 1.7));
    const std::string wave = rig.lines("FLOODWAVETIME.OUT")[1];
    EXPECT_EQ(wave.substr(1 + 9 + 15 + 1 + 15 + 12 + 10 + 13, 10), "      0.00");  // flood time: min(2.5, 0)
}

TEST(ElementPass, ElementNumbersBeyondSevenDigitsKeepTheirDigits) {
    const output::ElementI7Layout layout("( {E} I7 )");
    EXPECT_EQ(layout.for_element(9999999).format({output::I(9999999), output::I(2)}), "9999999      2\n");
    EXPECT_EQ(layout.for_element(12345678).format({output::I(12345678), output::I(2)}), " 12345678      2\n");
    EXPECT_EQ(layout.for_element(1234567890).format({output::I(1234567890), output::I(2)}), " 1234567890      2\n");
    const output::ElementI7Layout elev("( 2X {E} 2X F10.2 )");
    EXPECT_EQ(elev.for_element(10000000).format({output::I(10000000), output::D(1.5)}), "   10000000        1.50\n");
}

TEST(ElementPass, DepthDurationsAreWrittenAndKeptInHours) {
    ReportRig rig(2, 1);
    Model& m = *rig.m;
    m.control.DEPTH_DURATION = 0.5f;
    m.files.open(28, "DEPTHDUR.OUT", records::OpenMode::replace);
    m.files.open(528, "DEPTHDUR2.OUT", records::OpenMode::replace);
    m.output.DEPTH_DURATION_TIME.assign(2, 0.0f);
    m.output.DEPTH_DURATION_2FT.assign(2, 0.0f);
    m.output.DEPTH_DURATION_TIME(1) = 5400.0f;  // seconds
    m.output.DEPTH_DURATION_2FT(1) = 1800.0f;
    EndOfRunParts parts;
    EndOfRunContext ctx;
    output::prepare_end_of_run(m, parts, ctx);
    output::depthdur_header(m);
    output::element_pass(m, ctx);
    EXPECT_EQ(rig.lines("DEPTHDUR.OUT"), (std::vector<std::string>{"  0.50", l1_line(1, 0, 0, 1.5), l1_line(2, 10, 0, 0.0)}));
    EXPECT_EQ(rig.lines("DEPTHDUR2.OUT")[0], l1_line(1, 0, 0, 0.5));
    EXPECT_FLOAT_EQ(m.output.DEPTH_DURATION_TIME(1), 1.5f);
}

// The files of the pass with random maxima on a grid larger than one block of elements.
std::vector<std::string> pass_files(int threads) {
    const int cols = 400;
    const int rows = 200;
    ReportRig rig(cols, rows);
    Model& m = *rig.m;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> depth(0.0, 3.0);
    std::uniform_real_distribution<double> velocity(-2.0, 2.0);
    for (int i = 1; i <= cols * rows; ++i) {
        m.output.MAX_DEPTH(i) = depth(random);
        m.output.MAX_WSE(i) = 100.0 + m.output.MAX_DEPTH(i);
        m.floodplain.OVR_DEPTH(i) = depth(random) / 3.0;
        m.floodplain.OVR_OUTFLOW_VELOCITY(i) = std::fabs(velocity(random));
        for (int d = 1; d <= 8; ++d) m.floodplain.OVR_V_DIR(i, d) = velocity(random);
    }
    const int previous = omp_get_max_threads();
    omp_set_num_threads(threads);
    EndOfRunParts parts;
    EndOfRunContext ctx;
    output::prepare_end_of_run(m, parts, ctx);
    output::element_pass(m, ctx);
    omp_set_num_threads(previous);
    std::vector<std::string> texts;
    for (const char* name : {"DEPFP.OUT", "FINALVEL.OUT", "FINALDIR.OUT", "DEPTHTOL.OUT", "INTERGWS.OUT", "MAXQHYD.OUT"}) {
        texts.push_back(rig.text(name));
    }
    return texts;
}

TEST(ElementPass, FilesAreTheSameForAnyThreadCount) {
    const std::vector<std::string> one = pass_files(1);
    EXPECT_EQ(std::count(one[0].begin(), one[0].end(), '\n'), 80000);
    EXPECT_EQ(pass_files(8), one);
}

}  // namespace
}  // namespace rivula::testing
