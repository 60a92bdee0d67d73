// A channel sediment project runs end to end: the reduced valley with its
// channel (a 60 ft rectangle of 40 elements from grid element 21 down to the
// channel outflow node 1585), fed at grid element 21 by its hydrograph, sand
// moved by Engelund-Hansen in the channel and on the floodplain, a supply
// rating at the channel inflow. Every cubic foot supplied is found again in
// the floodplain beds, the channel elements' accounts, or gone through the
// outflow nodes; a surveyed section set above its neighbours is scoured and
// reshaped; one and eight threads give the same beds and section points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <omp.h>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "channel_sediment_valley.h"
#include "driver_fixtures.h"
#include "same_steps.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

using testing::write_channel_sediment_valley;

std::unique_ptr<Model> run_channel_sediment_valley(ProjectDir& dir, bool natural = false, bool fractions = false) {
    write_channel_sediment_valley(dir, natural, fractions);
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return std::move(r.model);
}

// Sediment left in the system: the floodplain beds (solids of the bed change
// over each cell) and the channel elements' accounts.
struct ChansedStore {
    double floodplain = 0.0;
    double channel = 0.0;
};
ChansedStore chansed_store(const Model& m) {
    ChansedStore s;
    const double solid = 1.0 - m.sediment.SED_POROSITY;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        s.floodplain += (m.grid.CELL_ELEV(c) - m.sediment.CELL_ELEV_INITIAL(c)) * m.floodplain.OVR_SURFACE_AREA(c) * solid;
    }
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) s.channel += m.channel.CHAN_SED_VOLUME(e);
    return s;
}

TEST(ChannelSedimentProject, WhatIsSuppliedEndsInTheBedsOrLeaves) {
    ProjectDir dir;
    auto m = run_channel_sediment_valley(dir);
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;
    const ChannelState& ch = m->channel;
    const ChansedStore store = chansed_store(*m);
    double moved = 0.0;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) moved += std::fabs(ch.CHAN_SED_BED_CHANGE(e));
    ASSERT_GT(moved, 0.0) << "no channel bed moved";
    ASSERT_GT(s.SED_INFLOW_VOLUME, 0.0);
    // At the end of the run the outflow total holds the channel and floodplain outflow nodes.
    const double out = s.SED_OUTFLOW_VOLUME;
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, store.floodplain + store.channel + out, 1e-9 * s.SED_INFLOW_VOLUME)
        << "supplied " << s.SED_INFLOW_VOLUME << " floodplain " << store.floodplain << " channel " << store.channel
        << " out " << out << " of which floodplain " << s.SED_OUTFLOW_FP_VOLUME;
    // The closing block of "SUMMARY.OUT" adds like to like (bed volumes with
    // pores): the porosity 1 - 100 / 165.36 of the dry weight bulks the inflow
    // by 165.36 / 100, and the error is 0.000.
    const std::string summary = dir.read("SUMMARY.OUT");
    const double inflow = testing::number_after(summary, "TOTAL SEDIMENT INFLOW (POROSITY ADJUSTED):");
    EXPECT_NEAR(inflow, s.SED_INFLOW_VOLUME * 1.6536, 0.0005 + 1e-5 * inflow) << summary;
    const double error = testing::number_after(summary, "SEDIMENT TRANSPORT VOLUME CONSERVATION ERROR (INCLUDES OUTFLOW):");
    EXPECT_NEAR(error, 0.0, 0.0005) << summary;
}

