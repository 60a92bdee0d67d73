/*
 * Exercises the display's zoom view, hydrograph plot, text panel, main window and PNG pictures on
 * a scripted screen that records drawing calls and keeps the pixels. Apart from the tick-step and
 * main-window tests, the tests work on a MapGrid: they fill in model tables or queue mouse
 * messages, call the display routines, then read back model fields, recorded calls or canvases.
 * Order matters: messages are queued before ZOOMCONT reads them, the screen size is set before a
 * window opens, and WINHYD runs before HYDPLOT. The expected zoom factors are 1060 divided by the
 * larger side of the selected box in map units.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "display_fixture.h"
#include "platform/ui/png_file.h"
#include "testing/project_dir.h"

namespace rivula::display {
namespace {

using testing::MapGrid;
using ui::Message;
using ui::MessageKind;

// Queues a press at one corner, a move to the midpoint and a release at the other corner. Nothing
// happens until ZOOMCONT takes the messages. The points are map units on the main map, but units
// of the zoom view when DISPLAY_ZOOM_OPEN is already 1.
void drag(ui::ScriptedUi& ui, double x1, double y1, double x2, double y2) {
    ui.push_message(Message{MessageKind::mouse_down, 0, x1, y1});
    ui.push_message(Message{MessageKind::mouse_move, 0, (x1 + x2) / 2, (y1 + y2) / 2});
    ui.push_message(Message{MessageKind::mouse_up, 0, x2, y2});
}

// ---- zoom

TEST(Zoom, MagnificationFromTheLargerSide) {
    // The cells cover (100, 100) to (200, 200). The dragged box is 100 wide and 50 high, so the
    // width decides: 1060 / 100 = 10.6.
    MapGrid g(10, 10, 10.0);
    // The main window was opened at 1000 x 1000 by the fixture and is not reopened, so the drag
    // points still equal map units; only the zoom window takes its size from this screen.
    g.ui.set_screen_size({1920, 1080});  // the zoom window on the nominal screen
    drag(g.ui, 100, 100, 200, 150);
    ZOOMCONT(g.m, g.ui);
    EXPECT_FLOAT_EQ(g.m.driver.DISPLAY_ZOOM_FACTOR, 10.6f);
    EXPECT_EQ(g.m.driver.DISPLAY_ZOOM_OPEN, 1);
    ASSERT_TRUE(g.ui.window_open(ui::WindowId::zoom));
    EXPECT_EQ(g.ui.canvas(ui::WindowId::zoom)->width(), 1080);
    EXPECT_EQ(g.ui.canvas(ui::WindowId::zoom)->height(), 759);
    // F 10.6: no labels
    EXPECT_TRUE(g.calls("text", ui::WindowId::zoom).empty());
    // the rubber band was drawn and the picture put back
    EXPECT_FALSE(g.calls("rectangle").empty());
    EXPECT_EQ(g.ui.message_switches().size(), 4u);
}

TEST(Zoom, LabelsAboveFactor30) {
    MapGrid g(10, 10, 10.0);  // half cell 5 units: 5 x 30.29 = 151 > 10
    g.m.floodplain.OVR_DEPTH(1) = 1.25;  // cell 1 centre (105, 105)
    // The box is 20 wide and 35 high, so here the height sets the factor.
    drag(g.ui, 100, 100, 120, 135);
    ZOOMCONT(g.m, g.ui);
    EXPECT_NEAR(g.m.driver.DISPLAY_ZOOM_FACTOR, 1060.0 / 35.0, 1e-4);
    // cell 1: number, depth and water surface 101.25
    EXPECT_TRUE(g.drew_text("   1", ui::WindowId::zoom));
    EXPECT_TRUE(g.drew_text("  1.25", ui::WindowId::zoom));
    // The water surface is the cell's ground at 100 plus the depth of 1.25, written with two
    // decimals in eight columns.
    EXPECT_TRUE(g.drew_text("  101.25", ui::WindowId::zoom));
    // a dry cell shows its number only
    EXPECT_TRUE(g.drew_text("   2", ui::WindowId::zoom));
    EXPECT_FALSE(g.drew_text("  0.00", ui::WindowId::zoom));
}

TEST(Zoom, ThousandCellsWriteFiveColumnNumbers) {
    // 40 x 25 is 1000 cells, the count at which the number field widens from four columns to five.
    // The box of 20 units gives factor 53, well inside the labelled range.
    MapGrid g(40, 25, 10.0);
    drag(g.ui, 100, 100, 120, 120);
    ZOOMCONT(g.m, g.ui);
    EXPECT_TRUE(g.drew_text("    1", ui::WindowId::zoom));
}

TEST(Zoom, ClickGivesAFiveUnitBox) {
    MapGrid g(3, 3);
    // Press and release at the same point leave a box without width or height. Both far corners
    // are then set 5 units on, and 1060 / 5 = 212.
    g.ui.push_message(Message{MessageKind::mouse_down, 0, 300, 400});
    g.ui.push_message(Message{MessageKind::mouse_up, 0, 300, 400});
    ZOOMCONT(g.m, g.ui);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_ZOOM_X2, 305.0f);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_ZOOM_Y2, 405.0f);
    EXPECT_FLOAT_EQ(g.m.driver.DISPLAY_ZOOM_FACTOR, 212.0f);
}

TEST(Zoom, NestedSelectionInZoomViewUnits) {
    MapGrid g(3, 3);
    // An open zoom makes ZOOMCONT read the drag in the old view's units: divide by the old factor,
    // then add the old lower left corner. So x runs from 200 + 100 / 5 = 220 to 200 + 400 / 5 =
    // 280, and y from 300 + 100 / 5 = 320 to 300 + 300 / 5 = 360. The new box is 60 x 40 and its
    // width sets the factor.
    g.m.driver.DISPLAY_ZOOM_OPEN = 1;
    g.m.display.DISPLAY_ZOOM_X1 = 200;
    g.m.display.DISPLAY_ZOOM_Y1 = 300;
    g.m.driver.DISPLAY_ZOOM_FACTOR = 5;
    drag(g.ui, 100, 100, 400, 300);
    ZOOMCONT(g.m, g.ui);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_ZOOM_X1, 220.0f);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_ZOOM_Y1, 320.0f);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_ZOOM_X2, 280.0f);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_ZOOM_Y2, 360.0f);
    EXPECT_FLOAT_EQ(g.m.driver.DISPLAY_ZOOM_FACTOR, 1060.0f / 60.0f);
}

TEST(Zoom, NestedSelectionOfNoWidthBecomesFiveUnits) {
    MapGrid g(3, 3);
    g.m.driver.DISPLAY_ZOOM_OPEN = 1;
    g.m.driver.DISPLAY_ZOOM_FACTOR = 5;
    // The height is 200 / 5 = 40 units, which alone would give 1060 / 40 = 26.5. The expected 212
    // shows that a zero width is enough to bring the box down to 5 units.
    drag(g.ui, 100, 100, 100, 300);
    ZOOMCONT(g.m, g.ui);
    EXPECT_FLOAT_EQ(g.m.driver.DISPLAY_ZOOM_FACTOR, 212.0f);
}

TEST(Zoom, SelectionWithoutButtonEndsWithoutZoom) {
    // With no message queued, ZOOMCONT must return rather than wait for a press, and must leave
    // the zoom state closed.
    MapGrid g(3, 3);
    ZOOMCONT(g.m, g.ui);
    EXPECT_FALSE(g.ui.window_open(ui::WindowId::zoom));
    EXPECT_EQ(g.m.driver.DISPLAY_ZOOM_OPEN, 0);
}

TEST(Zoom, LeveeLinesOfASideAndOfACorner) {
    MapGrid g(1, 1, 100.0, 100.0, 100.0);  // one cell from (100, 100) to (200, 200)
    // The tables are indexed by levee, side and point. A straight side such as 1 has two points, a
    // corner such as 7 has three.
    levee_display_lines(g.m);
    const DisplayState& d = g.m.display;
    // north side: upper left to upper right
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_X(1, 1, 1), 100.0f);
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_Y(1, 1, 1), 200.0f);
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_X(1, 1, 2), 200.0f);
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_Y(1, 1, 2), 200.0f);
    // south-west corner: middle of the south side, the corner, middle of the west side
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_X(1, 7, 1), 150.0f);
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_Y(1, 7, 1), 100.0f);
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_X(1, 7, 2), 100.0f);
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_Y(1, 7, 2), 100.0f);
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_X(1, 7, 3), 100.0f);
    EXPECT_FLOAT_EQ(d.LEVEE_DISPLAY_Y(1, 7, 3), 150.0f);

    // drawn in the zoom view: box (100, 100)-(200, 200), F 10.6
    Table<int> levee_of_cell(1, 1);
    Table2<int> sides(1, 8, 0);
    sides(1, 1) = 1;
    sides(1, 7) = 1;
    DisplayView v;
    v.LEVEE_SWITCH = 1;
    // The view holds pointers to these local tables, so they must outlive the ZOOMIT call.
    v.LEVEE_OF_CELL = &levee_of_cell;
    v.LEVEE_SIDE = &sides;
    // ZOOMIT is called without ZOOMCONT, so the box and the factor that a selection would have
    // produced are set by hand.
    g.m.display.DISPLAY_ZOOM_X1 = 100;
    g.m.display.DISPLAY_ZOOM_Y1 = 100;
    g.m.display.DISPLAY_ZOOM_X2 = 200;
    g.m.display.DISPLAY_ZOOM_Y2 = 200;
    g.m.driver.DISPLAY_ZOOM_FACTOR = 10.6f;
    ZOOMIT(g.m, g.ui, v);
    const auto lines = g.calls("line_to", ui::WindowId::zoom);
    // One line for the two points of the side and two for the three points of the corner. A map
    // point is drawn at (point - lower left corner) x factor: (200 - 100) x 10.6 = 1060 and (150 -
    // 100) x 10.6 = 530.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0].args[0], 1060.0, 1e-3);  // north side to (200, 200)
    EXPECT_NEAR(lines[0].args[1], 1060.0, 1e-3);
    EXPECT_NEAR(lines[1].args[0], 0.0, 1e-3);  // corner (100, 100)
    EXPECT_NEAR(lines[2].args[1], 530.0, 1e-3);  // middle of the west side
}

// ---- plot

struct PlotCase {
    // t_end is the time of the last hydrograph point, simul the length of the simulation and time
    // the moment plotted, all in hours; axis and stored are the expected results in the unit of
    // the label.
    double t_end, simul, time;
    const char* label;
    float axis, stored;
};

TEST(Plot, HoursUpTo48ThenDays) {
    // The end of the hydrograph picks the unit, not the simulation time: the third case stays in
    // hours although it simulates 72 h. The axis is the longer of the two times, and in days both
    // it and the stored time are divided by 24, as 36 / 24 = 1.5.
    const PlotCase cases[] = {
        {48.0, 24.0, 36.0, "Time (hrs)", 48.0f, 36.0f},
        {48.5, 24.0, 36.0, "Time (days)", 48.5f / 24.0f, 1.5f},
        {24.0, 72.0, 36.0, "Time (hrs)", 72.0f, 36.0f},
    };
    for (const auto& c : cases) {
        MapGrid g(3, 3);
        g.m.control.LGPLOT = -1;
        InflowState& inf = g.m.inflow;
        inf.INFLOW_NODE_COUNT = 1;
        inf.INPLOT = 0;
        inf.DISPLAY_PLOT_NODE_INDEX = 1;
        inf.INFLOW_NPTS.assign(1, 2);
        inf.INFLOW_HYD.assign(1, 2, 2, 0.0);  // no concentration column without mudflow
        inf.INFLOW_HYD(1, 2, 1) = c.t_end;
        inf.INFLOW_HYD(1, 2, 2) = 80.0;
        inf.INFLOW_Q.assign(1, 40.0);
        g.m.clock.SIMUL = c.simul;
        g.m.control.DISPLAY_PLOT_TIME.assign(3, 0.0f);
        g.m.control.DISPLAY_PLOT_Q.assign(3, 0.0f);
        // One point counts as stored already, so HYDPLOT must write the new one to entry 2.
        g.m.control.DISPLAY_PLOT_NPTS = 1;
        g.ui.set_screen_size({1920, 1080});
        WINHYD(g.m, g.ui);
        ASSERT_TRUE(g.ui.window_open(ui::WindowId::hydrograph));
        EXPECT_EQ(g.ui.canvas(ui::WindowId::hydrograph)->width(), 480);
        EXPECT_EQ(g.ui.canvas(ui::WindowId::hydrograph)->height(), 360);
        EXPECT_FLOAT_EQ(g.m.display.DISPLAY_HYD_QMAX, 80.0f);
        g.m.clock.TIME = c.time;
        HYDPLOT(g.m, g.ui);
        EXPECT_EQ(g.m.control.DISPLAY_PLOT_NPTS, 2);
        EXPECT_FLOAT_EQ(g.m.display.DISPLAY_PLOT_TAXIS, c.axis);
        EXPECT_FLOAT_EQ(g.m.control.DISPLAY_PLOT_TIME(2), c.stored);
        EXPECT_FLOAT_EQ(g.m.control.DISPLAY_PLOT_Q(2), 40.0f);
        bool label = false;
        for (const auto& t : g.calls("plot_x_label", ui::WindowId::hydrograph)) label |= t.text == c.label;
        EXPECT_TRUE(label) << c.label;
        EXPECT_TRUE(g.drew_text("Inflow Hydrograph (cfs)", ui::WindowId::hydrograph) ||
                    !g.calls("plot_title", ui::WindowId::hydrograph).empty());
    }
}

TEST(Plot, MudflowDischargeIsBulked) {
    MapGrid g(1, 1);
    InflowState& inf = g.m.inflow;
    g.m.control.MUD = 1;
    inf.INFLOW_NODE_COUNT = 1;
    inf.INPLOT = 0;
    inf.DISPLAY_PLOT_NODE_INDEX = 1;
    inf.INFLOW_NPTS.assign(1, 2);
    inf.INFLOW_HYD.assign(1, 2, 3, 0.0);
    inf.INFLOW_HYD(1, 1, 3) = 5.0;  // a first point above 1 has no previous point: not bulked
    inf.INFLOW_HYD(1, 1, 2) = 10.0;
    inf.INFLOW_HYD(1, 2, 1) = 1.0;
    inf.INFLOW_HYD(1, 2, 2) = 100.0;
    // A concentration of 0.2 bulks the discharge to 100 / (1 - 0.2) = 125, which becomes the
    // plot's maximum; the 10 of the first point stays below it.
    inf.INFLOW_HYD(1, 2, 3) = 0.2;
    WINHYD(g.m, g.ui);
    EXPECT_FLOAT_EQ(g.m.display.DISPLAY_HYD_QMAX, 125.0f);
}

TEST(Plot, TablesGrowPastTheirFirstSize) {
    MapGrid g(1, 1);
    g.m.inflow.INFLOW_NODE_COUNT = 1;
    g.m.inflow.INPLOT = 0;
    // The tables have room for one point and that one is taken, so the first call already has to
    // enlarge them. The fifth call writes time 5 to entry 6.
    g.m.control.DISPLAY_PLOT_TIME.assign(1, 0.0f);
    g.m.control.DISPLAY_PLOT_Q.assign(1, 0.0f);
    g.m.control.DISPLAY_PLOT_NPTS = 1;
    for (int k = 1; k <= 5; ++k) {
        g.m.clock.TIME = k;
        record_plot_point(g.m, true);
    }
    EXPECT_EQ(g.m.control.DISPLAY_PLOT_NPTS, 6);
    EXPECT_FLOAT_EQ(g.m.control.DISPLAY_PLOT_TIME(6), 5.0f);
}

TEST(Plot, NoWindowWithoutInflowOrRain) {
    MapGrid g(1, 1);
    WINHYD(g.m, g.ui);
    EXPECT_FALSE(g.ui.window_open(ui::WindowId::hydrograph));
    // HYDPLOT may be called even though WINHYD opened no window; it must then store no point.
    HYDPLOT(g.m, g.ui);
    EXPECT_EQ(g.m.control.DISPLAY_PLOT_NPTS, 0);
}

TEST(Plot, TickStepsAreRoundNumbers) {
    // These ranges hold at most five steps: 72 / 20 = 3.6, 1 / 0.2 = 5 and 480 / 100 = 4.8. An
    // empty range gives 1, since a step of zero would never advance along an axis.
    EXPECT_DOUBLE_EQ(ui::tick_step(72.0), 20.0);
    EXPECT_DOUBLE_EQ(ui::tick_step(1.0), 0.2);
    EXPECT_DOUBLE_EQ(ui::tick_step(480.0), 100.0);
    EXPECT_DOUBLE_EQ(ui::tick_step(0.0), 1.0);
}

// ---- text panel and window

TEST(TextPanel, RowAtItsHeightAndClear) {
    MapGrid g(1, 1);
    g.m.clock.TIME = 1.5;
    text_panel_row(g.m, g.ui, 951.0f, 2.25);
    EXPECT_TRUE(g.drew_text("   1.500", 125, 951));
    EXPECT_TRUE(g.drew_text("   2.250", 265, 951));
    text_panel_clear(g.m, g.ui);
    // Clearing is checked on the pixels, because the recorded text calls of the row remain in the
    // list.
    for (const auto p : g.ui.canvas(ui::WindowId::main)->pixels()) ASSERT_EQ(p, ui::COLOUR_BACKGROUND);
}

TEST(MainWindow, SizeTitleAndBanner) {
    ui::ScriptedUi ui;
    Model m;
    m.control.LGPLOT = 2;
    WINDOW(m, ui);
    ASSERT_TRUE(ui.window_open(ui::WindowId::main));
    // 1669 x 939 is 1920 / 1.15 by 1080 / 1.15, cut to whole pixels.
    EXPECT_EQ(ui.canvas(ui::WindowId::main)->width(), 1669);
    EXPECT_EQ(ui.canvas(ui::WindowId::main)->height(), 939);
    EXPECT_EQ(ui.draw_calls().front().text, "FLOW DEPTH");
    // A second screen is needed because the first one already has its main window open.
    ui::ScriptedUi quiet;
    m.control.LGPLOT = -1;
    WINDOW(m, quiet);
    EXPECT_FALSE(quiet.window_open(ui::WindowId::main));
}

// ---- pictures

TEST(Pictures, PngReadBackEqualsTheCanvas) {
    const rivula::testing::ProjectDir project;
    const auto& dir = project.path();
    MapGrid g(3, 3);
    // The picture is written to the folder of this unit table, so it must be set before DEPPLT.
    g.m.files = records::UnitTable(dir);
    g.m.floodplain.OVR_DEPTH(5) = 2.0;
    g.ui.write_pictures(true);
    DEPPLT(g.m, g.ui);
    const auto image = ui::read_png((dir / "DISPLAY_MAIN.png").string());
    ASSERT_TRUE(image.has_value());
    const ui::Canvas& c = *g.ui.canvas(ui::WindowId::main);
    EXPECT_EQ(image->width, c.width());
    EXPECT_EQ(image->height, c.height());
    EXPECT_TRUE(std::equal(image->indices.begin(), image->indices.end(), c.pixels().begin()));
    EXPECT_EQ(image->palette[240], ui::display_palette()[240]);
    EXPECT_FALSE(std::filesystem::exists(dir / "DISPLAY_MAIN.png.tmp"));
}

TEST(Pictures, UnwritablePictureWarnsOnceAndTheRunGoesOn) {
    const rivula::testing::ProjectDir project;
    const auto& dir = project.path();
    MapGrid g(3, 3);
    g.m.files = records::UnitTable(dir / "no such folder");
    // The message file is opened in the real folder, apart from the missing one the pictures are
    // sent to, so the warning can still be written.
    ASSERT_TRUE(g.m.input.check.open(dir).ok());
    g.ui.write_pictures(true);
    DEPPLT(g.m, g.ui);
    DEPPLT(g.m, g.ui);
    // Closing first makes sure the whole text is on disk before it is read and the warnings are
    // counted.
    g.m.input.check.close();
    const std::string text = project.read("ERROR.CHK");
    std::size_t count = 0;
    for (std::size_t at = text.find("CANNOT BE WRITTEN"); at != std::string::npos; at = text.find("CANNOT BE WRITTEN", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

}  // namespace
}  // namespace rivula::display
