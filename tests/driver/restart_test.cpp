// Continuing a previous run: the decision, the snapshot read back item by item,
// the refusal of damaged snapshots, and a continued run against an uninterrupted one.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "driver/driver.h"
#include "driver/restart_reader.h"
#include "floodplain/floodplain_snapshot.h"
#include "driver_fixtures.h"
#include "output/hdf5_reading.h"
#include "output/binaryout.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using rivula::SnapshotItem;
using testing::make_grid;
using testing::model_for;
using testing::ProjectDir;

// ---------------------------------------------------------------- the snapshot items

// Visits every item of the snapshot of a model, in file order.
class ItemVisitor final : public SnapshotRecords {
public:
    explicit ItemVisitor(std::function<void(const SnapshotItem&)> f) : f_(std::move(f)) {}
    bool record(long, std::string_view, std::initializer_list<SnapshotItem> items) override {
        for (const SnapshotItem& item : items) f_(item);
        return true;
    }

private:
    std::function<void(const SnapshotItem&)> f_;
};

void visit_items(Model& m, double& dt, double& timdep_next, const std::function<void(const SnapshotItem&)>& f) {
    ItemVisitor v(f);
    output::snapshot_volume_records(m, v, dt, timdep_next);
    snapshot_fplain_records(m, v);
}

// Every item of the snapshot as a number, in file order.
std::vector<double> all_items(Model& m, double dt, double timdep_next) {
    std::vector<double> values;
    visit_items(m, dt, timdep_next, [&values](const SnapshotItem& item) {
        std::visit(
            [&values](const auto& p) {
                using P = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<P, std::span<double>>) {
                    values.insert(values.end(), p.begin(), p.end());
                } else {
                    values.push_back(static_cast<double>(*p));
                }
            },
            item);
    });
    return values;
}

// A model of 3 x 3 cells with the switches of every floodplain record.
std::unique_ptr<Model> switched_model(const ProjectDir& dir, int cols = 3) {
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    auto& c = m->control;
    c.IRAIN = 1;
    c.INFIL = 1;
    c.EVAP_SWITCH = 1;
    c.MUD = 1;
    c.TIMDEP_SWITCH = 1;
    c.TIMDEP_INTERVAL = 0.25;
    make_grid(*m, cols, 3);
    return m;
}

// Gives every item of the snapshot a value of its own.
void fill_distinct(Model& m) {
    prepare_snapshot_tables(m);
    double dt = 0.0;
    double timdep_next = 0.0;
    int k = 0;
    visit_items(m, dt, timdep_next, [&k](const SnapshotItem& item) {
        std::visit(
            [&k](const auto& p) {
                using P = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<P, std::span<double>>) {
                    for (double& v : p) v = 0.5 + 1.25 * ++k;
                } else if constexpr (std::is_same_v<P, std::int32_t*>) {
                    *p = ++k;
                } else {
                    *p = static_cast<std::remove_reference_t<decltype(*p)>>(0.5 + 1.25 * ++k);
                }
            },
            item);
    });
}

TEST(RestartReader, EveryItemOfTheFloodplainSnapshotRoundTrips) {
    ProjectDir dir;
    auto a = switched_model(dir);
    fill_distinct(*a);
    a->clock.TIME = 2.0;
    a->output.MAX_RESOLVED_VEL.fill(4.0);  // not part of the snapshot
    ASSERT_TRUE(output::BINARYOUT(*a, 7.5, 2.25));

    auto b = switched_model(dir);
    ASSERT_TRUE(b->input.check.open(dir.path()).ok());
    ASSERT_TRUE(restart_reader(*b));

    EXPECT_EQ(all_items(*b, b->clock.DT, b->driver.TIMDEP_NEXT), all_items(*a, 7.5, 2.25));
    EXPECT_EQ(b->clock.DT, 7.5);
    EXPECT_EQ(b->driver.TIMDEP_NEXT, 2.25);
    // Spot checks by name, apart from the shared record list.
    EXPECT_EQ(b->output.MAX_Q_BYDIR(9, 8), a->output.MAX_Q_BYDIR(9, 8));
    EXPECT_EQ(b->floodplain.OVR_V_DIR(5, 3), a->floodplain.OVR_V_DIR(5, 3));
    EXPECT_EQ(b->infil.INFIL_CUM(7), a->infil.INFIL_CUM(7));
    EXPECT_EQ(b->rain.RAIN_INTERCEPT_CUM(9), a->rain.RAIN_INTERCEPT_CUM(9));
    EXPECT_EQ(b->sediment.OVR_CV(2), a->sediment.OVR_CV(2));
    EXPECT_NE(b->output.MAX_Q_BYDIR(9, 8), 0.0f);
    // Tables the snapshot does not hold start again from 0.
    EXPECT_EQ(b->output.MAX_RESOLVED_VEL(4), 0.0);
    // The water surface is the saved one (the exchanges after the last
    // floodplain update leave it behind the depth); the restored side
    // velocities are the previous ones of the first step.
    EXPECT_EQ(b->floodplain.OVR_WSE(4), a->floodplain.OVR_WSE(4));
    EXPECT_NE(b->floodplain.OVR_WSE(4), 0.0f);
    EXPECT_EQ(b->floodplain.OVR_VELOCITY_PREV(6, 2), b->floodplain.OVR_V_DIR(6, 2));
}

