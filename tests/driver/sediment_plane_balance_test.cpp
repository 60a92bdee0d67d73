// The sediment account of a whole run on a plane: 20 x 20 cells of 100 ft
// (30 m in the metric case) falling 0.002 to the south, whose
// last row is an outflow row. A steady hydrograph enters at cell 10 in the
// north row, and that node supplies sediment by a rating curve Qs = a Q^b;
// cell 90, four rows downstream of it in the path of the flow, has a rigid
// bed. Over 2 h every cubic foot supplied is found again in the beds or gone
// through the outflow row, to 1e-9 of the supply; the "SEDCONSERV.OUT" lines
// and the closing block of "SUMMARY.OUT" show no error to their last printed
// digit; the rigid cell loses no material (what enters it stays, so its bed
// can only rise) while the beds around it scour and fill. With and without
// size fractions, in both unit systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

constexpr int SEDPLANE_SIDE = 20;
constexpr int SEDPLANE_SUPPLY_CELL = 10;  // north row, column 10
constexpr int SEDPLANE_RIGID_CELL = 90;   // row 5, column 10

struct SedimentPlaneCase {
    const char* name;
    int units;          // 0 English, 1 metric
    const char* inflow;  // steady discharge, ft3/s or m3/s
    const char* sed;     // "SED.DAT" without its rigid and supply records
    double coef;         // coefficient a of the supply record
};

std::unique_ptr<Model> run_sediment_plane(ProjectDir& dir, const SedimentPlaneCase& c) {
    // Cells of 100 ft or 30 m, numbered row by row from the north-west corner,
    // ground falling 0.002 to the south, n 0.040.
    const double size = c.units == 1 ? 30.0 : 100.0;
    std::string topo, manning;
    for (int row = 0; row < SEDPLANE_SIDE; ++row) {
        for (int col = 0; col < SEDPLANE_SIDE; ++col) {
            char line[80];
            std::snprintf(line, sizeof line, "%.2f %.2f %.3f\n", 1000.0 + size * col, 2000.0 - size * row,
                          100.0 - 0.002 * size * row);
            topo += line;
            manning += std::to_string(row * SEDPLANE_SIDE + col + 1) + " 0.040\n";
        }
    }
    dir.write("TOPO.DAT", topo);
    dir.write("MANNINGS_N.DAT", manning);
    dir.write("TOLER.DAT", c.units == 1 ? "0.03 0.0\nC 0.6\n" : "0.1 0.0\nC 0.6\n");
    char first[64];
    std::snprintf(first, sizeof first, "   2.000   0.500    0    %d    0\n", c.units);
    dir.write("CONT.DAT", std::string(first) +
                              "    0    0    0    0    0\n"
                              "    0    0    0    0    1    0    0\n"  // ISED 1
                              "    0    0    0\n"
                              "  0.000  0.00  0.000  0.000  0.000 0.000\n"
                              "        0          0.00\n"
                              "    0    0.000\n");
    dir.write("INFLOW.DAT", std::string("0 0\nF 0 ") + std::to_string(SEDPLANE_SUPPLY_CELL) + "\nH 0.0 " +
                                c.inflow + "\nH 10.0 " + c.inflow + "\n");
    std::string outflow;
    for (int col = 1; col <= SEDPLANE_SIDE; ++col) {
        outflow += "O " + std::to_string((SEDPLANE_SIDE - 1) * SEDPLANE_SIDE + col) + "\n";
    }
    dir.write("OUTFLOW.DAT", outflow);
    const bool fractions = std::string(c.sed).find("\nZ ") != std::string::npos;
    dir.write("SED.DAT", std::string(c.sed) + "R " + std::to_string(SEDPLANE_RIGID_CELL) + "\nS " +
                             std::to_string(SEDPLANE_SUPPLY_CELL) + " 0 " + std::to_string(c.coef) + " 1.5\n" +
                             (fractions ? "N 0.25 0.3\nN 0.5 0.7\nN 2.0 1.0\n" : ""));
    testing::RunResult r = testing::run_project<DefaultHooks>(dir);
    EXPECT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    return std::move(r.model);
}

class SedimentPlaneBalance : public ::testing::TestWithParam<SedimentPlaneCase> {};

