// The storm-drain hydrograph reports written from the interval records: each
// inlet and exchanging outfall keeps its own rows (also two on one cell), an
// inlet without records gets its header and zero row, and an outfall's street
// cell opens with the street and the channel headers. Expected texts are
// written out from the record layouts.
#include <gtest/gtest.h>

#include "stormdrain/surface_exchange.h"
#include "surface_model.h"
#include "testing/project_dir.h"

namespace rivula::stormdrain::test {
namespace {

using testing::ProjectDir;

// Roots the unit table in the test's directory and opens the four report units there. The function
// must stay void, because ASSERT_TRUE returns from it without a value when an open fails.
void open_report_files(Model& m, const ProjectDir& dir) {
    // The table is assigned before any open, since the assignment replaces the whole table along
    // with whatever units it held.
    m.files = records::UnitTable(dir.path());
    for (auto [unit, name] : {std::pair{QIN_OUT_UNIT, "SWMMQIN.OUT"}, std::pair{QIN_TMP_UNIT, "SWMMQIN.TMP"},
                              std::pair{OUTFIN_OUT_UNIT, "SWMMOUTFIN.OUT"},
                              std::pair{OUTFIN_TMP_UNIT, "SWMMOUTFIN.TMP"}}) {
        ASSERT_TRUE(m.files.open(unit, name, records::OpenMode::replace).ok());
    }
}

// Entries that share a cell can be told apart only by their own number, so both inlets sit on cell
// 3 and all three outfalls on cell 2. Rows sorted by cell alone would end up mixed.
TEST(StormDrainHydrographReports, TwoInletsAndTwoOutfallsOnOneCellKeepTheirRows) {
    ProjectDir dir;
    auto model = std::make_unique<Model>();
    Model& m = *model;
    // The arguments are the numbers of cells, inlets and outfalls: 3, 2 and 3.
    bare_stormdrain_model(m, 3, 2, 3);
    open_report_files(m, dir);
    auto& sd = m.stormdrain;
    sd.SWMM_INLET_CELL.fill(3);
    sd.SWMM_INLET_NAME(1) = "I1";
    sd.SWMM_INLET_NAME(2) = "I2";
    sd.SWMM_OUTFALL_CELL.fill(2);
    sd.SWMM_OUTFALL_SWITCH(2) = 2;  // recorded, not reported
    // Each pass stands for one report interval: set the time and flows, then call
    // storm_drain_records. The flows change with t so that a swapped or repeated row shows up in
    // the text.
    for (const double t : {0.5, 1.0}) {
        m.clock.TIME = t;
        sd.SWMM_INLET_Q(1) = 1.0 * t;
        sd.SWMM_INLET_Q(2) = 2.0 * t;
        // Square brackets count from 0 and parentheses from 1, so this is the return flow of inlet
        // 2. Inlet 1 keeps a zero return column.
        sd.SWMM_RETURN_Q_OUT[1] = 0.25;
        sd.SWMM_OUTFALL_Q = {};
        sd.SWMM_OUTFALL_Q[0] = 3.0f;
        sd.SWMM_OUTFALL_Q[1] = 4.0f;
        // Outfall 3 gives 5 x 0.5 = 2.5 and then 5.0, while outfall 1 stays at 3.0, so their two
        // blocks cannot be confused although both headers name cell 2.
        sd.SWMM_OUTFALL_Q[2] = 5.0f * static_cast<float>(t);
        storm_drain_records(m);
    }
    SWMMOUT(m);
    EXPECT_EQ(sd.SWMM_QIN_DONE(1), 1);
    m.files.close_all();
    const std::string pad(48, ' ');  // the names fill 50 columns
    // The 0.000 row comes from the report, as no interval was recorded at that time. Inlet 2 shows
    // 2 x 0.5 = 1.000 and 2 x 1.0 = 2.000.
    EXPECT_EQ(dir.read("SWMMQIN.OUT"),
              "\nSTORM DRAIN INLET DISCHARGE FOR GRID ELEMENT:          3  STORM DRAIN INLET:  I1" + pad + "\n"
              "        TIME (HRS)    DISCHARGE (CFS OR CMS)    RETURN FLOW (CFS OR CMS)\n"
              "          0.000            0.000                      0.000\n"
              "          0.500            0.500                      0.000\n"
              "          1.000            1.000                      0.000\n"
              "\nSTORM DRAIN INLET DISCHARGE FOR GRID ELEMENT:          3  STORM DRAIN INLET:  I2" + pad + "\n"
              "        TIME (HRS)    DISCHARGE (CFS OR CMS)    RETURN FLOW (CFS OR CMS)\n"
              "          0.000            0.000                      0.000\n"
              "          0.500            1.000                      0.250\n"
              "          1.000            2.000                      0.250\n");
    // The 4.000 of outfall 2 must not appear: its switch is 2, so the blocks of outfalls 1 and 3
    // follow each other directly.
    EXPECT_EQ(dir.read("SWMMOUTFIN.OUT"),
              "\nGRID ELEMENT:          2\n"
              "        TIME (HRS)    DISCHARGE (CFS OR CMS)\n"
              "          0.000            0.000\n"
              "          0.500            3.000\n"
              "          1.000            3.000\n"
              "\nGRID ELEMENT:          2\n"
              "        TIME (HRS)    DISCHARGE (CFS OR CMS)\n"
              "          0.000            0.000\n"
              "          0.500            2.500\n"
              "          1.000            5.000\n");
}

// Covers the report when storm_drain_records was never called, and the headers for an outfall cell
// that holds both a street and a channel element.
TEST(StormDrainHydrographReports, AnInletWithoutRecordsAndAStreetCellWithChannels) {
    ProjectDir dir;
    auto model = std::make_unique<Model>();
    Model& m = *model;
    bare_stormdrain_model(m, 3, 1, 1);
    open_report_files(m, dir);
    m.control.STREET_SWITCH = 1;
    m.control.ICHANNEL = 1;
    m.street.STR_ELEMENT_OF_CELL.assign(3, 0);
    m.street.STR_ELEMENT_OF_CELL(2) = 7;
    m.channel.CHAN_ELEMENT_OF_CELL.assign(3, 0);
    m.channel.CHAN_ELEMENT_OF_CELL(2) = 4;
    m.stormdrain.SWMM_INLET_NAME(1) = "I9";
    m.stormdrain.SWMM_OUTFALL_CELL(1) = 2;
    SWMMOUT(m);  // no interval was recorded
    m.files.close_all();
    // The inlet was given no cell here, so the 1 in the header is the one set by
    // bare_stormdrain_model.
    EXPECT_EQ(dir.read("SWMMQIN.OUT"),
              "\nSTORM DRAIN INLET DISCHARGE FOR GRID ELEMENT:          1  STORM DRAIN INLET:  I9" +
                  std::string(48, ' ') +
                  "\n        TIME (HRS)    DISCHARGE (CFS OR CMS)    RETURN FLOW (CFS OR CMS)\n"
                  "          0.000            0.000                      0.000\n");
    // The street header stands without rows; the zero row comes once, below the channel header.
    // The order of the two blocks is part of the expected text.
    EXPECT_EQ(dir.read("SWMMOUTFIN.OUT"),
              "\nGRID ELEMENT:          2        STREET ELEMENT:          7\n"
              "        TIME (HRS)    DISCHARGE (CFS OR CMS)\n"
              "\nGRID ELEMENT:          2        CHANNEL ELEMENT:          4\n"
              "        TIME (HRS)    DISCHARGE (CFS OR CMS)\n"
              "          0.000            0.000\n");
}

}  // namespace
}  // namespace rivula::stormdrain::test