TEST(ChannelSedimentProject, SurveyedSectionAboveItsNeighboursIsScouredAndTheBalanceCloses) {
    ProjectDir dir;
    auto m = run_channel_sediment_valley(dir, true);
    ASSERT_NE(m, nullptr);
    const ChannelState& ch = m->channel;
    const int e = ch.CHAN_ELEMENT_OF_CELL(385);
    ASSERT_EQ(ch.CHAN_SHAPE(e), 3);
    // The section's thalweg went down, and with it the element's bed.
    EXPECT_LT(ch.XSEC_SECTION_THALWEG_ELEV(1), 995.68f);
    EXPECT_EQ(ch.CHAN_BED_ELEV(e), ch.XSEC_SECTION_THALWEG_ELEV(1));
    EXPECT_LT(ch.CHAN_SED_BED_CHANGE(e), -0.1);
    EXPECT_FLOAT_EQ(ch.XSEC_ELEV(1, 1), 1000.68f);  // the left top of bank stays
    const SedimentState& s = m->sediment;
    const ChansedStore store = chansed_store(*m);
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, store.floodplain + store.channel + s.SED_OUTFLOW_VOLUME,
                1e-9 * s.SED_INFLOW_VOLUME);
    // "XSEC.OUT": the section as the run left it, one line per point (F7.1 F9.2).
    const std::string xsec = dir.read("XSEC.OUT");
    EXPECT_EQ(xsec.substr(0, xsec.find('\n')), " X       1             HUMP");
    EXPECT_NE(xsec.find("\n    0.0  1000.68\n"), std::string::npos) << xsec;
    EXPECT_NE(xsec.find("\n   60.0  1000.68\n"), std::string::npos) << xsec;
    EXPECT_EQ(std::count(xsec.begin(), xsec.end(), '\n'), 7) << xsec;
    // "SEDTRAN.OUT": the channel report element's line at each of the three output intervals.
    const std::string sedtran = dir.read("SEDTRAN.OUT");
    EXPECT_NE(sedtran.find("\n    0.500 "), std::string::npos) << sedtran;
    EXPECT_NE(sedtran.find("\n    1.50"), std::string::npos) << sedtran;
}

TEST(ChannelSedimentProject, SizeFractionsCloseTheBalance) {
    ProjectDir dir;
    auto m = run_channel_sediment_valley(dir, true, true);
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;
    ASSERT_EQ(s.SED_FRACTION_COUNT, 4);
    ASSERT_GT(s.SED_INFLOW_VOLUME, 0.0);
    const ChansedStore store = chansed_store(*m);
    EXPECT_LT(store.channel, 0.0);  // the channel scours
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, store.floodplain + store.channel + s.SED_OUTFLOW_VOLUME,
                1e-9 * s.SED_INFLOW_VOLUME);
    // The bed shares of every movable element still add up to one (or all went).
    for (int e = 1; e <= m->channel.CHAN_ELEMENT_COUNT; ++e) {
        if (m->channel.CHAN_OUTFLOW_FLAG(e) == 1 || s.CHAN_SED_BED_VOLUME(e) < 0.001) continue;
        double sum = 0.0;
        for (int i = 1; i <= 4; ++i) sum += s.CHAN_SED_PERCENT_FINER(e, i);
        EXPECT_NEAR(sum, 1.0, 1e-5) << e;
    }
}

TEST(ChannelSedimentProject, OneAndEightThreadsMoveTheBedsAlike) {
    const int threads = omp_get_max_threads();
    ProjectDir one_dir, eight_dir;
    omp_set_num_threads(1);
    auto one = run_channel_sediment_valley(one_dir, true, true);
    omp_set_num_threads(8);
    auto eight = run_channel_sediment_valley(eight_dir, true, true);
    omp_set_num_threads(threads);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(eight, nullptr);
    for (int c = 1; c <= one->grid.GRID_ELEMENT_COUNT; ++c) ASSERT_EQ(one->grid.CELL_ELEV(c), eight->grid.CELL_ELEV(c)) << c;
    for (int e = 1; e <= one->channel.CHAN_ELEMENT_COUNT; ++e) {
        ASSERT_EQ(one->channel.CHAN_BED_ELEV(e), eight->channel.CHAN_BED_ELEV(e)) << e;
        ASSERT_EQ(one->channel.CHAN_SED_VOLUME(e), eight->channel.CHAN_SED_VOLUME(e)) << e;
    }
    for (int p = 1; p <= one->channel.XSEC_POINT_COUNT(1); ++p) {
        ASSERT_EQ(one->channel.XSEC_ELEV(1, p), eight->channel.XSEC_ELEV(1, p)) << p;
    }
    EXPECT_EQ(one->sediment.SED_INFLOW_VOLUME, eight->sediment.SED_INFLOW_VOLUME);
    EXPECT_EQ(one->sediment.SED_OUTFLOW_VOLUME, eight->sediment.SED_OUTFLOW_VOLUME);
}

