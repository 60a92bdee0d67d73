// Rills, gullies and gutters: "MULT.DAT", "GUTTER.DAT", the steep-slope
// channels and the overlap removal. Grids of 3 x 3 cells numbered row by row
// from the south-west corner (cell 5 in the middle, cell 8 north of it).
#include <cmath>

#include "floodplain/gutter_depth.h"
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

SectionRun run_mult(ProjectDir& dir, const std::string& mult, FloodplainSetup s = {},
                    const std::function<void(Model&)>& before = {}) {
    dir.write("MULT.DAT", mult);
    s.MULTCHN_SWITCH = 1;
    return run_section(dir, s, [](Model& m) {
        const Flow f = read_mult_file(m);
        return f != Flow::go_on ? f : steep_slope_mult_channels(m);
    }, before);
}

SectionRun run_gutter(ProjectDir& dir, const std::string& gutter, FloodplainSetup s = {},
                      const std::function<void(Model&)>& before = {}) {
    dir.write("GUTTER.DAT", gutter);
    return run_section(dir, s, read_mult_file, [before](Model& m) {
        EXPECT_EQ(read_spatial_files(m), Flow::go_on);  // finds the gutter file and switches gutters on
        if (before) before(m);
    });
}

// Ground elevation of cell k of the fixture grid: 100 + k / 100.
double ground(int k) { return 100.0 + k / 100.0; }

TEST(MultFile, FirstRecordDefaultsAndEcho) {
    ProjectDir dir;
    FloodplainSetup s;
    s.IBACKUP = 1;
    auto run = run_mult(dir, "0.5 1.5 0.5 0 0.05 0.00002 0.1 0.05\n", s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& mc = run.m().multchn;
    EXPECT_EQ(mc.MULTCHN_OPTION_1, 1);  // 0 channels per cell is taken as one
    EXPECT_EQ(mc.STEEP_SLOPE_OPTION, 1);
    EXPECT_EQ(mc.MULTCHN_COUNT, 0);
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(mc.MULTCHN_NUMBER(k), 1);
        EXPECT_DOUBLE_EQ(mc.MULTCHN_WIDTH(k), 1.5);
        EXPECT_EQ(mc.MULTCHN_FLAG(k), 0);  // a default channel makes no gully cell
        EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_MANNING_N_ORIG(k), 0.045);  // its own n: no kept record
    }
    const auto bac = lines_of(dir.read("MULT.BAC"));
    ASSERT_EQ(bac.size(), 2u);
    EXPECT_EQ(bac[0], "    0.50    1.50    0.50        0 0.050 0.00002 0.10000");
    EXPECT_EQ(bac[1], "    0.05");  // the eighth value starts the layout again
    EXPECT_TRUE(dir.exists("MULTSTEEP.OUT"));
}

TEST(MultFile, SteepSlopeLimitTurnsTheOptionOn) {
    for (const auto& [value, on] : {std::pair{"0.00002", 1}, std::pair{"0.00001", 0}}) {
        ProjectDir dir;
        auto run = run_mult(dir, std::string("0 1 0.5 1 0.05 ") + value + " 0.1 0\n");
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        EXPECT_EQ(run.m().multchn.STEEP_SLOPE_OPTION, on) << value;
        EXPECT_EQ(dir.exists("MULTSTEEP.OUT"), on == 1) << value;
    }
}

struct AvulsionCase {
    const char* grain;
    int on;
    float width_coef, depth_coef, depth_exp;
};

TEST(MultFile, AvulsionCoefficientsByGrainSize) {
    const AvulsionCase cases[] = {
        {"0.01", 0, 0.0f, 0.0f, 0.0f},          {"0.05", 1, 1.6f, 0.0906f, 0.4359f},
        {"0.0625", 1, 2.1f, 0.6691f, 0.3308f},  {"2.0", 1, 2.1f, 0.2026f, 0.4158f},
        {"33", 1, 1.6f, 0.2026f, 0.4158f},      {"150", 1, 1.6f, 0.0906f, 0.4359f},
    };
    for (const AvulsionCase& c : cases) {
        ProjectDir dir;
        auto run = run_mult(dir, std::string("0 1 0.5 1 0.05 0 0 ") + c.grain + "\n");
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        const auto& mc = run.m().multchn;
        EXPECT_EQ(mc.AVULSION_SWITCH, c.on) << c.grain;
        if (c.on == 0) continue;
        EXPECT_FLOAT_EQ(mc.AVULSION_WIDTH_COEF, c.width_coef) << c.grain;
        EXPECT_FLOAT_EQ(mc.AVULSION_WIDTH_EXP, 0.5f) << c.grain;
        EXPECT_FLOAT_EQ(mc.AVULSION_DEPTH_COEF, c.depth_coef) << c.grain;
        EXPECT_FLOAT_EQ(mc.AVULSION_DEPTH_EXP, c.depth_exp) << c.grain;
    }
}

