// Floodplain cross sections: the sides summed per direction, the flow width,
// the cells counted by the running discharge, the 20-step window of the
// section maximum, and the interval records of CROSS2.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "floodplain/cross_sections.h"
#include "testing/project_dir.h"

namespace rivula {
namespace {

using floodplain::CrossSectionCells;
using floodplain::CrossSectionParams;

// A 3 x 3 grid, cells numbered row by row from the north-west: the middle cell is 5.
// Neighbours by direction 1 N, 2 E, 3 S, 4 W, 5 NE, 6 SE, 7 SW, 8 NW.
struct Grid3 {
    std::vector<int> neighbor = std::vector<int>(9 * 8, 0);
    std::vector<double> q = std::vector<double>(9 * 8, 0.0);
    std::vector<double> width = std::vector<double>(9 * 8, 10.0);
    std::vector<double> depth = std::vector<double>(9, 0.0);
    std::vector<double> elev = std::vector<double>(9, 100.0);

    Grid3() {
        const int dx[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};
        const int dy[9] = {0, -1, 0, 1, 0, -1, 1, 1, -1};  // rows count southwards
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                for (int d = 1; d <= 8; ++d) {
                    const int xx = x + dx[d];
                    const int yy = y + dy[d];
                    if (xx >= 0 && xx < 3 && yy >= 0 && yy < 3) slot(neighbor, y * 3 + x + 1, d) = yy * 3 + xx + 1;
                }
            }
        }
    }
    template <class T>
    static T& slot(std::vector<T>& t, int cell, int d) {
        return t[static_cast<std::size_t>((cell - 1) * 8 + d - 1)];
    }
    CrossSectionCells cells() const {
        CrossSectionCells c;
        c.OVR_Q_DIR = q;
        c.OVR_FLOW_WIDTH_DIR = width;
        c.NEIGHBOR = neighbor;
        c.OVR_DEPTH = depth;
        c.CELL_ELEV = elev;
        return c;
    }
};

// One section over the given cells.
FpxsecState one_section(int dir, int single, std::vector<int> cells) {
    FpxsecState x;
    x.FPXSEC_COUNT = 1;
    x.FPXSEC_DIR.assign(1, dir);
    x.FPXSEC_SINGLE_DIR.assign(1, single);
    x.FPXSEC_NCELLS.assign(1, static_cast<int>(cells.size()));
    x.FPXSEC_CELLS.assign(1, std::max<std::size_t>(cells.size(), 1), 0);
    for (std::size_t c = 0; c < cells.size(); ++c) x.FPXSEC_CELLS(1, static_cast<long>(c) + 1) = cells[c];
    x.FPXSEC_HAS_CHANNEL.assign(1, 0);
    const std::size_t n = std::max<std::size_t>(cells.size(), 1);
    x.FPXSEC_NODE_QMAX.assign(1, n, 0.0f);
    x.FPXSEC_NODE_QMAX_TIME.assign(1, n, 0.0);
    x.FPXSEC_NODE_Q_SUM.assign(1, n, 0.0);
    x.FPXSEC_NODE_MAX_VOLUME.assign(1, n, 0.0);
    for (auto* t : {&x.FPXSEC_Q_SUM, &x.FPXSEC_VEL_SUM, &x.FPXSEC_WIDTH_SUM, &x.FPXSEC_DEPTH_SUM, &x.FPXSEC_WS_SUM,
                    &x.FPXSEC_CONC_SUM, &x.FPXSEC_QMAX, &x.FPXSEC_VOLUME}) {
        t->assign(1, 0.0);
    }
    x.FPXSEC_QMAX_TIME.assign(1, 0.0f);
    x.FPXSEC_Q_WINDOW.assign(1, FPXSEC_WINDOW, 0.0);
    return x;
}

// The side table: with side d of the middle cell carrying -2^(d-1) (outflow)
// and the neighbours' sides -256, the section discharge names the sides summed.
struct SideCase {
    int dir;
    int single;
    double expected;  // sum of the powers of the sides taken (256 for the neighbour's)
};

class SectionSides : public ::testing::TestWithParam<SideCase> {};

