// Storm-drain projects run end to end: the stormdrain_block fixture (a steady
// 10 cfs inflow ponds on the inlet cell and drains through a 2-ft pipe to an
// outfall on a lower cell) and a large pond draining through the full pipe.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/stormdrain_engine/engine.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

std::vector<std::string> sd_lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string sd_read_whole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every accepted step's volume error (seen at the start of the next step's
// bookkeeping) and the storm-drain state at each output interval.
class StormDrainWatch : public DefaultHooks {
public:
    double worst_error_fraction = 0.0;
    int steps_seen = 0;
    struct Interval {
        double time, pond_volume, network_storage;
    };
    std::vector<Interval> intervals;
    int pond_cell = 0;
    double pond_depth = 0.0;
    double initial_storage = 0.0;  // the network's water after the start call

    void initial_water(Model& m) override {
        DefaultHooks::initial_water(m);
        if (pond_cell == 0) return;
        initial_storage = m.stormdrain.SWMM_RPT_STORAGE;
        m.floodplain.OVR_DEPTH(pond_cell) = pond_depth;
        m.driver.STARTING_WS_VOLUME += pond_depth * m.floodplain.OVR_SURFACE_AREA(pond_cell);
    }
    void cumulative_volumes(Model& m, bool applied) override {
        if (m.driver.TOTAL_STEP_COUNT > 0 && m.balance.VOL_INFLOW > 0.0) {
            worst_error_fraction = std::max(worst_error_fraction, std::fabs(m.driver.VOLUME_ERROR) / m.balance.VOL_INFLOW);
            ++steps_seen;
        }
        DefaultHooks::cumulative_volumes(m, applied);
    }
    void interval_report(Model& m, ui::Ui& ui) override {
        if (pond_cell > 0) {
            intervals.push_back({m.clock.TIME,
                                 m.floodplain.OVR_DEPTH(pond_cell) * m.floodplain.OVR_SURFACE_AREA(pond_cell),
                                 m.stormdrain.SWMM_RPT_STORAGE});
        }
        DefaultHooks::interval_report(m, ui);
    }
};

int sd_run(Model& m, StormDrainWatch& hooks) {
    m.input.check.set_echo(nullptr);
    ui::ScriptedUi ui;
    return run_model(m, ui, hooks);
}

// A whole run of the project in dir whose model is not looked at afterwards.
int sd_run_dir(const ProjectDir& dir) {
    auto m = model_for(dir);
    StormDrainWatch hooks;
    return sd_run(*m, hooks);
}

