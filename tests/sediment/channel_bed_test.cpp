// Channel bed change after an accepted step: hand-computed bed rises of the
// prismatic shapes, filling to the bank top and passing deposit to the bank
// cells, the freeboard and rigid-bed flags, the size-fraction layers, and the
// rebuilt depth table and reshaping of a natural section.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/units.h"
#include "model/model.h"
#include "sediment/channel_sediment.h"

namespace rivula::sediment {
namespace {

constexpr int CHANBED_SHAPE_RECT = 0, CHANBED_SHAPE_POWER = 1, CHANBED_SHAPE_TRAP = 2, CHANBED_SHAPE_NATURAL = 3;

// One channel element (element 1 in grid element 1, its right bank cell 2)
// on a grid of three 100 x 100 ft cells at ground 103 ft: a rectangle 10 ft
// wide, 100 ft long, bed 100 ft, bank-full depth 2 ft, porosity 0.4.
std::unique_ptr<Model> chanbed_model() {
    auto m = std::make_unique<Model>();
    m->units = make_unit_system(UNITS_ENGLISH);
    m->control.ISED = 1;
    m->control.ICHANNEL = 1;
    m->clock.DT = 1.0;
    m->grid.GRID_ELEMENT_COUNT = 3;
    m->grid.CELL_ELEV.assign(3, 103.0);
    m->floodplain.OVR_SURFACE_AREA.assign(3, 10000.0);
    m->floodplain.INFLOW_NODE_FLAG.assign(3, 0);
    SedimentState& s = m->sediment;
    s.SED_POROSITY = 0.4;
    s.CELL_ELEV_INITIAL = m->grid.CELL_ELEV;
    for (Table<double>* t : {&s.OVR_SED_BED_CHANGE, &s.OVR_SED_MAX_DEPOSIT, &s.OVR_SED_MAX_SCOUR, &s.OVR_SED_VOLUME,
                             &s.OVR_SCOURDEP}) {
        t->assign(3, 0.0);
    }
    s.SED_CELL_BED_STATE.assign(3, 0);
    ChannelState& ch = m->channel;
    ch.CHAN_ELEMENT_COUNT = 1;
    ch.CHAN_ELEMENT_OF_CELL.assign(3, 0);
    ch.CHAN_ELEMENT_OF_CELL(1) = 1;
    ch.CHAN_GRID_ELEMENT.assign(1, 1);
    ch.CHAN_OUTFLOW_FLAG.assign(1, 0);
    ch.CHAN_ISEDN.assign(1, 1);
    ch.CHAN_SHAPE.assign(1, CHANBED_SHAPE_RECT);
    ch.CHAN_WIDTH.assign(1, 10.0f);
    ch.CHAN_LENGTH.assign(1, 100.0f);
    ch.CHAN_BED_ELEV.assign(1, 100.0f);
    ch.CHAN_BANKFULL_DEPTH.assign(1, 2.0);
    ch.CHAN_BANKFULL_DEPTH_ORIG.assign(1, 2.0f);
    ch.CHAN_SURFACE_AREA.assign(1, 1000.0);
    for (Table<float>* t : {&ch.CHAN_AREA_COEF, &ch.CHAN_AREA_EXP, &ch.CHAN_TW_COEF, &ch.CHAN_TW_EXP, &ch.CHAN_TW_COEF2,
                            &ch.CHAN_TW_EXP2, &ch.CHAN_BREAK_DEPTH, &ch.CHAN_BANKEL_LEFT, &ch.CHAN_BANKEL_RIGHT}) {
        t->assign(1, 0.0f);
    }
    ch.CHAN_BANKEL_LEFT(1) = 102.0f;
    ch.CHAN_BANKEL_RIGHT(1) = 102.0f;
    ch.CHAN_RIGHT_BANK_CELL.assign(1, 0);
    ch.CHAN_DEPTH.assign(1, 1.0);
    ch.CHAN_WS_SLOPE.assign(1, 0.001f);
    start_channel_sediment(*m);
    return m;
}

// Runs one bed update of element 1 with the step's net sediment volume v.
void chanbed_step(Model& m, double v) {
    m.channel.CHAN_SED_VOLUME_CHANGE(1) = v;
    CHANSED(m, 1, 1);
}

TEST(ChannelBed, RectangleRisesByTheBedVolumeOverItsSurface) {
    auto m = chanbed_model();
    chanbed_step(*m, 50.0);  // 50 / 0.6 / (10 x 100)
    EXPECT_NEAR(m->channel.CHAN_BED_ELEV(1) - 100.0f, 0.0833333, 2e-5);
    EXPECT_NEAR(m->channel.CHAN_SED_BED_CHANGE(1), 0.0833333, 2e-5);
    EXPECT_NEAR(m->channel.CHAN_BANKFULL_DEPTH(1), 2.0 - 0.0833333, 2e-5);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_SED_VOLUME(1), 50.0);
    EXPECT_EQ(m->channel.CHAN_SED_VOLUME_CHANGE(1), 0.0);
    EXPECT_NEAR(m->channel.CHAN_SED_MAX_DEPOSIT(1), 0.0833333, 2e-5);
}

TEST(ChannelBed, WidthAtTheBedLevelByShape) {
    struct Case {
        const char* what;
        int shape;
        float bed;      // current bed, initial 100, top of bank 102
        double volume;  // net sediment volume of the step
        double rise;    // expected bed rise, ft (volume / 0.6 / (W x 100))
    };
    const Case cases[] = {
        {"trapezoid 0.5 ft above its bed: width 10 + 4 x 0.5", CHANBED_SHAPE_TRAP, 100.5f, 36.0, 36.0 / 0.6 / 1200.0},
        {"trapezoid scoured below its bed: bottom width", CHANBED_SHAPE_TRAP, 99.5f, -30.0, -30.0 / 0.6 / 1000.0},
        {"power law 1 ft above its bed: 8 x 1^0.5", CHANBED_SHAPE_POWER, 101.0f, 24.0, 24.0 / 0.6 / 800.0},
        {"power law at its initial bed: no width, no change", CHANBED_SHAPE_POWER, 100.0f, 24.0, 0.0},
        {"a step volume of 0.001 changes no bed", CHANBED_SHAPE_RECT, 100.0f, 0.001, 0.0},
    };
    for (const Case& c : cases) {
        auto m = chanbed_model();
        ChannelState& ch = m->channel;
        ch.CHAN_SHAPE(1) = c.shape;
        ch.CHAN_AREA_COEF(1) = 2.0f;
        ch.CHAN_AREA_EXP(1) = 2.0f;
        if (c.shape == CHANBED_SHAPE_POWER) {
            ch.CHAN_TW_COEF(1) = 8.0f;
            ch.CHAN_TW_EXP(1) = 0.5f;
        }
        ch.CHAN_BED_ELEV(1) = c.bed;
        chanbed_step(*m, c.volume);
        EXPECT_NEAR(ch.CHAN_BED_ELEV(1) - c.bed, c.rise, 2e-5) << c.what;
        EXPECT_NEAR(ch.CHAN_SED_VOLUME(1), c.volume, 1e-12) << c.what;
    }
}

TEST(ChannelBed, InflowElementKeepsItsBedUnlessTheSwitchMovesIt) {
    for (int bed_switch : {0, 1}) {
        auto m = chanbed_model();
        m->floodplain.INFLOW_NODE_FLAG(1) = 1;
        m->sediment.SED_INFLOW_BED_SWITCH = bed_switch;
        chanbed_step(*m, 60.0);
        const double expected = bed_switch == 0 ? 0.0 : 0.1;
        EXPECT_NEAR(m->channel.CHAN_BED_ELEV(1) - 100.0f, expected, 2e-5) << bed_switch;
    }
}

TEST(ChannelBed, FillingTurnsTheChannelIntoAShallowRectangleAndRaisesTheBanks) {
    struct Case {
        const char* what;
        int right_bank;       // right bank cell (0 none)
        float right_bank_top; // its bank elevation
        float bed_after;      // expected bed
        double left_rise, right_rise;
        double channel_volume;  // sediment left in the channel's account
    };
    // Bed 101.9, deposit 180 ft3 = 0.3 ft of bed: 0.2 ft above the 102 ft top
    // of bank; 0.2 x 1000 ft2 onto a 10,000 ft2 cell raises it 0.02 ft.
    const Case cases[] = {
        {"left bank only", 0, 0.0f, 102.0f, 0.02, 0.0, 180.0 - 120.0},
        {"lower right bank too: both cells take the overfill", 2, 101.5f, 101.8f, 0.02, 0.02, 180.0 - 240.0},
        {"higher right bank: left cell only", 2, 102.5f, 102.0f, 0.02, 0.0, 180.0 - 120.0},
    };
    for (const Case& c : cases) {
        auto m = chanbed_model();
        ChannelState& ch = m->channel;
        ch.CHAN_SHAPE(1) = CHANBED_SHAPE_TRAP;
        ch.CHAN_AREA_COEF(1) = 0.0f;
        ch.CHAN_AREA_EXP(1) = 0.0f;
        ch.CHAN_BED_ELEV(1) = 101.9f;
        ch.CHAN_BANKFULL_DEPTH(1) = 0.1;
        ch.CHAN_RIGHT_BANK_CELL(1) = c.right_bank;
        ch.CHAN_BANKEL_RIGHT(1) = c.right_bank_top;
        chanbed_step(*m, 180.0);
        EXPECT_NEAR(ch.CHAN_BED_ELEV(1), c.bed_after, 2e-5) << c.what;
        EXPECT_EQ(ch.CHAN_SHAPE(1), CHANBED_SHAPE_RECT) << c.what;
        EXPECT_FLOAT_EQ(ch.CHAN_WIDTH(1), 10.0f) << c.what;
        EXPECT_EQ(m->sediment.CHAN_FILLED(1), 1) << c.what;
        EXPECT_DOUBLE_EQ(ch.CHAN_BANKFULL_DEPTH(1), static_cast<double>(0.5f)) << c.what;
        EXPECT_NEAR(m->grid.CELL_ELEV(1) - 103.0, c.left_rise, 1e-6) << c.what;
        EXPECT_NEAR(m->grid.CELL_ELEV(2) - 103.0, c.right_rise, 1e-6) << c.what;
        EXPECT_NEAR(m->sediment.OVR_SED_BED_CHANGE(1), c.left_rise, 1e-6) << c.what;
        // What left the channel's account is on the bank cells (bed volume x
        // 0.6); the overfill is a single-precision elevation difference near
        // 102 ft (1e-5 ft, 0.006 ft3 over the channel).
        EXPECT_NEAR(ch.CHAN_SED_VOLUME(1), c.channel_volume, 0.01) << c.what;
        EXPECT_NEAR(m->sediment.OVR_SED_VOLUME(1) + m->sediment.OVR_SED_VOLUME(2) + ch.CHAN_SED_VOLUME(1), 180.0, 1e-9)
            << c.what;
        EXPECT_EQ(m->sediment.SED_CELL_FREEBOARD(1), SED_FREEBOARD_STATE) << c.what;
    }
}

TEST(ChannelBed, FilledChannelPassesOverfillInHalfFootLayers) {
    auto m = chanbed_model();
    ChannelState& ch = m->channel;
    m->sediment.CHAN_FILLED(1) = 1;
    m->sediment.CHAN_OVERFILL_DEPTH(1) = 0.4f;
    ch.CHAN_BED_ELEV(1) = 103.2f;  // above the bank cell's ground
    ch.CHAN_BANKFULL_DEPTH(1) = 0.5;
    chanbed_step(*m, 120.0);  // 0.2 ft of bed: overfill 0.6 > 0.5
    EXPECT_NEAR(ch.CHAN_BED_ELEV(1), 103.2f + 0.2f - 0.5f, 2e-5);
    EXPECT_NEAR(m->sediment.CHAN_OVERFILL_DEPTH(1), 0.1f, 2e-6);
    EXPECT_NEAR(m->grid.CELL_ELEV(1) - 103.0, 0.5 * 1000.0 / 10000.0, 1e-6);
    // 0.2 ft of deposit takes 0.2 ft off the 0.5 ft below the banks; the
    // 0.5 ft layer passed on lowers the bed and gives it back: 0.5 - 0.2 + 0.5.
    EXPECT_NEAR(ch.CHAN_BANKFULL_DEPTH(1), 0.8, 2e-6);
    // Below the overfill layer nothing moves.
    chanbed_step(*m, 30.0);  // 0.05 ft: overfill 0.15
    EXPECT_NEAR(m->sediment.CHAN_OVERFILL_DEPTH(1), 0.15f, 2e-6);
    EXPECT_NEAR(m->grid.CELL_ELEV(1) - 103.0, 0.05, 1e-6);
}

TEST(ChannelBed, FreeboardFlagFollowsTheBedAndLeavesTheRigidRecord) {
    auto m = chanbed_model();
    chanbed_step(*m, 600.0);  // 1 ft: bed 101, 1 ft below the top of bank
    EXPECT_EQ(m->sediment.SED_CELL_FREEBOARD(1), 0);
    chanbed_step(*m, 60.0);   // 0.1 ft more: within the freeboard
    EXPECT_EQ(m->sediment.SED_CELL_FREEBOARD(1), SED_FREEBOARD_STATE);
    chanbed_step(*m, -120.0); // scoured back out
    EXPECT_EQ(m->sediment.SED_CELL_FREEBOARD(1), 0);
}

TEST(ChannelBed, RigidRecordStaysRigidThroughManyBedUpdates) {
    auto m = chanbed_model();
    m->sediment.SED_RIGID_COUNT = 1;
    m->sediment.SED_CELL_BED_STATE(1) = 1;
    m->sediment.CHAN_RIGID_BED(1) = 1;
    for (int i = 0; i < 100; ++i) chanbed_step(*m, i % 2 == 0 ? 30.0 : -12.0);
    EXPECT_EQ(m->sediment.CHAN_RIGID_BED(1), 1);
    EXPECT_EQ(m->sediment.SED_CELL_BED_STATE(1), 1);
}

TEST(ChannelBed, ScourBeyondTheCellLimitMakesTheBedRigidAndBackWithinFreesIt) {
    auto m = chanbed_model();
    m->sediment.OVR_SCOURDEP(1) = 0.05;
    chanbed_step(*m, -60.0);  // -0.1 ft
    EXPECT_EQ(m->sediment.CHAN_RIGID_BED(1), 1);
    chanbed_step(*m, 42.0);   // back to -0.03 ft
    EXPECT_EQ(m->sediment.CHAN_RIGID_BED(1), 0);
}

// Two size fractions of element 1: exchange layer 30 + 30 (initial), bed 300 + 300.
void chanbed_fractions(Model& m) {
    SedimentState& s = m.sediment;
    s.SED_SIZE_FRACTION_SWITCH = 1;
    s.SED_FRACTION_COUNT = 2;
    for (Table2<double>* t : {&s.CHAN_SED_FRACTION_VOLUME, &s.CHAN_SED_EXCH_FRACTION_VOLUME,
                              &s.CHAN_SED_EXCH_FRACTION_VOLUME_INIT}) {
        t->assign(1, SED_FRACTION_SLOTS, 0.0);
    }
    for (Table2<float>* t : {&s.CHAN_SED_BED_FRACTION_VOLUME, &s.CHAN_SED_PERCENT_FINER, &s.CHAN_SED_EXCH_PERCENT}) {
        t->assign(1, SED_FRACTION_SLOTS, 0.0f);
    }
    s.CHAN_SED_FRACTION_BLOCKED.assign(1, SED_FRACTION_SLOTS, 0);
    s.CHAN_SED_BED_VOLUME.assign(1, 600.0);
    s.CHAN_SED_EXCH_VOLUME.assign(1, 60.0f);
    s.CHAN_SED_EXCH_VOLUME_INIT.assign(1, 60.0f);
    for (int i = 1; i <= 2; ++i) {
        s.CHAN_SED_EXCH_FRACTION_VOLUME(1, i) = 30.0;
        s.CHAN_SED_EXCH_FRACTION_VOLUME_INIT(1, i) = 30.0;
        s.CHAN_SED_BED_FRACTION_VOLUME(1, i) = 300.0f;
        s.CHAN_SED_PERCENT_FINER(1, i) = 0.5f;
        s.CHAN_SED_EXCH_PERCENT(1, i) = 0.5f;
    }
}

TEST(ChannelBed, SizeFractionLayersTakeTheStepAndRefillBelowAThird) {
    auto m = chanbed_model();
    chanbed_fractions(*m);
    SedimentState& s = m->sediment;
    // Fraction 1 loses 25 of its 30, fraction 2 gains 5: exchange 5 + 35 = 40.
    s.CHAN_SED_FRACTION_VOLUME(1, 1) = -25.0;
    s.CHAN_SED_FRACTION_VOLUME(1, 2) = 5.0;
    chanbed_step(*m, -20.0);
    EXPECT_NEAR(s.CHAN_SED_EXCH_VOLUME(1), 40.0f, 1e-5);
    EXPECT_NEAR(s.CHAN_SED_BED_VOLUME(1), 580.0, 1e-9);
    EXPECT_NEAR(s.CHAN_SED_EXCH_PERCENT(1, 1), 5.0f / 40.0f, 1e-6);
    EXPECT_NEAR(s.CHAN_SED_PERCENT_FINER(1, 1), 275.0 / 580.0, 1e-6);
    EXPECT_EQ(s.CHAN_SED_FRACTION_BLOCKED(1, 1), 0);
    // Fraction 2 loses 24 more: exchange 5 + 11 = 16 < 0.333 x 60: each
    // fraction refills by the smaller of its bed and initial exchange volume.
    s.CHAN_SED_FRACTION_VOLUME(1, 1) = 0.0;
    s.CHAN_SED_FRACTION_VOLUME(1, 2) = -24.0;
    chanbed_step(*m, -24.0);
    EXPECT_NEAR(s.CHAN_SED_EXCH_FRACTION_VOLUME(1, 1), 35.0, 1e-9);
    EXPECT_NEAR(s.CHAN_SED_EXCH_FRACTION_VOLUME(1, 2), 41.0, 1e-9);
    EXPECT_NEAR(s.CHAN_SED_EXCH_VOLUME(1), 76.0f, 1e-4);
    EXPECT_NEAR(s.CHAN_SED_BED_FRACTION_VOLUME(1, 2), 281.0f, 1e-4);
}

TEST(ChannelBed, ExhaustedBedLayerMakesTheElementRigidAndKeepsItsShares) {
    auto m = chanbed_model();
    chanbed_fractions(*m);
    SedimentState& s = m->sediment;
    s.CHAN_SED_FRACTION_VOLUME(1, 1) = -400.0;
    s.CHAN_SED_FRACTION_VOLUME(1, 2) = -300.0;
    chanbed_step(*m, -700.0);
    EXPECT_EQ(s.CHAN_RIGID_BED(1), 1);
    EXPECT_FLOAT_EQ(s.CHAN_SED_PERCENT_FINER(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(s.CHAN_SED_EXCH_PERCENT(1, 2), 0.5f);
}

TEST(ChannelBed, FractionWithATinyExchangeShareIsBlocked) {
    auto m = chanbed_model();
    chanbed_fractions(*m);
    SedimentState& s = m->sediment;
    s.CHAN_SED_FRACTION_VOLUME(1, 1) = -29.7;  // 0.3 of 30.3: share 0.0099
    chanbed_step(*m, -29.7);
    EXPECT_EQ(s.CHAN_SED_FRACTION_BLOCKED(1, 1), 1);
    EXPECT_EQ(s.CHAN_SED_FRACTION_BLOCKED(1, 2), 0);
}

// A V-shaped natural section: (0, 10), (5, 8), (10, 6), (15, 8), (20, 10),
// tops of bank at points `left` and `left + 4`, for element 1.
void chanbed_v_section(Model& m, bool padded) {
    ChannelState& ch = m.channel;
    const int pad = padded ? 1 : 0;
    const int points = 5 + pad;
    ch.XSEC_COUNT = 1;
    ch.XSEC_POINT_COUNT.assign(1, points);
    ch.XSEC_STATION.assign(1, 300, 0.0f);
    ch.XSEC_ELEV.assign(1, 300, 0.0f);
    if (padded) {
        ch.XSEC_STATION(1, 1) = -5.0f;
        ch.XSEC_ELEV(1, 1) = 9.0f;
    }
    const float st[] = {0.0f, 5.0f, 10.0f, 15.0f, 20.0f};
    const float z[] = {10.0f, 8.0f, 6.0f, 8.0f, 10.0f};
    for (int p = 0; p < 5; ++p) {
        ch.XSEC_STATION(1, p + 1 + pad) = st[p];
        ch.XSEC_ELEV(1, p + 1 + pad) = z[p];
    }
    ch.XSEC_LEFT_BANK_POINT.assign(1, 1 + pad);
    ch.XSEC_RIGHT_BANK_POINT.assign(1, 5 + pad);
    ch.XSEC_SECTION_THALWEG_ELEV.assign(1, 6.0f);
    ch.XSEC_SECTION_THALWEG_ELEV_ORIG.assign(1, 6.0f);
    ch.CHAN_XSEC_NUMBER.assign(1, 1);
    ch.CHAN_SHAPE(1) = CHANBED_SHAPE_NATURAL;
    ch.CHAN_BED_ELEV(1) = 6.0f;
    ch.CHAN_BANKEL_LEFT(1) = 10.0f;
    ch.CHAN_BANKEL_RIGHT(1) = 10.0f;
    ch.XSEC_TABLE_LEVELS.assign(1, 0);
    for (Table2<double>* t : {&ch.XSEC_TABLE_DEPTH, &ch.XSEC_TABLE_AREA, &ch.XSEC_TABLE_WP, &ch.XSEC_TABLE_TOPWIDTH}) {
        t->assign(1, 501, 0.0);
    }
    ch.XSEC_BANKFULL_AREA.assign(1, 0.0);
    ch.XSEC_BANKFULL_WP.assign(1, 0.0);
    ch.CHAN_BANKFULL_VOLUME.assign(1, 0.0);
}

TEST(NaturalSection, RatingOfAVSectionFollowsItsClosedForm) {
    for (bool padded : {false, true}) {
        auto m = chanbed_model();
        chanbed_v_section(*m, padded);
        XSECRATING(*m, 1, 6.0, 1);
        const ChannelState& ch = m->channel;
        ASSERT_EQ(ch.XSEC_TABLE_LEVELS(1), 40) << padded;
        EXPECT_DOUBLE_EQ(ch.CHAN_BANKFULL_DEPTH(1), 4.0);
        for (int i = 1; i <= 40; ++i) {
            const double d = ch.XSEC_TABLE_DEPTH(1, i);
            EXPECT_NEAR(d, 0.1 * i, 1e-9);
            EXPECT_NEAR(ch.XSEC_TABLE_AREA(1, i), 2.5 * d * d, 1e-9 * 2.5 * d * d) << i;
            EXPECT_NEAR(ch.XSEC_TABLE_TOPWIDTH(1, i), 5.0 * d, 1e-9 * 5.0 * d) << i;
            EXPECT_NEAR(ch.XSEC_TABLE_WP(1, i), 5.38516 * d, 1e-6 * 5.38516 * d) << i;
        }
        EXPECT_NEAR(ch.XSEC_BANKFULL_AREA(1), 40.0, 1e-9);
        EXPECT_NEAR(ch.XSEC_BANKFULL_WP(1), 21.5407, 1e-4);
    }
}

TEST(NaturalSection, EqualDepthsRaiseEveryWetPointAlike) {
    // A flat section (0, 6), (10, 6), (20, 6) between its tops of bank at
    // points 1 and 3, under 1 ft of water: both segments are equally deep, so
    // each wet point right of the left bank rises by Vb / (W L) = 200 / (20 x 100).
    auto m = chanbed_model();
    chanbed_v_section(*m, false);
    ChannelState& ch = m->channel;
    ch.XSEC_POINT_COUNT(1) = 3;
    for (int p = 1; p <= 3; ++p) {
        ch.XSEC_STATION(1, p) = 10.0f * static_cast<float>(p - 1);
        ch.XSEC_ELEV(1, p) = 6.0f;
    }
    ch.XSEC_RIGHT_BANK_POINT(1) = 3;
    ch.CHAN_DEPTH(1) = 1.0;
    m->sediment.CHAN_XSEC_SED_VOLUME(1) = 200.0;
    XSECSED(*m, 1);
    EXPECT_FLOAT_EQ(ch.XSEC_ELEV(1, 1), 6.0f);  // the left top of bank never moves
    for (int p = 2; p <= 3; ++p) EXPECT_NEAR(ch.XSEC_ELEV(1, p), 6.1f, 1e-5) << p;
    EXPECT_FLOAT_EQ(ch.CHAN_BED_ELEV(1), 6.0f);  // the thalweg is the lowest point
    EXPECT_EQ(m->sediment.CHAN_XSEC_SED_VOLUME(1), 0.0);
}

TEST(NaturalSection, DepositionAndScourMovePointsOppositely) {
    float up[6] = {}, down[6] = {};
    for (double v : {150.0, -150.0}) {
        auto m = chanbed_model();
        chanbed_v_section(*m, false);
        m->channel.CHAN_DEPTH(1) = 3.0;
        m->sediment.CHAN_XSEC_SED_VOLUME(1) = v;
        XSECSED(*m, 1);
        for (int p = 1; p <= 5; ++p) (v > 0 ? up : down)[p] = m->channel.XSEC_ELEV(1, p);
    }
    const float z[] = {0.0f, 10.0f, 8.0f, 6.0f, 8.0f, 10.0f};
    for (int p = 1; p <= 5; ++p) EXPECT_NEAR(up[p] - z[p], z[p] - down[p], 2e-6) << p;
    EXPECT_GT(up[3] - z[3], up[2] - z[2]);  // the deeper point moves more
    EXPECT_FLOAT_EQ(up[1], 10.0f);
}

TEST(NaturalSection, ZeroSlopeKeepsTheCollectedVolume) {
    auto m = chanbed_model();
    chanbed_v_section(*m, false);
    m->channel.CHAN_DEPTH(1) = 3.0;
    m->channel.CHAN_WS_SLOPE(1) = 0.0f;
    chanbed_step(*m, 300.0);  // 500 ft3 of bed on 1000 ft2: 0.5 > 0.02
    EXPECT_DOUBLE_EQ(m->sediment.CHAN_XSEC_SED_VOLUME(1), 300.0);
    EXPECT_FLOAT_EQ(m->channel.XSEC_ELEV(1, 3), 6.0f);
    // With a slope the collected volume is spread and cleared.
    m->channel.CHAN_WS_SLOPE(1) = 0.001f;
    chanbed_step(*m, 0.0);
    EXPECT_EQ(m->sediment.CHAN_XSEC_SED_VOLUME(1), 0.0);
    EXPECT_GT(m->channel.XSEC_ELEV(1, 3), 6.0f);
}

TEST(NaturalSection, SmallVolumesCollectUntilTheMeanChangeCounts) {
    auto m = chanbed_model();
    chanbed_v_section(*m, false);
    m->channel.CHAN_DEPTH(1) = 3.0;
    chanbed_step(*m, 6.0);  // 10 ft3 of bed on 1000 ft2: 0.01
    EXPECT_DOUBLE_EQ(m->sediment.CHAN_XSEC_SED_VOLUME(1), 6.0);
    EXPECT_FLOAT_EQ(m->channel.XSEC_ELEV(1, 3), 6.0f);
    chanbed_step(*m, 7.0);  // 13 ft3: 21.67 ft3 of bed, 0.0217 > 0.02
    EXPECT_EQ(m->sediment.CHAN_XSEC_SED_VOLUME(1), 0.0);
    EXPECT_GT(m->channel.XSEC_ELEV(1, 3), 6.0f);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_SED_VOLUME(1), 13.0);
}

}  // namespace
}  // namespace rivula::sediment
