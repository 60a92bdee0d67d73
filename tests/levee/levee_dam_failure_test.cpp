// The per-step levee bookkeeping: the deficit ladder by hand, a dry levee
// cell classified by its neighbour, the overtopping maximum with its class,
// and the first-overtopping rows of "LEVEE.OUT".
#include <gtest/gtest.h>

#include <string>

#include "driver/driver_fixtures.h"
#include "levee/levee_dam_failure.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::testing {
namespace {

using levee::deficit_class;

TEST(DeficitClass, LadderByHand) {
    struct Case {
        int c;
        float D;
        bool metric;
        int expected;
    };
    for (const Case k : {Case{0, 3.5f, false, 0}, Case{0, 2.5f, false, 1}, Case{0, 2.0f, false, 2},
                         Case{2, 2.5f, false, 2}, Case{0, -0.2f, false, 4}, Case{0, -0.05f, false, 3},
                         Case{3, 1.5f, false, 3}, Case{0, 0.7f, true, 1}, Case{0, 0.5f, true, 2},
                         Case{1, -0.04f, true, 4}}) {
        EXPECT_EQ(deficit_class(k.c, k.D, k.metric, k.metric ? 0.03f : 0.1f), k.expected) << k.c << " " << k.D;
    }
}

// One levee element at cell 5 of a 3 x 3 grid with a levee on its north side (crest 105);
// the routing leaves the step's overtopping per side.
struct LeveeGrid {
    ProjectDir dir;
    Model m;
    LeveeGrid() {
        m.files = records::UnitTable(dir.path());
        make_grid(m, 3, 3);
        auto& lv = m.levee;
        lv.LEVEE_COUNT = 1;
        lv.LEVEE_GRID.assign(1, 5);
        lv.LEVEE_SIDE.assign(1, 8, 0);
        lv.LEVEE_SIDE(1, 1) = 1;
        lv.LEVEE_CREST_ELEV.assign(1, 8, 105.0f);
        lv.LEVEE_OVERTOP_Q.assign(1, 0.0);
        lv.LEVEE_OVERTOP_Q_MAX.assign(1, 1.0e-5);
        lv.LEVEE_OVERTOP_Q_MAX_TIME.assign(1, 0.0);
        lv.LEVEE_OVERTOP_Q_DIR.assign(1, 8, 0.0);
        lv.LEVEE_OVERTOP_LOGGED.assign(1, 8, 0);
        lv.LEVEE_DEFICIT_CLASS.assign(9, 0);
        m.grid.CELL_ELEV.fill(100.0);
    }
};

TEST(LeveeDamFailure, DryLeveeCellIsClassifiedByItsNeighbour) {
    LeveeGrid g;
    const int north = g.m.grid.NEIGHBOR(5, 1);
    g.m.floodplain.OVR_DEPTH(north) = 3.5;
    g.m.floodplain.OVR_WSE(north) = 103.5f;  // 1.5 ft below the crest: class 2
    levee::LEVEE_DAM_FAILURE(g.m);
    EXPECT_EQ(g.m.levee.LEVEE_DEFICIT_CLASS(5), 2);
    g.m.floodplain.OVR_WSE(north) = 102.5f;
    levee::LEVEE_DAM_FAILURE(g.m);
    EXPECT_EQ(g.m.levee.LEVEE_DEFICIT_CLASS(5), 2);  // never lowered
}

TEST(LeveeDamFailure, OvertoppingMaximumAndFirstOvertoppingRow) {
    LeveeGrid g;
    auto& lv = g.m.levee;
    g.m.clock.TIME = 2.25;
    lv.LEVEE_OVERTOP_Q_DIR(1, 1) = -4.0;
    levee::LEVEE_DAM_FAILURE(g.m);
    g.m.clock.TIME = 2.5;
    lv.LEVEE_OVERTOP_Q_DIR(1, 1) = 3.0;  // smaller: the maximum stays
    levee::LEVEE_DAM_FAILURE(g.m);
    EXPECT_DOUBLE_EQ(lv.LEVEE_OVERTOP_Q_MAX(1), -4.0);
    EXPECT_DOUBLE_EQ(lv.LEVEE_OVERTOP_Q_MAX_TIME(1), 2.25);
    EXPECT_EQ(lv.LEVEE_OVERTOPPED, 1);
    EXPECT_EQ(lv.LEVEE_DEFICIT_CLASS(5), 4);
    g.m.files.close_all();
    // sp 16, I7, sp 8, I5, sp 17, F7.2: 60 characters, once for the side
    const std::string row = std::string(16, ' ') + "      5" + std::string(8, ' ') + "    1" + std::string(17, ' ') + "   2.25";
    EXPECT_EQ(row.size(), 60U);
    EXPECT_EQ(g.dir.read("LEVEE.OUT"),
              "  THE LEVEE IN GRID ELEMENT AND DIRECTION WAS OVERTOPPED AT TIME:\n\n" + row + "\n");
}

}  // namespace
}  // namespace rivula::testing
