/*
 * Checks how ALLOC sizes a run's tables from the cell count and the component switches of a Model.
 * A test sets the count and its switches first, calls ALLOC, and then looks at table sizes in
 * several parts of the model. Some tables exist in every run, while others stay empty until a
 * switch they depend on is 1. Two tests call ALLOC twice on one model, because the second call
 * must follow the switches as they stand then.
 */
#include "input/alloc_tables.h"

#include <gtest/gtest.h>

#include "model/model.h"

namespace rivula {
namespace {

TEST(Alloc, EveryRunTablesSizedByTheCellCount) {
    // Zero is the edge case: the tables have no rows, yet NEIGHBOR keeps its 8 columns, since
    // column counts do not depend on the cells.
    for (int cells : {0, 1, 17}) {
        Model m;
        m.grid.GRID_ELEMENT_COUNT = cells;
        ALLOC(m);
        const auto n = static_cast<std::size_t>(cells);
        EXPECT_EQ(m.grid.CELL_X.size(), n);
        EXPECT_EQ(m.grid.NEIGHBOR.rows(), n);
        EXPECT_EQ(m.grid.NEIGHBOR.cols(), 8u);
        EXPECT_EQ(m.floodplain.CELL_TOL.size(), n);
        EXPECT_EQ(m.floodplain.OVR_IFACE_OF_SIDE.rows(), n);
        EXPECT_EQ(m.floodplain.OVR_N_RATE.size(), n);
        EXPECT_EQ(m.output.TIMDEP_VEL_VECTOR.cols(), 2u);
        EXPECT_EQ(m.display.DISPLAY_CELL_POLY_X.cols(), 5u);
        EXPECT_EQ(m.display.DISPLAY_CELL_X.size(), n);
        EXPECT_EQ(m.infil.INFIL_AREA.size(), n);
        EXPECT_EQ(m.floodplain.INFLOW_DIVERT_CELL_VOLUME.size(), n);
        // The rain area is written by the per-cell set-up in every run.
        EXPECT_EQ(m.floodplain.OVR_RAIN_AREA.size(), n);
    }
}

TEST(Alloc, NegativeCountGivesEmptyTables) {
    Model m;
    // Cast straight to an unsigned size, -3 would become a huge number, so the count has to be
    // held at zero first.
    m.grid.GRID_ELEMENT_COUNT = -3;
    ALLOC(m);
    EXPECT_EQ(m.grid.CELL_X.size(), 0u);
    EXPECT_EQ(m.floodplain.WRF.size(), 0u);
}

TEST(Alloc, SwitchedOffComponentsStayEmpty) {
    Model m;
    m.grid.GRID_ELEMENT_COUNT = 4;
    m.control.ICHANNEL = 2;  // a switch value other than 1 counts as off
    ALLOC(m);
    EXPECT_TRUE(m.channel.CHAN_ELEMENT_OF_CELL.empty());
    EXPECT_TRUE(m.sediment.OVR_CV.empty());
    EXPECT_TRUE(m.structures.HYDSTR_Q.empty());
    EXPECT_TRUE(m.infil.INFIL_K.empty());
    EXPECT_TRUE(m.rain.RAIN_INTERCEPT_CAP.empty());
    EXPECT_TRUE(m.street.STR_ELEMENT_OF_CELL.empty());
    EXPECT_TRUE(m.levee.LEVEE_OF_CELL.empty());
    EXPECT_TRUE(m.floodplain.OVR_FLOODWAY_LEVEL.empty());
    EXPECT_TRUE(m.sediment.CELL_ELEV_INITIAL.empty());
    // Every-run tables of those subsystems exist all the same.
    EXPECT_EQ(m.channel.CHAN_BANK_POOL_CELLS.rows(), 4u);
    EXPECT_EQ(m.levee.BUILDING_COLLAPSE_TYPE.size(), 4u);
}

TEST(Alloc, GroundwaterTablesOnlyWithInfiltration) {
    Model m;
    m.grid.GRID_ELEMENT_COUNT = 3;
    m.control.IMODFLOW = 1;
    ALLOC(m);
    // The groundwater switch alone is not enough; INFIL must be on as well.
    EXPECT_TRUE(m.groundwater.MODFLOW_FP_INFIL_LAST.empty());
    m.control.INFIL = 1;
    ALLOC(m);
    EXPECT_EQ(m.groundwater.MODFLOW_FP_INFIL_LAST.size(), 3u);
    EXPECT_EQ(m.groundwater.MODFLOW_CH_INFIL_LAST.size(), 3u);
    EXPECT_EQ(m.infil.OVR_NO_INFIL.size(), 3u);
    // Infiltration brings in the interception capacity without rain being switched on, but not
    // RAINARF, which needs IRAIN.
    EXPECT_EQ(m.rain.RAIN_INTERCEPT_CAP.size(), 3u);
    EXPECT_TRUE(m.rain.RAINARF.empty());
}

TEST(Alloc, RainWithoutInfiltrationHasTheInterceptionCapacity) {
    Model m;
    m.grid.GRID_ELEMENT_COUNT = 3;
    m.control.IRAIN = 1;
    ALLOC(m);
    EXPECT_EQ(m.rain.RAIN_INTERCEPT_CAP.size(), 3u);
    EXPECT_EQ(m.rain.RAINARF.size(), 3u);
    EXPECT_EQ(m.floodplain.OVR_RAIN_AREA.size(), 3u);
    EXPECT_TRUE(m.infil.INFIL_K.empty());
}

TEST(Alloc, MudflowAndSedimentGroups) {
    Model m;
    m.grid.GRID_ELEMENT_COUNT = 2;
    m.control.MUD = 1;
    ALLOC(m);
    EXPECT_EQ(m.sediment.OVR_SED_Q_DIR.rows(), 2u);
    EXPECT_EQ(m.sediment.OVR_MUD_CV.size(), 2u);
    EXPECT_TRUE(m.sediment.OVR_SED_BED_CHANGE.empty());
    m.control.MUD = 0;
    m.control.ISED = 1;
    ALLOC(m);
    // The second ALLOC empties the mudflow table left by the first one, so a switched-off group
    // does not keep old sizes.
    EXPECT_TRUE(m.sediment.OVR_MUD_CV.empty());
    EXPECT_EQ(m.sediment.OVR_SED_BED_CHANGE.size(), 2u);
    EXPECT_EQ(m.sediment.OVR_CV.size(), 2u);
}

}  // namespace
}  // namespace rivula