struct NextOutputCase {
    int timdep_switch;
    double time;
    double interval;
    double expected;
};

class NextTimeDependentOutput : public ::testing::TestWithParam<NextOutputCase> {};

TEST_P(NextTimeDependentOutput, AfterTheRestart) {
    const NextOutputCase& k = GetParam();
    ProjectDir dir;
    auto a = switched_model(dir);
    a->control.TIMDEP_SWITCH = k.timdep_switch;
    a->control.TIMDEP_INTERVAL = k.interval;
    a->clock.TIME = k.time;
    ASSERT_TRUE(output::BINARYOUT(*a, 1.0, 9.75));
    auto b = switched_model(dir);
    b->control.TIMDEP_SWITCH = k.timdep_switch;
    b->control.TIMDEP_INTERVAL = k.interval;
    ASSERT_TRUE(restart_reader(*b));
    EXPECT_DOUBLE_EQ(b->driver.TIMDEP_NEXT, k.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextTimeDependentOutput,
                         ::testing::Values(NextOutputCase{1, 1.3, 0.25, 9.75},  // kept in the snapshot
                                           NextOutputCase{4, 1.3, 0.25, 1.5},   // the next multiple
                                           NextOutputCase{2, 1.5, 0.25, 1.75},  // strictly after TIME
                                           NextOutputCase{5, 0.0, 0.1, 0.1},
                                           NextOutputCase{3, 0.7, 0.0, 0.7}));  // no interval: at once

// ---------------------------------------------------------------- refused snapshots

struct SnapshotDamageCase {
    const char* name;
    std::function<void(const ProjectDir&)> damage;
    int writer_cols = 3;
    int writer_mud = 1;
};

class DamagedSnapshot : public ::testing::TestWithParam<SnapshotDamageCase> {};

void cut(const std::filesystem::path& path, std::uintmax_t bytes) {
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
}

TEST_P(DamagedSnapshot, IsRefused) {
    const SnapshotDamageCase& k = GetParam();
    ProjectDir dir;
    auto a = switched_model(dir, k.writer_cols);
    a->control.MUD = k.writer_mud;
    fill_distinct(*a);
    ASSERT_TRUE(output::BINARYOUT(*a, 1.0, 2.0));
    k.damage(dir);

    auto b = switched_model(dir);
    ASSERT_TRUE(b->input.check.open(dir.path()).ok());
    EXPECT_FALSE(restart_reader(*b));
    b->input.check.close();
    EXPECT_NE(dir.read("ERROR.CHK").find("THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ"), std::string::npos)
        << dir.read("ERROR.CHK");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSnapshot,
    ::testing::Values(
        SnapshotDamageCase{"CutMidRecord", [](const ProjectDir& d) { cut(d.file("FPLAINBINARY.OUT"), 5); }},
        SnapshotDamageCase{"CutAtARecordEnd", [](const ProjectDir& d) { cut(d.file("FPLAINBINARY.OUT"), 16); }},
        SnapshotDamageCase{"VolumeFileMissing", [](const ProjectDir& d) { std::filesystem::remove(d.file("VOLUMEBINARY.OUT")); }},
        SnapshotDamageCase{"EmptyVolumeFile", [](const ProjectDir& d) { d.write("VOLUMEBINARY.OUT", ""); }},
        SnapshotDamageCase{"MarkersDoNotMatch",
                   [](const ProjectDir& d) {
                       std::fstream f(d.file("VOLUMEBINARY.OUT"), std::ios::in | std::ios::out | std::ios::binary);
                       f.seekp(4 + 24);  // the closing marker of the first record
                       f.put(static_cast<char>(25));
                   }},
        SnapshotDamageCase{"WrittenForMoreCells", [](const ProjectDir&) {}, 4},
        SnapshotDamageCase{"WrittenWithOtherSwitches", [](const ProjectDir&) {}, 3, 0}),
    [](const ::testing::TestParamInfo<SnapshotDamageCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the decision

void write_snapshot(const ProjectDir& dir) {
    auto a = switched_model(dir);
    ASSERT_TRUE(output::BINARYOUT(*a, 1.0, 2.0));
}

TEST(ContinueDecision, UnattendedRunsContinueWithoutADialog) {
    ProjectDir dir;
    write_snapshot(dir);
    auto m = model_for(dir);
    m->control.LGPLOT = 1;
    ui::ScriptedUi ui;
    continue_decision(*m, ui);
    EXPECT_EQ(m->input.CONTINUE_SIMULATION, 1);
    EXPECT_TRUE(ui.dialogs().empty());
}

TEST(ContinueDecision, BatchComparisonsNeverContinue) {
    ProjectDir dir;
    write_snapshot(dir);
    auto m = model_for(dir);
    m->control.LGPLOT = 3;
    ui::ScriptedUi ui;
    continue_decision(*m, ui);
    EXPECT_EQ(m->input.CONTINUE_SIMULATION, 0);
    EXPECT_TRUE(ui.dialogs().empty());
}

TEST(ContinueDecision, NoSnapshotOrAnEmptyOneStartsANewRun) {
    ProjectDir dir;
    auto m = model_for(dir);
    m->control.LGPLOT = 1;
    ui::ScriptedUi ui;
    continue_decision(*m, ui);
    EXPECT_EQ(m->input.CONTINUE_SIMULATION, 0);
    dir.write("FPLAINBINARY.OUT", "");  // left by a run that stopped before its first interval
    continue_decision(*m, ui);
    EXPECT_EQ(m->input.CONTINUE_SIMULATION, 0);
}

TEST(ContinueDecision, TheDialogAsksTheOtherDisplayModes) {
    for (int lgplot : {-1, 0, 2, 9}) {
        ProjectDir dir;
        write_snapshot(dir);
        auto m = model_for(dir);
        m->control.LGPLOT = lgplot;
        ui::ScriptedUi ticked;
        ticked.answer_dialog(CONTINUE_DIALOG,
                             ui::DialogAnswer{ui::BUTTON_OK, {{CONTINUE_CHECK_BOX, "", "1", ui::FieldKind::check_box}}});
        continue_decision(*m, ticked);
        EXPECT_EQ(m->input.CONTINUE_SIMULATION, 1) << lgplot;
        ASSERT_EQ(ticked.dialogs().size(), 1u);
        EXPECT_EQ(ticked.dialogs()[0].request.title, "Continue Previous Simulation");

        // Left alone: after 60 seconds a new run starts.
        ui::ScriptedUi alone;
        continue_decision(*m, alone);
        EXPECT_EQ(m->input.CONTINUE_SIMULATION, 0) << lgplot;
        EXPECT_EQ(alone.elapsed(), std::chrono::seconds(60));
    }
}

TEST(ContinueDecision, LeftAloneWithTheBoxTickedContinues) {
    ProjectDir dir;
    write_snapshot(dir);
    auto m = model_for(dir);
    m->control.LGPLOT = 2;
    ui::ScriptedUi ui;
    // The user ticks the box but never presses OK: the time-out closes the dialog with the box as it stands.
    ui::DialogAnswer answer{ui::BUTTON_NONE, {{CONTINUE_CHECK_BOX, "", "1", ui::FieldKind::check_box}}, true};
    ui.answer_dialog(CONTINUE_DIALOG, answer);
    continue_decision(*m, ui);
    EXPECT_EQ(m->input.CONTINUE_SIMULATION, 1);
}

// ---------------------------------------------------------------- whole runs

// A water column on the middle cell of the 5 x 5 plain fixture.
class Column : public DefaultHooks {
public:
    void initial_water(Model& m) override { m.floodplain.OVR_DEPTH(13) = 3.0; }
};

// Record 1 and record 8 (time-dependent output) of a plain floodplain project.
void write_control(const ProjectDir& dir, double simul, int lgplot, int timdep_switch) {
    dir.write("CONT.DAT", std::to_string(simul) + " 0.05 " + std::to_string(lgplot) +
                              " 0 1\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n" +
                              std::to_string(timdep_switch) + " 0.05\n");
}

using testing::RunResult;

RunResult run(const ProjectDir& dir) { return testing::run_project<Column>(dir); }

TEST(ContinuedRun, ReachesTheUninterruptedRunsResults) {
    ProjectDir whole;
    whole.copy_fixture("driver_plain");
    write_control(whole, 0.3, 1, 4);  // text and HDF5 time-dependent output
    RunResult a = run(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED);

    ProjectDir parts;
    parts.copy_fixture("driver_plain");
    write_control(parts, 0.15, 1, 4);
    RunResult b = run(parts);
    ASSERT_EQ(b.status, EXIT_COMPLETED);
    ASSERT_TRUE(parts.exists("FPLAINBINARY.OUT"));
    const std::string timdep_first_part = parts.read("TIMDEP.OUT");

    write_control(parts, 0.3, 1, 4);  // a longer simulation time; display mode 1 continues
    RunResult c = run(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED);
    EXPECT_EQ(c.model->input.CONTINUE_SIMULATION, 1);

    const Model& ma = *a.model;
    const Model& mc = *c.model;
    EXPECT_GE(mc.clock.TIME, 0.3);
    double volume_a = 0.0, volume_c = 0.0, largest_difference = 0.0;
    for (int cell = 1; cell <= 25; ++cell) {
        volume_a += ma.floodplain.OVR_DEPTH(cell);
        volume_c += mc.floodplain.OVR_DEPTH(cell);
        largest_difference = std::max(largest_difference,
                                      std::fabs(ma.floodplain.OVR_DEPTH(cell) - mc.floodplain.OVR_DEPTH(cell)));
        EXPECT_NEAR(mc.output.MAX_DEPTH(cell), ma.output.MAX_DEPTH(cell), 1e-4) << cell;
    }
    EXPECT_LT(largest_difference, 1e-4);  // the steps after the restart start short again
    EXPECT_NEAR(volume_c, volume_a, 1e-9 * volume_a);  // no water is made or lost by the restart

    // The continued run appended to the text output of the first part ...
    const std::string timdep = parts.read("TIMDEP.OUT");
    ASSERT_GT(timdep.size(), timdep_first_part.size());
    EXPECT_EQ(timdep.compare(0, timdep_first_part.size(), timdep_first_part), 0);
    // ... and made its HDF5 files anew: their time steps start after the restart.
    const double restart_time = b.model->clock.TIME;
    c.model.reset();
    for (const char* name : {"TIMDEP.HDF5", "TIMDEPNC.HDF5"}) {
        testing::H5Id file = testing::open_h5(parts.file(name));
        ASSERT_TRUE(file.ok()) << name;
        const std::string set = std::string(name) == "TIMDEP.HDF5" ? "TIMDEP NETCDF OUTPUT RESULTS/FLOW DEPTH"
                                                                   : "TIMDEP OUTPUT RESULTS/FLOW DEPTH";
        testing::H5Id group(H5Gopen2(file.get(), set.c_str(), H5P_DEFAULT), H5Gclose);
        ASSERT_TRUE(group.ok()) << name;
        const std::vector<double> times = testing::h5_doubles(group.get(), "Times");
        ASSERT_FALSE(times.empty()) << name;
        EXPECT_GT(times.front(), restart_time) << name;
        EXPECT_GE(times.back(), 0.25) << name;
    }
}

TEST(ContinuedRun, ARunEndedByTheUserLeavesReadableHdfFiles) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    write_control(dir, 0.3, 1, 4);
    Column hooks;
    ui::ScriptedUi ui;
    for (int k = 0; k < 400; ++k) ui.push_message(ui::Message{ui::MessageKind::other});
    ui.push_message(ui::Message{ui::MessageKind::close_request});
    EXPECT_EQ(run_project(dir.path(), ui, hooks), EXIT_USER_END);

    testing::H5Id file = testing::open_h5(dir.file("TIMDEPNC.HDF5"));
    ASSERT_TRUE(file.ok());
    testing::H5Id group(H5Gopen2(file.get(), "TIMDEP OUTPUT RESULTS/WATER SURFACE ELEVATION", H5P_DEFAULT), H5Gclose);
    ASSERT_TRUE(group.ok());
    const std::vector<double> times = testing::h5_doubles(group.get(), "Times");
    ASSERT_FALSE(times.empty());
    EXPECT_LT(times.back(), 0.3);  // ended before the end time
    EXPECT_EQ(testing::h5_dims(group.get(), "Values"), (std::vector<hsize_t>{times.size(), 25}));
}

TEST(ContinuedRun, ADamagedSnapshotEndsTheRunWithStatus2) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    write_control(dir, 0.1, 1, 0);
    ASSERT_EQ(run(dir).status, EXIT_COMPLETED);
    cut(dir.file("FPLAINBINARY.OUT"), 7);

    RunResult again = run(dir);
    EXPECT_EQ(again.status, EXIT_RUN_ERROR);
    EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0);  // nothing was run from a part of the snapshot
    EXPECT_NE(dir.read("ERROR.CHK").find("THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ"), std::string::npos);
}

}  // namespace
}  // namespace rivula::driver
