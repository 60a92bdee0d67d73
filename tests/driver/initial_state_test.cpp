// The initial state: outflow-node check, gutter sides, surface areas, stage-storage cells.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "common/check_file.h"
#include "driver/initial_state.h"
#include "driver_fixtures.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::rectangle_neighbours;

// A row of cells with their elevations and outflow marks, and "ERROR.CHK".
struct OutflowGrid {
    ProjectDir dir;
    CheckFile check;
    Table2<int> neighbor;
    Table<double> elev;
    Table<int> outflow;
    Table<int> stage;
    std::vector<int> nodes;

    OutflowGrid(int cols, int rows, std::vector<double> z) : neighbor(rectangle_neighbours(cols, rows)) {
        elev.assign(z.size());
        for (std::size_t i = 0; i < z.size(); ++i) elev(static_cast<long>(i + 1)) = z[i];
        outflow.assign(z.size(), 0);
        stage.assign(z.size(), 0);
        check.set_echo(nullptr);
        check.open(dir.path());
    }
    void node(int c) {
        nodes.push_back(c);
        outflow(c) = 1;
    }
    OutflowCheckView view() {
        OutflowCheckView v;
        v.node_cells = nodes;
        v.NEIGHBOR = &neighbor;
        v.CELL_ELEV = &elev;
        v.OVR_OUTFLOW_NODE = &outflow;
        v.OVR_STAGE_NODE = &stage;
        return v;
    }
    OutflowCheck run(bool metric = false) {
        OutflowCheckView v = view();
        v.metric = metric;
        return check_outflow_nodes(v, check);
    }
    std::string error_chk() {
        check.close();
        return dir.read("ERROR.CHK");
    }
};

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

TEST(OutflowCheck, NodesWithoutFeedingNeighbourAreListedUnderOneHeader) {
    // 3 x 3, all flat; the north row (1, 2, 3) and the middle row (4, 5, 6) are
    // outflow cells: the north row has only outflow neighbours.
    OutflowGrid g(3, 3, std::vector<double>(9, 10.0));
    for (int c = 1; c <= 6; ++c) g.node(c);
    EXPECT_EQ(g.run(), OutflowCheck::nodes_without_feed);
    const std::string chk = g.error_chk();
    EXPECT_EQ(count_of(chk, "THE FOLLOWING OUTFLOW NODES HAVE NO UPSTREAM NEIGHBOR FLOODPLAIN ELEMENTS"), 1u);
    const std::string pad(16, ' ');  // ( 10X I7 )
    EXPECT_NE(chk.find("DELETE THE DOUBLE ROWS OF OUTFLOW NODES.\n\n" + pad + "1\n" + pad + "2\n" + pad + "3\n"),
              std::string::npos)
        << chk;
    EXPECT_EQ(count_of(chk, pad + "4\n"), 0u);
    EXPECT_EQ(g.check.CURRENT_DATA_FILE, "OUTFLOW.DAT");
}

TEST(OutflowCheck, TimeStageNeighbourFeedsAnOutflowCell) {
    OutflowGrid g(2, 1, {10.0, 10.0});
    g.node(1);
    g.node(2);
    g.stage(2) = 1;  // cell 2 is a time-stage outflow cell: it may feed cell 1 (and is not checked itself)
    EXPECT_EQ(g.run(), OutflowCheck::ok);
}

struct LoweringCase {
    const char* name;
    std::vector<double> z;  // a row of four cells, outflow cell 1 at the west end
    bool metric;
    double expected;
};

class OutflowLowering : public ::testing::TestWithParam<LoweringCase> {};

