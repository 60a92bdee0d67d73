// Whole runs of rain on a plane with gullies and on one with street gutters,
// through the ordinary start-up (multiple channels are no longer refused): the
// rain falls on the channels and the cells, the channels route it on and
// exchange with their cells, the volume balance holds every step, the results
// do not depend on the thread count, the interfaces between two plain cells
// give on the batched kernel what the general path gives them, and a stopped
// run continues from its snapshot ("MULTBINARY.OUT" with it; without it the
// continued run is refused).
//
// The plane: 5 x 5 cells of 100 ft falling 0.5 ft per column to the east and
// 0.2 ft per row to the south, no outflow node (a closed basin); 6 in of rain
// in the first 0.2 h, all of it on the 250000 ft2 of the plane.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "floodplain/floodplain.h"
#include "floodplain/routing_view.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

constexpr int MRR_CELLS = 25;

// The worst balance error of any accepted step, as a fraction of the inflow.
class MrrWatch : public DefaultHooks {
public:
    double worst_error_fraction = 0.0;
    int steps_seen = 0;
    bool all_general = false;  // send every interface to the general path (comparison run)
    // the step control of an uninterrupted run at the stop time of a stopped one
    bool record_steps = false, same_steps = false;
    double dt_next = 0.0, damping = 0.0;
    void interval_report(Model& m, ui::Ui& ui) override {
        DefaultHooks::interval_report(m, ui);
        if (record_steps && std::fabs(m.clock.NEXT_OUTPUT_TIME - 0.15) < 1e-9) {
            dt_next = m.driver.DT_NEXT;
            damping = m.driver.DT_GROWTH_DAMPING;
        }
    }
    void initial_water(Model& m) override {
        DefaultHooks::initial_water(m);
        if (same_steps) {
            m.driver.DT_NEXT = dt_next;
            m.driver.DT_GROWTH_DAMPING = damping;
        }
        if (!all_general) return;
        prepare_floodplain_routing(m);
        for (auto& cls : m.floodplain.route_class) cls |= floodplain::ROUTE_GENERAL | floodplain::ROUTE_GENERAL_FIXED;
    }
    void cumulative_volumes(Model& m, bool applied) override {
        DefaultHooks::cumulative_volumes(m, applied);
        if (m.driver.TOTAL_STEP_COUNT > 0 && m.balance.VOL_INFLOW > 0.0) {
            worst_error_fraction = std::max(worst_error_fraction, std::fabs(m.driver.VOLUME_ERROR) / m.balance.VOL_INFLOW);
            ++steps_seen;
        }
    }
};

struct MrrPlane {
    const char* name;
    const char* record_2;  // ICHANNEL STREET_SWITCH LEVEE_SWITCH ARF_SWITCH MULTCHN_SWITCH
    const char* file;
    const char* data;
    int channel;           // a cell with a channel
};
// Gullies 2 ft wide and 0.5 ft deep (n 0.05) along the middle row and the middle
// column, widening by 1 ft when they overflow (and removed when they fill their cell); gutters 2 ft wide with a 0.5-ft
// curb on the north sides of the middle row.
const MrrPlane MRR_PLANES[] = {
    {"gullies", "0 0 0 0 1", "MULT.DAT",
     "1 0 0 1 0.05 0 0 0\n11 2 0.5 1 0.05\n12 2 0.5 1 0.05\n13 2 0.5 1 0.05\n14 2 0.5 1 0.05\n15 2 0.5 1 0.05\n"
     "3 2 0.5 1 0.05\n8 2 0.5 1 0.05\n18 2 0.5 1 0.05\n23 2 0.5 1 0.05\n",
     12},
    {"gutters", "0 0 0 0 0", "GUTTER.DAT",
     "2 0.5 0.016\nG 11 2 0.5 0.02 1\nG 12 2 0.5 0.02 1\nG 13 2 0.5 0.02 1\nG 14 2 0.5 0.02 1\nG 15 2 0.5 0.02 1\n",
     13},
};

