// A channel that fills to its banks in a whole run: the valley's inflow
// element (grid element 21, ground 999.85 ft) becomes a trapezoid of bottom
// width 20 ft, bank-full depth 2 ft, length 150 ft and side slopes 2 + 2, and
// the supply rating at its inflow is raised to 120 tons/day per cfs, more than
// the flow carries on. The channel fills, turns into a rectangle of its top
// width and passes further deposit to its bank cell in layers; every cubic
// foot supplied is still found in the beds, the channel accounts or the
// outflow.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "channel_sediment_valley.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

constexpr int FILL_CELL = 21;

// The channel element's state at the end of the accepted step in which it filled.
struct FillMoment {
    bool seen = false;
    double time = 0.0;
    float bed = 0.0f;
    float width = 0.0f;
    int shape = -1;
    double bankfull = 0.0;
    int freeboard = -1;
    double account = 0.0;      // CHAN_SED_VOLUME, ft3 of sediment
    double bank_ground = 0.0;  // CELL_ELEV of the bank cell
};

// A layer of 0.5 ft over the filled channel's 28 ft x 150 ft raises the bank
// cell's 18,300 ft2 by 0.5 x 4200 / 18300 = 0.1148 ft; the floodplain's own
// bed changes of one step are far smaller.
constexpr double LAYER_RISE_FT = 0.5 * 28.0 * 150.0 / 18300.0;

class FillWatch : public DefaultHooks {
public:
    FillMoment fill;
    int bank_passes = 0;  // accepted steps after the fill in which the bank cell rose by a whole layer

    void CHAN_FLOW_DEPTH_UPDATE(Model& m) override {
        DefaultHooks::CHAN_FLOW_DEPTH_UPDATE(m);
        const int e = m.channel.CHAN_ELEMENT_OF_CELL(FILL_CELL);
        const double ground = m.grid.CELL_ELEV(FILL_CELL);
        if (fill.seen && ground - last_ground_ > 0.9 * LAYER_RISE_FT) ++bank_passes;
        last_ground_ = ground;
        if (fill.seen || m.sediment.CHAN_FILLED(e) != 1) return;
        fill.seen = true;
        fill.time = m.clock.TIME;
        fill.bed = m.channel.CHAN_BED_ELEV(e);
        fill.width = m.channel.CHAN_WIDTH(e);
        fill.shape = m.channel.CHAN_SHAPE(e);
        fill.bankfull = m.channel.CHAN_BANKFULL_DEPTH(e);
        fill.freeboard = m.sediment.SED_CELL_FREEBOARD(FILL_CELL);
        fill.account = m.channel.CHAN_SED_VOLUME(e);
        fill.bank_ground = m.grid.CELL_ELEV(FILL_CELL);
    }

private:
    double last_ground_ = 0.0;
};

TEST(ChannelSedimentFilling, AChannelFillsToItsBanksAndPassesTheRestToItsBankCell) {
    ProjectDir dir;
    testing::write_channel_sediment_valley(dir, false, false);
    std::string chan = dir.read("CHAN.DAT");
    ASSERT_TRUE(testing::replace_first(chan, "R 21 0.035 60.000 5.000 150.000\n", "T 21 0.035 20.000 2.000 150.000 2.0 2.0\n"));
    dir.write("CHAN.DAT", chan);
    std::string sed = dir.read("SED.DAT");
    ASSERT_TRUE(testing::replace_first(sed, "S 21 1 1.0 1.0\n", "S 21 1 120.0 1.0\n"));
    dir.write("SED.DAT", sed);

    auto m = testing::model_for(dir);
    m->input.check.set_echo(nullptr);
    ui::ScriptedUi ui;
    FillWatch hooks;
    ASSERT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const int e = m->channel.CHAN_ELEMENT_OF_CELL(FILL_CELL);
    const SedimentState& s = m->sediment;
    const double solid = 1.0 - s.SED_POROSITY;

    // The channel filled during the run. At that step, by hand: the bed is set
    // to the top of bank D = (999.85 - 2) + 2 ft (single precision), give or
    // take the trace the exchange with the bank cell moves in the same step;
    // the channel becomes a rectangle of the trapezoid's top width
    // 20 + (2 + 2) x 2 = 28 ft with a bank-full depth of 0.5 ft; the bed lies
    // within 1 ft of the top of bank (the freeboard flag 2); the bank cell took
    // the deposit above the top of bank and stands above its starting ground.
    ASSERT_TRUE(hooks.fill.seen);
    EXPECT_EQ(s.CHAN_FILLED(e), 1);
    const float D = static_cast<float>(999.85 - 2.0) + 2.0f;
    EXPECT_NEAR(hooks.fill.bed, D, 0.001);
    EXPECT_EQ(hooks.fill.shape, 0);
    EXPECT_EQ(hooks.fill.width, 28.0f);
    EXPECT_EQ(hooks.fill.bankfull, 0.5);
    EXPECT_EQ(hooks.fill.freeboard, 2);
    EXPECT_GT(hooks.fill.bank_ground, s.CELL_ELEV_INITIAL(FILL_CELL));

    // After the fill the deposit kept coming: the bank cell took it in layers,
    // and the flag still marks the channel as full.
    EXPECT_GE(hooks.bank_passes, 1);
    EXPECT_EQ(s.SED_CELL_FREEBOARD(FILL_CELL), 2);
    // The filled channel is a rectangle of 28 ft x 150 ft: whatever its bed
    // gained or lost since the fill (deposit, layers passed on, exchange) is
    // its account's change, bed height x 4200 ft2 x the solid share. Single
    // precision beds round by about 1e-4 ft a step.
    const double bed_gain = (m->channel.CHAN_BED_ELEV(e) - hooks.fill.bed) * 28.0 * 150.0 * solid;
    const double account_gain = m->channel.CHAN_SED_VOLUME(e) - hooks.fill.account;
    EXPECT_NEAR(account_gain, bed_gain, 0.002 * std::fabs(account_gain) + 5.0);
    // The filled channel keeps a depth below its banks: the layers it passed
    // on lowered its bed and deepened it by as much, and deposit that reaches
    // the banks leaves no depth, never a negative one.
    EXPECT_GE(m->channel.CHAN_BANKFULL_DEPTH(e), 0.0);
    EXPECT_LE(m->channel.CHAN_BANKFULL_DEPTH(e), 0.5 + 0.5 * hooks.bank_passes + 1e-6);

    // Every cubic foot supplied is in the floodplain beds (the bank cell's
    // layers included), the channel accounts or gone through the outflow nodes.
    double channels = 0.0;
    for (int k = 1; k <= m->channel.CHAN_ELEMENT_COUNT; ++k) channels += m->channel.CHAN_SED_VOLUME(k);
    ASSERT_GT(s.SED_INFLOW_VOLUME, 0.0);
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, testing::sediment_bed_volume(*m) + channels + s.SED_OUTFLOW_VOLUME,
                1e-9 * s.SED_INFLOW_VOLUME);
    // The closing block of "SUMMARY.OUT" books the layers to the floodplain and
    // finds no error (printed to 0.001 ft3).
    const double error = testing::number_after(dir.read("SUMMARY.OUT"),
                                               "SEDIMENT TRANSPORT VOLUME CONSERVATION ERROR (INCLUDES OUTFLOW):");
    EXPECT_NEAR(error, 0.0, 0.0005) << dir.read("SUMMARY.OUT");
}

}  // namespace
}  // namespace rivula::driver
