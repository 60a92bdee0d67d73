// The channel part of the output interval: the derived hydraulics of the
// hydrograph record, the element pass ("BASE.OUT" rows, "HYCHAN.TMP" records,
// interval maxima, cleared sums) and the inflow, outflow and withdrawal
// lines. Expected values are hand calculations written beside each case.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "output/channel_interval.h"
#include "output_fixture.h"

namespace rivula::testing {
namespace {

using records::OpenMode;

// A straight reach of `count` elements in cells 11, 12, ...: rectangular,
// 20 ft wide, 5 ft bank-full, 100 ft long, beds 100, 99.9, 99.8, ...; every
// element 2 ft deep moving at 2 ft/s.
std::unique_ptr<Model> chint_reach(int count) {
    auto m = std::make_unique<Model>();
    const auto n = static_cast<std::size_t>(count);
    ChannelState& ch = m->channel;
    ch.CHAN_ELEMENT_COUNT = count;
    ch.ICHNSEG = 1;
    ch.CHAN_SEG_ELEMENT_COUNT.assign(1, count);
    ch.CHAN_SHAPE.assign(n, 0);
    ch.CHAN_WIDTH.assign(n, 20.0f);
    ch.CHAN_BANKFULL_DEPTH.assign(n, 5.0);
    ch.CHAN_LENGTH.assign(n, 100.0f);
    for (Table<float>* t : {&ch.CHAN_AREA_COEF, &ch.CHAN_AREA_EXP, &ch.CHAN_WP_COEF, &ch.CHAN_WP_EXP, &ch.CHAN_TW_COEF,
                            &ch.CHAN_TW_EXP, &ch.CHAN_BREAK_DEPTH, &ch.CHAN_AREA_COEF2, &ch.CHAN_AREA_EXP2,
                            &ch.CHAN_WP_COEF2, &ch.CHAN_WP_EXP2, &ch.CHAN_TW_COEF2, &ch.CHAN_TW_EXP2}) {
        t->assign(n, 0.0f);
    }
    ch.CHAN_DEPTH.assign(n, 2.0);
    ch.CHAN_VELOCITY.assign(n, 2.0);
    ch.CHAN_BED_ELEV.assign(n);
    ch.CHAN_GRID_ELEMENT.assign(n);
    ch.CHAN_ELEMENT_OF_CELL.assign(10 + n);
    for (int e = 1; e <= count; ++e) {
        ch.CHAN_BED_ELEV(e) = 100.0f - 0.1f * static_cast<float>(e - 1);
        ch.CHAN_GRID_ELEMENT(e) = 10 + e;
        ch.CHAN_ELEMENT_OF_CELL(10 + e) = e;
    }
    ch.CHAN_OUTFLOW_FLAG.assign(n, 0);
    for (Table<double>* t : {&ch.CHAN_Q_SUM, &ch.CHAN_VELOCITY_SUM, &ch.CHAN_DEPTH_SUM, &ch.CHAN_WSE_SUM,
                             &ch.CHAN_CONC_SUM, &ch.CHAN_MAX_Q, &ch.MAX_CHAN_Q_TIME, &ch.MAX_CHAN_STAGE,
                             &ch.MAX_CHAN_STAGE_TIME, &ch.CHAN_TIME_TO_PEAK, &ch.CHAN_DISCHARGE, &ch.CHAN_WITHDRAWAL_Q}) {
        t->assign(n, 0.0);
    }
    m->driver.HYDRAULIC_DEPTH_MIN = 0.1f;
    return m;
}

// ------------------------------------------------------------------ derived hydraulics

struct ShapeCase {
    const char* name;
    int shape;
    float width;
    double bankfull;
    float coef[6];   // area coef/exp (trapezoid side slopes), wp coef/exp, tw coef/exp
    float coef2[6];  // the second set of a power-law section
    float break_depth;
    double depth;
    double wetted_perimeter;
    double top_width;
};

// Q 100 cfs at 2 ft/s everywhere: A = 50 ft2.
const ShapeCase SHAPE_CASES[] = {
    // P = 2 x 2 + 20
    {"rectangle", 0, 20.0f, 5.0, {}, {}, 0.0f, 2.0, 24.0, 20.0},
    // P = 10 + sqrt(4 + 16) + sqrt(4 + 36) = 10 + 4.472136 + 6.324555; TW = 10 + 5 x 2
    {"trapezoid", 2, 10.0f, 5.0, {2, 3, 0, 0, 0, 0}, {}, 0.0f, 2.0, 20.796691, 20.0},
    // at bank-full depth the wall term 2 (d - bank-full) is 0
    {"trapezoid at bank-full", 2, 10.0f, 2.0, {2, 3, 0, 0, 0, 0}, {}, 0.0f, 2.0, 20.796691, 20.0},
    // d 3 over bank-full 2.5: 10 + sqrt(9 + 36) + sqrt(9 + 81) + 2 x 0.5; TW = 10 + 5 x 3
    {"trapezoid above bank-full", 2, 10.0f, 2.5, {2, 3, 0, 0, 0, 0}, {}, 0.0f, 3.0, 27.195037, 25.0},
    // one set: TW = 20 x 4^0.3 = 30.314331, P = 3 x 4^0.5
    {"power law, one set", 1, 0.0f, 5.0, {1, 1, 3, 0.5f, 20, 0.3f}, {}, 0.0f, 4.0, 6.0, 30.314331},
    // break 1, d 3: P = 3 x 1^0.5 + 4 x 2^0.8 = 3 + 6.964405; TW = 6 x 2^0.5
    {"power law, two sets", 1, 0.0f, 5.0, {1, 1, 3, 0.5f, 20, 0.3f}, {1, 1, 4, 0.8f, 6, 0.5f}, 1.0f, 3.0, 9.964405,
     8.485281},
    // d 6 over bank-full 5: P = 3 + 4 x 4^0.8 + 2 x 1 = 17.125733; TW = 6 x 4^0.5
    {"power law above bank-full", 1, 0.0f, 5.0, {1, 1, 3, 0.5f, 20, 0.3f}, {1, 1, 4, 0.8f, 6, 0.5f}, 1.0f, 6.0,
     17.125733, 12.0},
};

TEST(ChannelDerivedHydraulics, WidthsAndPerimeterByShape) {
    for (const ShapeCase& c : SHAPE_CASES) {
        SCOPED_TRACE(c.name);
        auto m = chint_reach(3);
        ChannelState& ch = m->channel;
        ch.CHAN_SHAPE(2) = c.shape;
        ch.CHAN_WIDTH(2) = c.width;
        ch.CHAN_BANKFULL_DEPTH(2) = c.bankfull;
        using Coefs = Table<float> ChannelState::*;
        const Coefs first[6] = {&ChannelState::CHAN_AREA_COEF, &ChannelState::CHAN_AREA_EXP,
                                &ChannelState::CHAN_WP_COEF,   &ChannelState::CHAN_WP_EXP,
                                &ChannelState::CHAN_TW_COEF,   &ChannelState::CHAN_TW_EXP};
        const Coefs second[6] = {&ChannelState::CHAN_AREA_COEF2, &ChannelState::CHAN_AREA_EXP2,
                                 &ChannelState::CHAN_WP_COEF2,   &ChannelState::CHAN_WP_EXP2,
                                 &ChannelState::CHAN_TW_COEF2,   &ChannelState::CHAN_TW_EXP2};
        for (int i = 0; i < 6; ++i) {
            (ch.*first[i])(2) = c.coef[i];
            (ch.*second[i])(2) = c.coef2[i];
        }
        ch.CHAN_BREAK_DEPTH(2) = c.break_depth;
        const auto h = output::channel_derived_hydraulics(*m, 2, c.depth, 100.0, 2.0);
        EXPECT_NEAR(h.wetted_perimeter, c.wetted_perimeter, 1e-5 * c.wetted_perimeter);
        EXPECT_NEAR(h.top_width, c.top_width, 1e-5 * c.top_width);
        EXPECT_DOUBLE_EQ(h.area, 50.0);
        EXPECT_NEAR(h.hydraulic_radius, 50.0 / c.wetted_perimeter, 1e-5);
        EXPECT_NEAR(h.surface_area, 100.0 * c.top_width, 1e-3);
        EXPECT_NEAR(h.width_depth, c.top_width / c.depth, 1e-5);
    }
}

TEST(ChannelDerivedHydraulics, RectangleFroudeEnergySlopeAndShear) {
    auto m = chint_reach(3);
    const auto h = output::channel_derived_hydraulics(*m, 2, 2.0, 100.0, 2.5);
    EXPECT_DOUBLE_EQ(h.area, 40.0);                          // 100 / 2.5
    EXPECT_NEAR(h.hydraulic_radius, 40.0 / 24.0, 1e-12);
    EXPECT_NEAR(h.froude, 2.5 / std::sqrt(32.174 * 2.0), 1e-6);  // 0.311653
    // Equal depths and velocities: H(1, 3) is the bed drop 0.2 ft over 300 ft
    // (the beds are single-precision values, good to about 3e-6 ft here).
    EXPECT_NEAR(h.energy_slope, 0.2 / 300.0, 2e-8);
    EXPECT_NEAR(h.shear, 40.0 / 24.0 * 62.4 * 0.2 / 300.0, 2e-6);  // 0.069333 lb/ft2
}

TEST(ChannelDerivedHydraulics, ShallowUpstreamElementIsPassedOver) {
    auto m = chint_reach(3);
    m->channel.CHAN_DEPTH(1) = 0.01;
    // H(2, 3) = 0.1 ft over L(2) + L(3) = 200 ft.
    EXPECT_NEAR(output::channel_derived_hydraulics(*m, 2, 2.0, 100.0, 2.5).energy_slope, 0.1 / 200.0, 1e-8);
    m->channel.CHAN_DEPTH(1) = 0.05;
    // H(1, 3): element 1 is 0.05 deep now, 1.95 ft below the others' surfaces: (0.2 - 1.95) < 0, no slope.
    EXPECT_EQ(output::channel_derived_hydraulics(*m, 2, 2.0, 100.0, 2.5).energy_slope, 0.0);
    // First and last elements use their one neighbour: 0.1 ft over 200 ft.
    m->channel.CHAN_DEPTH(1) = 2.0;
    EXPECT_NEAR(output::channel_derived_hydraulics(*m, 1, 2.0, 100.0, 2.5).energy_slope, 0.1 / 200.0, 1e-8);
    EXPECT_NEAR(output::channel_derived_hydraulics(*m, 3, 2.0, 100.0, 2.5).energy_slope, 0.1 / 200.0, 1e-8);
}

TEST(ChannelDerivedHydraulics, SmallHeadDifferenceGivesNoSlopeInFeetButOneInMetres) {
    auto m = chint_reach(2);
    m->channel.CHAN_BED_ELEV(2) = 99.995f;  // H = 0.005
    const auto english = output::channel_derived_hydraulics(*m, 1, 2.0, 100.0, 2.5);
    EXPECT_EQ(english.energy_slope, 0.0);
    EXPECT_EQ(english.shear, 0.0);
    m->units = make_unit_system(UNITS_METRIC);
    const auto metric = output::channel_derived_hydraulics(*m, 1, 2.0, 100.0, 2.5);
    EXPECT_NEAR(metric.energy_slope, 0.005 / 200.0, 2e-8);
    EXPECT_NEAR(metric.shear, 40.0 / 24.0 * 9803.548 * 0.005 / 200.0, 5e-4);
}

TEST(ChannelDerivedHydraulics, StillWaterHasNoAreaAndCarriesNothing) {
    auto m = chint_reach(3);
    const auto h = output::channel_derived_hydraulics(*m, 2, 2.0, 0.04, 0.005);
    EXPECT_EQ(h.area, 0.0);
    EXPECT_EQ(h.hydraulic_radius, 0.0);
    EXPECT_EQ(h.q, 0.0);
    EXPECT_EQ(h.v, 0.0);
    EXPECT_EQ(h.froude, 0.0f);
    EXPECT_DOUBLE_EQ(h.top_width, 20.0);  // the section still has its width
}

// ------------------------------------------------------------------ element pass

std::vector<double> chint_numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x = 0.0; in >> x;) v.push_back(x);
    return v;
}

