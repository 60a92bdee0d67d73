// A floodplain sediment project runs end to end: the reduced valley (30 x 20
// cells of 100 ft, draining south to its outflow row, rain and Green-Ampt
// infiltration) fed at cell 16 by its hydrograph, sand moved by
// Engelund-Hansen. The inflow cell keeps its bed and supplies what it gives
// the grid; every cubic foot supplied is found again in the beds or gone
// through the outflow nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <omp.h>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

std::unique_ptr<Model> run_sediment_valley(ProjectDir& dir) {
    dir.copy_fixture("valley_small");
    const bool ised = testing::replace_control_line(dir, "    1    1    0    0    0    0    0\n",
                                                    "    1    1    0    0    1    0    0\n");  // ISED 1
    EXPECT_TRUE(ised) << dir.read("CONT.DAT");
    if (!ised) return nullptr;
    // Engelund-Hansen, 0.5 mm sand, gradation 2, G 2.65, dry weight 100 lb/ft3
    dir.write("SED.DAT", "C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\n");
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return std::move(r.model);
}

TEST(SedimentProject, WhatIsSuppliedEndsInTheBedsOrLeaves) {
    ProjectDir dir;
    auto m = run_sediment_valley(dir);
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;
    const double bed = testing::sediment_bed_volume(*m);
    double moved = 0.0;
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) moved += std::fabs(m->grid.CELL_ELEV(c) - s.CELL_ELEV_INITIAL(c));
    ASSERT_GT(moved, 0.0) << "no bed moved";
    ASSERT_GT(s.SED_INFLOW_VOLUME, 0.0);
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, bed + s.SED_OUTFLOW_FP_VOLUME, 1e-9 * s.SED_INFLOW_VOLUME)
        << "supplied " << s.SED_INFLOW_VOLUME << " bed " << bed << " out " << s.SED_OUTFLOW_FP_VOLUME;
}

TEST(SedimentProject, OneAndEightThreadsMoveTheBedsAlike) {
    const int threads = omp_get_max_threads();
    ProjectDir one_dir, eight_dir;
    omp_set_num_threads(1);
    auto one = run_sediment_valley(one_dir);
    omp_set_num_threads(8);
    auto eight = run_sediment_valley(eight_dir);
    omp_set_num_threads(threads);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(eight, nullptr);
    for (int c = 1; c <= one->grid.GRID_ELEMENT_COUNT; ++c) ASSERT_EQ(one->grid.CELL_ELEV(c), eight->grid.CELL_ELEV(c)) << c;
    EXPECT_EQ(one->sediment.SED_INFLOW_VOLUME, eight->sediment.SED_INFLOW_VOLUME);
    EXPECT_EQ(one->sediment.SED_OUTFLOW_FP_VOLUME, eight->sediment.SED_OUTFLOW_FP_VOLUME);
}

}  // namespace
}  // namespace rivula::driver