TEST_P(OutflowLowering, OutflowCellEndsBelowItsLowestFeedingNeighbour) {
    const LoweringCase& k = GetParam();
    OutflowGrid g(static_cast<int>(k.z.size()), 1, k.z);
    g.node(1);
    EXPECT_EQ(g.run(k.metric), OutflowCheck::ok);
    EXPECT_NEAR(g.elev(1), k.expected, 1e-9) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    InitialState, OutflowLowering,
    ::testing::Values(
        // 5 ft above its neighbour, the cell beyond 1 ft higher: the slope continues, 1 ft below.
        LoweringCase{"slope continued", {105.0, 100.0, 101.0, 101.0}, false, 99.0},
        // Otherwise 0.1 ft (0.03 m) below it, in single precision.
        LoweringCase{"beyond lower", {105.0, 100.0, 99.0, 98.0}, false, 100.0f - 0.1f},
        LoweringCase{"beyond level", {105.0, 100.0, 100.0, 100.0}, false, 100.0f - 0.1f},
        LoweringCase{"no cell beyond", {105.0, 100.0}, false, 100.0f - 0.1f},
        LoweringCase{"metric drop", {105.0, 100.0}, true, 100.0f - 0.03f},
        LoweringCase{"lower than its neighbour: kept", {95.0, 100.0, 101.0}, false, 95.0}),
    [](const ::testing::TestParamInfo<LoweringCase>& info) { return "case" + std::to_string(info.index); });

TEST(OutflowCheck, EqualLowestNeighboursTheLowerDirectionDecides) {
    // 3 x 3: the outflow cell 7 at the south-west corner; its north neighbour 4 and east
    // neighbour 8 both at 5; beyond north (cell 1) 7, beyond east (cell 9) 6.
    std::vector<double> z(9, 20.0);
    z[6] = 10.0;  // cell 7, south-west corner: the outflow cell
    z[3] = 5.0;   // cell 4, its north neighbour
    z[7] = 5.0;   // cell 8, its east neighbour
    z[0] = 7.0;   // cell 1, beyond the north neighbour
    z[8] = 6.0;   // cell 9, beyond the east neighbour
    OutflowGrid g(3, 3, z);
    g.node(7);
    g.run();
    EXPECT_NEAR(g.elev(7), 3.0, 1e-12);  // north (direction 1) wins: 5 - (7 - 5)
}

// The outflow check with the channel tables: a row of three cells 1, 2, 3
// (elevations 10, 9, 8), channel element 1 in cell 2 with its right bank in
// cell 3 (CHAN_RIGHT_OF_LEFT(2) = 3, CHAN_LEFT_OF_RIGHT(3) = 2).
struct ChannelTables {
    Table<int> element_of_cell{3, 0};
    Table<int> outflow_flag{1, 0};
    Table<int> interior{3, 0};
    Table<int> right_bank{1, 3};
    Table<int> left_of_right{3, 0};
    Table<int> right_of_left{3, 0};
    Table<double> manning{3, 0.04};
    ChannelTables() {
        element_of_cell(2) = 1;
        element_of_cell(3) = 1;
        left_of_right(3) = 2;
        right_of_left(2) = 3;
    }
    OutflowCheck run(OutflowGrid& g) {
        OutflowCheckView v = g.view();
        v.OVR_MANNING_N = &manning;
        v.ICHANNEL = 1;
        v.chan_elements = 1;
        v.CHAN_ELEMENT_OF_CELL = &element_of_cell;
        v.CHAN_OUTFLOW_FLAG = &outflow_flag;
        v.CHAN_INTERIOR_CELL = &interior;
        v.CHAN_RIGHT_BANK_CELL = &right_bank;
        v.CHAN_LEFT_OF_RIGHT = &left_of_right;
        v.CHAN_RIGHT_OF_LEFT = &right_of_left;
        return check_outflow_nodes(v, g.check);
    }
};

// A time-stage node (negative n) on the channel's right bank: the channel runs into it.
TEST(OutflowCheckWithChannels, ChannelRunningIntoAnOutflowNodeStopsTheRun) {
    OutflowGrid g(3, 1, {10.0, 9.0, 8.0});
    g.node(3);
    ChannelTables t;
    t.manning(3) = -1.0;
    EXPECT_EQ(t.run(g), OutflowCheck::channel_into_node);
    EXPECT_NE(g.error_chk().find("THE CHANNEL EXTENDS INTO OUTFLOW NODE:       3"), std::string::npos);
}

