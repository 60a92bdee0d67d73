/*
 * Checks how flow depths become a coloured map, from the band table up to single pixels. Most
 * tests fill the model of a MapGrid, call DEPPLT and then inspect the recorded drawing calls, the
 * display values left in the model or the pixels of the main window. The largest depth picks one
 * of three scales, the scale and tolerance give each cell a class and colour, and the legend
 * follows from the same classes. A DisplayView adds channels, streets and multiple channels by
 * pointing at tables the test owns, so those tables must outlive the drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/bands.h"
#include "display_fixture.h"

namespace rivula::display {
namespace {

using testing::MapGrid;

// ---- band table

TEST(BandTable, MaximumSelectsTheScale) {
    // The limits 12 and 22 belong to the scale above them, so values just below and exactly on
    // each limit are tried.
    EXPECT_EQ(band_scale(11.99f), 1);
    EXPECT_EQ(band_scale(12.0f), 2);
    EXPECT_EQ(band_scale(21.99f), 2);
    EXPECT_EQ(band_scale(22.0f), 3);
}

struct ColourCase {
    double depth, tol;
    int scale, colour;
};

TEST(BandTable, DepthColours) {
    // Classes are 0.5, 1 and 2 wide in scales 1, 2 and 3. For 25.0 in scale 3, 25 / 2 = 12.5 puts
    // it in the thirteenth band, 24 to 26. A colour belongs to the class and not to the depth:
    // 39.0 in scale 3 and 9.99 in scale 1 are both class 20 and give 54.
    const ColourCase cases[] = {
        {0.5, 0.1, 1, 112},    // a depth on a bound belongs to the upper class
        {0.1, 0.1, 1, 240},    // a depth equal to its tolerance is dry
        {0.55, 0.6, 1, 112},   // a band above the first bound wins over a larger tolerance
        {0.3, 0.1, 1, 127},    // tolerance to 0.5: class 1
        {0.3, 0.1, 2, 127},    // tolerance to 1 in scale 2
        {9.99, 0.1, 1, 54},    // 9.5 to 10: class 20
        {10.0, 0.1, 1, 63},    // 10 and above: class 21
        {25.0, 0.1, 3, 16},    // 24 to 26 in scale 3: class 13
        {39.0, 0.1, 3, 54},    // 38 to 40: class 20
        {-1.0, 0.1, 1, 240},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(depth_colour(c.depth, c.tol, c.scale), c.colour) << c.depth << " " << c.tol << " " << c.scale;
    }
    // The last argument replaces the colour of dry cells only; without it they get 240.
    EXPECT_EQ(depth_colour(0.05, 0.1, 1, ZOOM_DRY_COLOUR), 8);
    // Comparisons with NaN are false, so an undefined depth must end up as dry and not in some
    // band.
    EXPECT_EQ(depth_colour(std::nan(""), 0.1, 1), 240);
}

TEST(BandTable, LegendTexts) {
    EXPECT_EQ(class_label(1, 0), "      DEPTH < TOL");
    EXPECT_EQ(class_label(1, 1), "TOL < DEPTH < 0.5");
    EXPECT_EQ(class_label(1, 2), "0.5 < DEPTH < 1.0");
    EXPECT_EQ(class_label(1, 20), "9.5 < DEPTH < 10.");
    EXPECT_EQ(class_label(1, 21), "10. < DEPTH");
    EXPECT_EQ(class_label(2, 1), "TOL < DEPTH < 1.0");
    EXPECT_EQ(class_label(2, 10), "9.0 < DEPTH < 10.");
    EXPECT_EQ(class_label(2, 11), "10. < DEPTH < 11.");
    EXPECT_EQ(class_label(2, 21), "20. < DEPTH");
    EXPECT_EQ(class_label(3, 2), "2.0 < DEPTH < 4.0");
    EXPECT_EQ(class_label(3, 20), "38. < DEPTH < 40.");
    EXPECT_EQ(class_label(3, 21), "40. < DEPTH");
    // Classes 0 to 20 share one width so the legend lines up: class 0 is padded in front, and
    // bounds from 10 up drop their decimal to stay three characters long. Class 21 has no upper
    // bound and is left out.
    for (int k = 0; k <= 20; ++k) EXPECT_EQ(class_label(1, k).size(), 17u) << k;
}

// ---- legend

TEST(Legend, ShallowFloodShowsTwoClassesAndTheHeading) {
    MapGrid g(3, 3);
    // Cell 5 is the middle one. A depth of 0.3 stays below 0.5, so the legend ends after class 1
    // and its heading follows at y 60.
    g.m.floodplain.OVR_DEPTH(5) = 0.3;
    DEPPLT(g.m, g.ui);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_DEPTH_MAX, 0.3f);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_TOL_MAX, 0.1f);
    EXPECT_TRUE(g.drew_text("      DEPTH < TOL", 820, 15));
    EXPECT_TRUE(g.drew_text("TOL < DEPTH < 0.5", 820, 35));
    EXPECT_FALSE(g.drew_text("0.5 < DEPTH < 1.0"));
    EXPECT_TRUE(g.drew_text("Depth Legend", 835, 60));
    // boxes: class 0 at y 10-15 in 240, class 1 at 30-35 in 127
    int boxes = 0;
    // x 945 picks out the legend boxes, since the cells of this grid end at 400. The y check
    // relies on the boxes being drawn from class 0 upwards, 20 units apart.
    for (const auto& p : g.calls("polygon"))
        if (p.args[0] == 945.0) {
            EXPECT_EQ(p.args[1], 10.0 + 20.0 * boxes);
            ++boxes;
        }
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(g.main_pixel(955, 12), 240);
    EXPECT_EQ(g.main_pixel(955, 32), 127);
}

TEST(Legend, DryGridShowsOnlyTheDryClass) {
    MapGrid g(3, 3);
    DEPPLT(g.m, g.ui);
    EXPECT_TRUE(g.drew_text("      DEPTH < TOL", 820, 15));
    // The heading appears only once there is a wet class to explain.
    EXPECT_FALSE(g.drew_text("Depth Legend"));
    int boxes = 0;
    for (const auto& p : g.calls("polygon")) boxes += p.args[0] == 945.0;
    EXPECT_EQ(boxes, 1);
}

TEST(Legend, VolumeErrorPosition) {
    const struct {
        // The text starts further right for -150.25 than for -99.5, while its length is 14
        // characters in both cases.
        double error, x;
    } cases[] = {{-150.25, 810.0}, {-99.5, 805.0}};
    for (const auto& c : cases) {
        MapGrid g(3, 3);
        g.m.driver.VOLUME_ERROR = c.error;
        DEPPLT(g.m, g.ui);
        bool found = false;
        // The error text is found by its height, 890; the text at x 920 on the same height is
        // another one. found keeps the test from passing when no call matches.
        for (const auto& t : g.calls("text"))
            if (t.args[1] == 890.0 && t.args[0] != 920.0) {
                EXPECT_EQ(t.args[0], c.x);
                EXPECT_EQ(t.text.size(), 14u);
                found = true;
            }
        EXPECT_TRUE(found);
    }
}

TEST(Legend, MapOfMaximaClosesThePlotAndShowsOnlyItsHeading) {
    MapGrid g(3, 3);
    g.m.inflow.INFLOW_NODE_COUNT = 1;
    // Opened by hand so that the check below shows DEPPLT closing it, not merely failing to open
    // it.
    g.ui.open_window(ui::WindowId::hydrograph, 480, 360, "INFLOW HYDROGRAPH/RAINFALL");
    g.m.driver.DISPLAY_MAX_MODE = 1;
    DEPPLT(g.m, g.ui);
    EXPECT_FALSE(g.ui.window_open(ui::WindowId::hydrograph));
    EXPECT_TRUE(g.drew_text("Maximum", 800, 980));
    EXPECT_TRUE(g.drew_text("Flow Depths", 800, 950));
    EXPECT_FALSE(g.drew_text("Simulation Time:"));
}

// ---- depths drawn

TEST(DepthDrawn, ChannelStreetAndMultipleChannelCells) {
    MapGrid g(3, 1);
    // These tables are indexed by cell, and 0 means that the cell has no such element. The depth
    // tables for channel and street are indexed by element instead, so cell 2 reaches its street
    // depth through street_of_cell(2) = 1.
    Table<int> left_bank(3, 0), element_of_cell(3, 0), street_of_cell(3, 0), flag(3, 0);
    Table<double> chan_depth(1, 1.5), str_depth(1, 0.2), mc_depth(3, 0.7);
    left_bank(1) = 1;
    element_of_cell(1) = 1;
    street_of_cell(2) = 1;
    flag(3) = -1;
    g.m.floodplain.OVR_DEPTH(1) = 3.0;  // the channel depth wins even where the floodplain is deeper
    g.m.floodplain.OVR_DEPTH(2) = 0.6;  // the street is shallower: the floodplain depth
    g.m.floodplain.OVR_DEPTH(3) = 2.0;  // a negative flag draws depth 0
    DisplayView v;
    v.MULTCHN_SWITCH = 1;
    v.MULTCHN_FLAG = &flag;
    v.MULTCHN_DEPTH = &mc_depth;
    v.CHAN_ELEMENT_COUNT = 1;
    v.CHAN_LEFT_BANK_OF_CELL = &left_bank;
    v.CHAN_ELEMENT_OF_CELL = &element_of_cell;
    v.CHAN_DEPTH = &chan_depth;
    v.STREET_SWITCH = 1;
    v.STR_ELEMENT_OF_CELL = &street_of_cell;
    v.STR_DEPTH = &str_depth;
    display_depths(g.m, v);
    EXPECT_DOUBLE_EQ(g.m.display.DISPLAY_DEPTH(1), 1.5);
    EXPECT_DOUBLE_EQ(g.m.display.DISPLAY_DEPTH(2), 0.6);
    EXPECT_DOUBLE_EQ(g.m.display.DISPLAY_DEPTH(3), 0.0);
    // The view holds pointers, so the new depth is seen without setting it again. A street now
    // deeper than the floodplain, 0.9 against 0.6, is the one drawn.
    str_depth(1) = 0.9;
    display_depths(g.m, v);
    EXPECT_DOUBLE_EQ(g.m.display.DISPLAY_DEPTH(2), 0.9);
}

TEST(DepthDrawn, ChannelBankLinesThroughLeftAndRightBanks) {
    MapGrid g(3, 2);
    // One segment with three elements, on cells 1 to 3 of the lower row; cells 4 to 6 lie above
    // them.
    Table<int> seg(1, 3), grid_el(3, 0), right(3, 0);
    grid_el(1) = 1, grid_el(2) = 2, grid_el(3) = 3;
    right(1) = 4, right(3) = 6;  // element 2 has no separate right bank
    DisplayView v;
    v.CHAN_ELEMENT_COUNT = 3;
    v.ICHNSEG = 1;
    v.CHAN_SEG_ELEMENT_COUNT = &seg;
    v.CHAN_GRID_ELEMENT = &grid_el;
    v.CHAN_RIGHT_BANK_CELL = &right;
    DEPPLT(g.m, g.ui, v);
    const auto moves = g.calls("move");
    const auto lines = g.calls("line_to");
    // the last two polylines: left bank 150,150 -> 250,150 -> 350,150; right bank 150,250 -> 250,150 -> 350,250
    ASSERT_GE(lines.size(), 4u);
    const auto& l = lines;
    // Three points make one move and two line_to calls, so two banks end in four line_to calls,
    // counted from the end because other drawing may come first. Element 2 has right bank 0 and
    // falls back to its left bank cell, which bends the right bank line down to 250,150.
    const std::size_t k = l.size();
    EXPECT_EQ(l[k - 4].args, (std::vector<double>{250, 150}));
    EXPECT_EQ(l[k - 3].args, (std::vector<double>{350, 150}));
    EXPECT_EQ(l[k - 2].args, (std::vector<double>{250, 150}));
    EXPECT_EQ(l[k - 1].args, (std::vector<double>{350, 250}));
    EXPECT_EQ(moves.back().args, (std::vector<double>{150, 250}));
    // the bank line is drawn in its colour on the pixels between the centres
    EXPECT_EQ(g.main_pixel(200, 150), 144);
}

// ---- vectors

TEST(Vectors, NoneBeforeAnyVelocity) {
    MapGrid g(3, 3);
    // Depth and velocity are set but MAX_RESOLVED_VEL is left alone: without a highest velocity
    // there is no scale for the vectors.
    g.m.floodplain.OVR_DEPTH.fill(1.0);
    g.m.floodplain.OVR_RESOLVED_VX.fill(1.0);
    DEPPLT(g.m, g.ui);
    EXPECT_TRUE(g.calls("line").empty());
}

TEST(Vectors, HighestVelocityIsFiveCellSidesLong) {
    MapGrid g(3, 3, 20.0);  // cell side 20 units
    g.m.floodplain.OVR_DEPTH(5) = 1.0;
    g.m.output.MAX_RESOLVED_VEL(5) = 4.0;
    g.m.floodplain.OVR_RESOLVED_VX(5) = 4.0;  // east at the run's highest velocity
    // Each component is scaled on its own: -2 / 4 x 5 x 20 = -50.
    g.m.floodplain.OVR_RESOLVED_VY(5) = -2.0;
    DEPPLT(g.m, g.ui);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_CELL_SIDE, 20.0f);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_VEC_DX(5), 100.0f);  // 4 / 4 x 5 x 20
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_VEC_DY(5), -50.0f);
    const auto lines = g.calls("line");
    ASSERT_EQ(lines.size(), 1u);
    // Starts at the centre of cell 5, 100 + 1.5 x 20 = 130, and ends at 130 + 100 and 130 - 50.
    EXPECT_EQ(lines[0].args, (std::vector<double>{130, 130, 230, 80}));
}

TEST(Vectors, NoneOnGridsOf200000Cells) {
    // 500 x 400 is exactly 200000 cells. Every cell has depth and velocity, so only the size of
    // the grid can suppress the vectors.
    MapGrid g(500, 400, 1.0, 0.0, 0.0);
    g.m.floodplain.OVR_DEPTH.fill(1.0);
    g.m.output.MAX_RESOLVED_VEL.fill(3.0);
    g.m.floodplain.OVR_RESOLVED_VX.fill(3.0);
    DEPPLT(g.m, g.ui);
    EXPECT_TRUE(g.calls("line").empty());
}

TEST(CellSide, SmallGridTakesItsLastCell) {
    MapGrid g(2, 1, 30.0);
    EXPECT_FLOAT_EQ(cell_side(g.m), 30.0f);
    // A single cell has no neighbour to measure a distance to, yet its side must still come out.
    MapGrid one(1, 1, 50.0);
    EXPECT_FLOAT_EQ(cell_side(one.m), 50.0f);
}

// ---- pixels

TEST(Pixels, ThreeByThreeGridInItsClassColours) {
    MapGrid g(3, 3);  // cells of 100 units from (100, 100)
    const double depths[9] = {0.0, 0.3, 0.7, 1.2, 2.2, 3.9, 5.0, 9.9, 12.0};
    for (long i = 1; i <= 9; ++i) g.m.floodplain.OVR_DEPTH(i) = depths[i - 1];
    DEPPLT(g.m, g.ui);
    // maximum 12: scale 2, bands of 1 ft
    const int expected[9] = {240, 127, 127, 112, 136, 128, 175, 191, 16};
    for (long i = 1; i <= 9; ++i) {
        // Cells run along a row from the lower left: cell 5 gives r = 1 and c = 1, with its centre
        // at 250, 250.
        const long r = (i - 1) / 3, c = (i - 1) % 3;
        EXPECT_EQ(g.main_pixel(150 + 100 * c, 150 + 100 * r), expected[i - 1]) << i;
        EXPECT_EQ(g.m.display.DISPLAY_CELL_COLOUR(i), expected[i - 1]);
    }
    // cell 1 covers exactly columns 100..199 and rows 800..899
    const ui::Canvas& cv = *g.ui.canvas(ui::WindowId::main);
    // Canvas rows count downwards, so the lowest cells have the highest row numbers. The loop goes
    // one pixel past each edge; column 99 and row 900 lie outside the grid and must not have the
    // dry colour.
    for (int col = 99; col <= 200; ++col)
        for (int row = 799; row <= 900; ++row) {
            const bool inside = col >= 100 && col <= 199 && row >= 800 && row <= 899;
            if (col >= 200 || row < 800) continue;  // neighbouring cells
            EXPECT_EQ(cv.pixel(col, row) == 240, inside) << col << " " << row;
        }
}

TEST(Pixels, DrawingClipsToTheCanvas) {
    ui::Canvas c(50, 40);
    c.set_colour(47);
    // Covers the whole canvas in 47. The calls after it use the same colour with huge, NaN,
    // infinite or far-off coordinates, and must finish with all 50 x 40 = 2000 pixels still at 47.
    c.rectangle(-1e12, -1e12, 1e12, 1e12);
    c.line(-1e300, 5.0, 1e300, 5.0);
    c.set_fill_solid(false);
    c.rectangle(std::nan(""), 0, 10, std::numeric_limits<double>::infinity());
    c.text(990.0, 990.0, "clipped text beyond the corner");
    c.text(-5000.0, 500.0, "left of the canvas");
    EXPECT_EQ(c.pixels().size(), 2000u);
    for (const auto p : c.pixels()) EXPECT_EQ(p, 47);
}

}  // namespace
}  // namespace rivula::display