TEST_P(SectionSides, SumTheSidesOfTheTable) {
    const SideCase c = GetParam();
    Grid3 g;
    for (int d = 1; d <= 8; ++d) Grid3::slot(g.q, 5, d) = -std::pow(2.0, d - 1);
    for (int cell : {1, 2, 3, 4, 6, 7, 8, 9}) {
        for (int d = 1; d <= 8; ++d) Grid3::slot(g.q, cell, d) = -256.0;
    }
    g.depth[4] = 1.0;
    FpxsecState x = one_section(c.dir, c.single, {5});
    CrossSectionParams p;
    p.DT = 1.0;
    floodplain::CROSS1(x, g.cells(), p);
    EXPECT_DOUBLE_EQ(x.FPXSEC_NODE_Q_SUM(1, 1), c.expected);
    EXPECT_DOUBLE_EQ(x.FPXSEC_Q_SUM(1), c.expected);
}

// N: N + NE + NW = 1 + 16 + 128; NE: NE + N + E + the south neighbour's NE = 16 + 1 + 2 + 256.
INSTANTIATE_TEST_SUITE_P(
    Directions, SectionSides,
    ::testing::Values(SideCase{1, 0, 1 + 16 + 128}, SideCase{2, 0, 2 + 16 + 32}, SideCase{3, 0, 4 + 32 + 64},
                      SideCase{4, 0, 8 + 64 + 128}, SideCase{5, 0, 16 + 1 + 2 + 256}, SideCase{6, 0, 32 + 2 + 4 + 256},
                      SideCase{7, 0, 64 + 4 + 8 + 256}, SideCase{8, 0, 128 + 8 + 1 + 256}, SideCase{1, 1, 1},
                      SideCase{6, 1, 32}, SideCase{8, 1, 128}));

TEST(CrossSections, DiagonalWithoutTheNamedNeighbourSumsItsOwnThreeSides) {
    Grid3 g;
    // Cell 7 (south-west corner) has no south neighbour.
    for (int d = 1; d <= 8; ++d) Grid3::slot(g.q, 7, d) = -std::pow(2.0, d - 1);
    g.depth[6] = 1.0;
    FpxsecState x = one_section(5, 0, {7});
    CrossSectionParams p;
    floodplain::CROSS1(x, g.cells(), p);
    EXPECT_DOUBLE_EQ(x.FPXSEC_NODE_Q_SUM(1, 1), 16 + 1 + 2);
}

TEST(CrossSections, WidthCountsFlowingSidesAlsoInSingleDirectionMode) {
    Grid3 g;
    Grid3::slot(g.q, 5, 1) = -5.0;     // main side N
    Grid3::slot(g.q, 5, 5) = -0.002;   // NE carries flow
    Grid3::slot(g.q, 5, 8) = -0.0005;  // NW carries none
    g.depth[4] = 2.0;
    FpxsecState x = one_section(1, 1, {5});
    CrossSectionParams p;
    floodplain::CROSS1(x, g.cells(), p);
    EXPECT_NEAR(x.FPXSEC_WIDTH_SUM(1), 10.0 + 0.7071f * 10.0, 1e-5);
    EXPECT_DOUBLE_EQ(x.FPXSEC_Q_SUM(1), 5.0);
}

TEST(CrossSections, TheRunningDischargeDecidesWhichCellsCount) {
    Grid3 g;
    // Cell 4 sends 3 across the section northwards, cell 5 brings 5 back south,
    // cell 6 sends 4: running Q = 3, -2, 2.
    Grid3::slot(g.q, 4, 1) = -3.0;
    Grid3::slot(g.q, 5, 1) = 5.0;
    Grid3::slot(g.q, 6, 1) = -4.0;
    g.depth[3] = 1.0;
    g.depth[4] = 2.0;
    g.depth[5] = 4.0;
    g.elev = std::vector<double>(9, 10.0);
    FpxsecState x = one_section(1, 1, {4, 5, 6});
    CrossSectionParams p;
    p.DT = 2.0;
    p.TIME = 1.25;
    floodplain::CROSS1(x, g.cells(), p);
    // Cells 4 and 6 count (mean depth 2.5, mean water surface 12.5); cell 5 does not.
    EXPECT_DOUBLE_EQ(x.FPXSEC_Q_SUM(1), 2.0);
    EXPECT_DOUBLE_EQ(x.FPXSEC_DEPTH_SUM(1), 2.5);
    EXPECT_DOUBLE_EQ(x.FPXSEC_WS_SUM(1), 12.5);
    EXPECT_DOUBLE_EQ(x.FPXSEC_WIDTH_SUM(1), 30.0);
    EXPECT_NEAR(x.FPXSEC_VEL_SUM(1), 2.0 / (2.5 * 30.0), 1e-15);
    // Per cell: the discharge across the section, the volume and the maxima.
    EXPECT_DOUBLE_EQ(x.FPXSEC_NODE_Q_SUM(1, 2), -5.0);
    EXPECT_DOUBLE_EQ(x.FPXSEC_VOLUME(1), 2.0 * (3.0 + 5.0 + 4.0));
    EXPECT_FLOAT_EQ(x.FPXSEC_NODE_QMAX(1, 2), 5.0f);
    EXPECT_DOUBLE_EQ(x.FPXSEC_NODE_QMAX_TIME(1, 2), 1.25);
    EXPECT_FLOAT_EQ(x.FPXSEC_SUM_COUNT, 1.0f);
}

