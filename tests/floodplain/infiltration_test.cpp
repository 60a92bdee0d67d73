// Infiltration: the loss of each method, which cells infiltrate, and the
// booking of exactly the volume each cell loses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "floodplain/infiltration.h"

namespace rivula::floodplain {
namespace {

TEST(GreenAmpt, DryFrontWithoutHeadTakesTheConductivity) {
    // F = 0 and (h + suction) x deficit = 0: the loss is K x dt exactly
    EXPECT_DOUBLE_EQ(green_ampt_loss(2e-6, 30.0, 0.0, 0.0, 0.3, 0.0), 6e-5);
    EXPECT_DOUBLE_EQ(green_ampt_loss(2e-6, 30.0, 0.5, 0.2, 0.0, 0.0), 6e-5);
}

TEST(GreenAmpt, StepLossSolvesTheMidpointRateEquation) {
    // L = K dt (1 + M / (F + L / 2)) with M = (h + suction) x deficit
    const double K = 3e-6, dt = 60.0, h = 0.05, psi = 0.3, dtheta = 0.25, F = 0.02;
    const double L = green_ampt_loss(K, dt, h, psi, dtheta, F);
    const double M = (h + psi) * dtheta;
    EXPECT_NEAR(L, K * dt * (1.0 + M / (F + L / 2.0)), 1e-15);
    EXPECT_GT(L, K * dt);
}

TEST(ScsAndHorton, RatioAndRate) {
    EXPECT_DOUBLE_EQ(scs_ratio(0.5, 0.1), 0.8);
    EXPECT_EQ(scs_ratio(0.001, 0.0), 0.0);   // a retention of 0.001 ft or less gives no factor
    EXPECT_LE(scs_ratio(0.5, 0.6), 0.0);     // past the retention the SCS loss stops
    // rate = fc + (f0 - fc) E, E = exp(-3600 k (time - t0))
    EXPECT_DOUBLE_EQ(horton_rate(3.0, 0.5, 0.0, 5.0, 0.0), 3.0);
    EXPECT_DOUBLE_EQ(horton_rate(3.0, 0.5, 1e-3, 2.0, 1.0), 0.5 + 2.5 * std::exp(-3.6));
    EXPECT_DOUBLE_EQ(horton_rate(3.0, 0.5, 1e-3, 4.0, 4.0), 3.0);  // rain in the step: the decay restarts
}

// A strip of cells with their infiltration tables.
struct Cells {
    std::size_t n;
    std::vector<double> depth, area, elev, infil_area, pervious, K, psi, deficit, S, ratio, rain, rain_in, cum_rain,
        f0, fc, decay, t0, cum, cum_vol, loss, loss_raw, infil_depth;
    std::vector<float> wse, soil;
    std::vector<int> outflow, no_infil, stop;

    explicit Cells(std::size_t count)
        : n(count), depth(count, 0.5), area(count, 100.0), elev(count, 10.0), infil_area(count, 100.0),
          pervious(count, 1.0), K(count, 1e-5), psi(count, 0.3), deficit(count, 0.3), S(count, 0.0),
          ratio(count, 0.0), rain(count, 0.0), rain_in(count, 0.0), cum_rain(count, 0.0), f0(count, 0.0),
          fc(count, 0.0), decay(count, 0.0), t0(count, 0.0), cum(count, 0.0), cum_vol(count, 0.0), loss(count, 0.0),
          loss_raw(count, 0.0), infil_depth(count, 0.0), wse(count, 10.5f), soil(count, 100.0f), outflow(count, 0),
          no_infil(count, 0), stop(count, 0) {}