struct ChannelPassRun {
    ProjectDir dir;
    std::unique_ptr<Model> m = chint_reach(3);
    output::BaseOutSwitches s;

    ChannelPassRun() {
        m->files = records::UnitTable(dir.path());
        EXPECT_TRUE(m->files.open(2, "BASE.OUT", OpenMode::replace).ok());
        EXPECT_TRUE(m->files.open(output::HYCHAN_TMP_UNIT, "HYCHAN.TMP", OpenMode::replace).ok());
        s.CHAN_ELEMENT_COUNT = 3;
        m->clock.TIME = 1.5;
        m->output.ARRIVAL_TIME_REF = 0.25;
        m->driver.INTERVAL_STEP_COUNT = 4;
        // Four steps of each element: depth 2, velocity 2.5, discharge 100, surface bed + 2.
        ChannelState& ch = m->channel;
        for (int e = 1; e <= 3; ++e) {
            ch.CHAN_DEPTH_SUM(e) = 8.0;
            ch.CHAN_VELOCITY_SUM(e) = 10.0;
            ch.CHAN_Q_SUM(e) = 400.0;
            ch.CHAN_WSE_SUM(e) = 4.0 * (static_cast<double>(ch.CHAN_BED_ELEV(e)) + 2.0);
        }
        ch.CHAN_DEPTH(2) = 0.05;      // shallower than HYDRAULIC_DEPTH_MIN now
        ch.CHAN_OUTFLOW_FLAG(3) = 1;  // the outflow element
    }

