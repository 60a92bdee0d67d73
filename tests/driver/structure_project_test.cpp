// A structure project runs end to end: two closed floodplain basins joined by
// rating-table culverts, a long culvert and a generalized culvert (fixture
// structure_basins). Nothing leaves the grid, so the water in the cells and in
// the long culvert is the inflow hydrograph's volume at every interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/units.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

// The inflow hydrograph of the fixture: 0 -> 40 cfs over 0.1 h, 40 to 0.3 h, 0 at 0.4 h.
constexpr double STRUCTURE_BASINS_INFLOW_FT3 = (0.5 * 0.1 + 0.2 + 0.5 * 0.1) * 40.0 * 3600.0;

double structure_basins_stored(const Model& m) {
    double cells = 0.0;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) cells += m.floodplain.OVR_DEPTH(c) * m.floodplain.OVR_SURFACE_AREA(c);
    return cells + m.structures.HYDSTR_OUT_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
}

class StructureBasins : public DefaultHooks {
public:
    double worst = 0.0;  // largest relative volume error at an interval end
    double most_in_culvert = 0.0;  // largest volume held by the long culvert at an interval end, acre-ft
    void interval_report(Model& m, ui::Ui& ui) override {
        DefaultHooks::interval_report(m, ui);
        const double inflow = m.driver.STARTING_WS_VOLUME;
        most_in_culvert = std::max(most_in_culvert, m.structures.HYDSTR_OUT_VOLUME);
        if (inflow > 0.0) worst = std::max(worst, std::fabs(structure_basins_stored(m) - inflow) / inflow);
    }
};

// Runs the project in `dir` with the structure basins' hooks: the exit status,
// the model it leaves in `m`.
int run_structure_basins(const ProjectDir& dir, StructureBasins& hooks, std::unique_ptr<Model>& m) {
    m = model_for(dir);
    m->input.check.set_echo(nullptr);
    ui::ScriptedUi ui;
    return run_model(*m, ui, hooks);
}

// The run ends with its totals in acre-ft; the steps integrate the
// hydrograph, and the cells and the long culvert hold the inflow at every
// interval end and at the end. Returns the inflow, ft3.
double structure_basins_keep_the_inflow(const Model& m, const StructureBasins& hooks) {
    const double inflow = m.driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_NEAR(inflow, STRUCTURE_BASINS_INFLOW_FT3, 1e-3 * STRUCTURE_BASINS_INFLOW_FT3);
    EXPECT_LT(hooks.worst, 1e-10);
    EXPECT_LT(std::fabs(structure_basins_stored(m) - inflow), 1e-10 * inflow);
    EXPECT_LT(m.driver.VOLUME_ERROR_FRACTION, 1e-10);
    return inflow;
}

TEST(StructureProject, TwoBasinsKeepTheirWater) {
    ProjectDir dir;
    dir.copy_fixture("structure_basins");
    StructureBasins hooks;
    std::unique_ptr<Model> m;
    ASSERT_EQ(run_structure_basins(dir, hooks, m), EXIT_COMPLETED) << dir.read("ERROR.CHK");

    const double inflow = structure_basins_keep_the_inflow(*m, hooks);
    EXPECT_GT(hooks.most_in_culvert, 0.0);  // the long culvert held water at some interval end

    // Every structure passed water into the right basin (columns 9 to 14).
    const auto& hs = m->structures;
    for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) EXPECT_GT(hs.HYDSTR_QIN_REPORT(s), 0.0) << s;
    double right = 0.0;
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) {
        if ((c - 1) % 14 >= 8) right += m->floodplain.OVR_DEPTH(c) * m->floodplain.OVR_SURFACE_AREA(c);
    }
    EXPECT_GT(right, 0.1 * inflow);
}