    InfilView view() {
        InfilView v;
        v.OVR_DEPTH = depth;
        v.OVR_WSE = wse;
        v.CELL_ELEV = elev;
        v.OVR_SURFACE_AREA = area;
        v.OVR_OUTFLOW_NODE = outflow;
        v.OVR_NO_INFIL = no_infil;
        v.INFIL_AREA = infil_area;
        v.INFIL_PERVIOUS_FRACTION = pervious;
        v.INFIL_K = K;
        v.INFIL_SUCTION = psi;
        v.INFIL_MOISTURE_DEFICIT = deficit;
        v.SOIL_DEPTH = soil;
        v.INFIL_STOP = stop;
        v.INFIL_DEPTH = infil_depth;
        v.INFIL_RAIN_CUM = S;
        v.INFIL_SCS_RATIO = ratio;
        v.RAIN_STEP_DEPTH = rain;
        v.RAIN_STEP_DEPTH_IN = rain_in;
        v.RAINCELL_CUM_DEPTH = cum_rain;
        v.HORTON_F0 = f0;
        v.HORTON_FC = fc;
        v.HORTON_DECAY = decay;
        v.HORTON_T0 = t0;
        v.INFIL_CUM = cum;
        v.INFIL_CUM_VOLUME = cum_vol;
        v.INFIL_FP_STEP_LOSS = loss;
        v.INFIL_STEP_LOSS = loss_raw;
        return v;
    }
};

TEST(Infilov, GreenAmptCellAtTheToleranceOnlyInfiltratesWithRainUnderMethod3) {
    Cells c(1);
    c.depth[0] = 0.01;
    InfilParams p;
    p.TOL = 0.01;
    p.DT = 10.0;
    p.INFMETHOD = 1;
    EXPECT_EQ(INFILOV(0, c.view(), p), 0.0);
    p.INFMETHOD = 3;
    EXPECT_EQ(INFILOV(0, c.view(), p), 0.0);
    c.rain[0] = 2e-6;  // rain of more than 1e-6 in the step
    EXPECT_GT(INFILOV(0, c.view(), p), 0.0);
    c.deficit[0] = 0.0;  // no deficit: no Green-Ampt call at all
    EXPECT_EQ(INFILOV(0, c.view(), p), 0.0);
}

TEST(Infiltrate, LossNeverExceedsTheWaterAndADryCellLosesNothing) {
    Cells c(2);
    c.depth = {1e-4, 0.0};
    c.K = {1e-3, 1e-3};  // large conductivity: the loss before the cap exceeds the water
    InfilParams p;
    p.INFMETHOD = 1;
    p.DT = 60.0;
    infiltrate_cells(c.view(), p);
    EXPECT_EQ(c.depth[0], 0.0);
    EXPECT_DOUBLE_EQ(c.loss[0], 1e-4);           // the cell's former depth is the step's loss
    EXPECT_DOUBLE_EQ(c.cum_vol[0], 100.0 * 1e-4);
    EXPECT_GT(c.loss_raw[0], 1e-4);
    EXPECT_EQ(c.loss[1], 0.0);
    EXPECT_EQ(c.cum_vol[1], 0.0);
    EXPECT_FLOAT_EQ(c.wse[0], 10.0f);
}

TEST(Infiltrate, BooksExactlyTheVolumeEachCellLoses) {
    // method 1 with an impervious part; method 3 with an SCS retention; method 2; method 4
    for (int method : {1, 2, 3, 4}) {
        Cells c(3);
        c.infil_area = {60.0, 100.0, 0.0005};  // 40 % impervious, all pervious, no infiltration area
        c.S = {0.4, 0.4, 0.4};
        c.rain = {0.002, 0.002, 0.002};
        c.rain_in = {0.024, 0.024, 0.024};
        c.f0 = {2.0, 2.0, 2.0};
        c.fc = {0.5, 0.5, 0.5};
        InfilParams p;
        p.INFMETHOD = method;
        p.DT = 30.0;
        p.TIME = 1.0;
        const std::vector<double> before = c.depth;
        infiltrate_cells(c.view(), p);
        for (std::size_t i = 0; i < 3; ++i) {
            const double lost = c.area[i] * (before[i] - c.depth[i]);
            EXPECT_NEAR(c.cum_vol[i], lost, 1e-12 * c.area[i]) << "method " << method << " cell " << i + 1;
            EXPECT_FLOAT_EQ(c.wse[i], static_cast<float>(c.elev[i] + c.depth[i]));
        }
        if (method == 1 || method == 3) {
            EXPECT_GT(c.cum_vol[0], 0.0);
            EXPECT_EQ(c.cum_vol[2], 0.0) << "an infiltration area of 0.001 or less takes no loss";
        } else {
            EXPECT_GT(c.cum_vol[2], 0.0);
        }
    }
}

TEST(Infiltrate, ScsLossIsTheCurveNumberRateOfTheStepRain) {
    Cells c(1);
    c.S = {0.5};
    c.cum = {0.1};
    c.rain = {0.01};
    c.rain_in = {0.12};
    InfilParams p;
    p.INFMETHOD = 2;
    p.DT = 60.0;
    infiltrate_cells(c.view(), p);
    // (1 - F / S)^2 x rain = 0.64 x 0.01
    EXPECT_DOUBLE_EQ(c.loss[0], 0.0064);
    EXPECT_DOUBLE_EQ(c.ratio[0], 0.8);

    // metric runs compare the retention (kept in feet) with metres
    Cells m(1);
    m.S = {0.5};
    m.cum = {0.1};
    m.rain = {0.01};
    p.UNITS_SWITCH = 1;
    infiltrate_cells(m.view(), p);
    const double S = 0.5 / static_cast<double>(3.281f);
    EXPECT_DOUBLE_EQ(m.ratio[0], 1.0 - 0.1 / S);
}

TEST(Infiltrate, HortonLossOfTheStepInBothUnitSystems) {
    Cells c(1);
    c.f0 = {3.0};
    c.fc = {1.0};
    c.decay = {1e-4};
    c.t0 = {0.0};
    InfilParams p;
    p.INFMETHOD = 4;
    p.DT = 36.0;
    p.TIME = 2.0;
    infiltrate_cells(c.view(), p);
    const double rate = 1.0 + 2.0 * std::exp(-0.72);  // inches per hour
    EXPECT_DOUBLE_EQ(c.loss[0], rate * 36.0 / 43200.0);
    Cells m(1);
    m.f0 = {3.0};
    m.fc = {1.0};
    m.decay = {1e-4};
    p.UNITS_SWITCH = 1;
    infiltrate_cells(m.view(), p);
    EXPECT_DOUBLE_EQ(m.loss[0], rate * 36.0 / 43200.0 / static_cast<double>(3.281f));
}

TEST(Infiltrate, FullSoilColumnStopsTheCell) {
    Cells c(1);
    c.soil = {0.01f};
    c.cum_vol = {100.0 * 0.3 * 0.0099};  // just below a full column
    c.K = {1e-4};
    InfilParams p;
    p.INFMETHOD = 1;
    p.DT = 60.0;
    p.INFIL_DEPTH_SWITCH = 1;
    infiltrate_cells(c.view(), p);
    EXPECT_GE(c.infil_depth[0], static_cast<double>(0.01f));
    EXPECT_EQ(c.stop[0], 1);
    const double depth = c.depth[0];
    infiltrate_cells(c.view(), p);
    EXPECT_EQ(c.depth[0], depth);  // a stopped cell infiltrates no more
    EXPECT_EQ(c.loss[0], 0.0);
}

TEST(Infiltrate, GriddedRainFallenSoFarIsNettedInModelUnits) {
    // method 3 with gridded rain: 2.4 inches fallen so far are 0.2 ft off the available depth
    Cells c(2);
    c.depth = {0.15, 0.5};
    c.cum_rain = {2.4, 2.4};
    c.K = {1e-2, 1e-2};
    InfilParams p;
    p.INFMETHOD = 3;
    p.DT = 60.0;
    p.RAINCELL_SWITCH = 1;
    infiltrate_cells(c.view(), p);
    EXPECT_EQ(c.loss[0], 0.0);                // nothing left after the netting
    EXPECT_DOUBLE_EQ(c.loss[1], 0.5 - 0.2);   // capped by the netted depth
}

TEST(Infiltrate, OutflowNodesSmallCellsAndCellsWithoutInfiltrationAreLeftAlone) {
    Cells c(3);
    c.outflow = {1, 0, 0};
    c.area = {100.0, 0.009, 100.0};
    c.no_infil = {0, 0, 1};
    InfilParams p;
    p.INFMETHOD = 1;
    p.DT = 60.0;
    infiltrate_cells(c.view(), p);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.depth[i], 0.5) << i;
        EXPECT_EQ(c.cum_vol[i], 0.0) << i;
    }
}

}  // namespace
}  // namespace rivula::floodplain

