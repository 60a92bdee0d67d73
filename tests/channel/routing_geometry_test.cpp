// Section geometry of the routing step: the sections CHAN_INIT forms from a
// depth, the depth a volume gives back (CHAN_FLOW_DEPTH_UPDATE) and the
// natural-section lookup by volume (XAREA). Expected values by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "routing_fixture.h"

namespace rivula::channel::test {
namespace {

// Turns an element of a row_network into a trapezoid with side slopes z1 and z2, horizontal run
// per unit of rise; they are stored in the area coefficient and exponent fields that the power law
// also uses. CHAN_LENGTH has to be set beforehand, because surface area and bank-full volume are
// products with it. Depth and volume keep the values of the former rectangle, so a test sets the
// one it reads afterwards.
void make_trapezoid(Model& m, int e, float w, float z1, float z2, double bankfull) {
    ChannelState& ch = m.channel;
    ch.CHAN_SHAPE(e) = SHAPE_TRAPEZOID;
    ch.CHAN_WIDTH(e) = w;
    ch.CHAN_AREA_COEF(e) = z1;
    ch.CHAN_AREA_EXP(e) = z2;
    ch.CHAN_BANKFULL_DEPTH(e) = bankfull;
    const double top = w + (z1 + z2) * bankfull;
    ch.CHAN_SURFACE_AREA(e) = top * ch.CHAN_LENGTH(e);
    // The mean width times the depth: W 4, slopes 2 and 2, bank full 3 give (4 + 6) x 3 = 30, or
    // 3000 over a length of 100.
    ch.CHAN_BANKFULL_VOLUME(e) = (w + 0.5 * (z1 + z2) * bankfull) * bankfull * ch.CHAN_LENGTH(e);
}

// Power law A = 2 d^2, P = 3 d^0.5, T = 4 d (one set), bank full at 4.
void make_power_law(Model& m, int e) {
    ChannelState& ch = m.channel;
    ch.CHAN_SHAPE(e) = SHAPE_POWER_LAW;
    ch.CHAN_AREA_COEF(e) = 2.0f;
    ch.CHAN_AREA_EXP(e) = 2.0f;
    ch.CHAN_WP_COEF(e) = 3.0f;
    ch.CHAN_WP_EXP(e) = 0.5f;
    ch.CHAN_TW_COEF(e) = 4.0f;
    ch.CHAN_TW_EXP(e) = 1.0f;
    ch.CHAN_BREAK_DEPTH(e) = 0.0f;
    ch.CHAN_BANKFULL_DEPTH(e) = 4.0;
    // Width and volume are the power laws taken at bank full: T = 4 x 4 = 16 and A = 2 x 4^2 = 32.
    // They have to be recomputed whenever a coefficient or the bank-full depth changes.
    ch.CHAN_WIDTH(e) = 16.0f;
    ch.CHAN_SURFACE_AREA(e) = 16.0 * ch.CHAN_LENGTH(e);
    ch.CHAN_BANKFULL_VOLUME(e) = 32.0 * ch.CHAN_LENGTH(e);
}

// A natural element whose depth table describes a rectangle 10 wide, levels
// every 0.5 up to 2, bank full at 3 (bank-full area 30, perimeter 16).
void make_natural(Model& m, int e) {
    ChannelState& ch = m.channel;
    ch.CHAN_SHAPE(e) = SHAPE_NATURAL;
    ch.CHAN_WIDTH(e) = 10.0f;
    ch.CHAN_BANKFULL_DEPTH(e) = 3.0;
    ch.CHAN_SURFACE_AREA(e) = 10.0 * ch.CHAN_LENGTH(e);
    ch.CHAN_BANKFULL_VOLUME(e) = 30.0 * ch.CHAN_LENGTH(e);
    // The tables get one row per element, since they are indexed by element number. Each assign
    // resets the rows of the other elements too, so a second call on the same model would wipe the
    // first natural section.
    const std::size_t rows = ch.CHAN_SHAPE.size();
    ch.XSEC_TABLE_LEVELS.assign(rows, 0);
    ch.XSEC_TABLE_DEPTH.assign(rows, 4, 0.0);
    ch.XSEC_TABLE_AREA.assign(rows, 4, 0.0);
    ch.XSEC_TABLE_WP.assign(rows, 4, 0.0);
    ch.XSEC_TABLE_TOPWIDTH.assign(rows, 4, 0.0);
    ch.XSEC_BANKFULL_AREA.assign(rows, 0.0);
    ch.XSEC_BANKFULL_WP.assign(rows, 0.0);
    ch.XSEC_TABLE_LEVELS(e) = 4;
    // The last level is depth 2 (area 20, perimeter 14), below bank full at 3. That leaves a gap
    // which the lookup has to bridge with the separate bank-full values.
    for (int i = 1; i <= 4; ++i) {
        const double d = 0.5 * i;
        ch.XSEC_TABLE_DEPTH(e, i) = d;
        ch.XSEC_TABLE_AREA(e, i) = 10.0 * d;
        ch.XSEC_TABLE_WP(e, i) = 10.0 + 2.0 * d;
        ch.XSEC_TABLE_TOPWIDTH(e, i) = 10.0;
    }
    ch.XSEC_BANKFULL_AREA(e) = 30.0;
    ch.XSEC_BANKFULL_WP(e) = 16.0;
}

TEST(StepSection, RectangleTrapezoidAndShallowDepthByHand) {
    auto m = row_network({.elements = 3, .length = 100.0f});
    ChannelState& ch = m->channel;
    set_rectangle(*m, 1, 10.0f, 5.0);
    make_trapezoid(*m, 2, 4.0f, 2.0f, 2.0f, 3.0);
    set_rectangle(*m, 3, 10.0f, 5.0);
    ch.CHAN_DEPTH(1) = 2.0;
    ch.CHAN_DEPTH(2) = 1.0;
    // A depth this small counts as dry: area, perimeter and top width all become zero instead of
    // those of a very thin film.
    ch.CHAN_DEPTH(3) = 0.0009;
    CHAN_INIT(*m);
    EXPECT_DOUBLE_EQ(ch.CHAN_FLOW_AREA(1), 20.0);
    EXPECT_FLOAT_EQ(ch.CHAN_WETTED_PERIMETER(1), 14.0f);
    EXPECT_FLOAT_EQ(ch.CHAN_TOP_WIDTH(1), 10.0f);
    // The trapezoid at depth 1: area (4 + 2) x 1 = 6, each side sqrt(1^2 + 2^2) long, top width 4
    // + 2 x 2 = 8.
    EXPECT_NEAR(ch.CHAN_FLOW_AREA(2), 6.0, 1e-12);
    EXPECT_NEAR(ch.CHAN_WETTED_PERIMETER(2), 4.0 + 2.0 * std::sqrt(5.0), 1e-5);
    EXPECT_FLOAT_EQ(ch.CHAN_TOP_WIDTH(2), 8.0f);
    EXPECT_EQ(ch.CHAN_FLOW_AREA(3), 0.0);
    EXPECT_EQ(ch.CHAN_WETTED_PERIMETER(3), 0.0f);
    EXPECT_EQ(ch.CHAN_TOP_WIDTH(3), 0.0f);
}

TEST(StepSection, TrapezoidAboveBankFullHasWallsAndTheBankFullTopWidth) {
    auto m = row_network({.elements = 1});
    make_trapezoid(*m, 1, 4.0f, 2.0f, 2.0f, 1.0);
    // The depth is passed in, so the row's stored depth of 1 plays no part in the result.
    const SectionGeometry g = step_section(m->channel, 1, 1.5, false);
    // (4 + 2) x 1 below the bank, 8 wide above it for 0.5.
    EXPECT_NEAR(g.area, 6.0 + 4.0, 1e-12);
    EXPECT_NEAR(g.tw, 8.0, 1e-12);
    EXPECT_NEAR(g.wp, 4.0 + 2.0 * std::sqrt(1.5 * 1.5 + 9.0) + 1.0, 1e-5);
}

TEST(StepSection, PowerLawBelowBankFullSetsTheTopWidth) {
    auto m = row_network({.elements = 1});
    make_power_law(*m, 1);
    const SectionGeometry g = step_section(m->channel, 1, 1.5, false);
    // At depth 1.5 the laws give A = 2 x 2.25 = 4.5 and T = 4 x 1.5 = 6.
    EXPECT_NEAR(g.area, 4.5, 1e-12);
    EXPECT_NEAR(g.wp, 3.0 * std::sqrt(1.5), 1e-12);
    EXPECT_NEAR(g.tw, 6.0, 1e-12);
}

// Movable-bed trapezoid W 4, slopes 2 and 2, bank full 3, in a sediment run.
void movable_bed(Model& m, int isedn, float bed_change) {
    ChannelState& ch = m.channel;
    make_trapezoid(m, 1, 4.0f, 2.0f, 2.0f, 3.0);
    // Both assigns make arrays of a single entry, so this helper fits one-element networks only.
    // The bed change is the present bed minus the original one; each call sets it afresh and does
    // not add to the last.
    ch.CHAN_ISEDN.assign(1, isedn);
    ch.CHAN_BED_ELEV_ORIG.assign(1, 10.0f);
    ch.CHAN_BED_ELEV(1) = 10.0f + bed_change;
}

TEST(StepSection, MovableBedTrapezoidFollowsItsBedChange) {
    auto m = row_network({.elements = 1, .length = 100.0f});
    movable_bed(*m, 1, 0.5f);
    // Deposition of 0.5 widens the bottom to 6.
    SectionGeometry g = step_section(m->channel, 1, 1.0, true);
    // The bottom is 4 + (2 + 2) x 0.5 = 6, so depth 1 gives (6 + 2) x 1 = 8 and a top width of 6 +
    // 4 = 10.
    EXPECT_NEAR(g.area, 8.0, 1e-12);
    EXPECT_NEAR(g.wp, 6.0 + 2.0 * std::sqrt(5.0), 1e-5);
    EXPECT_NEAR(g.tw, 10.0, 1e-12);
    // Scour of 0.5 holding less than its slot (100 x 0.5 x 4): a rectangle 4 wide.
    movable_bed(*m, 1, -0.5f);
    // The slot holds 200, and 150 stays below it. The stored volume makes this choice, so the
    // section is the rectangle even though the depth passed in is 1.0.
    m->channel.CHAN_VOLUME(1) = 150.0;
    g = step_section(m->channel, 1, 1.0, true);
    EXPECT_NEAR(g.area, 4.0, 1e-12);
    EXPECT_NEAR(g.wp, 6.0, 1e-12);
    EXPECT_NEAR(g.tw, 4.0, 1e-12);
    CHAN_FLOW_DEPTH_UPDATE(m->channel, 1, true);
    EXPECT_NEAR(m->channel.CHAN_DEPTH(1), 150.0 / 400.0, 1e-12);
}

TEST(DepthFromVolume, FixedBedTrapezoidOfASedimentRunTakesTheFixedBedRule) {
    auto m = row_network({.elements = 1, .length = 100.0f});
    // The sediment flag is true but the element's own ISEDN is 0, so the scour of 0.5 must be
    // ignored. Volume 600 over length 100 is area 6, and 4 d + 2 d^2 = 6 gives d = 1.
    movable_bed(*m, 0, -0.5f);
    m->channel.CHAN_VOLUME(1) = 600.0;
    CHAN_FLOW_DEPTH_UPDATE(m->channel, 1, true);
    EXPECT_NEAR(m->channel.CHAN_DEPTH(1), 1.0, 1e-9);
    EXPECT_FLOAT_EQ(m->channel.CHAN_TOP_WIDTH(1), 8.0f);
}

// Depth d of every shape turned into a volume by the hand formula of its
// section and back.
struct Inversion {
    // Becomes part of the test name, where GoogleTest accepts only letters, digits and underscores
    // and needs each name to be unique.
    const char* name;
    int shape;
    double depth;
    double area;   // area of the section at that depth, by hand
    // Relative to the depth: the power law at 1.5 may be off by 1.5e-6.
    double tolerance;
};

class DepthFromVolume : public ::testing::TestWithParam<Inversion> {};

TEST_P(DepthFromVolume, InvertsTheSectionArea) {
    const Inversion c = GetParam();
    auto m = row_network({.elements = 1, .length = 100.0f});
    switch (c.shape) {
        case SHAPE_TRAPEZOID: make_trapezoid(*m, 1, 4.0f, 2.0f, 2.0f, 3.0); break;
        case SHAPE_POWER_LAW: make_power_law(*m, 1); break;
        case SHAPE_NATURAL: make_natural(*m, 1); break;
        default: set_rectangle(*m, 1, 10.0f, 5.0); break;
    }
    ChannelState& ch = m->channel;
    // The factor 100 is the element length given to row_network above; the two must change
    // together.
    ch.CHAN_VOLUME(1) = c.area * 100.0;
    EXPECT_EQ(CHAN_FLOW_DEPTH_UPDATE(ch, 1, false), 0.0);
    EXPECT_NEAR(ch.CHAN_DEPTH(1), c.depth, c.tolerance * c.depth) << c.name;
}

// Each depth lies below its shape's bank full. The natural cases test interpolation: 1.25 is
// midway between the levels at 1.0 and 1.5 (areas 10 and 15), and 0.2 lies under the first level
// at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DepthFromVolume,
    ::testing::Values(Inversion{"rectangle", SHAPE_RECTANGLE, 2.0, 20.0, 1e-9},
                      Inversion{"trapezoid", SHAPE_TRAPEZOID, 1.0, 6.0, 1e-9},
                      Inversion{"trapezoid_deeper", SHAPE_TRAPEZOID, 2.5, 4.0 * 2.5 + 2.0 * 2.5 * 2.5, 1e-9},
                      Inversion{"power_law", SHAPE_POWER_LAW, 1.5, 4.5, 1e-6},
                      Inversion{"natural_between_levels", SHAPE_NATURAL, 1.25, 12.5, 1e-9},
                      Inversion{"natural_below_first_level", SHAPE_NATURAL, 0.2, 2.0, 1e-9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DepthFromVolume, RectangleAtVolumeZeroHasItsBottomWidth) {
    auto m = row_network({.elements = 1});
    ChannelState& ch = m->channel;
    ch.CHAN_VOLUME(1) = 0.0;
    CHAN_FLOW_DEPTH_UPDATE(ch, 1, false);
    EXPECT_EQ(ch.CHAN_DEPTH(1), 0.0);
    EXPECT_FLOAT_EQ(ch.CHAN_TOP_WIDTH(1), 10.0f);
    // With no water the walls add nothing, so the perimeter equals the bottom width of 10 and does
    // not drop to zero.
    EXPECT_FLOAT_EQ(ch.CHAN_WETTED_PERIMETER(1), 10.0f);
}

TEST(DepthFromVolume, TrapezoidAboveBankFullRisesOnItsSurfaceArea) {
    auto m = row_network({.elements = 1, .length = 100.0f});
    make_trapezoid(*m, 1, 4.0f, 2.0f, 2.0f, 1.0);
    ChannelState& ch = m->channel;
    // Bank-full volume 600, surface 8 x 100: 400 more raise the water 0.5.
    ch.CHAN_VOLUME(1) = 1000.0;
    CHAN_FLOW_DEPTH_UPDATE(ch, 1, false);
    EXPECT_NEAR(ch.CHAN_DEPTH(1), 1.5, 1e-12);
    EXPECT_FLOAT_EQ(ch.CHAN_TOP_WIDTH(1), 8.0f);
    // The same section and depth as in the step_section test above bank full, so both ways of
    // forming the perimeter have to agree.
    EXPECT_NEAR(ch.CHAN_WETTED_PERIMETER(1), 4.0 + 2.0 * std::sqrt(1.5 * 1.5 + 9.0) + 1.0, 1e-5);
}

TEST(DepthFromVolume, NegativeVolumeOfEveryShapeBecomesEmptyAndIsBooked) {
    for (int shape : {SHAPE_RECTANGLE, SHAPE_POWER_LAW, SHAPE_TRAPEZOID, SHAPE_NATURAL}) {
        // A fresh model for each shape keeps the booked volumes of one pass out of the next.
        auto m = row_network({.elements = 1});
        if (shape == SHAPE_TRAPEZOID) make_trapezoid(*m, 1, 4.0f, 2.0f, 2.0f, 3.0);
        if (shape == SHAPE_POWER_LAW) make_power_law(*m, 1);
        if (shape == SHAPE_NATURAL) make_natural(*m, 1);
        ChannelState& ch = m->channel;
        ch.CHAN_VOLUME(1) = -3.0;
        m->balance.CHAN_INFLOW_VOLUME = 0.0;
        m->driver.STARTING_WS_VOLUME = 10.0;
        // The call for the whole model is needed here, since the booking goes to the balance and
        // driver, which CHAN_FLOW_DEPTH_UPDATE does not receive.
        channel_depths_from_volumes(*m);
        EXPECT_EQ(ch.CHAN_DEPTH(1), 0.0) << shape;
        EXPECT_EQ(ch.CHAN_VOLUME(1), 0.0) << shape;
        // A negative base raised to a fractional power gives NaN, which the power law would meet
        // if the volume were not cleared first.
        EXPECT_FALSE(std::isnan(ch.CHAN_WETTED_PERIMETER(1))) << shape;
        EXPECT_DOUBLE_EQ(m->balance.CHAN_INFLOW_VOLUME, 3.0) << shape;
        EXPECT_DOUBLE_EQ(m->driver.STARTING_WS_VOLUME, 13.0) << shape;
    }
}

TEST(DepthFromVolume, UnknownShapeIsLeftUnchanged) {
    auto m = row_network({.elements = 1, .depth = 1.25});
    ChannelState& ch = m->channel;
    ch.CHAN_SHAPE(1) = 7;
    // As a rectangle this volume would stand 5 deep, so a depth still at 1.25 shows that no
    // shape's rule was applied.
    ch.CHAN_VOLUME(1) = 5000.0;
    CHAN_FLOW_DEPTH_UPDATE(ch, 1, false);
    EXPECT_EQ(ch.CHAN_DEPTH(1), 1.25);
}

TEST(Xarea, BankFullBetweenLastLevelAndBankFullAndEmpty) {
    auto m = row_network({.elements = 1, .length = 100.0f});
    make_natural(*m, 1);
    const ChannelState& ch = m->channel;
    // Exactly bank full: vertical walls, bank-full perimeter.
    AreaLookup a = XAREA(ch, 1, 3000.0);
    EXPECT_DOUBLE_EQ(a.depth, 3.0);
    EXPECT_DOUBLE_EQ(a.wp, 16.0);
    EXPECT_DOUBLE_EQ(a.tw, 10.0);
    // Area 25 lies between level 4 (area 20) and bank full (30): the depth
    // follows the surface area down from bank full, the perimeter half way.
    a = XAREA(ch, 1, 2500.0);
    EXPECT_DOUBLE_EQ(a.depth, 3.0 - 500.0 / 1000.0);
    // 14 is the perimeter at level 4 and 16 the one at bank full, so the result is 15.
    EXPECT_DOUBLE_EQ(a.wp, 16.0 - 0.5 * (16.0 - 14.0));
    EXPECT_DOUBLE_EQ(a.area, 25.0);
    a = XAREA(ch, 1, 0.0);
    EXPECT_EQ(a.depth, 0.0);
    EXPECT_EQ(a.area, 0.0);
    // Unlike the empty rectangle above, an empty natural section has no perimeter and no top
    // width.
    EXPECT_EQ(a.wp, 0.0);
    EXPECT_EQ(a.tw, 0.0);
}

}  // namespace
}  // namespace rivula::channel::test