TEST_P(SedimentPlaneBalance, SupplyEndsInTheBedsOrLeavesAndTheRigidBedStays) {
    ProjectDir dir;
    auto m = run_sediment_plane(dir, GetParam());
    ASSERT_NE(m, nullptr);
    const SedimentState& s = m->sediment;
    ASSERT_NEAR(m->clock.TIME, 2.0, 0.01);
    ASSERT_EQ(s.SED_SUPPLY_COUNT, 1);
    ASSERT_EQ(m->sediment.OVR_RIGID_BED(SEDPLANE_RIGID_CELL), 1);

    // The flow carried material: beds moved around the rigid cell.
    double moved = 0.0;
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) moved += std::fabs(m->grid.CELL_ELEV(c) - s.CELL_ELEV_INITIAL(c));
    ASSERT_GT(moved, 0.0) << "no bed moved";
    const int below = SEDPLANE_RIGID_CELL + SEDPLANE_SIDE;
    // The flow scours the cell below the rigid cell (and scoured the rigid
    // cell itself in a trial run without its R record); the rigid cell loses
    // nothing, so what enters it stays and its bed can only rise.
    EXPECT_LT(m->grid.CELL_ELEV(below), s.CELL_ELEV_INITIAL(below)) << "the cell below the rigid cell did not scour";
    EXPECT_GE(m->grid.CELL_ELEV(SEDPLANE_RIGID_CELL), s.CELL_ELEV_INITIAL(SEDPLANE_RIGID_CELL));

    // The supply is the rating curve's alone (the inflow bed moves): a of the
    // S record is taken as a x 0.02315 / 100, the dry weight in lb/ft3
    // (metric: x 0.0011 and / 35.31984 as well, the dry weight 15,709 N/m3
    // taken as 100 lb/ft3), Qs = a Q^1.5 for every second of the run.
    const SedimentPlaneCase& c = GetParam();
    const double q = std::stod(c.inflow);
    const double a = c.units == 1
                         ? c.coef * static_cast<double>(0.0011f) * static_cast<double>(0.02315f) / 100.0 /
                               static_cast<double>(35.31984f)
                         : c.coef * static_cast<double>(0.02315f) / 100.0;
    const double rated = a * std::pow(q, 1.5) * m->clock.TIME * 3600.0;
    // (The metric dry weight is brought to lb/ft3 in single precision: 1e-7.)
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, rated, (c.units == 1 ? 1e-7 : 1e-9) * rated);

    // Supply = beds + outflow (no channel, no street: those accounts are 0).
    const double bed = testing::sediment_bed_volume(*m);
    ASSERT_GT(s.SED_INFLOW_VOLUME, 0.0);
    EXPECT_GT(s.SED_OUTFLOW_FP_VOLUME, 0.0) << "nothing reached the outflow row";
    EXPECT_NEAR(s.SED_INFLOW_VOLUME, bed + s.SED_OUTFLOW_FP_VOLUME + s.SED_OUTFLOW_STREET_VOLUME,
                1e-9 * s.SED_INFLOW_VOLUME)
        << "supplied " << s.SED_INFLOW_VOLUME << " bed " << bed << " out " << s.SED_OUTFLOW_FP_VOLUME;

    // Every "SEDCONSERV.OUT" line: inflow = floodplain + channel + street +
    // outflow, and its conservation total 0, to the printed two decimals.
    std::istringstream conserv(dir.read("SEDCONSERV.OUT"));
    int lines = 0;
    double last_inflow = 0.0;
    for (std::string row; std::getline(conserv, row);) {
        std::istringstream in(row);
        double time = 0, inflow = 0, fp = 0, chan = 0, street = 0, out = 0, total = 0, percent = 0;
        if (!(in >> time >> inflow >> fp >> chan >> street >> out >> total >> percent)) continue;
        ++lines;
        last_inflow = inflow;
        EXPECT_NEAR(total, 0.0, 0.005) << row;
        EXPECT_NEAR(inflow, fp + chan + street + out, 0.02) << row;
    }
    EXPECT_GE(lines, 4);
    // Its inflow is the supplied solids bulked by 1 / (1 - porosity).
    EXPECT_NEAR(last_inflow, s.SED_INFLOW_VOLUME / (1.0 - s.SED_POROSITY), 0.005 + 1e-7 * last_inflow);

    // The closing block of "SUMMARY.OUT" shows no error either.
    const std::string summary = dir.read("SUMMARY.OUT");
    const double error =
        testing::number_after(summary, "SEDIMENT TRANSPORT VOLUME CONSERVATION ERROR (INCLUDES OUTFLOW):");
    EXPECT_NEAR(error, 0.0, 0.0005) << summary;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SedimentPlaneBalance,
    ::testing::Values(
        SedimentPlaneCase{"English", 0, "40.0", "C 3 0 0.5 2.0 2.65 100.0 0.15 1 0\n", 5.0},
        SedimentPlaneCase{"EnglishFractions", 0, "40.0",
                          "C 3 1 0.5 2.0 2.65 100.0 0.15 1 0\nZ 3 1.0 0.15\nP 0.25 0.3\nP 0.5 0.7\nP 2.0 1.0\n", 5.0},
        SedimentPlaneCase{"Metric", 1, "1.2", "C 3 0 0.5 2.0 2.65 15709.0 0.15 1 0\n", 500000.0},
        SedimentPlaneCase{"MetricFractions", 1, "1.2",
                          "C 3 1 0.5 2.0 2.65 15709.0 0.15 1 0\nZ 3 0.3 0.15\nP 0.25 0.3\nP 0.5 0.7\nP 2.0 1.0\n", 500000.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivula::driver