// Node 1's only neighbour, cell 2, is a channel bank: it cannot feed the node,
// which is listed; without the bank maps cell 2 (lower) feeds it.
TEST(OutflowCheckWithChannels, BankCellsDoNotFeedAnOutflowNode) {
    for (const bool bank : {true, false}) {
        OutflowGrid g(2, 1, {10.0, 9.0});
        g.node(1);
        ChannelTables t;
        if (!bank) t.right_of_left(2) = 0;
        EXPECT_EQ(t.run(g), bank ? OutflowCheck::nodes_without_feed : OutflowCheck::ok) << bank;
        EXPECT_EQ(count_of(g.error_chk(), "THE FOLLOWING OUTFLOW NODES HAVE NO UPSTREAM NEIGHBOR"), bank ? 1u : 0u);
    }
}

TEST(GutterSides, NorthGutterWithGutterNeighboursEastAndSouthWestRaisesItsWestNeighbour) {
    Table2<int> neighbor = rectangle_neighbours(3, 3);
    Table<int> flag(9, 0);
    flag(5) = 2;
    flag(6) = 2;  // east of 5
    flag(7) = 2;  // south-west of 5
    Table2<int> sides(9, 8, 0);
    Table<double> z(9, 100.0);
    z(4) = 100.2;  // west neighbour
    z(8) = 100.1;  // south neighbour
    Table2<double> width(9, 8, 4.142);
    GutterView v{&neighbor, &flag, &sides, &z, &width, 0.5, 2.0};

    gutter_side_setup(v, 5, 1);

    EXPECT_EQ(sides(5, 1), 1);
    EXPECT_EQ(sides(5, 5), 1);
    EXPECT_EQ(sides(5, 8), 1);
    EXPECT_EQ(sides(5, 4), 1);  // the pair {east, south-west} names the west side
    EXPECT_EQ(sides(5, 2), 0);
    EXPECT_DOUBLE_EQ(z(4), 100.6);  // at least the curb height above the south neighbour
    EXPECT_DOUBLE_EQ(z(6), 100.0);  // the east side is no gutter side: nothing raised
    EXPECT_DOUBLE_EQ(width(5, 2), 2.0);
    EXPECT_DOUBLE_EQ(width(5, 4), 2.0);
    EXPECT_DOUBLE_EQ(width(5, 1), 4.142);
}

TEST(GutterSides, DirectionOutsideOneToEightDoesNothing) {
    Table2<int> neighbor = rectangle_neighbours(3, 3);
    Table<int> flag(9, 2);
    Table2<int> sides(9, 8, 0);
    Table<double> z(9, 1.0);
    Table2<double> width(9, 8, 4.0);
    GutterView v{&neighbor, &flag, &sides, &z, &width, 0.5, 2.0};
    gutter_side_setup(v, 5, 9);
    gutter_side_setup(v, 5, 0);
    for (int d = 1; d <= 8; ++d) EXPECT_EQ(sides(5, d), 0);
    EXPECT_DOUBLE_EQ(width(5, 2), 4.0);
}

// One cell of side 10 with a multiple channel of the given kind and width.
struct AreaCase {
    const char* name;
    int kind;
    double width;
    int expected_kind;
    double expected_area;
};

class SurfaceAreaShare : public ::testing::TestWithParam<AreaCase> {};