void mrr_write(const ProjectDir& dir, const MrrPlane& plane, double simul) {
    dir.write("CONT.DAT", std::to_string(simul) + " 0.05 1 0 1\n" + plane.record_2 +
                              "\n1 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    dir.write("RAIN.DAT", "0 0\n6.0 0.0 0 0\nR 0.0 0.0\nR 0.2 1.0\nR 0.5 1.0\n");
    dir.write(plane.file, plane.data);
}

struct MrrRun {
    int status = -1;
    double worst_error_fraction = 0.0;
    int steps_seen = 0;
    double time = 0.0;
    std::vector<double> depth, channel_depth, channel_volume;
    std::vector<int> kinds;
    double widest = 0.0;  // the widest channel of the run
    std::string error_chk;
};

MrrRun mrr_run(const ProjectDir& dir, int threads, bool all_general = false, MrrWatch* watch = nullptr) {
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    MrrWatch own;
    MrrWatch& hooks = watch != nullptr ? *watch : own;
    hooks.all_general = all_general;
    ui::ScriptedUi ui;
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    MrrRun r;
    r.status = run_model(*m, ui, hooks);
    omp_set_num_threads(before);
    r.worst_error_fraction = hooks.worst_error_fraction;
    r.steps_seen = hooks.steps_seen;
    r.time = m->clock.TIME;
    r.error_chk = dir.read("ERROR.CHK");
    const auto& mc = m->multchn;
    if (r.status != EXIT_COMPLETED || mc.MULTCHN_FLAG.size() < MRR_CELLS) return r;
    for (int c = 1; c <= MRR_CELLS; ++c) {
        r.depth.push_back(m->floodplain.OVR_DEPTH(c));
        r.channel_depth.push_back(mc.MULTCHN_DEPTH(c));
        double held = 0.0;
        if (mc.MULTCHN_FLAG(c) == 1) held = mc.MULTCHN_DEPTH(c) * mc.MULTCHN_SURFACE_AREA(c);
        if (mc.MULTCHN_FLAG(c) == 2) held = mc.MULTCHN_GUTTER_VOLUME(c);
        r.channel_volume.push_back(held);
    }
    for (int c = 1; c <= MRR_CELLS; ++c) r.kinds.push_back(mc.MULTCHN_FLAG(c));
    for (int c = 1; c <= MRR_CELLS; ++c) r.widest = std::max(r.widest, mc.MULTCHN_MAX_WIDTH(c));
    return r;
}

TEST(MultchnRainRun, RainOnGulliesAndGuttersKeepsTheBalance) {
    for (const MrrPlane& plane : MRR_PLANES) {
        ProjectDir dir;
        dir.copy_fixture("driver_plain");
        mrr_write(dir, plane, 0.3);
        const MrrRun r = mrr_run(dir, 1);
        ASSERT_EQ(r.status, EXIT_COMPLETED) << plane.name << r.error_chk;
        ASSERT_GT(r.steps_seen, 0) << plane.name;
        const bool gullies = plane.name == std::string("gullies");
        EXPECT_EQ(r.kinds[static_cast<std::size_t>(plane.channel - 1)], gullies ? 1 : 2) << plane.name;
        if (gullies) {
            // the gullies overflowed and widened; the one at the foot of the two rows
            // widened until it filled its cell and was removed (its interfaces classed again)
            EXPECT_GT(r.widest, 2.0);
            EXPECT_EQ(r.kinds[13 - 1], 0) << ::testing::PrintToString(r.kinds);
        }
        // the channel took rain and water from its cell
        EXPECT_GT(r.channel_volume[plane.channel - 1], 0.0) << plane.name;
        // closed basin: the 125000 ft3 of rain are all in the cells and channels
        EXPECT_LT(r.worst_error_fraction, 1e-9) << plane.name;
        EXPECT_TRUE(dir.exists("MULTBINARY.OUT")) << plane.name;
        if (plane.name == std::string("gullies")) {
            EXPECT_TRUE(dir.exists("MULTCHN.OUT"));
        }
    }
}

// Runs every plane twice, (threads, all general) each, and compares the bits.
void mrr_expect_same_bits(int threads_1, bool general_1, int threads_2, bool general_2) {
    for (const MrrPlane& plane : MRR_PLANES) {
        ProjectDir a;
        a.copy_fixture("driver_plain");
        mrr_write(a, plane, 0.3);
        ProjectDir b;
        b.copy_fixture("driver_plain");
        mrr_write(b, plane, 0.3);
        const MrrRun one = mrr_run(a, threads_1, general_1);
        const MrrRun two = mrr_run(b, threads_2, general_2);
        ASSERT_EQ(one.status, EXIT_COMPLETED) << plane.name << one.error_chk;
        ASSERT_EQ(two.status, EXIT_COMPLETED) << plane.name << two.error_chk;
        EXPECT_EQ(one.depth, two.depth) << plane.name;
        EXPECT_EQ(one.channel_depth, two.channel_depth) << plane.name;
        EXPECT_EQ(one.channel_volume, two.channel_volume) << plane.name;
        EXPECT_EQ(one.kinds, two.kinds) << plane.name;
    }
}

TEST(MultchnRainRun, OneAndFourThreadsGiveTheSameBits) { mrr_expect_same_bits(1, false, 4, false); }

// Only the interfaces that touch a gully or gutter take the general path; the
// plain ones on the batched kernel give exactly what the general path gives.
TEST(MultchnRainRun, PlainInterfacesOnTheBatchedKernelGiveTheGeneralPathsBits) { mrr_expect_same_bits(1, false, 1, true); }

// Stopped at 0.15 h and continued to 0.3 h. A continued run starts again with
// the first step length of a new run; given the step control the uninterrupted
// run had at 0.15 h it repeats the uninterrupted run bit for bit: the snapshot
// leaves out nothing of the gullies and gutters (kinds, widths, channel water).
TEST(MultchnRainRun, ContinuedRunRepeatsTheUninterruptedOne) {
    for (const MrrPlane& plane : MRR_PLANES) {
        ProjectDir whole;
        whole.copy_fixture("driver_plain");
        mrr_write(whole, plane, 0.3);
        MrrWatch recorder;
        recorder.record_steps = true;
        const MrrRun a = mrr_run(whole, 1, false, &recorder);
        ASSERT_EQ(a.status, EXIT_COMPLETED) << plane.name << a.error_chk;
        ASSERT_GT(recorder.dt_next, 0.0) << plane.name;

        ProjectDir parts;
        parts.copy_fixture("driver_plain");
        mrr_write(parts, plane, 0.15);
        ASSERT_EQ(mrr_run(parts, 1).status, EXIT_COMPLETED) << plane.name;
        ASSERT_TRUE(parts.exists("MULTBINARY.OUT")) << plane.name;
        mrr_write(parts, plane, 0.3);
        MrrWatch continued;
        continued.same_steps = true;
        continued.dt_next = recorder.dt_next;
        continued.damping = recorder.damping;
        const MrrRun c = mrr_run(parts, 1, false, &continued);
        ASSERT_EQ(c.status, EXIT_COMPLETED) << plane.name << c.error_chk;
        EXPECT_EQ(c.time, a.time) << plane.name;
        EXPECT_EQ(c.depth, a.depth) << plane.name;
        EXPECT_EQ(c.channel_depth, a.channel_depth) << plane.name;
        EXPECT_EQ(c.channel_volume, a.channel_volume) << plane.name;
        EXPECT_LT(c.worst_error_fraction, 1e-9) << plane.name;
    }
}

// A run of 0.1 h on the plane, its "MULTBINARY.OUT" spoiled, then continued:
// refused with status 2 and a message naming the file.
template <class Spoil>
void mrr_expect_refused(const MrrPlane& plane, Spoil spoil) {
    ProjectDir dir;
    dir.copy_fixture("driver_plain");
    mrr_write(dir, plane, 0.1);
    ASSERT_EQ(mrr_run(dir, 1).status, EXIT_COMPLETED);
    spoil(dir.file("MULTBINARY.OUT"));
    const MrrRun again = mrr_run(dir, 1);
    EXPECT_EQ(again.status, EXIT_RUN_ERROR);
    EXPECT_NE(again.error_chk.find("THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ"), std::string::npos);
    EXPECT_NE(again.error_chk.find("MULTBINARY.OUT"), std::string::npos) << again.error_chk;
}

TEST(MultchnRainRun, SnapshotWithoutTheChannelFileIsRefused) {
    mrr_expect_refused(MRR_PLANES[0], [](const std::filesystem::path& p) { std::filesystem::remove(p); });
}

TEST(MultchnRainRun, SnapshotWithTheChannelFileCutShortIsRefused) {
    mrr_expect_refused(MRR_PLANES[1], [](const std::filesystem::path& p) {
        std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
    });
}

}  // namespace
}  // namespace rivula::driver