TEST(CrossSections, TheSectionMaximumIsTheMeanOfTheLatest20StepsFromAZeroWindow) {
    Grid3 g;
    Grid3::slot(g.q, 5, 1) = -10.0;
    g.depth[4] = 1.0;
    FpxsecState x = one_section(1, 1, {5});
    CrossSectionParams p;
    for (int step = 1; step <= 25; ++step) {
        p.TIME = step;
        floodplain::CROSS1(x, g.cells(), p);
        const double expected = 10.0 * std::min(step, 20) / 20.0;
        EXPECT_NEAR(x.FPXSEC_QMAX(1), expected, 1e-12) << "step " << step;
    }
    // The maximum was last raised at step 20; the window holds the latest 20 steps.
    EXPECT_FLOAT_EQ(x.FPXSEC_QMAX_TIME(1), 20.0f);
    Grid3::slot(g.q, 5, 1) = 0.0;
    p.TIME = 26;
    floodplain::CROSS1(x, g.cells(), p);
    EXPECT_DOUBLE_EQ(x.FPXSEC_Q_WINDOW(1, 20), 0.0);
    EXPECT_DOUBLE_EQ(x.FPXSEC_Q_WINDOW(1, 19), 10.0);
    EXPECT_DOUBLE_EQ(x.FPXSEC_QMAX(1), 10.0);
}

TEST(CrossSections, IntervalRecordsAreMeansAndTheSumsStartAgain) {
    testing::ProjectDir dir;
    records::RecordFile crossq;
    records::RecordFile hycross;
    ASSERT_TRUE(crossq.open(dir.file("CROSSQ.TMP"), records::OpenMode::replace).ok());
    ASSERT_TRUE(hycross.open(dir.file("HYCROSS.TMP"), records::OpenMode::replace).ok());
    Grid3 g;
    Grid3::slot(g.q, 5, 1) = -4.0;
    g.depth[4] = 1.0;
    FpxsecState x = one_section(1, 1, {5, 0});
    CrossSectionParams p;
    floodplain::CROSS1(x, g.cells(), p);
    Grid3::slot(g.q, 5, 1) = -2.0;
    floodplain::CROSS1(x, g.cells(), p);
    floodplain::CROSS2(x, p, 0.5, &crossq, &hycross, nullptr, {});
    // No step summed: no cell records, the section record with the cleared sums.
    floodplain::CROSS2(x, p, 1.0, &crossq, &hycross, nullptr, {});
    crossq.close();
    hycross.close();

    records::RecordFile in;
    ASSERT_TRUE(in.open(dir.file("CROSSQ.TMP"), records::OpenMode::existing).ok());
    int cell = 0;
    double t = 0.0;
    double q = 0.0;
    ASSERT_TRUE(in.read({cell, t, q}).ok());
    EXPECT_EQ(cell, 5);  // the 0 position writes nothing
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(q, 3.0);
    EXPECT_TRUE(in.read({cell, t, q}).eof());

    records::RecordFile hy;
    ASSERT_TRUE(hy.open(dir.file("HYCROSS.TMP"), records::OpenMode::existing).ok());
    int section = 0;
    double v[6] = {};
    ASSERT_TRUE(hy.read({section, v[0], v[1], v[2], v[3], v[4], v[5]}).ok());
    EXPECT_EQ(section, 1);
    EXPECT_DOUBLE_EQ(v[0], 0.5);
    EXPECT_DOUBLE_EQ(v[1], 3.0);    // mean discharge
    EXPECT_DOUBLE_EQ(v[4], 1.0);    // mean depth
    EXPECT_DOUBLE_EQ(v[5], 101.0);  // mean water surface
    ASSERT_TRUE(hy.read({section, v[0], v[1], v[2], v[3], v[4], v[5]}).ok());
    EXPECT_DOUBLE_EQ(v[0], 1.0);
    EXPECT_DOUBLE_EQ(v[1], 0.0);
    EXPECT_FLOAT_EQ(x.FPXSEC_SUM_COUNT, 0.0f);
}

}  // namespace
}  // namespace rivula