TEST(MultFile, GullyRecordsSetWidthDepthAndN) {
    ProjectDir dir;
    FloodplainSetup s;
    s.IBACKUP = 1;
    auto run = run_mult(dir,
                        "0 1.0 0.3 1 0.05 0 0 0\n"
                        "5 1.5 0.5 3 0.06\n"   // three gullies of 1.5: width 4.5, ground 0.5 lower
                        "4 1.5 0.005 0 0\n"    // number 0: default width kept; depth too small
                        "2 0.005 0.01 2 0.0\n" // width too small: changed but not counted
                        "6 2.0 0.2 1 0.001\n", // takes the slot of the record before
                        s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& mc = run.m().multchn;
    const auto& g = run.m().grid;
    EXPECT_EQ(mc.MULTCHN_NUMBER(5), 3);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_WIDTH(5), 4.5);
    EXPECT_NEAR(g.CELL_ELEV(5), ground(5) - 0.5, 1e-12);
    EXPECT_FLOAT_EQ(static_cast<float>(mc.MULTCHN_BANKFULL_DEPTH(5)), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(mc.MULTCHN_N(5)), 0.06f);
    EXPECT_EQ(mc.MULTCHN_FLAG(5), 1);

    EXPECT_EQ(mc.MULTCHN_NUMBER(4), 1);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_WIDTH(4), 1.0);
    EXPECT_DOUBLE_EQ(g.CELL_ELEV(4), ground(4));
    EXPECT_FLOAT_EQ(static_cast<float>(mc.MULTCHN_BANKFULL_DEPTH(4)), 0.3f);
    EXPECT_FLOAT_EQ(static_cast<float>(mc.MULTCHN_N(4)), 0.05f);  // n 0 keeps the default
    EXPECT_EQ(mc.MULTCHN_FLAG(4), 1);

    EXPECT_NEAR(g.CELL_ELEV(2), ground(2) - 0.01, 1e-12);  // a depth of 0.01 counts
    EXPECT_EQ(mc.MULTCHN_FLAG(2), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(mc.MULTCHN_N(6)), 0.05f);  // n 0.001 is not above 0.001

    ASSERT_EQ(mc.MULTCHN_COUNT, 3);
    EXPECT_EQ(mc.MULTCHN_RECORD_CELL(1), 5);
    EXPECT_EQ(mc.MULTCHN_RECORD_CELL(2), 4);
    EXPECT_EQ(mc.MULTCHN_RECORD_CELL(3), 6);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_INPUT_WIDTH(5), 1.5);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_INPUT_WIDTH(2), 0.0);
    // Cells left without a gully take their own n back; gully cells keep the default.
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_MANNING_N_ORIG(1), 0.045);
    EXPECT_FLOAT_EQ(static_cast<float>(run.m().floodplain.OVR_MANNING_N_ORIG(5)), 0.05f);

    const auto bac = lines_of(dir.read("MULT.BAC"));
    ASSERT_EQ(bac.size(), 6u);
    EXPECT_EQ(bac[2], "        5    1.50    0.50     3 0.060");
}

TEST(MultFile, BlockedInflowAndImperviousCells) {
    ProjectDir dir;
    FloodplainSetup s;
    auto run = run_mult(dir,
                        "0 1.0 0.3 1 0.05 0 0 0\n"
                        "3 1.0 0.5 1 0.05\n"   // blocked: counted, stays kind 0
                        "7 1.0 0.5 1 0.05\n"   // impervious Green-Ampt cell: dropped
                        "8 1.0 0.5 1 0.05\n",  // an inflow node, takes the dropped record's slot
                        s, [](Model& m) {
                            m.floodplain.OVR_FREE_AREA_FRACTION(3) = 0.005;
                            m.control.INFIL = 1;
                            m.infil.INFMETHOD = 1;
                            m.infil.INFIL_PERVIOUS_FRACTION.assign(9, 1.0);
                            m.infil.INFIL_PERVIOUS_FRACTION(7) = 0.2;
                            m.inflow.INFLOW_FP_NODE_COUNT = 1;
                            m.inflow.KHIN.assign(1, 8);
                        });
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& mc = run.m().multchn;
    EXPECT_EQ(mc.MULTCHN_FLAG(3), 0);
    EXPECT_EQ(mc.MULTCHN_FLAG(7), 0);
    EXPECT_DOUBLE_EQ(run.m().grid.CELL_ELEV(7), ground(7));
    EXPECT_EQ(mc.MULTCHN_FLAG(8), 1);
    EXPECT_EQ(mc.MULTCHN_AVULSION_NODE(8), 2);
    EXPECT_EQ(mc.MULTCHN_AVULSION_NODE(3), 0);
    ASSERT_EQ(mc.MULTCHN_COUNT, 2);
    EXPECT_EQ(mc.MULTCHN_RECORD_CELL(2), 8);
    EXPECT_EQ(mc.INFIL_CUM_VOLUME_MC.size(), 9u);  // the channel part's infiltration tables
}