// The channel outflow node (grid element 1585) with a rating or a
// depth-discharge table in place of its free outflow: the sediment its
// neighbour sends into it leaves through it (the share of a step is worked
// by hand in the channel routing tests) and stays out of its bed, and every
// cubic foot supplied is still found in the beds, the accounts or the outflow.
struct ChansedNodeCase {
    const char* name;
    const char* records;  // the "H" or "T" records after the node's "K" record
};

class ChannelSedimentRatedNode : public ::testing::TestWithParam<ChansedNodeCase> {};

TEST_P(ChannelSedimentRatedNode, WhatIsSuppliedEndsInTheBedsOrLeavesThroughTheNode) {
    const ChansedNodeCase c = GetParam();
    ProjectDir dir;
    write_channel_sediment_valley(dir, false, c.records[0] == 'T');  // the table with size fractions
    std::string outflow = dir.read("OUTFLOW.DAT");
    ASSERT_TRUE(testing::replace_first(outflow, "K 1585\n", std::string("K 1585\n") + c.records)) << outflow;
    dir.write("OUTFLOW.DAT", outflow);
    testing::set_run_length(dir, 0.75, "    0    0    0");
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const Model& m = *r.model;
    const int node = m.channel.CHAN_ELEMENT_OF_CELL(1585);
    ASSERT_NE(m.channel.CHAN_OUTFLOW_FLAG(node), 1) << c.name;  // an ordinary element with a rated outflow
    const SedimentState& s = m.sediment;
    const double channel_out = s.SED_OUTFLOW_VOLUME - s.SED_OUTFLOW_FP_VOLUME - s.SED_OUTFLOW_STREET_VOLUME;
    EXPECT_GT(channel_out, 0.0) << c.name;
    const ChansedStore store = chansed_store(m);
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, store.floodplain + store.channel + s.SED_OUTFLOW_VOLUME,
                1e-9 * s.SED_INFLOW_VOLUME)
        << c.name << " floodplain " << store.floodplain << " channel " << store.channel << " out "
        << s.SED_OUTFLOW_VOLUME;
}

