// Whole runs of a small project with a floodplain cross section, a stage-storage
// cell and a reservoir, then an encroachment (floodway) run on its results.
#include <gtest/gtest.h>

#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "output_fixture.h"
#include "platform/ui/scripted_ui.h"

namespace rivula {
namespace {

using testing::ProjectDir;

TEST(FloodplainComponentsRun, CrossSectionStorageCellAndReservoirRunAndReport) {
    ProjectDir dir;
    // 5 x 5 cells sloping to the south-east; an inflow into cell 1, a reservoir
    // at 97.5 in cell 25, a section across column 3, a table in cell 13.
    dir.copy_fixture("xsec_storage");
    auto mp = testing::model_for(dir);
    Model& m = *mp;
    driver::DefaultHooks hooks;
    ui::ScriptedUi ui;
    ASSERT_EQ(driver::run_model(m, ui, hooks), 0) << dir.read("ERROR.CHK");

    // The reservoir filled its cell and the lower neighbour (97.4) and nothing higher.
    EXPECT_EQ(m.floodplain.OVR_RESERVOIR_CELL(25), 1);
    EXPECT_EQ(m.floodplain.OVR_RESERVOIR_CELL(20), 1);
    EXPECT_EQ(m.floodplain.OVR_RESERVOIR_CELL(24), 0);
    EXPECT_TRUE(dir.exists("TOPO_RES.BAC"));
    EXPECT_EQ(testing::lines_of(dir.read("MANNINGS_N_RES.BAC")).size(), 25u);
    EXPECT_NE(dir.read("SUMMARY.OUT").find("INFLOW HYDROGRAPH + STARTING WS VOLUME"), std::string::npos);

    // The stage-storage cell's depth is the table's depth of the volume it holds.
    ASSERT_EQ(m.storage.STORAGE_SWITCH, 1);
    const double d = m.floodplain.OVR_DEPTH(13);
    const double expected_volume = d <= 1.0 ? 5000.0 * d : 5000.0 + 15000.0 * (d - 1.0);
    EXPECT_NEAR(m.storage.OVR_STORAGE_VOLUME(13), expected_volume, 1e-6 * std::max(1.0, expected_volume));

    // Water crossed the section; its reports and snapshot exist.
    EXPECT_GT(m.fpxsec.FPXSEC_QMAX(1), 0.0);
    EXPECT_GT(m.fpxsec.FPXSEC_VOLUME(1), 0.0);
    const std::string hycross = dir.read("HYCROSS.OUT");
    EXPECT_NE(hycross.find("THE MAXIMUM DISCHARGE FROM CROSS SECTION    1 IS:"), std::string::npos) << hycross;
    const auto rows = testing::lines_of(hycross);
    int interval_rows = 0;
    for (const auto& line : rows) interval_rows += line.rfind("       0.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(interval_rows, 5);  // output every 0.1 h for 0.5 h
    const std::string crossq = dir.read("CROSSQ.OUT");
    EXPECT_NE(crossq.find("        13       0.00              0.00"), std::string::npos) << crossq;
    EXPECT_TRUE(dir.exists("CROSSBINARY.OUT"));
    // The scratch files are gone.
    EXPECT_FALSE(dir.exists("HYCROSS.TMP"));
    EXPECT_FALSE(dir.exists("CROSSQ.TMP"));

    // The balance holds with the table cell, the reservoir water and the inflow.
    EXPECT_LT(std::fabs(m.driver.VOLUME_ERROR_FRACTION), 1e-3) << m.driver.VOLUME_ERROR;
}

TEST(FloodplainComponentsRun, AnEncroachmentRunReadsTheFloodwayOfThePreviousRun) {
    ProjectDir dir;
    dir.copy_fixture("xsec_storage");
    {
        auto mp = testing::model_for(dir);
        driver::DefaultHooks hooks;
        ui::ScriptedUi ui;
        ASSERT_EQ(driver::run_model(*mp, ui, hooks), 0) << dir.read("ERROR.CHK");
    }
    ASSERT_TRUE(dir.exists("DEPTH.OUT"));
    ASSERT_FALSE(dir.read("FLOODWAY.OUT").empty());
    // The same project as a floodway run with an encroachment of 0.01.
    dir.write("CONT.DAT", "0.5 0.1 0 0 0\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 1 0\n0 0 0 0 0 0 0.01\n0 0\n0 0\n");
    auto mp = testing::model_for(dir);
    driver::DefaultHooks hooks;
    ui::ScriptedUi ui;
    ASSERT_EQ(driver::run_model(*mp, ui, hooks), 0) << dir.read("ERROR.CHK");
    const Model& m = *mp;
    EXPECT_EQ(m.control.FLOODWAY_SWITCH, 1);
    // The inflow cell was wet in the first run: a floodway cell with its level raised.
    EXPECT_EQ(m.floodplain.OVR_FLOODWAY_CELL(1), 1);
    EXPECT_GT(m.floodplain.OVR_FLOODWAY_LEVEL(1), 100.0f);
}

}  // namespace
}  // namespace rivula