    void pass() {
        output::channel_element_pass(*m, m->files.file(2), s);
        m->files.close_all();
    }
};

TEST(ChannelElementPass, RowsRecordsMaximaAndClearedSums) {
    ChannelPassRun r;
    r.pass();
    // Only element 1 is deep enough and not an outflow element.
    EXPECT_EQ(lines_of(r.dir.read("BASE.OUT")),
              (std::vector<std::string>{"       11      102.00      2.00        2.50         100.00"}));
    const std::vector<std::string> records = lines_of(r.dir.read("HYCHAN.TMP"));
    ASSERT_EQ(records.size(), 3u);
    const std::vector<double> first = chint_numbers(records[0]);
    ASSERT_EQ(first.size(), 15u);
    EXPECT_EQ(first[0], 0.0);
    EXPECT_EQ(first[1], 11.0);
    EXPECT_DOUBLE_EQ(first[2], 102.0);
    EXPECT_DOUBLE_EQ(first[3], 2.0);
    EXPECT_DOUBLE_EQ(first[4], 2.5);
    EXPECT_DOUBLE_EQ(first[5], 100.0);
    EXPECT_NEAR(first[6], 0.311653, 1e-6);           // 2.5 / sqrt(32.174 x 2)
    EXPECT_DOUBLE_EQ(first[7], 40.0);                // 100 / 2.5
    EXPECT_DOUBLE_EQ(first[8], 24.0);                // 2 x 2 + 20
    EXPECT_NEAR(first[9], 40.0 / 24.0, 1e-12);
    EXPECT_DOUBLE_EQ(first[10], 20.0);
    EXPECT_DOUBLE_EQ(first[11], 10.0);
    // H(1, 2): element 2 holds 0.05 ft on a bed 0.1 ft lower: 2.05 ft over 200 ft.
    EXPECT_NEAR(first[12], 2.05 / 200.0, 1e-7);
    EXPECT_NEAR(first[13], 40.0 / 24.0 * 62.4 * 2.05 / 200.0, 1e-5);
    EXPECT_DOUBLE_EQ(first[14], 2000.0);
    // Elements 2 and 3: their averages, derived values 0.
    for (std::size_t k = 1; k < 3; ++k) {
        const std::vector<double> v = chint_numbers(records[k]);
        ASSERT_EQ(v.size(), 15u);
        EXPECT_EQ(v[1], static_cast<double>(11 + k));
        EXPECT_DOUBLE_EQ(v[5], 100.0);
        for (std::size_t i = 6; i < 15; ++i) EXPECT_EQ(v[i], 0.0) << "column " << i;
    }
    const ChannelState& ch = r.m->channel;
    for (int e = 1; e <= 3; ++e) {
        EXPECT_DOUBLE_EQ(ch.CHAN_MAX_Q(e), 100.0);
        EXPECT_DOUBLE_EQ(ch.MAX_CHAN_Q_TIME(e), 1.5);
        EXPECT_DOUBLE_EQ(ch.CHAN_TIME_TO_PEAK(e), 1.25);
        EXPECT_DOUBLE_EQ(ch.MAX_CHAN_STAGE(e), static_cast<double>(ch.CHAN_BED_ELEV(e)) + 2.0);
        EXPECT_EQ(ch.CHAN_Q_SUM(e), 0.0);
        EXPECT_EQ(ch.CHAN_DEPTH_SUM(e), 0.0);
        EXPECT_EQ(ch.CHAN_VELOCITY_SUM(e), 0.0);
        EXPECT_EQ(ch.CHAN_WSE_SUM(e), 0.0);
    }
}