// Cell 5 at 100 ft with two lower neighbours: north (cell 8) at 95 (slope 0.05)
// and south-east (cell 3) 0.08 x 141.421 ft lower (slope 0.08); the other
// cells lie 20 ft higher, too steep for the band 0.01 to 0.1.
std::string steep_topo() {
    const double elev[10] = {0, 120, 120, 100.0 - 0.08 * 141.421, 120, 100, 120, 120, 95, 120};
    std::string s;
    for (int k = 1; k <= 9; ++k) {
        const int c = (k - 1) % 3;
        const int r = (k - 1) / 3;
        s += std::to_string(1000.0 + c * 100.0) + " " + std::to_string(2000.0 + r * 100.0) + " " +
             std::to_string(elev[k]) + "\n";
    }
    return s;
}

TEST(MultFile, SteepSlopeLinksTheSteepestLowerNeighbour) {
    ProjectDir dir;
    FloodplainSetup s;
    s.topo = steep_topo();
    auto run = run_mult(dir, "0 0.4 0.3 2 0.04 0.01 0.1 0\n", s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& mc = run.m().multchn;
    EXPECT_EQ(mc.MULTCHN_STEEP_COUNT, 1);
    EXPECT_EQ(mc.MULTCHN_STEEP_CELL(5), 1);
    for (int d = 1; d <= 8; ++d) EXPECT_EQ(mc.MULTCHN_LINK_CELL(5, d), d == 6 ? 3 : 0) << d;
    EXPECT_FLOAT_EQ(static_cast<float>(mc.MULTCHN_WIDTH(5)), 0.8f);  // two channels of 0.4
    EXPECT_FLOAT_EQ(static_cast<float>(mc.MULTCHN_N(5)), 0.04f);
    EXPECT_EQ(mc.MULTCHN_FLAG(5), 0);  // steep-slope cells keep kind 0
    // Without kept records the steep cell keeps the channel n, the others their own.
    EXPECT_FLOAT_EQ(static_cast<float>(run.m().floodplain.OVR_MANNING_N_ORIG(5)), 0.04f);
    EXPECT_DOUBLE_EQ(run.m().floodplain.OVR_MANNING_N_ORIG(1), 0.045);
    EXPECT_EQ(lines_of(dir.read("MULTSTEEP.OUT")).at(0), "  NUMBER OF STEEP CHANNELS =         1");
}

TEST(MultFile, SteepSlopeSkipsSmootherCells) {
    ProjectDir dir;
    FloodplainSetup s;
    s.topo = steep_topo();
    auto run = run_mult(dir, "0 0.4 0.3 1 0.05 0.01 0.1 0\n", s);  // channel n above the cells' 0.045
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    EXPECT_EQ(run.m().multchn.MULTCHN_STEEP_COUNT, 0);
    EXPECT_EQ(lines_of(dir.read("MULTSTEEP.OUT")).at(0), "  NUMBER OF STEEP CHANNELS =         0");
}

TEST(MultFile, OverlapRemovalWhereBanksStreetsOrLeveesLie) {
    ProjectDir dir;
    FloodplainSetup s;
    s.topo = steep_topo();
    auto run = run_mult(dir,
                        "0 0.4 0.3 1 0.04 0.01 0.1 0\n"
                        "1 1.0 0 1 0.05\n2 1.0 0 1 0.05\n4 1.0 0 1 0.05\n7 1.0 0 1 0.05\n",
                        s, [](Model& m) {
                            m.control.ICHANNEL = 1;
                            m.channel.CHAN_BANK_CELL_FLAG.assign(9, 0);
                            m.channel.CHAN_BANK_CELL_FLAG(1) = 1;
                            m.control.STREET_SWITCH = 1;
                            m.street.STR_ELEMENT_OF_CELL.assign(9, 0);
                            m.street.STR_ELEMENT_OF_CELL(2) = 4;
                            m.control.LEVEE_SWITCH = 1;
                            m.levee.LEVEE_OF_CELL.assign(9, 0);
                            m.levee.LEVEE_OF_CELL(4) = 2;
                        });
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& mc = run.m().multchn;
    const auto& fp = run.m().floodplain;
    EXPECT_EQ(mc.MULTCHN_FLAG(1), 0);
    EXPECT_EQ(mc.MULTCHN_FLAG(2), 0);
    EXPECT_EQ(mc.MULTCHN_FLAG(4), 0);
    EXPECT_EQ(mc.MULTCHN_FLAG(7), 1);
    EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N_ORIG(1), 0.045);
    EXPECT_FLOAT_EQ(static_cast<float>(fp.OVR_MANNING_N_ORIG(7)), 0.04f);
    // The steep-slope cell has kind 0, so the removal pass gives it its own n.
    EXPECT_EQ(mc.MULTCHN_STEEP_CELL(5), 1);
    EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N_ORIG(5), 0.045);
}

