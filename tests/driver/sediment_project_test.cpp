// A floodplain sediment project runs end to end: the reduced valley (30 x 20
// cells of 100 ft, draining south to its outflow row, rain and Green-Ampt
// infiltration) fed at cell 16 by its hydrograph, sand moved by
// Engelund-Hansen. The inflow cell keeps its bed and supplies what it gives
// the grid; every cubic foot supplied is found again in the beds or gone
// through the outflow nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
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

// `fixture`: the valley in English or in metric units; `sed`: its "SED.DAT".
std::unique_ptr<Model> run_sediment_valley(ProjectDir& dir, const char* fixture = "valley_small",
                                           const char* sed = "C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\n") {
    dir.copy_fixture(fixture);
    const bool ised = testing::replace_control_line(dir, "    1    1    0    0    0    0    0\n",
                                                    "    1    1    0    0    1    0    0\n");  // ISED 1
    EXPECT_TRUE(ised) << dir.read("CONT.DAT");
    if (!ised) return nullptr;
    dir.write("SED.DAT", sed);
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return std::move(r.model);
}

// Engelund-Hansen, 0.5 mm sand, gradation 2, G 2.65, dry weight 100 lb/ft3
// (15,709 N/m3 in the metric valley: 100 x 157.09).
struct SedimentUnitsCase {
    const char* name;
    const char* fixture;
    const char* sed;
};

class SedimentProjectUnits : public ::testing::TestWithParam<SedimentUnitsCase> {};

TEST_P(SedimentProjectUnits, WhatIsSuppliedEndsInTheBedsOrLeaves) {
    ProjectDir dir;
    auto m = run_sediment_valley(dir, GetParam().fixture, GetParam().sed);
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;
    const double bed = testing::sediment_bed_volume(*m);
    double moved = 0.0;
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) moved += std::fabs(m->grid.CELL_ELEV(c) - s.CELL_ELEV_INITIAL(c));
    ASSERT_GT(moved, 0.0) << "no bed moved";
    ASSERT_GT(s.SED_INFLOW_VOLUME, 0.0);
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, bed + s.SED_OUTFLOW_FP_VOLUME, 1e-9 * s.SED_INFLOW_VOLUME)
        << "supplied " << s.SED_INFLOW_VOLUME << " bed " << bed << " out " << s.SED_OUTFLOW_FP_VOLUME;
    // The closing block of "SUMMARY.OUT" shows no error in either unit system.
    const std::string summary = dir.read("SUMMARY.OUT");
    const double error = testing::number_after(summary, "SEDIMENT TRANSPORT VOLUME CONSERVATION ERROR (INCLUDES OUTFLOW):");
    EXPECT_NEAR(error, 0.0, 0.0005) << summary;
}

INSTANTIATE_TEST_SUITE_P(Units, SedimentProjectUnits,
                         ::testing::Values(SedimentUnitsCase{"English", "valley_small",
                                                             "C 3 0 0.5 2.0 2.65 100.0 0.15 0 0\n"},
                                           SedimentUnitsCase{"Metric", "valley_small_metric",
                                                             "C 3 0 0.5 2.0 2.65 15709.0 0.15 0 0\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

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

// Golden files of a whole run with size fractions (2 h, report element 47).
// tests/fixtures/sediment_golden/README.md says what was checked by hand in
// them; the hand checks are asserted here too.
TEST(SedimentProjectGolden, ReportsMatchTheCheckedFiles) {
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    ASSERT_TRUE(testing::replace_control_line(dir, "    1    1    0    0    0    0    0\n",
                                              "    1    1    0    0    1    0    0\n"));  // ISED 1
    testing::set_run_length(dir, 2.0, "    0    0    0");
    dir.write("SED.DAT", "C 3 1 0.5 2.0 2.65 100.0 0.15 0 47\nZ 3 1.0 0.15\nP 0.25 0.3\nP 0.5 0.7\nP 2.0 1.0\n");
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    // "SED.DAT" holds nothing to report: "ERROR.CHK" shows no heading for it (nor
    // for any other file), only the closing block.
    const std::string check = dir.read("ERROR.CHK");
    EXPECT_EQ(check.find("POTENTIAL DATA ERROR(S) IN FILE"), std::string::npos) << check;
    EXPECT_NE(check.find("NO DATA INPUT ERRORS WERE ENCOUNTERED"), std::string::npos) << check;
    for (const std::string name : {"SEDCONSERV.OUT", "SEDTRAN.OUT", "FPSEDSIZE.OUT"}) {
        EXPECT_EQ(dir.read(name), testing::fixture_text("sediment_golden", "golden_" + name)) << name;
    }
    const std::string block = testing::report_block(dir.read("SUMMARY.OUT"), "TOTAL SEDIMENT INFLOW",
                                                    "SEDIMENT TRANSPORT VOLUME CONSERVATION ERROR");
    EXPECT_EQ(block, testing::fixture_text("sediment_golden", "golden_SUMMARY_SEDIMENT.txt"));

    // The hand checks: the last "SEDCONSERV.OUT" line adds up, and its inflow
    // is the supplied solids bulked by 165.36 / 100.
    const std::string conserv = dir.read("SEDCONSERV.OUT");
    const auto last = conserv.find("\n         2.00 ");
    ASSERT_NE(last, std::string::npos) << conserv;
    std::istringstream line(conserv.substr(last + 1));
    double time = 0, inflow = 0, fp = 0, chan = 0, street = 0, out = 0, total = 0;
    line >> time >> inflow >> fp >> chan >> street >> out >> total;
    EXPECT_NEAR(inflow, fp + chan + street + out + total, 0.015);
    EXPECT_NEAR(inflow, r.model->sediment.SED_INFLOW_VOLUME * 1.6536, 0.005 + 1e-6 * inflow);
    // "FPSEDSIZE.OUT": geometric-mean diameters, initial shares 0.3, 0.4, 0.3,
    // final shares adding up to one for every cell.
    std::istringstream sizes(dir.read("FPSEDSIZE.OUT"));
    int cells = 0;
    const double diameters[3] = {0.125, 0.354, 1.000};
    const double initial[3] = {0.300, 0.400, 0.300};
    for (std::string row; std::getline(sizes, row);) {
        std::istringstream first(row);
        int cell = 0;
        double d = 0, a = 0, b = 0;
        if (!(first >> cell >> d >> a >> b) || std::fabs(d - 0.125) > 1e-9) continue;
        ++cells;
        double sum = b;
        for (int k = 1; k < 3; ++k) {
            ASSERT_TRUE(static_cast<bool>(std::getline(sizes, row))) << cell;
            std::istringstream next(row);
            next >> d >> a >> b;
            EXPECT_DOUBLE_EQ(d, diameters[k]) << cell;
            EXPECT_DOUBLE_EQ(a, initial[k]) << cell;
            sum += b;
        }
        EXPECT_NEAR(sum, 1.0, 0.0015) << cell;
    }
    EXPECT_GT(cells, 10);
}

}  // namespace
}  // namespace rivula::driver