// Measured water surfaces ("WSTIME.DAT") within 0.1 h of the interval time are
// written beside the interval's average surface of their cell, with the
// difference and its running sum; one outside the window is not.
TEST(ChannelElementPass, MeasuredSurfacesNearTheIntervalTime) {
    ChannelPassRun r;
    DriverState& d = r.m->driver;
    ASSERT_TRUE(r.m->files.open(181, "WSTIME.OUT", OpenMode::replace).ok());
    d.WSTIME_ON = 1;
    d.WSTIME_COUNT = 3;
    d.WSTIME_NODE.assign(3, 0);
    d.WSTIME_WSE.assign(3, 0.0f);
    d.WSTIME_TIME.assign(3, 0.0f);
    d.WSTIME_NODE(1) = 11;  // element 1: average surface 100 + 2
    d.WSTIME_WSE(1) = 102.5f;
    d.WSTIME_TIME(1) = 1.45f;
    d.WSTIME_NODE(2) = 11;  // 0.2 h after the interval: outside the window
    d.WSTIME_WSE(2) = 101.0f;
    d.WSTIME_TIME(2) = 1.7f;
    d.WSTIME_NODE(3) = 12;  // element 2: average surface 99.9 + 2
    d.WSTIME_WSE(3) = 103.0f;
    d.WSTIME_TIME(3) = 1.5f;
    r.pass();
    // ( I9 F12.3 4F12.2 ): cell, time, measured, computed, difference, running sum
    EXPECT_EQ(lines_of(r.dir.read("WSTIME.OUT")),
              (std::vector<std::string>{"       11       1.500      102.50      102.00        0.50        0.50",
                                        "       12       1.500      103.00      101.90        1.10        1.60"}));
    EXPECT_NEAR(r.m->channel.WSTIME_CUM_DIFF, 1.6, 1e-5);
}