namespace rivula::floodplain {
namespace {

// Horton at its final rate, 0.5 in/h over 3600 s: 0.5 x 3600 / 43200 = 1/24 ft
// a step. Cell 1 is a gully cell (channel 1 ft deep over 200 ft2): its channel
// and its floodplain each lose 1/24 ft, the channel's volume 200 / 24 ft3 is
// booked apart; cell 2 is a street-gutter cell and does not infiltrate; cell 3
// is a gully cell whose channel holds only 0.01 ft: it gives that and no more.
TEST(Infiltrate, GullyChannelInfiltratesApartAndGuttersNot) {
    Cells c(3);
    c.f0 = {0.5, 0.5, 0.5};
    c.fc = {0.5, 0.5, 0.5};
    std::vector<int> kind = {1, 2, 1};
    std::vector<double> channel_area = {200.0, 40.0, 200.0};
    std::vector<double> channel_depth = {1.0, 0.3, 0.01};
    std::vector<double> cum_mc(3, 0.0), vol_mc(3, 0.0), loss_mc(3, 0.0);
    InfilView v = c.view();
    v.MULTCHN_FLAG = kind;
    v.MULTCHN_SURFACE_AREA = channel_area;
    v.MULTCHN_DEPTH = channel_depth;
    v.INFIL_CUM_MC = cum_mc;
    v.INFIL_CUM_VOLUME_MC = vol_mc;
    v.INFIL_STEP_LOSS_MC = loss_mc;
    InfilParams p;
    p.INFMETHOD = 4;
    p.DT = 3600.0;
    infiltrate_cells(v, p);
    const double L = 1.0 / 24.0;
    EXPECT_DOUBLE_EQ(channel_depth[0], 1.0 - L);
    EXPECT_DOUBLE_EQ(cum_mc[0], L);
    EXPECT_DOUBLE_EQ(vol_mc[0], 200.0 * L);
    EXPECT_DOUBLE_EQ(c.depth[0], 0.5 - L);
    EXPECT_DOUBLE_EQ(c.cum_vol[0], 100.0 * L);
    EXPECT_FLOAT_EQ(c.wse[0], static_cast<float>(10.0 + (1.0 - L)));  // a gully cell's surface is its channel's
    // the gutter cell keeps everything
    EXPECT_EQ(channel_depth[1], 0.3);
    EXPECT_EQ(c.depth[1], 0.5);
    EXPECT_EQ(c.cum_vol[1], 0.0);
    // a nearly empty channel gives what it has
    EXPECT_EQ(channel_depth[2], 0.0);
    EXPECT_DOUBLE_EQ(cum_mc[2], 0.01);
    EXPECT_DOUBLE_EQ(vol_mc[2], 200.0 * 0.01);
}

}  // namespace
}  // namespace rivula::floodplain
