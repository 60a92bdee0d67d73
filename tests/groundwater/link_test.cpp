// The surface side of the exchange: what each exchange hands over from the
// cumulative infiltration of the floodplain cells.
#include <gtest/gtest.h>

#include <string>

#include "groundwater/link.h"
#include "groundwater/groundwater_tables.h"
#include "model/model.h"
#include "testing/project_dir.h"

namespace rivula::groundwater {
namespace {

using ::rivula::Model;  // the run's state, not the groundwater model
using testing::ProjectDir;

class Exchange : public ::testing::Test {
protected:
    // The cell count, the switches and the surface tables are set before the sizing call, which is
    // given nothing but the model. ASSERT_TRUE in SetUp keeps the test body from running when the
    // output files cannot be opened.
    void SetUp() override {
        m.files = records::UnitTable(dir.path());
        m.input.check.set_echo(nullptr);
        m.grid.GRID_ELEMENT_COUNT = 4;
        m.control.INFIL = 1;
        m.control.IMODFLOW = 1;
        m.infil.INFIL_CUM_VOLUME.assign(4, 0.0);
        m.infil.OVR_NO_INFIL.assign(4, 0);
        m.floodplain.OVR_OUTFLOW_NODE.assign(4, 0);
        size_groundwater_tables(m);
        ASSERT_TRUE(open_link_files(m));
        ALLOCATE_MODFLOW_VARIABLES(m, 4);
    }
    // One exchange at `time` with the cells' cumulative volumes.
    void exchange(double time, std::initializer_list<double> cumulative) {
        m.clock.TIME = time;
        int i = 1;
        for (double v : cumulative) m.infil.INFIL_CUM_VOLUME(i++) = v;
        COMPUTE_INFILTRATED_VOLUME_FP(m);
        // the groundwater model takes every volume
        m.groundwater.MODFLOW_EXCH_VOLUME.fill(0.0f);
    }
    std::string totals() {
        // The unit is closed first so that the lines written so far are in the file when it is
        // read.
        m.files.close(FP_TOTALS_UNIT);
        return dir.read("MODFLOW FP INFILTRATION TOTALS.OUT");
    }
    ProjectDir dir;
    Model m;
};

TEST_F(Exchange, TheFirstExchangeHandsOverEverythingSoFar) {
    m.clock.TIME = 2.0;
    m.infil.INFIL_CUM_VOLUME(1) = 10.0;
    m.infil.INFIL_CUM_VOLUME(2) = 20.5;
    // Cell 3 stays at zero: it adds nothing to the total, 10 + 20.5 + 5 = 35.5, and gets no line
    // in the volumes file.
    m.infil.INFIL_CUM_VOLUME(4) = 5.0;
    COMPUTE_INFILTRATED_VOLUME_FP(m);
    const GroundwaterState& g = m.groundwater;
    EXPECT_FLOAT_EQ(g.MODFLOW_EXCH_VOLUME(1), 10.0f);
    EXPECT_FLOAT_EQ(g.MODFLOW_EXCH_VOLUME(2), 20.5f);
    EXPECT_FLOAT_EQ(g.MODFLOW_EXCH_VOLUME(3), 0.0f);
    EXPECT_FLOAT_EQ(g.MODFLOW_STEP_INFIL_VOLUME(2), 20.5f);
    EXPECT_DOUBLE_EQ(g.MODFLOW_FP_INFIL_TOTAL, 35.5);
    EXPECT_EQ(totals(), "   Time =         2.00     ACCUMULATED INFILTRATION VOLUME FP (FT^3 or M^3)=          35.50\n");
    m.files.close(FP_VOLUMES_UNIT);
    EXPECT_EQ(dir.read("MODFLOW FP INFILTRATION VOLUMES.OUT"),
              "       Time      Grid   ACCUMULATED INFIL VOLUME FP (FT^3 or M^3)\n"
              "        2.00         1       10.00\n        2.00         2       20.50\n        2.00         4        5.00\n");
}

TEST_F(Exchange, AnOutflowNodeKeepsItsLastValueUntilItInfiltratesAgain) {
    exchange(1.0, {4.0, 4.0, 0.0, 0.0});
    m.floodplain.OVR_OUTFLOW_NODE(2) = 1;
    // Cell 1 hands over 6 - 4 = 2, taking the total from 8 to 10. Cell 2 is skipped as an outflow
    // node, so its last value stays 4 and not 9; that lets the third exchange deliver 9 - 4 = 5.
    exchange(2.0, {6.0, 9.0, 0.0, 0.0});
    EXPECT_DOUBLE_EQ(m.groundwater.MODFLOW_FP_INFIL_LAST(2), 4.0);
    EXPECT_DOUBLE_EQ(m.groundwater.MODFLOW_FP_INFIL_TOTAL, 10.0);
    m.floodplain.OVR_OUTFLOW_NODE(2) = 0;
    m.clock.TIME = 3.0;
    COMPUTE_INFILTRATED_VOLUME_FP(m);
    EXPECT_FLOAT_EQ(m.groundwater.MODFLOW_EXCH_VOLUME(2), 5.0f);  // the volume held back arrives
}

TEST_F(Exchange, ACellWithoutInfiltrationHandsOverNothingAndKeepsItsLastValue) {
    exchange(1.0, {3.0, 0.0, 0.0, 0.0});
    m.infil.OVR_NO_INFIL(1) = 1;
    // Must be overwritten with zero, not left standing, or the groundwater side would take an old
    // volume. The last value stays 3, so the rise to 8 is not yet counted as handed over.
    m.groundwater.MODFLOW_EXCH_VOLUME(1) = 7.0f;  // a volume not taken
    m.clock.TIME = 2.0;
    m.infil.INFIL_CUM_VOLUME(1) = 8.0;
    COMPUTE_INFILTRATED_VOLUME_FP(m);
    EXPECT_FLOAT_EQ(m.groundwater.MODFLOW_EXCH_VOLUME(1), 0.0f);
    EXPECT_DOUBLE_EQ(m.groundwater.MODFLOW_FP_INFIL_LAST(1), 3.0);
}

TEST_F(Exchange, AFallOfTheCumulativeVolumeHandsOverNothingAndRestartsFromIt) {
    exchange(1.0, {10.0, 0.0, 0.0, 0.0});
    // The change is 4 - 10 = -6: nothing is handed over and the total stays at 10, but the last
    // value moves down to 4. The next rise to 6 then gives 2; measured from 10 it would give
    // nothing.
    exchange(2.0, {4.0, 0.0, 0.0, 0.0});
    EXPECT_DOUBLE_EQ(m.groundwater.MODFLOW_FP_INFIL_TOTAL, 10.0);
    EXPECT_DOUBLE_EQ(m.groundwater.MODFLOW_FP_INFIL_LAST(1), 4.0);
    m.clock.TIME = 3.0;
    m.infil.INFIL_CUM_VOLUME(1) = 6.0;
    COMPUTE_INFILTRATED_VOLUME_FP(m);
    EXPECT_FLOAT_EQ(m.groundwater.MODFLOW_EXCH_VOLUME(1), 2.0f);
}

TEST_F(Exchange, AnExchangeWithoutVolumeWritesNoTotalsLine) {
    exchange(1.0, {1.0, 0.0, 0.0, 0.0});
    // An unchanged cumulative volume makes a difference of zero. The volume is 1.0 so that the
    // first line cannot contain the "2.00" searched for.
    exchange(2.0, {1.0, 0.0, 0.0, 0.0});
    const std::string t = totals();
    EXPECT_EQ(t.find("2.00"), std::string::npos) << t;
    EXPECT_NE(t.find("1.00"), std::string::npos) << t;
}

TEST_F(Exchange, AVolumeNotTakenIsReplacedAtTheNextExchange) {
    m.clock.TIME = 1.0;
    m.infil.INFIL_CUM_VOLUME(3) = 2.0;
    COMPUTE_INFILTRATED_VOLUME_FP(m);
    m.clock.TIME = 2.0;
    m.infil.INFIL_CUM_VOLUME(3) = 5.0;
    // The second call stores 5 - 2 = 3 over the 2 still standing there; adding to it would give 5.
    // The `exchange` helper cannot be used, since it clears the array.
    COMPUTE_INFILTRATED_VOLUME_FP(m);
    EXPECT_FLOAT_EQ(m.groundwater.MODFLOW_EXCH_VOLUME(3), 3.0f);
}

}  // namespace
}  // namespace rivula::groundwater