TEST(GutterFile, RecordsWidthsFullVolumeAndEcho) {
    ProjectDir dir;
    FloodplainSetup s;
    s.width = 20.0;
    s.IBACKUP = 1;
    auto run = run_gutter(dir,
                          "2.0 0.3 0.016\n"
                          "G 5 18 0.5 0.02 1\n"  // too wide for a 20-ft cell and its 4-ft strip
                          "x 6 2 0.5 0.0 3\n",
                          s);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& mc = run.m().multchn;
    const auto& fp = run.m().floodplain;
    EXPECT_EQ(run.m().control.GUTTER_SWITCH, 1);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_WIDTH(5), 16.0);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_WIDTH(1), 2.0);  // every cell has the default width, kind 0
    EXPECT_EQ(mc.MULTCHN_FLAG(1), 0);
    EXPECT_EQ(mc.MULTCHN_FLAG(5), 2);
    EXPECT_EQ(mc.GUTTER_DIRECTION(5), 1);
    EXPECT_EQ(mc.GUTTER_DIRECTION(6), 3);
    EXPECT_FLOAT_EQ(fp.OVR_SHALLOWN(5), 0.035f);
    EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N_ORIG(5), 0.02);
    EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N_ORIG(6), 0.0);     // the record's n, even when not above 0.001
    EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N_ORIG(1), 0.045);   // plain cells keep their own n
    EXPECT_FLOAT_EQ(static_cast<float>(mc.MULTCHN_N(6)), 0.016f);
    // Full depth 0.5 in a 20-ft cell at cross slope 0.02: 20 x 0.5^2 / (2 x 0.02) = 125 ft3.
    EXPECT_NEAR(mc.GUTTER_FULL_VOLUME(5), 125.0, 1e-5);
    EXPECT_NEAR(mc.GUTTER_FULL_VOLUME(6), 125.0, 1e-5);
    ASSERT_EQ(mc.MULTCHN_COUNT, 2);
    EXPECT_DOUBLE_EQ(mc.MULTCHN_INPUT_WIDTH(5), 16.0);
    const auto bac = lines_of(dir.read("GUTTER.BAC"));
    ASSERT_EQ(bac.size(), 3u);
    EXPECT_EQ(bac[0], "    2.00    0.30 0.016");
    EXPECT_EQ(bac[1], "G        5   18.00    0.50 0.020     1");
}

// Depth from volume in a 20-ft cell, cross slope 0.02, full depth 0.5: the
// triangle d^2 L / (2 s) below the full volume of 125 ft3, then the gutter width.
TEST(GutterDepth, TriangleThenWidth) {
    using floodplain::gutter_depth_from_volume;
    EXPECT_NEAR(gutter_depth_from_volume(10.0, 20.0, 0.02, 0.5, 16.0), std::sqrt(2.0 * 0.02 * 10.0 / 20.0), 1e-12);
    EXPECT_NEAR(gutter_depth_from_volume(10.0, 20.0, 0.02, 0.5, 16.0), 0.141421, 1e-6);
    EXPECT_DOUBLE_EQ(floodplain::gutter_full_volume(20.0, 0.5, 0.02), 125.0);
    EXPECT_NEAR(gutter_depth_from_volume(125.0, 20.0, 0.02, 0.5, 16.0), 0.5, 1e-12);
    EXPECT_NEAR(gutter_depth_from_volume(125.0 + 1e-9, 20.0, 0.02, 0.5, 16.0), 0.5, 1e-9);  // branches meet
    // 141 ft3 at width 16: 0.5 + 16 / (20 x 16) = 0.55 ft.
    EXPECT_NEAR(gutter_depth_from_volume(141.0, 20.0, 0.02, 0.5, 16.0), 0.55, 1e-12);
    EXPECT_EQ(gutter_depth_from_volume(0.0, 20.0, 0.02, 0.5, 16.0), 0.0);
}