TEST_P(SurfaceAreaShare, ChannelKeepsItsAreaOnlyAboveItsShareOfTheCell) {
    const AreaCase& k = GetParam();
    Table<double> tol(1, 0.0), area(1, 100.0), free_share(1, 1.0), n_value(1, 0.04), elev(1, 0.0);
    Table<double> mc_width(1, k.width), mc_area(1, 0.0), bankfull(1, 0.5), volume_change(1, 7.0), depth(1, 7.0);
    Table<int> flag(1, k.kind), storage(1, 0), gutter_dir(1, 0);
    Table2<int> neighbor(1, 8, 0), sides(1, 8, 0);
    Table2<double> flow_width(1, 8, 4.142);
    SurfaceAreaView v;
    v.GRID_ELEMENT_COUNT = 1;
    v.CELL_SIZE = 10.0f;
    v.HYDRAULIC_DEPTH_MIN = 0.1f;
    v.MULTCHN_SWITCH = 1;
    v.CELL_TOL = &tol;
    v.OVR_SURFACE_AREA = &area;
    v.OVR_FREE_AREA_FRACTION = &free_share;
    v.OVR_MANNING_N = &n_value;
    v.OVR_STORAGE_CELL = &storage;
    v.NEIGHBOR = &neighbor;
    v.CELL_ELEV = &elev;
    v.OVR_FLOW_WIDTH_DIR = &flow_width;
    v.MULTCHN_FLAG = &flag;
    v.MULTCHN_WIDTH = &mc_width;
    v.MULTCHN_SURFACE_AREA = &mc_area;
    v.MULTCHN_BANKFULL_DEPTH = &bankfull;
    v.MULTCHN_VOLUME_CHANGE = &volume_change;
    v.MULTCHN_DEPTH = &depth;
    v.GUTTER_DIRECTION = &gutter_dir;
    v.GUTTER_SIDE_IFACE = &sides;

    surface_area_pass(v, nullptr);

    EXPECT_EQ(flag(1), k.expected_kind) << k.name;
    EXPECT_NEAR(area(1), k.expected_area, 1e-9) << k.name;
    EXPECT_DOUBLE_EQ(volume_change(1), 0.0);
    EXPECT_DOUBLE_EQ(depth(1), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    InitialState, SurfaceAreaShare,
    ::testing::Values(AreaCase{"rill leaving 20%", 1, 8.0, 1, 20.0},
                      AreaCase{"rill leaving 8%: dropped", 1, 9.2, 0, 100.0},
                      AreaCase{"gutter leaving 8%: kept", 2, 9.2, 2, 8.0},
                      AreaCase{"gutter leaving 4%: dropped", 2, 9.6, 0, 100.0}),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return "case" + std::to_string(info.index); });

TEST(SurfaceAreas, InfiltrationAreaIsTheCellLessItsRillCappedByTheStorageArea) {
    Table<double> tol(1, 0.0), area(1, 100.0), free_share(1, 1.0), n_value(1, 0.04);
    Table<double> mc_width(1, 5.0), mc_area(1, 0.0), infil_area(1, 0.0), pervious(1, 1.0);
    Table<int> flag(1, 1);
    SurfaceAreaView v;
    v.GRID_ELEMENT_COUNT = 1;
    v.CELL_SIZE = 10.0f;
    v.MULTCHN_SWITCH = 1;
    v.INFIL = 1;
    v.INFMETHOD = 1;
    v.CELL_TOL = &tol;
    v.OVR_SURFACE_AREA = &area;
    v.OVR_FREE_AREA_FRACTION = &free_share;
    v.OVR_MANNING_N = &n_value;
    v.MULTCHN_FLAG = &flag;
    v.MULTCHN_WIDTH = &mc_width;
    v.MULTCHN_SURFACE_AREA = &mc_area;
    v.INFIL_AREA = &infil_area;
    v.INFIL_PERVIOUS_FRACTION = &pervious;

    surface_area_pass(v, nullptr);
    EXPECT_DOUBLE_EQ(infil_area(1), 50.0);  // half the cell
    EXPECT_DOUBLE_EQ(area(1), 50.0);
}

struct StorageCase {
    double free_share;
    int expected_storage;
    double expected_first_volume;
};

class StorageCells : public ::testing::TestWithParam<StorageCase> {};