// A long culvert and a rating table into one shared outflow node with a
// capacity (a D record). The long culvert delivers its own routed outflow (the
// capacity limits the other structures of the node); the node's limited total
// is delivered once, by the first structure of the node that is no long
// culvert, whichever order the file lists them in. Nothing is lost: cells and
// culvert hold the inflow (the node total is single precision).
TEST(StructureProject, LongCulvertOnASharedNodeKeepsTheWater) {
    const std::string culvert = "S LONG_CULVERT 0 0 47 54 0 0 600 2\nC 0 3.0 1.5 2.0 1.0\n";
    const std::string table = "S TABLE_CULVERT 0 1 19 54 1 0 0 0\nT 0 0\nT 0.5 2\nT 1 5\nT 2 12\nT 4 30\n";
    const std::string second_table = "S TABLE_TWO 0 1 6 54 0 0 0 0\nT 0 0\nT 1 4\nT 3 20\n";
    const std::string dline = "D 54 8.0\n";
    const std::pair<const char*, std::string> cases[] = {
        {"long culvert first", culvert + table + second_table + dline},
        {"long culvert last", table + second_table + culvert + dline},
    };
    for (const auto& [name, hystruc] : cases) {
        SCOPED_TRACE(name);
        ProjectDir dir;
        dir.copy_fixture("structure_basins");
        dir.write("HYSTRUC.DAT", hystruc);
        StructureBasins hooks;
        std::unique_ptr<Model> m;
        ASSERT_EQ(run_structure_basins(dir, hooks, m), EXIT_COMPLETED) << dir.read("ERROR.CHK");
        const auto& hs = m->structures;
        ASSERT_EQ(hs.HYDSTR_DLINE_COUNT, 1);
        for (int s = 1; s <= hs.HYDSTR_COUNT; ++s) EXPECT_GT(hs.HYDSTR_QIN_REPORT(s), 0.0) << s;
        EXPECT_GT(hooks.most_in_culvert, 0.0);
        const double inflow = m->driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
        EXPECT_LT(hooks.worst, 1e-6);
        EXPECT_LT(std::fabs(structure_basins_stored(*m) - inflow), 1e-6 * inflow);
    }
}

// A structure whose outflow node is a floodplain outflow node: the node's
// depth is set from its neighbours (it holds no water of the balance), so what
// the structure delivers there leaves the grid with the node's outflow. The
// rating-table culvert of the fixture delivers into cell 25 of the right
// basin; with cell 25 an outflow node (OUTFLOW.DAT "O 25") the other cells,
// the long culvert and the outflow hold the inflow to 1e-9. Before, the
// culvert's water was lost there: 11,150 ft3 of the 43,190 ft3 inflow, a
// volume error of 25.8 %.
TEST(StructureProject, AStructureIntoAnOutflowNodeSendsItsWaterOffTheGrid) {
    ProjectDir dir;
    dir.copy_fixture("structure_basins");
    dir.write("OUTFLOW.DAT", "O 25\n");
    StructureBasins hooks;
    std::unique_ptr<Model> m;
    ASSERT_EQ(run_structure_basins(dir, hooks, m), EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const double inflow = m->driver.STARTING_WS_VOLUME * CUBIC_FEET_PER_ACRE_FOOT;
    const double drained = m->driver.OUTFLOW_FP_VOL * CUBIC_FEET_PER_ACRE_FOOT;
    EXPECT_GT(m->structures.HYDSTR_QIN_REPORT(1), 0.0);
    EXPECT_GT(drained, 0.05 * inflow);
    const double at_node = m->floodplain.OVR_DEPTH(25) * m->floodplain.OVR_SURFACE_AREA(25);
    EXPECT_NEAR(structure_basins_stored(*m) - at_node + drained, inflow, 1e-9 * inflow);
    EXPECT_LT(m->driver.VOLUME_ERROR_FRACTION, 1e-9);
}

// A culvert joining neighbouring cells carries its flow on their interface;
// a node it shares with another structure is still that structure's node, in
// either role: the cells and the culvert keep the inflow.
TEST(StructureProject, ACulvertJoiningNeighboursSharesItsNodeWithAnother) {
    const std::pair<const char*, const char*> cases[] = {
        {"into the inflow node of the table culvert", "S NEXT 0 1 18 19 0 0 0 0\nT 0 0\nT 0.5 2\nT 1 5\nT 4 30\n"},
        {"out of the inflow node of the table culvert", "S NEXT 0 1 19 20 0 0 0 0\nT 0 0\nT 0.5 2\nT 1 5\nT 4 30\n"},
    };
    for (const auto& [name, added] : cases) {
        SCOPED_TRACE(name);
        ProjectDir dir;
        dir.copy_fixture("structure_basins");
        dir.write("HYSTRUC.DAT", dir.read("HYSTRUC.DAT") + added);
        StructureBasins hooks;
        std::unique_ptr<Model> m;
        ASSERT_EQ(run_structure_basins(dir, hooks, m), EXIT_COMPLETED) << dir.read("ERROR.CHK");
        structure_basins_keep_the_inflow(*m, hooks);
    }
}

// Two rating-table culverts, each joining neighbouring cells of the left basin
// (its ground falls 0.1 ft per column towards the ridge): one eastwards down
// the slope from cell 17 to cell 18, one northwards from cell 46 to cell 32 in
// one column (their interface runs from the outflow node into the inflow
// node). With the upstream switch 0 and the inflow bed not below the outflow
// bed, the head is the inflow cell's depth, and the table gives by linear
// interpolation
//   0 -> 0, 0.5 -> 2, 1 -> 5, 2 -> 12, 4 -> 30 cfs   (east)
//   0 -> 0, 1 -> 4, 3 -> 20 cfs                      (north)
// (held beyond the last row; nothing below the 0.1 ft flow depth). Each
// interface carries exactly its culvert's discharge at the depth its inflow
// cell had when the step began, and no overland flow besides, in every step
// the inflow cell holds well over the step's outflow (so that its volume
// limit does not act); the basins keep the inflow.
struct NeighbourCulvert {
    int in;
    int out;
    std::vector<std::pair<double, double>> rows;  // (head ft, discharge cfs)
};

const NeighbourCulvert NEIGHBOUR_CULVERTS[] = {
    {17, 18, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 5.0}, {2.0, 12.0}, {4.0, 30.0}}},
    {46, 32, {{0.0, 0.0}, {1.0, 4.0}, {3.0, 20.0}}},
};