struct BadInputCase {
    const char* name;
    bool gutter;
    double width;           // cell size, ft
    const char* text;
    Flow flow;              // outside the check mode
    const char* message;    // in "ERROR.CHK" (empty: a read error)
};

TEST(MultFile, BadInputIsReportedWithFileAndLine) {
    const BadInputCase cases[] = {
        {"cell_outside", false, 100.0, "0 1 0.5 1 0.05 0 0 0\n5 1 0.5 1 0.05\n10 1 0.5 1 0.05\n",
         Flow::data_error_exit, "MULT.DAT LINE 3: GRID ELEMENT 10 IS OUTSIDE THE GRID (1 TO 9)"},
        {"cell_zero", false, 100.0, "0 1 0.5 1 0.05 0 0 0\n0 1 0.5 1 0.05\n", Flow::data_error_exit,
         "MULT.DAT LINE 2: GRID ELEMENT 0 IS OUTSIDE THE GRID"},
        {"too_many_kept", false, 100.0,
         "0 1 0 1 0.05 0 0 0\n1 1 0 1 0\n1 1 0 1 0\n1 1 0 1 0\n1 1 0 1 0\n1 1 0 1 0\n1 1 0 1 0\n1 1 0 1 0\n"
         "1 1 0 1 0\n1 1 0 1 0\n1 1 0 1 0\n",
         Flow::data_error_exit, "MULT.DAT LINE 11: MORE KEPT RECORDS THAN GRID ELEMENTS (9)"},
        {"first_non_numeric", false, 100.0, "0 1 0.5 x 0.05 0 0 0\n", Flow::read_error_exit, ""},
        {"first_cut_short", false, 100.0, "0 1 0.5 1\n", Flow::read_error_exit, ""},
        {"empty", false, 100.0, "", Flow::read_error_exit, ""},
        {"record_non_numeric", false, 100.0, "0 1 0.5 1 0.05 0 0 0\n5 1 0.5 1.5 0.05\n", Flow::read_error_exit, ""},
        {"record_cut_short", false, 100.0, "0 1 0.5 1 0.05 0 0 0\n5 1 0.5\n", Flow::read_error_exit, ""},
        {"gutter_side", true, 20.0, "2 0.5 0.016\nG 5 2 0.5 0.02 9\n", Flow::data_error_exit,
         "GUTTER.DAT LINE 2: GUTTER SIDE 9 OF GRID ELEMENT 5 IS NOT A DIRECTION 1 TO 8"},
        {"gutter_cell_outside", true, 20.0, "2 0.5 0.016\nG 12 2 0.5 0.02 1\n", Flow::data_error_exit,
         "GUTTER.DAT LINE 2: GRID ELEMENT 12 IS OUTSIDE THE GRID"},
        {"gutter_small_cells", true, 4.0, "2 0.5 0.016\nG 5 2 0.5 0.02 1\n", Flow::data_error_exit,
         "GUTTER.DAT LINE 2: THE CELL SIZE"},
        {"gutter_first_cut_short", true, 20.0, "2 0.5\n", Flow::read_error_exit, ""},
    };
    for (const BadInputCase& c : cases) {
        for (const bool check_mode : {false, true}) {
            ProjectDir dir;
            FloodplainSetup s;
            s.width = c.width;
            s.check_mode = check_mode;
            auto run = c.gutter ? run_gutter(dir, c.text, s) : run_mult(dir, c.text, s);
            const Flow expected = check_mode && c.flow == Flow::data_error_exit ? Flow::go_on : c.flow;
            EXPECT_EQ(run.flow, expected) << c.name << " check mode " << check_mode << "\n" << run.chk;
            if (*c.message) {
                EXPECT_TRUE(contains(run.chk, c.message)) << c.name << "\n" << run.chk;
            }
            EXPECT_TRUE(contains(run.chk, marker_line(c.gutter ? "GUTTER.DAT" : "MULT.DAT"))) << c.name;
            if (check_mode && *c.message) {
                EXPECT_TRUE(contains(dir.read("DEBUG_TEST.OUT"), c.message)) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace rivula::input::test
