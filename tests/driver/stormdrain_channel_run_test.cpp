// A storm drain discharging into a channel, run end to end (fixture
// stormdrain_channel): the ponded inflow drains through the inlet and the pipe
// and leaves the outfall into a closed channel of two elements. Both balances
// close at every step, and the channel holds its starting water plus what the
// outfall released, as the mass balance reports it.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

constexpr double SD_CHANNEL_SQFT_PER_ACRE = 43560.0;

// The worst relative volume error of the run and of the channel, seen at each
// accepted step's bookkeeping.
class SdChannelWatch : public DefaultHooks {
public:
    double worst_error_fraction = 0.0;
    double worst_channel_error = 0.0;
    int steps_seen = 0;

    void cumulative_volumes(Model& m, bool applied) override {
        if (m.driver.TOTAL_STEP_COUNT > 0 && m.balance.VOL_INFLOW > 0.0) {
            worst_error_fraction =
                std::max(worst_error_fraction, std::fabs(m.driver.VOLUME_ERROR) / m.balance.VOL_INFLOW);
            worst_channel_error = std::max(worst_channel_error, m.channel.CHAN_VOLUME_ERROR);
            ++steps_seen;
        }
        DefaultHooks::cumulative_volumes(m, applied);
    }
};

TEST(StormDrainChannelRun, TheOutfallFillsTheChannelAndBothBalancesClose) {
    ProjectDir dir;
    dir.copy_fixture("stormdrain_channel");
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    SdChannelWatch hooks;
    ui::ScriptedUi ui;
    // One thread: a two-element channel gains nothing from more.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const int status = run_model(*m, ui, hooks);
    omp_set_num_threads(threads);
    ASSERT_EQ(status, EXIT_COMPLETED) << dir.read("ERROR.CHK") << dir.read("STORMDRAIN_ERROR.CHK");
    ASSERT_EQ(m->channel.CHAN_ELEMENT_COUNT, 2);

    EXPECT_GT(hooks.steps_seen, 100);
    EXPECT_LT(hooks.worst_error_fraction, 1e-9);
    EXPECT_LE(hooks.worst_channel_error, 1e-9) << m->driver.CHAN_BALANCE_ERROR;
    EXPECT_LE(m->driver.VOLUME_ERROR_FRACTION, 1e-9) << m->driver.VOLUME_ERROR;
    EXPECT_LE(m->channel.CHAN_VOLUME_ERROR, 1e-9) << m->driver.CHAN_BALANCE_ERROR;

    // Mass balance (acre-ft): the inlet took the 10 cfs inflow for 2 h (72,000 ft3)
    // less what the two wet cells hold. The outfall is held at a fixed stage above
    // the pipe crown, so it first fills the empty pipe with channel water and then
    // releases what the inlet takes: its net release is what the inlet took less
    // what the 2-ft pipe of 1000 ft keeps at the end (at most pi x 1000 = 3,142
    // ft3), all of it on the surface.
    const std::string summary = dir.read("SUMMARY.OUT");
    const double taken = testing::number_after(summary, "SURFACE TO STORM DRAIN SYSTEM THROUGH INLETS");
    const double released = testing::number_after(summary, "STORM DRAIN TO SURFACE THROUGH OUTFALLS");
    const double entered = testing::number_after(summary, "SURFACE TO STORM DRAIN THROUGH OUTFALLS");
    const double held = (m->floodplain.OVR_DEPTH(1) + m->floodplain.OVR_DEPTH(2)) * 10000.0 / SD_CHANNEL_SQFT_PER_ACRE;
    EXPECT_NEAR(taken, 72000.0 / SD_CHANNEL_SQFT_PER_ACRE - held, 0.002) << summary;
    const double net = released - entered;
    EXPECT_LE(net, taken + 0.001) << summary;  // the report prints three decimals
    EXPECT_GE(net, taken - 3142.0 / SD_CHANNEL_SQFT_PER_ACRE - 0.001) << summary;
    EXPECT_EQ(testing::number_after(summary, "STORM DRAIN OUTFALL (OFF SYSTEM)"), 0.0) << summary;

    // The released water lies in the channel: it started 1 ft deep in two
    // elements of 60 ft x 100 ft (12,000 ft3), is closed, and stays below its
    // banks, so nothing reached the floodplain of the outfall's cell.
    double channel_volume = 0.0;
    for (int e = 1; e <= m->channel.CHAN_ELEMENT_COUNT; ++e) channel_volume += m->channel.CHAN_VOLUME(e);
    const double rise = (channel_volume - 12000.0) / SD_CHANNEL_SQFT_PER_ACRE;
    EXPECT_NEAR(rise, net, 0.001) << summary;
    EXPECT_EQ(m->floodplain.OVR_DEPTH(4), 0.0);
    EXPECT_EQ(m->floodplain.OVR_DEPTH(5), 0.0);
    // The channel balance's storm-drain terms are the same water, and its last
    // "CHVOLUME.OUT" line shows them (F12.2 columns 9 and 10).
    const StormDrainState& sd = m->stormdrain;
    EXPECT_GT(sd.SWMM_INFLOW_VOLUME, 0.0);
    EXPECT_NEAR(sd.SWMM_RETURN_VOLUME - sd.SWMM_INFLOW_VOLUME, rise, 1e-9);
    const std::string chvolume = dir.read("CHVOLUME.OUT");
    std::istringstream last(chvolume.substr(chvolume.rfind('\n', chvolume.size() - 2) + 1));
    std::vector<double> columns;
    for (double v; last >> v;) columns.push_back(v);
    ASSERT_EQ(columns.size(), 11u) << chvolume;
    EXPECT_NEAR(columns[8], entered, 0.006) << chvolume;
    EXPECT_NEAR(columns[9], released, 0.006) << chvolume;

    // "SWMMOUTFIN.OUT" names the outfall's channel element.
    EXPECT_NE(dir.read("SWMMOUTFIN.OUT").find("CHANNEL ELEMENT:          1"), std::string::npos)
        << dir.read("SWMMOUTFIN.OUT");
}

}  // namespace
}  // namespace rivula::driver