TEST(ChannelElementPass, EqualLaterAverageKeepsTheEarlierMaximum) {
    ChannelPassRun r;
    r.m->channel.CHAN_MAX_Q(1) = 100.0;
    r.m->channel.MAX_CHAN_Q_TIME(1) = 0.5;
    r.m->channel.MAX_CHAN_STAGE(1) = 103.0;
    r.m->channel.MAX_CHAN_STAGE_TIME(1) = 0.5;
    r.pass();
    EXPECT_EQ(r.m->channel.MAX_CHAN_Q_TIME(1), 0.5);
    EXPECT_EQ(r.m->channel.MAX_CHAN_STAGE(1), 103.0);
    EXPECT_EQ(r.m->channel.MAX_CHAN_STAGE_TIME(1), 0.5);
}

TEST(ChannelElementPass, SegmentLinesWithMoreThanOneSegment) {
    ChannelPassRun r;
    ChannelState& ch = r.m->channel;
    ch.ICHNSEG = 2;
    ch.CHAN_SEG_ELEMENT_COUNT.assign(2);
    ch.CHAN_SEG_ELEMENT_COUNT(1) = 1;
    ch.CHAN_SEG_ELEMENT_COUNT(2) = 2;
    r.pass();
    EXPECT_EQ(lines_of(r.dir.read("BASE.OUT")),
              (std::vector<std::string>{"          CHANNEL SEGMENT NO:    1",
                                        "       11      102.00      2.00        2.50         100.00",
                                        "          CHANNEL SEGMENT NO:    2"}));
}

