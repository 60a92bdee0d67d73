// The start of a sediment run, by hand: the bed exchange layers of the cells
// and the scour limits beside outflow nodes.
#include <gtest/gtest.h>

#include "driver_fixtures.h"
#include "model/model.h"
#include "sediment/sediment_tables.h"

namespace rivula::testing {
namespace {

// 3 x 3 cells of 100 ft (10,000 ft2; cell 5 keeps 4,000 ft2 beside a street),
// porosity 0.4, exchange layer 0.5 ft deep: (1 - 0.4) x 10,000 x 0.5 =
// 3,000 ft3 of sediment in a cell's layer, 1,200 ft3 in cell 5's.
void sedstart_model(Model& m, int fractions_switch) {
    make_grid(m, 3, 3, 100.0f);
    m.control.ISED = 1;
    m.floodplain.OVR_SURFACE_AREA(5) = 4000.0;
    SedimentState& s = m.sediment;
    s.SED_POROSITY = 0.4;
    s.SED_SIZE_FRACTION_SWITCH = fractions_switch;
    s.SED_FRACTION_COUNT = fractions_switch == 1 ? 2 : 0;
    s.OVR_SED_LAYER_DEPTH.assign(9, 0.5f);
    s.OVR_SED_EXCH_VOLUME.assign(9, 0.0);
    if (fractions_switch == 1) {
        s.OVR_SED_EXCH_FRACTION_VOLUME.assign(9, SED_FRACTION_SLOTS, 0.0);
        s.OVR_SED_PERCENT_FINER.assign(9, SED_FRACTION_SLOTS, 0.0f);
        for (int c = 1; c <= 9; ++c) {
            s.OVR_SED_PERCENT_FINER(c, 1) = 0.25f;
            s.OVR_SED_PERCENT_FINER(c, 2) = 0.75f;
        }
    }
}

TEST(SedimentStart, ExchangeLayersOfOneGrainSize) {
    Model m;
    sedstart_model(m, 0);
    sediment::exchange_layer_volumes(m);
    EXPECT_DOUBLE_EQ(m.sediment.OVR_SED_EXCH_VOLUME(1), 3000.0);
    EXPECT_DOUBLE_EQ(m.sediment.OVR_SED_EXCH_VOLUME(5), 1200.0);
    EXPECT_EQ(m.sediment.SED_FP_BED_VOLUME, 0.0f);  // gathered with size fractions only
}

TEST(SedimentStart, ExchangeLayersBySizeFraction) {
    Model m;
    sedstart_model(m, 1);
    sediment::exchange_layer_volumes(m);
    const SedimentState& s = m.sediment;
    EXPECT_DOUBLE_EQ(s.OVR_SED_EXCH_FRACTION_VOLUME(1, 1), 750.0);
    EXPECT_DOUBLE_EQ(s.OVR_SED_EXCH_FRACTION_VOLUME(1, 2), 2250.0);
    EXPECT_DOUBLE_EQ(s.OVR_SED_EXCH_FRACTION_VOLUME(5, 1), 300.0);
    EXPECT_DOUBLE_EQ(s.OVR_SED_EXCH_FRACTION_VOLUME(5, 2), 900.0);
    EXPECT_DOUBLE_EQ(s.OVR_SED_EXCH_VOLUME(9), 3000.0);
    EXPECT_DOUBLE_EQ(s.OVR_SED_EXCH_VOLUME(5), 1200.0);
    EXPECT_FLOAT_EQ(s.SED_FP_BED_VOLUME, 8 * 3000.0f + 1200.0f);
}

TEST(SedimentStart, NoScourLimitBesideAnOutflowNode) {
    Model m;
    sedstart_model(m, 0);
    m.sediment.OVR_SCOURDEP.assign(9, 0.5);
    m.floodplain.OVR_OUTFLOW_NODE.assign(9, 0);
    m.floodplain.OVR_OUTFLOW_NODE(9) = 1;  // the south-east corner
    m.outflow.OUTFLOW_NODE_COUNT = 1;
    sediment::no_scour_beside_outflow_nodes(m);
    const double expected[9] = {0.5, 0.5, 0.5, 0.5, 0.0, 0.0, 0.5, 0.0, 0.5};
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(m.sediment.OVR_SCOURDEP(c), expected[c - 1]) << c;
}

}  // namespace
}  // namespace rivula::testing