INSTANTIATE_TEST_SUITE_P(Nodes, ChannelSedimentRatedNode,
                         ::testing::Values(ChansedNodeCase{"rating", "H 20.0 150.0 1.5\n"},
                                           ChansedNodeCase{"table", "T 0 0\nT 2 400\nT 4 1200\nT 8 3400\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The run length and the snapshot at every output interval (a later run in the
// folder continues from the last one without asking).
void chansed_run_length(ProjectDir& dir, double hours) { testing::set_run_length(dir, hours, "    1    0    1"); }

struct ChansedRestart {
    std::unique_ptr<Model> whole;
    std::unique_ptr<Model> continued;
};

// The run to `end` in one go and stopped at `stop` and continued with the
// whole run's step control at the stop.
ChansedRestart chansed_restart(bool natural, bool fractions, double stop, double end) {
    ChansedRestart r;
    testing::recorded_stop() = stop;
    testing::recorded_steps() = {};
    ProjectDir whole;
    write_channel_sediment_valley(whole, natural, fractions);
    chansed_run_length(whole, end);
    testing::RunResult a = testing::run_project<testing::StepRecorder<DefaultHooks>>(whole);
    EXPECT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    EXPECT_TRUE(testing::recorded_steps().seen);
    ProjectDir parts;
    write_channel_sediment_valley(parts, natural, fractions);
    chansed_run_length(parts, stop);
    EXPECT_EQ(testing::run_project<DefaultHooks>(parts).status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    EXPECT_TRUE(parts.exists("XSECSEDBINARY.OUT"));
    chansed_run_length(parts, end);
    testing::RunResult c = testing::run_project<testing::SameSteps<DefaultHooks>>(parts);
    EXPECT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    EXPECT_EQ(c.model->input.CONTINUE_SIMULATION, 1);
    r.whole = std::move(a.model);
    r.continued = std::move(c.model);
    return r;
}

// Stopped at 0.5 h and continued to 1 h with the step control the whole run
// had at the stop, a run of prismatic channels repeats the whole run bit for
// bit: beds, channel depths and accounts, the supplied and outflow totals. So
// the channel sediment records of the snapshot leave nothing out.
TEST(ChannelSedimentProject, AContinuedRunWithTheSameStepsRepeatsTheWholeRun) {
    const ChansedRestart r = chansed_restart(false, false, 0.5, 1.0);
    ASSERT_NE(r.whole, nullptr);
    ASSERT_NE(r.continued, nullptr);
    const Model& ma = *r.whole;
    const Model& mc = *r.continued;
    for (int g = 1; g <= ma.grid.GRID_ELEMENT_COUNT; ++g) ASSERT_EQ(ma.grid.CELL_ELEV(g), mc.grid.CELL_ELEV(g)) << g;
    double moved = 0.0;
    for (int e = 1; e <= ma.channel.CHAN_ELEMENT_COUNT; ++e) {
        ASSERT_EQ(ma.channel.CHAN_DEPTH(e), mc.channel.CHAN_DEPTH(e)) << e;
        ASSERT_EQ(ma.channel.CHAN_BED_ELEV(e), mc.channel.CHAN_BED_ELEV(e)) << e;
        ASSERT_EQ(ma.channel.CHAN_SED_VOLUME(e), mc.channel.CHAN_SED_VOLUME(e)) << e;
        moved += std::fabs(ma.channel.CHAN_BED_ELEV(e) - ma.channel.CHAN_BED_ELEV_ORIG(e));
    }
    EXPECT_GT(moved, 0.0) << "no channel bed moved";
    const SedimentState& sa = ma.sediment;
    const SedimentState& sc = mc.sediment;
    EXPECT_NEAR(sc.SED_INFLOW_VOLUME, sa.SED_INFLOW_VOLUME, 1e-12 * sa.SED_INFLOW_VOLUME);
    EXPECT_NEAR(sc.SED_OUTFLOW_VOLUME, sa.SED_OUTFLOW_VOLUME, 1e-12 * sa.SED_INFLOW_VOLUME);
}

// With a surveyed section and size fractions the continued run rebuilds the
// section's depth table from its restored points, where the whole run keeps
// the table of its last re-rating until the bed has moved past the re-rating
// threshold; so the runs part a little, and the continued run's own sediment
// account still closes.
TEST(ChannelSedimentProject, AContinuedRunWithASurveyedSectionStaysCloseAndClosesItsAccount) {
    const ChansedRestart r = chansed_restart(true, true, 0.5, 1.0);
    ASSERT_NE(r.whole, nullptr);
    ASSERT_NE(r.continued, nullptr);
    const Model& ma = *r.whole;
    const Model& mc = *r.continued;
    double depth = 0.0, bed = 0.0;
    for (int e = 1; e <= ma.channel.CHAN_ELEMENT_COUNT; ++e) {
        depth = std::max(depth, std::fabs(ma.channel.CHAN_DEPTH(e) - mc.channel.CHAN_DEPTH(e)));
        bed = std::max(bed, static_cast<double>(std::fabs(ma.channel.CHAN_BED_ELEV(e) - mc.channel.CHAN_BED_ELEV(e))));
    }
    // The table may lag the bed by up to the re-rating threshold (0.1 ft); here the
    // runs part by 0.006 ft in depth and 0.009 ft in bed.
    EXPECT_LT(depth, 0.05);
    EXPECT_LT(bed, 0.05);
    const ChansedStore store = chansed_store(mc);
    const SedimentState& s = mc.sediment;
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, store.floodplain + store.channel + s.SED_OUTFLOW_VOLUME, 1e-9 * s.SED_INFLOW_VOLUME);
}

// A continued channel sediment run whose "XSECSEDBINARY.OUT" is missing is
// refused with status 2: nothing is restored from a snapshot without it.
TEST(ChannelSedimentProject, AContinuedRunWithoutTheSectionSnapshotIsRefused) {
    ProjectDir dir;
    write_channel_sediment_valley(dir, true, false);
    chansed_run_length(dir, 0.5);
    ASSERT_EQ(testing::run_project<DefaultHooks>(dir).status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    ASSERT_TRUE(dir.exists("XSECSEDBINARY.OUT"));
    std::filesystem::remove(dir.file("XSECSEDBINARY.OUT"));
    chansed_run_length(dir, 1.0);
    testing::RunResult again = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(again.status, EXIT_RUN_ERROR);
    EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0);
    EXPECT_NE(dir.read("ERROR.CHK").find("XSECSEDBINARY.OUT"), std::string::npos) << dir.read("ERROR.CHK");
}

}  // namespace
}  // namespace rivula::driver