TEST(StormDrainProject, TheBlockFixtureRunsWithItsReports) {
    ProjectDir dir;
    dir.copy_fixture("stormdrain_block");
    auto m = model_for(dir);
    StormDrainWatch hooks;
    ASSERT_EQ(sd_run(*m, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");

    // The balance closes at every step.
    EXPECT_GT(hooks.steps_seen, 100);
    EXPECT_LT(hooks.worst_error_fraction, 1e-9);

    // "SWMMQIN.OUT": the title, the inlet's section, the zero row and one row per
    // interval. Once the pond is steady the inlet takes the 10 cfs inflow.
    const auto fixture = testing::fixture_path("stormdrain_block");
    const std::vector<std::string> qin = sd_lines_of(dir.read("SWMMQIN.OUT"));
    const std::vector<std::string> qin_golden = sd_lines_of(sd_read_whole(fixture / "golden_SWMMQIN.OUT"));
    ASSERT_EQ(qin.size(), qin_golden.size()) << dir.read("SWMMQIN.OUT");
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(qin[k], qin_golden[k]) << k;
    for (std::size_t k = 5; k < qin.size(); ++k) {
        // Row: 5X F10.3 5X F12.3 15X F12.3.
        ASSERT_EQ(qin[k].size(), 59u) << qin[k];
        EXPECT_NEAR(std::stod(qin[k].substr(5, 10)), std::stod(qin_golden[k].substr(5, 10)), 0.0015) << qin[k];
        EXPECT_NEAR(std::stod(qin[k].substr(20, 12)), std::stod(qin_golden[k].substr(20, 12)), 0.01) << qin[k];
        EXPECT_EQ(qin[k].substr(32), qin_golden[k].substr(32)) << qin[k];  // no return flow
    }
    const std::vector<std::string> outfin = sd_lines_of(dir.read("SWMMOUTFIN.OUT"));
    const std::vector<std::string> outfin_golden = sd_lines_of(sd_read_whole(fixture / "golden_SWMMOUTFIN.OUT"));
    ASSERT_EQ(outfin.size(), outfin_golden.size()) << dir.read("SWMMOUTFIN.OUT");
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(outfin[k], outfin_golden[k]) << k;
    for (std::size_t k = 5; k < outfin.size(); ++k) {
        ASSERT_EQ(outfin[k].size(), 32u) << outfin[k];
        EXPECT_NEAR(std::stod(outfin[k].substr(20, 12)), std::stod(outfin_golden[k].substr(20, 12)), 0.02)
            << outfin[k];
    }
    EXPECT_FALSE(dir.exists("SWMMQIN.TMP"));
    EXPECT_FALSE(dir.exists("SWMMOUTFIN.TMP"));

    // The storm-drain block of the mass balance (acre-ft): the inlets took the
    // inflow (10 cfs for 2 h = 1.6529) less what the two wet cells hold; every
    // outfall is on the surface, nothing returned through the inlet.
    const std::string summary = dir.read("SUMMARY.OUT");
    const double taken = testing::number_after(summary, "SURFACE TO STORM DRAIN SYSTEM THROUGH INLETS");
    const double held = (m->floodplain.OVR_DEPTH(1) + m->floodplain.OVR_DEPTH(2)) * 10000.0 / 43560.0;
    EXPECT_NEAR(taken, 72000.0 / 43560.0 - held, 0.002) << summary;
    EXPECT_EQ(testing::number_after(summary, "STORM DRAIN OUTFALL (OFF SYSTEM)"), 0.0);
    EXPECT_EQ(testing::number_after(summary, "STORM DRAIN RETURN FLOW TO SURFACE THROUGH INLETS"), 0.0);
    EXPECT_NEAR(testing::number_after(summary, "STORM DRAIN MASS BALANCE (INFLOW - OUTFLOW + STORAGE)"), 0.0, 0.0005);
    // What the outfall released lies on its cell (cell 4, 100 ft x 100 ft; the
    // report left the totals in acre-ft).
    EXPECT_NEAR(m->stormdrain.SWMM_VOL_OUTFALL_OUT, m->floodplain.OVR_DEPTH(4) * 10000.0 / 43560.0, 1e-9);

    // The engine's own continuity; what the inlets took is what the engine
    // received at its inlet junctions (ft3; the report left the total in acre-ft).
    const std::string rpt = dir.read("swmm.RPT");
    EXPECT_LT(std::fabs(testing::number_after(rpt, "Continuity Error (%)")), 0.1);
    const double received = testing::number_after(rpt, "Wet Weather Inflow");
    EXPECT_NEAR(received, m->stormdrain.SWMM_VOL_INLETS * 43560.0, 1e-6 * received);
}

// A pond of 1,000,000 ft2 at 2 ft over an inlet (exchange code 98: the inlet
// keeps taking water while its node returns the excess) drains through the
// full 2-ft pipe (n 0.013, 1000 ft) to an outfall held at 95 ft. The junction
// starts full, so the pipe runs full from the start.
void write_pond_project(const ProjectDir& dir) {
    dir.write("CONT.DAT", "1.0 0.25 0 0 0\n0 0 0 0 0\n0 0 0 0 0 0 1\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    dir.write("TOLER.DAT", "0.004 0.0\nC 0.6\n");
    dir.write("TOPO.DAT", "0.0 0.0 100.0\n1000.0 0.0 120.0\n2000.0 0.0 90.0\n");
    dir.write("MANNINGS_N.DAT", "1 0.040\n2 0.040\n3 0.040\n");
    dir.write("SWMMRIVULA.DAT", "D 1 I1 3 20.0 10.0 0.5 3.0 98\n");
    dir.write("SWMMOUTF.DAT", "O1 3 1\n");
    // The network of the block fixture, its junction starting full to the rim.
    std::string inp = sd_read_whole(testing::fixture_path("stormdrain_block") / "SWMM.INP");
    const auto at = inp.find("I1 90 10 0 0 0");
    EXPECT_NE(at, std::string::npos);
    inp.replace(at, 14, "I1 90 10 10 0 0");
    dir.write("SWMM.INP", inp);
}

TEST(StormDrainProject, APondDrainsAtTheFullPipeManningDischarge) {
    ProjectDir dir;
    write_pond_project(dir);
    auto m = model_for(dir);
    StormDrainWatch hooks;
    hooks.pond_cell = 1;
    hooks.pond_depth = 2.0;
    ASSERT_EQ(sd_run(*m, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK") << dir.read("STORMDRAIN_ERROR.CHK");
    EXPECT_LT(hooks.worst_error_fraction, 1e-9);

    // Full pipe: K = 1.486 / 0.013 x pi x 1^2 x 0.5^(2/3) = 226.22 cfs; Q = K sqrt(dH / 1000)
    // between the pond surface (100 + depth) and the outfall head 95. What the pond
    // loses beyond the pipe flow fills the network (its storage in the engine's totals).
    const double k_full = 1.486 / 0.013 * std::numbers::pi * std::cbrt(0.25);
    ASSERT_EQ(hooks.intervals.size(), 4u);
    double before_time = 0.0, before_volume = 2.0e6, before_storage = hooks.initial_storage;
    EXPECT_GT(hooks.initial_storage, 0.0);
    for (const auto& iv : hooks.intervals) {
        const double seconds = 3600.0 * (iv.time - before_time);
        const double rate = (before_volume - iv.pond_volume - (iv.network_storage - before_storage)) / seconds;
        const double mean_surface = 100.0 + 0.5 * (before_volume + iv.pond_volume) / 1.0e6;
        const double manning = k_full * std::sqrt((mean_surface - 95.0) / 1000.0);
        EXPECT_NEAR(rate, manning, 0.02 * manning) << iv.time;
        before_time = iv.time;
        before_volume = iv.pond_volume;
        before_storage = iv.network_storage;
    }
    // The surcharged junction returned water to the pond, booked in both balances.
    const StormDrainState& sd = m->stormdrain;
    EXPECT_GT(sd.SWMM_VOL_RETURN, 0.0);
    EXPECT_GT(sd.SWMM_RETURN_SURFACE_VOLUME, 0.0);
}

// The block fixture with the backup switch on, run to `simul` hours (LGPLOT 1:
// a run over an existing snapshot continues it).
void sd_block_project(const ProjectDir& dir, const char* simul) {
    dir.write("CONT.DAT", std::string(simul) + " 0.5 1 0 1\n0 0 0 0 0\n0 0 0 0 0 0 1\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
}

TEST(StormDrainProject, AContinuedRunKeepsItsBalanceAndCarriesItsTotals) {
    ProjectDir whole;
    whole.copy_fixture("stormdrain_block");
    sd_block_project(whole, "2.0");
    auto a = model_for(whole);
    StormDrainWatch whole_hooks;
    ASSERT_EQ(sd_run(*a, whole_hooks), EXIT_COMPLETED) << whole.read("ERROR.CHK");

    ProjectDir parts;
    parts.copy_fixture("stormdrain_block");
    sd_block_project(parts, "1.0");
    ASSERT_EQ(sd_run_dir(parts), EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_TRUE(parts.exists("SWMMBINARY.OUT"));
    sd_block_project(parts, "2.0");
    auto c = model_for(parts);
    StormDrainWatch hooks;
    ASSERT_EQ(sd_run(*c, hooks), EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c->input.CONTINUE_SIMULATION, 1);
    EXPECT_GT(hooks.steps_seen, 100);
    EXPECT_LT(hooks.worst_error_fraction, 1e-9);
    // The totals went on from the stop: the continued run reports (nearly) what the
    // whole run does (acre-ft; the restarted pipe refills once, about 0.07 af).
    const double taken_whole = testing::number_after(whole.read("SUMMARY.OUT"), "SURFACE TO STORM DRAIN SYSTEM THROUGH INLETS");
    const double taken_parts = testing::number_after(parts.read("SUMMARY.OUT"), "SURFACE TO STORM DRAIN SYSTEM THROUGH INLETS");
    EXPECT_GT(taken_whole, 1.5);
    EXPECT_NEAR(taken_parts, taken_whole, 0.1);
}

TEST(StormDrainProject, ASnapshotWithoutTheStormDrainFileIsRefused) {
    for (const bool cut : {false, true}) {
        ProjectDir dir;
        dir.copy_fixture("stormdrain_block");
        sd_block_project(dir, "0.5");
        ASSERT_EQ(sd_run_dir(dir), EXIT_COMPLETED) << dir.read("ERROR.CHK");
        ASSERT_TRUE(dir.exists("SWMMBINARY.OUT"));
        if (cut) {
            // Cut short: the records end part-way.
            const std::string bytes = sd_read_whole(dir.file("SWMMBINARY.OUT"));
            std::ofstream(dir.file("SWMMBINARY.OUT"), std::ios::binary | std::ios::trunc) << bytes.substr(0, 20);
        } else {
            std::filesystem::remove(dir.file("SWMMBINARY.OUT"));
        }
        sd_block_project(dir, "1.0");
        auto again = model_for(dir);
        StormDrainWatch hooks;
        EXPECT_EQ(sd_run(*again, hooks), EXIT_RUN_ERROR) << cut;
        EXPECT_EQ(again->driver.TOTAL_STEP_COUNT, 0) << cut;
        EXPECT_EQ(again->stormdrain.SWMM_VOL_INLETS, 0.0) << cut;  // nothing restored
        const std::string chk = dir.read("ERROR.CHK");
        EXPECT_NE(chk.find("SWMMBINARY.OUT"), std::string::npos) << chk;
    }
}

// With the outfall off the system (switch 0) the storm drain's outflow leaves the
// grid: the off-system line shows what the engine discharged, about what the
// inlet took (acre-ft).
TEST(StormDrainProject, AnOutfallOffTheSystemShowsTheEnginesOutflow) {
    ProjectDir dir;
    dir.copy_fixture("stormdrain_block");
    dir.write("SWMMOUTF.DAT", "O1 4 0\n");
    auto m = model_for(dir);
    StormDrainWatch hooks;
    ASSERT_EQ(sd_run(*m, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");
    EXPECT_LT(hooks.worst_error_fraction, 1e-9);
    EXPECT_EQ(m->floodplain.OVR_DEPTH(4), 0.0);  // nothing reached the outfall's cell
    const std::string summary = dir.read("SUMMARY.OUT");
    const double taken = testing::number_after(summary, "SURFACE TO STORM DRAIN SYSTEM THROUGH INLETS");
    const double off = testing::number_after(summary, "STORM DRAIN OUTFALL (OFF SYSTEM)");
    EXPECT_GT(taken, 1.5);
    EXPECT_NEAR(off, taken, 0.05) << summary;  // less what the pipe holds, about 0.04
    EXPECT_EQ(testing::number_after(summary, "STORM DRAIN TO SURFACE THROUGH OUTFALLS"), 0.0);
}

// The same block in metric units: 30 m cells, 0.3 m3/s for two hours; the
// engine still works in feet ("SWMM.INP": rim 328.084 ft = 100 m, outfall
// held at 311.68 ft = 95 m, a 2-ft pipe of 300 ft).
TEST(StormDrainProject, TheMetricBlockReportsCubicMetres) {
    ProjectDir dir;
    dir.write("CONT.DAT", "2.0 0.5 0 1 0\n0 0 0 0 0\n0 0 0 0 0 0 1\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    dir.write("TOLER.DAT", "0.001 0.0\nC 0.6\n");
    dir.write("TOPO.DAT", "0.0 0.0 101.0\n30.0 0.0 100.0\n60.0 0.0 120.0\n90.0 0.0 90.0\n");
    dir.write("MANNINGS_N.DAT", "1 0.040\n2 0.040\n3 0.040\n4 0.040\n");
    dir.write("INFLOW.DAT", "0 0\nF 0 1\nH 0.0 0.3\nH 10.0 0.3\n");
    dir.write("SWMMRIVULA.DAT", "D 2 I1 3 6.0 1.0 0.15 1.66 0\n");
    dir.write("SWMMOUTF.DAT", "O1 4 1\n");
    dir.write("SWMM.INP",
              "[OPTIONS]\nFLOW_UNITS CFS\nROUTING_STEP 5\n[JUNCTIONS]\nI1 300 28.084 0 0 0\n[OUTFALLS]\n"
              "O1 288.7 FIXED 311.68 NO\n[CONDUITS]\nC1 I1 O1 300 0.013 0 0 0\n[XSECTIONS]\nC1 CIRCULAR 2 0 0 0 1\n");
    auto m = model_for(dir);
    StormDrainWatch hooks;
    ASSERT_EQ(sd_run(*m, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK") << dir.read("STORMDRAIN_ERROR.CHK");
    EXPECT_LT(hooks.worst_error_fraction, 1e-9);
    const std::string summary = dir.read("SUMMARY.OUT");
    EXPECT_NE(summary.find("*** RIVULA STORM DRAIN EXCHANGE VOLUME (CU METERS) ***"), std::string::npos) << summary;
    // 0.3 x 7200 = 2160 m3 in, less what the two wet cells of 900 m2 hold.
    const double held = (m->floodplain.OVR_DEPTH(1) + m->floodplain.OVR_DEPTH(2)) * 900.0;
    EXPECT_NEAR(testing::number_after(summary, "SURFACE TO STORM DRAIN SYSTEM THROUGH INLETS"), 2160.0 - held, 2.0);
    EXPECT_EQ(testing::number_after(summary, "STORM DRAIN OUTFALL (OFF SYSTEM)"), 0.0);
    EXPECT_NEAR(testing::number_after(summary, "STORM DRAIN MASS BALANCE (INFLOW - OUTFLOW + STORAGE)"), 0.0, 0.5);
}

// The pipe-network engine, failing at its end call.
class SdFailingEndCall : public stormdrain::Engine {
public:
    void couple(std::span<const std::string> inlets, std::span<const std::string> outfalls) override {
        inner_->couple(inlets, outfalls);
    }
    void swmm_run(stormdrain::EngineCall& call) override {
        const int mode = call.mode;
        inner_->swmm_run(call);
        if (mode == 3) call.error = 9;
    }

private:
    std::unique_ptr<stormdrain::Engine> inner_ = stormdrain::make_network_engine();
};

TEST(StormDrainProject, AnEngineErrorAtTheEndCallStillWritesTheReportsAndEndsWithStatus2) {
    ProjectDir dir;
    dir.copy_fixture("stormdrain_block");
    auto m = model_for(dir);
    m->stormdrain.engine = std::make_unique<SdFailingEndCall>();
    StormDrainWatch hooks;
    EXPECT_EQ(sd_run(*m, hooks), EXIT_RUN_ERROR);
    EXPECT_NE(dir.read("STORMDRAIN_ERROR.CHK").find("*** Error Code:      9 ***"), std::string::npos);
    EXPECT_EQ(sd_lines_of(dir.read("SWMMQIN.OUT")).size(), 9u);  // title, section and five rows
    EXPECT_NE(dir.read("SUMMARY.OUT").find("STORM DRAIN EXCHANGE VOLUME"), std::string::npos);
}

}  // namespace
}  // namespace rivula::driver
