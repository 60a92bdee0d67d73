// Bed material carried across a channel bank or street curb: the thresholds
// of return and overbank flow, the cell's initial ground as the scour floor,
// a fraction store that limits its fraction, the channel's scour limit and a
// street at its initial surface.
#include <gtest/gtest.h>

#include <memory>

#include "common/units.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"
#include "sediment/exchange_sediment.h"
#include "sediment/transport_calls.h"
#include "channel_sand.h"

namespace rivula::sediment {
namespace {

// Cell 1 (100 ft2 of floodplain, ground 101 at its initial level) beside
// channel element 1 (10 x 100 ft rectangle, bed 100) and street element 1
// (100 ft2, surface 101); Engelund-Hansen on 1 mm sand, steps of 1000 s.
std::unique_ptr<Model> exchsed_model(bool metric = false) {
    auto m = std::make_unique<Model>();
    m->units = make_unit_system(metric ? UNITS_METRIC : UNITS_ENGLISH);
    m->control.ISED = 1;
    m->clock.DT = 1000.0;
    m->grid.GRID_ELEMENT_COUNT = 1;
    m->grid.CELL_SIZE = 100.0f;
    m->grid.CELL_ELEV.assign(1, 101.0);
    m->floodplain.OVR_SURFACE_AREA.assign(1, 100.0);
    SedimentState& s = m->sediment;
    test::set_channel_test_sand(s);
    s.CELL_ELEV_INITIAL.assign(1, 101.0);
    for (Table<double>* t : {&s.OVR_SED_VOLUME, &s.OVR_SED_BED_CHANGE, &s.OVR_SED_MAX_DEPOSIT, &s.OVR_SED_MAX_SCOUR,
                             &s.OVR_SCOURDEP, &s.OVR_SED_EXCH_VOLUME}) {
        t->assign(1, 0.0);
    }
    s.SED_CELL_FREEBOARD.assign(1, 0);
    s.SED_CELL_BED_STATE.assign(1, 0);
    s.CHAN_ISEDN.assign(1, 3);
    s.CHAN_XSEC_SED_VOLUME.assign(1, 0.0);
    ChannelState& ch = m->channel;
    ch.CHAN_ELEMENT_COUNT = 1;
    ch.CHAN_ISEDN.assign(1, 1);
    ch.CHAN_GRID_ELEMENT.assign(1, 1);
    ch.CHAN_SHAPE.assign(1, 0);
    ch.CHAN_WIDTH.assign(1, 10.0f);
    ch.CHAN_LENGTH.assign(1, 100.0f);
    ch.CHAN_BED_ELEV.assign(1, 100.0f);
    ch.CHAN_BED_ELEV_ORIG.assign(1, 100.0f);
    ch.CHAN_AREA_COEF.assign(1, 0.0f);
    ch.CHAN_AREA_EXP.assign(1, 0.0f);
    ch.CHAN_SURFACE_AREA.assign(1, 1000.0);
    ch.CHAN_SED_VOLUME.assign(1, 0.0);
    StreetState& st = m->street;
    st.STR_ELEV.assign(1, 101.0f);
    st.STR_ELEV_ORIG.assign(1, 101.0f);
    st.STR_SURFACE_AREA.assign(1, 100.0);
    st.STR_SED_VOLUME.assign(1, 0.0);
    return m;
}

// Return flow from cell 1 (surface 103) into the channel (surface 102) at 3 ft/s, 1 ft deep.
ExchangeSedimentPosition exchsed_return() {
    ExchangeSedimentPosition p;
    p.cell = 1;
    p.element = 1;
    p.hf = 103.0;
    p.hc = 102.0;
    p.reference = 102.0;
    p.depth = 1.0;
    p.velocity = 3.0;
    p.n = 0.065;
    p.width = 100.0;
    p.slope = 0.01;
    return p;
}

ExchangeSedimentPosition exchsed_overbank() {
    ExchangeSedimentPosition p = exchsed_return();
    p.hf = 101.5;
    p.hc = 102.0;
    p.slope = -0.01;
    return p;
}

// What the cell's bed can give in a step of the fixture (capacity x DT).
double exchsed_return_capacity(const Model& m, const ExchangeSedimentPosition& p) {
    SedCall call;
    call.kind = SED_CALL_FLOODPLAIN;
    call.equation = 3;
    call.manning_n = static_cast<float>(p.n);
    call.velocity = p.velocity;
    call.depth = p.depth;
    call.width = p.width;
    call.slope = (p.hf - p.reference) / 100.0;
    call.gradation = m.sediment.SED_GRADATION;
    call.surface_area = 100.0;
    return SEDTRAN(sed_project(m), call, nullptr).capacity * m.clock.DT;
}

TEST(ExchangeSediment, CellAtItsInitialGroundGivesNothing) {
    auto m = exchsed_model();
    m->grid.CELL_ELEV(1) = 101.0;
    exchange_sediment(*m, exchsed_return());
    EXPECT_EQ(m->channel.CHAN_SED_VOLUME(1), 0.0);
    EXPECT_EQ(m->grid.CELL_ELEV(1), 101.0);
    EXPECT_FLOAT_EQ(m->channel.CHAN_BED_ELEV(1), 100.0f);
}

TEST(ExchangeSediment, CellJustAboveItsInitialGroundGivesExactlyWhatLiesAbove) {
    auto m = exchsed_model();
    m->grid.CELL_ELEV(1) = 101.01;
    // 0.01 ft of bed over 100 ft2 is 0.6 ft3 of sediment: less than the step's capacity.
    ASSERT_GT(exchsed_return_capacity(*m, exchsed_return()), 0.6);
    exchange_sediment(*m, exchsed_return());
    const double given = 100.0 * static_cast<double>(0.01f) * 0.6;
    EXPECT_NEAR(m->channel.CHAN_SED_VOLUME(1), given, 1e-12);
    EXPECT_NEAR(m->sediment.OVR_SED_VOLUME(1), -given, 1e-12);
    EXPECT_NEAR(m->grid.CELL_ELEV(1), 101.0, 1e-6);
    // The channel rectangle rises by the bed volume over its 1000 ft2.
    EXPECT_NEAR(m->channel.CHAN_BED_ELEV(1) - 100.0f, given / 0.6 / 1000.0, 1e-5);
}

TEST(ExchangeSediment, ReturnFlowOverACellBelowTheChannelBedMovesNothing) {
    auto m = exchsed_model();
    m->grid.CELL_ELEV(1) = 101.5;
    m->channel.CHAN_BED_ELEV(1) = 101.6f;
    exchange_sediment(*m, exchsed_return());
    EXPECT_EQ(m->channel.CHAN_SED_VOLUME(1), 0.0);
}

TEST(ExchangeSediment, MetricReturnFlowAtFiveCentimetresPerSecondPassesOverbankDoesNot) {
    for (bool overbank : {false, true}) {
        auto m = exchsed_model(true);
        m->grid.CELL_ELEV(1) = 101.5;
        ExchangeSedimentPosition p = overbank ? exchsed_overbank() : exchsed_return();
        p.velocity = 0.05;
        p.depth = 1.0;  // unit discharge 0.05 m2/s
        exchange_sediment(*m, p);
        if (overbank) {
            EXPECT_EQ(m->channel.CHAN_SED_VOLUME(1), 0.0);
            EXPECT_EQ(m->grid.CELL_ELEV(1), 101.5);
        } else {
            EXPECT_GT(m->channel.CHAN_SED_VOLUME(1), 0.0);
            EXPECT_NEAR(m->channel.CHAN_SED_VOLUME(1) + m->sediment.OVR_SED_VOLUME(1), 0.0, 1e-15);
        }
    }
}

TEST(ExchangeSediment, FractionStoreSmallerThanItsCapacityGivesExactlyItsStore) {
    auto m = exchsed_model();
    m->grid.CELL_ELEV(1) = 102.0;
    SedimentState& s = m->sediment;
    s.SED_SIZE_FRACTION_SWITCH = 1;
    s.SED_FRACTION_COUNT = 2;
    s.SED_FRACTION_DIAMETER[0] = 0.5f;
    s.SED_FRACTION_DIAMETER[1] = 2.0f;
    s.SED_FRACTION_FALL_VELOCITY[0] = 0.25f;
    s.SED_FRACTION_FALL_VELOCITY[1] = 0.6f;
    s.OVR_SED_SIZE_DIST.assign(1, SED_FRACTION_SLOTS, 0.0f);
    s.OVR_SED_SIZE_DIST(1, 1) = 0.5f;
    s.OVR_SED_SIZE_DIST(1, 2) = 1.0f;
    s.OVR_SED_PERCENT_FINER.assign(1, SED_FRACTION_SLOTS, 0.0f);
    s.OVR_SED_PERCENT_FINER(1, 1) = 0.5f;
    s.OVR_SED_PERCENT_FINER(1, 2) = 0.5f;
    s.OVR_SED_EXCH_FRACTION_VOLUME.assign(1, SED_FRACTION_SLOTS, 0.0);
    s.OVR_SED_EXCH_FRACTION_VOLUME(1, 1) = 0.001;  // far below a step's capacity
    s.OVR_SED_EXCH_FRACTION_VOLUME(1, 2) = 1000.0;
    s.CHAN_SED_BED_FRACTION_VOLUME.assign(1, SED_FRACTION_SLOTS, 0.0f);
    s.CHAN_SED_PERCENT_FINER.assign(1, SED_FRACTION_SLOTS, 0.0f);
    s.CHAN_SED_BED_VOLUME.assign(1, 0.0);
    exchange_sediment(*m, exchsed_return());
    EXPECT_EQ(s.OVR_SED_EXCH_FRACTION_VOLUME(1, 1), 0.0);
    EXPECT_NEAR(s.CHAN_SED_BED_FRACTION_VOLUME(1, 1), 0.001f, 1e-9);
    // The channel's account gains what the two fraction stores gave.
    const double given2 = 1000.0 - s.OVR_SED_EXCH_FRACTION_VOLUME(1, 2);
    ASSERT_GT(given2, 0.0);
    EXPECT_NEAR(m->channel.CHAN_SED_VOLUME(1), 0.001 + given2, 1e-6 * given2);
    EXPECT_NEAR(s.CHAN_SED_BED_VOLUME(1), 0.001 + given2, 1e-6 * given2);
}

TEST(ExchangeSediment, OverbankScourOfTheChannelStopsAtTheBankCellLimit) {
    auto m = exchsed_model();
    m->sediment.OVR_SCOURDEP(1) = 0.02;
    m->channel.CHAN_BED_ELEV(1) = 99.985f;
    exchange_sediment(*m, exchsed_overbank());
    const double w = -m->channel.CHAN_SED_VOLUME(1);
    ASSERT_GT(w / 0.6 / 1000.0, 0.005);  // the step would lower the bed past the limit
    EXPECT_FLOAT_EQ(m->channel.CHAN_BED_ELEV(1), 100.0f - 0.02f);
    // The cell takes the moved sediment over its 100 ft2.
    EXPECT_NEAR(m->grid.CELL_ELEV(1) - 101.0, w / 0.6 / 100.0, 1e-9);
    EXPECT_NEAR(m->sediment.OVR_SED_VOLUME(1), w, 1e-12);
}

TEST(ExchangeSediment, StreetAtItsInitialSurfaceGivesNothingToOverbankFlow) {
    auto m = exchsed_model();
    ExchangeSedimentPosition p = exchsed_overbank();
    p.mode = EXCHANGE_SED_STREET;
    exchange_sediment(*m, p);
    EXPECT_EQ(m->street.STR_SED_VOLUME(1), 0.0);
    EXPECT_EQ(m->grid.CELL_ELEV(1), 101.0);
    // Raised 0.01 ft, it gives exactly that layer: 100 ft2 x 0.01 x 0.6.
    m->street.STR_ELEV(1) = 101.01f;
    exchange_sediment(*m, p);
    const double layer = static_cast<double>(101.01f - 101.0f);
    EXPECT_NEAR(m->street.STR_SED_VOLUME(1), -100.0 * layer * 0.6, 1e-9);
    EXPECT_FLOAT_EQ(m->street.STR_ELEV(1), 101.0f);
    EXPECT_NEAR(m->grid.CELL_ELEV(1) - 101.0, layer, 1e-9);
}

}  // namespace
}  // namespace rivula::sediment
