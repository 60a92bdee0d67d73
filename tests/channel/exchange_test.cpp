// Channel-floodplain exchange (INTER mode 0) on one rectangular element in
// cell 1 with bank cells 2 and 3. Expected volumes are hand calculations of
// the bank discharge: V = (1.486 / n) y^0.667 |S|^0.5 over the element length,
// Q = V L y, one step of 1 s (doubled for an element with one bank cell),
// limited by the equalising volume x Af Ac / (Af + Ac).
#include <gtest/gtest.h>

#include <cmath>

#include "channel/exchange_positions.h"
#include "channel/channel_update.h"
#include "channel/inter.h"
#include "channel/routing.h"
#include "common/directions.h"
#include "grid/alloc.h"
#include "routing_fixture.h"

namespace rivula::channel::test {
namespace {

constexpr double EXCH_CELL_AREA = 10000.0;  // 100 ft cells
constexpr double EXCH_BANK_TOP = 15.0;

// Channel element in cell 1 (bed 10, 10 ft wide, 100 ft long, bank-full 5 ft),
// bank cells 2 (left) and 3 (right) with ground at the bank top, dry; mean
// floodplain width 100 ft; cell n 0.04, shallow n 0.2.
std::unique_ptr<Model> exchange_model(double channel_depth, bool two_banks = true) {
    auto m = row_network({.elements = 1, .depth = channel_depth, .cells = 5});
    size_grid_tables(*m);
    for (int c = 1; c <= 5; ++c) {
        if (c < 5) m->grid.NEIGHBOR(c, DIR_EAST) = c + 1;
        if (c > 1) m->grid.NEIGHBOR(c, DIR_WEST) = c - 1;
        m->floodplain.OVR_SURFACE_AREA(c) = EXCH_CELL_AREA;
        m->floodplain.OVR_MANNING_N(c) = 0.04;
        m->floodplain.OVR_SHALLOWN(c) = 0.2f;
        m->grid.CELL_ELEV(c) = EXCH_BANK_TOP;
    }
    ChannelState& ch = m->channel;
    ch.CHAN_BANK_CELL_FLAG.assign(5, 0);
    ch.CHAN_INTERIOR_CELL.assign(5, 0);
    ch.CHAN_LEFT_BANK_CELL(1) = 2;
    ch.CHAN_RIGHT_BANK_CELL(1) = two_banks ? 3 : 0;
    ch.CHAN_BANKEL_LEFT(1) = static_cast<float>(EXCH_BANK_TOP);
    ch.CHAN_BANKEL_RIGHT(1) = static_cast<float>(EXCH_BANK_TOP);
    ch.CHAN_BANK_CELL_FLAG(2) = 1;
    ch.CHAN_BANK_CELL_FLAG(3) = 1;
    m->driver.CHAN_BANK_FP_WIDTH_AVG = 100.0f;
    m->clock.DT = 1.0;
    return m;
}

// Overbank volume of one bank position of the fixture with the channel 1 ft
// above the bank top: n = max(0.5 x 0.2, 0.04, 0.065) = 0.1, S = 1 / 100,
// y = 1; V = 14.86 x 0.1 = 1.486, Q = V x 100 x 1 = 148.6 (the shallow n is
// held in single precision: volumes agree to 1e-5 ft3).
constexpr double EXCH_OVERBANK_ONE_FOOT = 1.486 / 0.1 * 0.1 * 100.0;

double floodplain_volume(const Model& m) {
    double v = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) v += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    return v;
}

TEST(ChannelExchange, SurfacesWithinOneHundredthExchangeNothing) {
    auto m = exchange_model(5.005);  // Hc 15.005 against a dry bank at 15
    INTER(*m, EXCHANGE_CHANNELS);
    EXPECT_EQ(m->channel.CHAN_VOLUME(1), 5.005 * 1000.0);
    EXPECT_EQ(floodplain_volume(*m), 0.0);
    EXPECT_EQ(m->channel.CHAN_FP_EXCH_STEP_VOL, 0.0);
}

TEST(ChannelExchange, TwoBankOverbankFlowSpillsOnBothBanks) {
    auto m = exchange_model(6.0);
    INTER(*m, EXCHANGE_CHANNELS);
    const double v = EXCH_OVERBANK_ONE_FOOT;
    EXPECT_NEAR(m->floodplain.OVR_DEPTH(2), v / EXCH_CELL_AREA, 1e-9);
    EXPECT_NEAR(m->floodplain.OVR_DEPTH(3), v / EXCH_CELL_AREA, 1e-9);
    EXPECT_NEAR(m->channel.CHAN_VOLUME(1), 6000.0 - 2.0 * v, 1e-5);
    EXPECT_NEAR(m->channel.CHAN_DEPTH(1), (6000.0 - 2.0 * v) / 1000.0, 1e-8);
    EXPECT_NEAR(m->channel.CHAN_FP_EXCH_STEP_VOL, 2.0 * v, 1e-5);
    EXPECT_EQ(m->channel.CHAN_OVERBANK_LOGGED(1), 1);
}

TEST(ChannelExchange, OneBankCellTakesTwiceTheDischargeVolume) {
    auto m = exchange_model(6.0, false);
    INTER(*m, EXCHANGE_CHANNELS);
    EXPECT_NEAR(m->floodplain.OVR_DEPTH(2), 2.0 * EXCH_OVERBANK_ONE_FOOT / EXCH_CELL_AREA, 1e-9);
    EXPECT_NEAR(m->channel.CHAN_VOLUME(1), 6000.0 - 2.0 * EXCH_OVERBANK_ONE_FOOT, 1e-5);
}

TEST(ChannelExchange, ChannelBelowItsBankTakesReturnFlowIntoItsStorage) {
    // Channel depth 2 (surface 12); bank cells 1 ft deep (surface 16): head
    // 16 - 15 = 1, y = min(1, 1), n = max(0.04, 0.065); S = 1000 x 3 = 3000.
    auto m = exchange_model(2.0);
    m->floodplain.OVR_DEPTH(2) = 1.0;
    m->floodplain.OVR_DEPTH(3) = 1.0;
    INTER(*m, EXCHANGE_CHANNELS);
    const double v = 1.486 / 0.065 * 0.1 * 100.0;
    EXPECT_NEAR(m->floodplain.OVR_DEPTH(2), 1.0 - v / EXCH_CELL_AREA, 1e-9);
    EXPECT_NEAR(m->channel.CHAN_VOLUME(1), 2000.0 + 2.0 * v, 1e-6);
    EXPECT_NEAR(m->channel.CHAN_FP_RETURN_STEP_VOL, 2.0 * v, 1e-9);
}

TEST(ChannelExchange, CellDrainedByReturnFlowGivesExactlyItsWater) {
    auto m = exchange_model(2.0, false);
    m->floodplain.OVR_SURFACE_AREA(2) = 100.0;  // 100 ft3 of water on the bank cell
    m->floodplain.OVR_DEPTH(2) = 1.0;
    INTER(*m, EXCHANGE_CHANNELS);
    EXPECT_EQ(m->floodplain.OVR_DEPTH(2), 0.0);
    EXPECT_NEAR(m->channel.CHAN_VOLUME(1), 2100.0, 1e-9);
}

TEST(ChannelExchange, OverdrawnChannelGivesExactlyWhatItHolds) {
    // 1000 ft3 in the channel although its depth says 6 ft; 100 s steps make
    // each bank's volume the equalising one, 1 x 10000 x 1000 / 11000.
    auto m = exchange_model(6.0);
    m->channel.CHAN_VOLUME(1) = 1000.0;
    m->clock.DT = 100.0;
    INTER(*m, EXCHANGE_CHANNELS);
    const double first = 1.0 * EXCH_CELL_AREA * 1000.0 / (EXCH_CELL_AREA + 1000.0);
    EXPECT_NEAR(m->floodplain.OVR_DEPTH(2) * EXCH_CELL_AREA, first, 1e-6);
    EXPECT_NEAR(m->floodplain.OVR_DEPTH(3) * EXCH_CELL_AREA, 1000.0 - first, 1e-6);
    EXPECT_EQ(m->channel.CHAN_VOLUME(1), 0.0);
    EXPECT_EQ(m->channel.CHAN_DEPTH(1), 0.0);
}

TEST(ChannelExchange, TerminusElementWithEmptiedListExchangesAsTwoBanks) {
    auto m = exchange_model(6.0);
    m->channel.CHAN_TERMINUS_ELEMENT(1) = 1;
    m->channel.CHAN_INTERIOR_COUNT(1) = 0;
    INTER(*m, EXCHANGE_CHANNELS);
    EXPECT_NEAR(m->channel.CHAN_VOLUME(1), 6000.0 - 2.0 * EXCH_OVERBANK_ONE_FOOT, 1e-5);
    EXPECT_TRUE(std::isfinite(m->floodplain.OVR_DEPTH(2)));
}

TEST(ChannelExchange, PoolSpillStaysWithTheCellsThatReceiveIt) {
    // Bank cell 2 is a fifth of a cell: it pools with cell 3 (lower, dry) and
    // with cell 4 to its north, which another bank cell owns already.
    auto m = exchange_model(6.0, false);
    m->floodplain.OVR_SURFACE_AREA(2) = 2000.0;
    m->grid.CELL_ELEV(3) = 14.0;
    m->grid.CELL_ELEV(4) = 14.0;
    m->channel.CHAN_BANK_CELL_FLAG(3) = 0;
    m->channel.CHAN_BANK_CELL_FLAG(1) = 1;
    m->grid.NEIGHBOR(2, DIR_NORTH) = 4;
    m->floodplain.OVR_FLOW_WIDTH_DIR(3, DIR_EAST) = 100.0;
    m->floodplain.OVR_FLOW_WIDTH_DIR(4, DIR_NORTH) = 100.0;
    m->channel.CHAN_BANK_POOL_OWNER(4) = 5;
    INTER(*m, EXCHANGE_CHANNELS);
    const double lost = 6000.0 - m->channel.CHAN_VOLUME(1);
    EXPECT_GT(lost, 0.0);
    EXPECT_NEAR(floodplain_volume(*m), lost, 1e-9);
    EXPECT_EQ(m->channel.CHAN_BANK_POOL_OWNER(3), 2);
    EXPECT_EQ(m->floodplain.OVR_DEPTH(4), 0.0);
    EXPECT_NEAR(m->floodplain.OVR_DEPTH(2), m->floodplain.OVR_DEPTH(3), 1e-12);
}

TEST(ChannelExchange, NoMeanFloodplainWidthMeansNoExchange) {
    auto m = exchange_model(6.0);
    m->driver.CHAN_BANK_FP_WIDTH_AVG = 0.0f;
    INTER(*m, EXCHANGE_CHANNELS);
    EXPECT_EQ(m->channel.CHAN_VOLUME(1), 6000.0);
    EXPECT_EQ(floodplain_volume(*m), 0.0);
}

TEST(ChannelExchange, OutflowAndNoExchangeElementsAreSkipped) {
    for (int which = 0; which < 2; ++which) {
        auto m = exchange_model(6.0);
        if (which == 0) m->channel.CHAN_OUTFLOW_FLAG(1) = 1;
        if (which == 1) m->channel.CHAN_NO_EXCHANGE(1) = 1;
        INTER(*m, EXCHANGE_CHANNELS);
        EXPECT_EQ(m->channel.CHAN_VOLUME(1), 6000.0) << which;
    }
}

TEST(ExchangePositions, ShallowCellBlendsTheShallowN) {
    auto m = exchange_model(6.0);
    // h = 0.35 ft: 0.2 - 0.15 x 0.1 / 0.3 = 0.15.
    EXPECT_NEAR(exchange_roughness(*m, 2, 0.35), 0.15, 1e-6);
    EXPECT_NEAR(exchange_roughness(*m, 2, 0.1), 0.1, 1e-6);
    EXPECT_NEAR(exchange_roughness(*m, 2, 2.0), 0.065, 1e-12);
}

TEST(ExchangePositions, ReturnLimitTakesStorageThenEqualisation) {
    // Below the bank (hc 12 < y 15): storage 100 taken whole, beyond it the
    // equalising volume of 4 ft between areas 1000 and 1000 is 2000.
    EXPECT_EQ(limit_return_volume(50.0, 16.0, 12.0, 15.0, 100.0, 1000.0, 1000.0), 50.0);
    EXPECT_EQ(limit_return_volume(5000.0, 16.0, 12.0, 15.0, 100.0, 1000.0, 1000.0), 2100.0);
    // At the bank: the equalising volume alone.
    EXPECT_EQ(limit_return_volume(5000.0, 16.0, 15.0, 15.0, 100.0, 1000.0, 1000.0), 500.0);
}

// ---------------------------------------------------------------- mudflow
// Mudflow in the exchange: the exchange takes the rheology at a concentration
// of 0.2 or more (the hand example: n 0.04, depth 2 ft, slope 0.02, Cv 0.30
// gives 1.15312 ft/s), and the exchanged water carries its side's sediment,
// never more than that side holds.

// The exchange fixture in a mudflow run with the rheology of the hand example.
std::unique_ptr<Model> mudflow_exchange_model(double channel_depth) {
    auto m = exchange_model(channel_depth);
    m->channel.CHAN_SED_CONC.assign(1, 0.0);
    m->channel.CHAN_SED_VOLUME.assign(1, 0.0);
    m->control.MUD = 1;
    SedimentState& s = m->sediment;
    s.OVR_SED_VOLUME.assign(5, 0.0);
    s.OVR_CV.assign(5, 0.0);
    s.MUD_VISC_COEF = 0.0360f;
    s.MUD_VISC_EXP = 22.1f;
    s.MUD_YIELD_COEF = 0.181f;
    s.MUD_YIELD_EXP = 25.7f;
    s.SED_SPECIFIC_GRAVITY = 2.65f;
    s.MUD_LAMINAR_K = 0.0f;
    return m;
}

TEST(MudflowExchange, RheologyVelocityOfTheHandExample) {
    auto m = mudflow_exchange_model(6.0);
    // Overbank (falling slope) flows from the conveyance at +1.15312 ft/s; the
    // Froude number 1.153 / sqrt(32.2 x 2) = 0.14 leaves n alone.
    const ExchangeFlow over = exchange_velocity(*m, 2, 0.04, 2.0, -0.02, 0.30, false);
    EXPECT_NEAR(over.velocity, 1.15312, 2e-5 * 1.15312);
    EXPECT_EQ(over.n, 0.04);
    // Return flow (rising slope): the same magnitude, the other sign.
    const ExchangeFlow back = exchange_velocity(*m, 2, 0.04, 2.0, 0.02, 0.30, false);
    EXPECT_NEAR(back.velocity, -1.15312, 2e-5 * 1.15312);
    // Below 0.2 the Manning velocity (1.486 / 0.04) 2^0.667 0.01^0.5 = 5.90
    // (Froude 0.74, n kept).
    const ExchangeFlow manning = exchange_velocity(*m, 2, 0.04, 2.0, -0.01, 0.19, false);
    EXPECT_NEAR(manning.velocity, 1.486 / 0.04 * std::pow(2.0, 0.667) * std::sqrt(0.01), 1e-9);
}

TEST(MudflowExchange, OverbankFlowCarriesTheChannelSedimentOntoTheBanks) {
    // Channel 1 ft above the bank tops at Cv 0.1 (Manning): each bank takes
    // 148.6 ft3 (n = max(0.5 x 0.2, 0.04, 0.065) = 0.1, S = 1/100, y = 1) and
    // 14.86 ft3 of sediment with it.
    auto m = mudflow_exchange_model(6.0);
    m->channel.CHAN_SED_CONC(1) = 0.1;
    m->channel.CHAN_SED_VOLUME(1) = 600.0;
    INTER(*m, EXCHANGE_CHANNELS);
    const double v = 1.486 / 0.1 * 0.1 * 100.0;
    EXPECT_NEAR(m->sediment.OVR_SED_VOLUME(2), 0.1 * v, 1e-6);
    EXPECT_NEAR(m->sediment.OVR_SED_VOLUME(3), 0.1 * v, 1e-6);
    EXPECT_NEAR(m->channel.CHAN_SED_VOLUME(1), 600.0 - 0.2 * v, 1e-6);
    // Nothing made or lost.
    EXPECT_NEAR(m->channel.CHAN_SED_VOLUME(1) + m->sediment.OVR_SED_VOLUME(2) + m->sediment.OVR_SED_VOLUME(3), 600.0,
                1e-9);
}

TEST(MudflowExchange, ReturnFlowCarriesTheCellSedimentButNoMoreThanTheCellHolds) {
    // Channel depth 2 below its banks, bank cells 1 ft deep at Cv 0.1: each
    // cell returns 1.486 / 0.065 x 0.1 x 100 = 228.6 ft3. Cell 2 holds its
    // full 1,000 ft3 of sediment, cell 3 only 5 ft3 (less than 22.86).
    auto m = mudflow_exchange_model(2.0);
    for (int c : {2, 3}) {
        m->floodplain.OVR_DEPTH(c) = 1.0;
        m->sediment.OVR_CV(c) = 0.1;
    }
    m->sediment.OVR_SED_VOLUME(2) = 1000.0;
    m->sediment.OVR_SED_VOLUME(3) = 5.0;
    INTER(*m, EXCHANGE_CHANNELS);
    const double v = 1.486 / 0.065 * 0.1 * 100.0;
    EXPECT_NEAR(m->sediment.OVR_SED_VOLUME(2), 1000.0 - 0.1 * v, 1e-6);
    EXPECT_EQ(m->sediment.OVR_SED_VOLUME(3), 0.0);
    EXPECT_NEAR(m->channel.CHAN_SED_VOLUME(1), 0.1 * v + 5.0, 1e-6);
}

TEST(MudflowExchange, SedimentHeldWithoutSedimentGivesNone) {
    EXPECT_EQ(exchange_sediment(100.0, 0.3, 0.0), 0.0);
    EXPECT_EQ(exchange_sediment(100.0, 0.3, -2.0), 0.0);
    EXPECT_EQ(exchange_sediment(100.0, 0.3, 50.0), 30.0);
    EXPECT_EQ(exchange_sediment(100.0, 0.3, 10.0), 10.0);
    EXPECT_EQ(exchange_sediment(100.0, 0.0, 10.0), 0.0);
}

TEST(MudflowExchange, NetSedimentVolumeOfAChannelElementByFraction) {
    // Sides -0.5 (east) and +0.2 (north) ft3/s over DT 10 s: -3 ft3; the two
    // fractions -0.3 + 0.1 and -0.2 + 0.1: -2 and -1 ft3.
    auto m = mudflow_exchange_model(2.0);
    m->control.MUD = 0;
    m->control.ISED = 1;
    m->clock.DT = 10.0;
    ChannelState& ch = m->channel;
    ch.CHAN_SED_FLUX_DIR.assign(1, 8, 0.0);
    ch.CHAN_SED_VOLUME_CHANGE.assign(1, 0.0);
    ch.CHAN_SED_FLUX_DIR(1, DIR_EAST) = -0.5;
    ch.CHAN_SED_FLUX_DIR(1, DIR_NORTH) = 0.2;
    SedimentState& s = m->sediment;
    s.SED_SIZE_FRACTION_SWITCH = 1;
    s.SED_FRACTION_COUNT = 2;
    s.CHAN_SED_FRACTION_Q.assign(1, 8, 2, 0.0);
    s.CHAN_SED_FRACTION_VOLUME.assign(1, 2, 0.0);
    s.CHAN_SED_FRACTION_Q(1, DIR_EAST, 1) = -0.3;
    s.CHAN_SED_FRACTION_Q(1, DIR_NORTH, 1) = 0.1;
    s.CHAN_SED_FRACTION_Q(1, DIR_EAST, 2) = -0.2;
    s.CHAN_SED_FRACTION_Q(1, DIR_NORTH, 2) = 0.1;
    CHAN_VSEDNET(*m, 1, 1);
    EXPECT_NEAR(ch.CHAN_SED_VOLUME_CHANGE(1), -3.0, 1e-12);
    EXPECT_NEAR(s.CHAN_SED_FRACTION_VOLUME(1, 1), -2.0, 1e-6);
    EXPECT_NEAR(s.CHAN_SED_FRACTION_VOLUME(1, 2), -1.0, 1e-6);
}

}  // namespace
}  // namespace rivula::channel::test