TEST_P(StorageCells, AreaReductionScalesTheTableOrMakesAnOrdinaryCell) {
    const StorageCase& k = GetParam();
    Table<int> storage(1, 1), table_of(1, 1), rows(1, 2);
    Table2<double> volumes(1, 3, 0.0);
    volumes(1, 1) = 10.0;
    volumes(1, 2) = 20.0;
    volumes(1, 3) = 99.0;  // beyond the table's rows: untouched
    Table<double> min_volume(1, 5.0), volume(1, 5.0), tol(1, 0.1), area(1, 100.0), free_share(1, k.free_share);
    StorageView v;
    v.ARF_SWITCH = 1;
    v.OVR_STORAGE_CELL = &storage;
    v.OVR_STORAGE_TABLE = &table_of;
    v.STORAGE_TABLE_ROWS = &rows;
    v.STORAGE_TABLE_VOLUME = &volumes;
    v.OVR_STORAGE_MIN_VOLUME = &min_volume;
    v.OVR_STORAGE_VOLUME = &volume;
    v.CELL_TOL = &tol;
    v.OVR_SURFACE_AREA = &area;
    v.OVR_FREE_AREA_FRACTION = &free_share;

    adjust_storage_cells(v);
    EXPECT_EQ(storage(1), k.expected_storage);
    EXPECT_DOUBLE_EQ(volumes(1, 1), k.expected_first_volume);
    EXPECT_DOUBLE_EQ(volumes(1, 3), 99.0);
    EXPECT_DOUBLE_EQ(min_volume(1), 10.0);
    EXPECT_DOUBLE_EQ(volume(1), 0.0);
}

INSTANTIATE_TEST_SUITE_P(InitialState, StorageCells,
                         ::testing::Values(StorageCase{0.5, 1, 5.0}, StorageCase{0.49, 0, 10.0}));

// "BASE.OUT" hydrograph table of one floodplain inflow node with the given points.
std::string inflow_table_text(int mud, float xconc, const std::vector<std::array<double, 3>>& points) {
    ProjectDir dir;
    auto m = std::make_unique<Model>();
    m->control.MUD = mud;
    m->control.XCONC = xconc;
    m->inflow.INFLOW_FP_NODE_COUNT = 1;
    m->inflow.KHIN.assign(1, 42);
    m->inflow.INFLOW_NPTS.assign(1, static_cast<int>(points.size()));
    m->inflow.INFLOW_HYD.assign(1, points.size() + 1, 3, 0.0);
    for (std::size_t p = 0; p < points.size(); ++p) {
        for (int col = 0; col < 3; ++col) {
            m->inflow.INFLOW_HYD(1, static_cast<long>(p + 1), col + 1) = points[p][static_cast<std::size_t>(col)];
        }
    }
    records::RecordFile base;
    base.open(dir.file("BASE.OUT"), records::OpenMode::replace);
    write_inflow_tables(*m, base);
    base.close();
    return dir.read("BASE.OUT");
}

TEST(InflowTables, WaterTableListsTimeAndDischarge) {
    EXPECT_EQ(inflow_table_text(0, 0.0f, {{0.0, 0.0, 0.0}, {1.5, 250.0, 0.0}}),
              "\n          INFLOW HYDROGRAPH AT NODE      42\n            HOUR      CFS\n"
              "           0.00            0.0\n           1.50          250.0\n");
}

TEST(InflowTables, MudflowTableBulksTheDischargeAndSkipsAConcentrationOfOne) {
    const std::string text = inflow_table_text(1, 0.0f, {{0.0, 0.0, 0.0}, {1.0, 100.0, 0.5}, {2.0, 50.0, 1.0},
                                                         {3.0, 40.0, 600.0}});
    EXPECT_NE(text.find("INFLOW HYDROGRAPH AT NODE #     42"), std::string::npos) << text;
    EXPECT_NE(text.find("\n          1.00          100.00            200.00         0.50\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("   2.00"), std::string::npos) << text;  // concentration 1: no row
    // A sediment volume of 600 over the hour since the previous point: 40 + 600 / 3600.
    EXPECT_NE(text.find("\n          3.00           40.00             40.17         0.00\n"), std::string::npos)
        << text;
}

TEST(InflowTables, SmallBulkingConcentrationWritesBothHeaders) {
    const std::string text = inflow_table_text(0, 0.000005f, {{0.0, 0.0, 0.0}});
    EXPECT_NE(text.find("INFLOW HYDROGRAPH AT NODE      42\n            HOUR      CFS"), std::string::npos) << text;
    EXPECT_NE(text.find("INFLOW HYDROGRAPH AT NODE      42 BULKED BY  0.00 SED. CONC. BY VOL."), std::string::npos)
        << text;
}

}  // namespace
}  // namespace rivula::driver