// The table's discharge at head H, by linear interpolation (cfs).
double table_discharge(const NeighbourCulvert& c, double H) {
    if (!(H > 0.1)) return 0.0;  // the flow depth of the run's tolerance file
    const auto& r = c.rows;
    for (std::size_t k = 1; k < r.size(); ++k) {
        if (H > r[k].first) continue;
        const double share = (H - r[k - 1].first) / (r[k].first - r[k - 1].first);
        return r[k - 1].second + share * (r[k].second - r[k - 1].second);
    }
    return r.back().second;
}

int direction_to(const Model& m, int from, int to) {
    for (int k = 1; k <= 8; ++k) {
        if (m.grid.NEIGHBOR(from, k) == to) return k;
    }
    return 0;
}

class NeighbourCulverts : public StructureBasins {
public:
    int compared = 0;        // steps whose interface flows were compared, per culvert
    double largest = 0.0;    // largest discharge compared, cfs
    void OVRLAND(Model& m, const floodplain::RoutingHooks& sources) override {
        double depth[2];
        for (int i = 0; i < 2; ++i) depth[i] = m.floodplain.OVR_DEPTH(NEIGHBOUR_CULVERTS[i].in);
        StructureBasins::OVRLAND(m, sources);
        for (int i = 0; i < 2; ++i) {
            const NeighbourCulvert& c = NEIGHBOUR_CULVERTS[i];
            const double Q = table_discharge(c, depth[i]);
            if (!(Q * m.clock.DT < 0.25 * depth[i] * m.floodplain.OVR_SURFACE_AREA(c.in))) continue;
            const int d = direction_to(m, c.in, c.out);
            const int e = direction_to(m, c.out, c.in);
            const double tolerance = 1e-6 * std::max(1.0, Q);
            EXPECT_NEAR(m.floodplain.OVR_Q_DIR(c.in, d), -Q, tolerance) << c.in << " at " << m.clock.TIME;
            EXPECT_NEAR(m.floodplain.OVR_Q_DIR(c.out, e), Q, tolerance) << c.out << " at " << m.clock.TIME;
            if (i == 0) ++compared;
            largest = std::max(largest, Q);
        }
    }
};

TEST(StructureProject, NeighbouringCulvertsCarryTheirOwnDischargeThroughARun) {
    ProjectDir dir;
    dir.copy_fixture("structure_basins");
    dir.write("HYSTRUC.DAT",
              "S EAST 0 1 17 18 0 0 0 0\nT 0 0\nT 0.5 2\nT 1 5\nT 2 12\nT 4 30\n"
              "S NORTH 0 1 46 32 0 0 0 0\nT 0 0\nT 1 4\nT 3 20\n");
    NeighbourCulverts hooks;
    std::unique_ptr<Model> m;
    ASSERT_EQ(run_structure_basins(dir, hooks, m), EXIT_COMPLETED) << dir.read("ERROR.CHK");
    ASSERT_EQ(direction_to(*m, 17, 18), 2);  // east
    ASSERT_EQ(direction_to(*m, 46, 32), 1);  // north
    EXPECT_GT(hooks.compared, 100);
    EXPECT_GT(hooks.largest, 10.0);  // the culverts ran with heads of a few feet
    for (int s = 1; s <= 2; ++s) EXPECT_GT(m->structures.HYDSTR_QIN_REPORT(s), 0.0) << s;
    structure_basins_keep_the_inflow(*m, hooks);
    EXPECT_LT(std::fabs(m->driver.VOLUME_ERROR_FRACTION), 1e-9);
}

}  // namespace
}  // namespace rivula::driver