TEST(ChannelReportLines, InflowWithdrawalAndOutflowNodes) {
    auto m = chint_reach(3);
    InflowState& in = m->inflow;
    in.CHAN_INFLOW_COUNT = 3;
    in.CHAN_INFLOW_NODE.assign(3);
    in.CHAN_INFLOW_KIND.assign(3);
    in.CHAN_INFLOW_Q.assign(3);
    in.CHAN_INFLOW_NODE(1) = 11;
    in.CHAN_INFLOW_Q(1) = 80.0;
    in.CHAN_INFLOW_NODE(2) = 12;
    in.CHAN_INFLOW_KIND(2) = INFLOW_TYPE_WITHDRAWAL_2;  // a withdrawal node of the second kind
    in.CHAN_INFLOW_NODE(3) = 12;
    in.CHAN_INFLOW_KIND(3) = INFLOW_TYPE_HYDROGRAPH_2;
    in.CHAN_INFLOW_Q(3) = 5.0;
    m->channel.CHAN_WITHDRAWAL_Q(2) = 7.5;
    m->outflow.CHAN_OUTFLOW_COUNT = 1;
    m->outflow.KOUT.assign(1, 13);
    m->channel.CHAN_DISCHARGE(3) = 42.0;
    m->control.HYDSTR_SWITCH = 1;
    m->structures.HYDSTR_CELL_KIND.assign(20);
    m->structures.HYDSTR_CELL_KIND(13) = 2;
    const output::ChannelReportLines lines = output::channel_report_lines(*m);
    ASSERT_EQ(lines.inflow.size(), 2u);
    EXPECT_EQ(lines.inflow[0].node, 11);
    EXPECT_EQ(lines.inflow[0].q, 80.0);
    EXPECT_EQ(lines.inflow[1].node, 12);
    EXPECT_EQ(lines.inflow[1].q, 5.0);
    ASSERT_EQ(lines.withdrawal.size(), 1u);
    EXPECT_EQ(lines.withdrawal[0].node, 12);
    EXPECT_EQ(lines.withdrawal[0].q, 7.5);
    ASSERT_EQ(lines.outflow.size(), 1u);
    EXPECT_EQ(lines.outflow[0].cell, 13);
    EXPECT_EQ(lines.outflow[0].q, 42.0);
    EXPECT_TRUE(lines.outflow[0].bridge);
}

}  // namespace
}  // namespace rivula::testing
