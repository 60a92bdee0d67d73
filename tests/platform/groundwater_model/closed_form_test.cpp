// The model against closed-form solutions of one-dimensional flow.
#include <gtest/gtest.h>

#include <cmath>

#include "model_files.h"
#include "platform/groundwater_model/groundwater_model.h"

namespace rivula::groundwater {
namespace {

using test::RowModel;

const BudgetTerm* term(const Model& m, std::string_view label) {
    for (const auto& t : m.budget_terms())
        if (t.label == label) return &t;
    return nullptr;
}

// Confined strip, 41 cells 25 wide, T = 1000, heads 100 at both end cells
// (centres 1000 apart), recharge R = 0.001 per unit area as well rates
// 0.025 x DELC per cell: h = 100 + R x (L - x) / (2 T); 100.125 in the middle.
TEST(GroundwaterClosedForm, ConfinedStripWithRechargeIsExact) {
    testing::ProjectDir dir;
    RowModel m;
    m.ncol = 41, m.delr = 25, m.delc = 2, m.top = 100, m.bottom = 0, m.hk = 10;  // T = 10 x 100
    m.strt = "CONSTANT 100.0";
    m.chd = "2\n2\n1 1 1 100 100\n1 1 41 100 100\n";
    std::string wel = "39 0\n39\n";
    for (int j = 2; j <= 40; ++j) wel += "1 1 " + std::to_string(j) + " 0.05\n";  // 0.025 x DELC 2
    m.wel = wel;
    test::write_model(dir, m);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.begin_period(1), Status::ok) << model.error();
    StepResult r = model.run_step(1);
    ASSERT_TRUE(r.converged);
    for (int j = 1; j <= 41; ++j) {
        double x = (j - 1) * 25.0;
        double expected = 100.0 + 0.001 * x * (1000.0 - x) / (2.0 * 1000.0);
        EXPECT_NEAR(model.head()[model.cell(j, 1, 1)], expected, 1e-6) << "column " << j;
    }
    EXPECT_NEAR(model.head()[model.cell(21, 1, 1)], 100.125, 1e-6);
    // All recharge (39 x 0.05 = 1.95) leaves through the constant heads.
    ASSERT_NE(term(model, "CONSTANT HEAD"), nullptr);
    EXPECT_NEAR(term(model, "CONSTANT HEAD")->rate_out, 1.95, 1e-6);
    EXPECT_NEAR(term(model, "WELLS")->rate_in, 1.95, 1e-12);
    model.finish();
}

// Step rise dh = 1 at the first cell of a confined row, 200 cells 10 wide,
// T = 100, S = 1e-4: h = erfc(x / (2 sqrt(T t / S))) within 1 % of dh at
// t = 0.001, 0.005 and 0.02 (three periods of 20 equal steps).
TEST(GroundwaterClosedForm, TransientStepRiseFollowsErfc) {
    testing::ProjectDir dir;
    RowModel m;
    m.ncol = 200, m.delr = 10, m.delc = 1, m.top = 100, m.bottom = 0, m.hk = 1, m.ss = 1e-6;
    m.periods = {"0.001 20 1.0 TR", "0.004 20 1.0 TR", "0.015 20 1.0 TR"};
    m.hclose = 1e-10, m.rclose = 1e-10;
    m.chd = "1\n1\n1 1 1 1.0 1.0\n-1\n-1\n";
    m.oc = "PERIOD 3 STEP 20\n PRINT BUDGET\n";
    test::write_model(dir, m);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    const double times[3] = {0.001, 0.005, 0.02};
    for (int p = 1; p <= 3; ++p) {
        ASSERT_EQ(model.begin_period(p), Status::ok) << model.error();
        for (int s = 1; s <= 20; ++s) ASSERT_TRUE(model.run_step(s).converged);
        EXPECT_NEAR(model.totim(), times[p - 1], 1e-12);
        double worst = 0;
        for (int j = 2; j <= 200; ++j) {
            double x = (j - 1) * 10.0;
            double exact = std::erfc(x / (2.0 * std::sqrt(100.0 * times[p - 1] / 1e-4)));
            worst = std::max(worst, std::abs(model.head()[model.cell(j, 1, 1)] - exact));
        }
        EXPECT_LT(worst, 0.01) << "time " << times[p - 1];
    }
    model.finish();
}

// Dupuit flow in an unconfined row of 201 cells, K 10, bottom 0, heads 20 and
// 10 at centres 1000 apart: q = K (h1^2 - h2^2) / (2 L) = 1.5 per unit width,
// middle head sqrt(400 - 300 x / L) = 15.811. The harmonic mean of the
// transmissivities is exact to 1e-5 here; upstream weighting is first order:
// 0.17 % too much flow with 201 cells, 0.87 % with 41.
struct DupuitCase {
    const char* flow;
    const char* solver;
    int ncol;
    double flow_expected;
    double flow_tolerance;
};

void PrintTo(const DupuitCase& c, std::ostream* os) { *os << c.flow << " " << c.ncol; }

class GroundwaterDupuit : public ::testing::TestWithParam<DupuitCase> {};

TEST_P(GroundwaterDupuit, FlowAndMiddleHead) {
    testing::ProjectDir dir;
    RowModel m;
    m.ncol = GetParam().ncol, m.delr = 1000.0 / (GetParam().ncol - 1), m.delc = 1, m.top = 30, m.bottom = 0, m.hk = 10, m.laytyp = 1;
    m.flow = GetParam().flow, m.solver = GetParam().solver;
    m.strt = "CONSTANT 15.0";
    m.hclose = 1e-8, m.rclose = 1e-8;
    m.chd = "2\n2\n1 1 1 20 20\n1 1 " + std::to_string(GetParam().ncol) + " 10 10\n";
    test::write_model(dir, m);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.begin_period(1), Status::ok);
    StepResult r = model.run_step(1);
    ASSERT_TRUE(r.converged);
    const BudgetTerm* ch = term(model, "CONSTANT HEAD");
    ASSERT_NE(ch, nullptr);
    EXPECT_NEAR(ch->rate_in, GetParam().flow_expected, GetParam().flow_tolerance);
    EXPECT_NEAR(ch->rate_out, GetParam().flow_expected, GetParam().flow_tolerance);
    EXPECT_NEAR(model.head()[model.cell((GetParam().ncol + 1) / 2, 1, 1)], std::sqrt(250.0), 0.005 * std::sqrt(250.0));
    model.finish();
}

INSTANTIATE_TEST_SUITE_P(Flow, GroundwaterDupuit,
                         ::testing::Values(DupuitCase{"LPF", "PCG", 201, 1.5, 1.5e-5},
                                           DupuitCase{"UPW", "NWT", 201, 1.5 * 1.0017, 1.5 * 0.0002},
                                           DupuitCase{"UPW", "NWT", 41, 1.5 * 1.0087, 1.5 * 0.0002}));

// TSMULT 1.2, 4 steps, PERLEN 10: the first step is 10 x 0.2 / (1.2^4 - 1).
TEST(GroundwaterTime, StepLengthsFollowTheMultiplier) {
    testing::ProjectDir dir;
    RowModel m;
    m.periods = {"10.0 4 1.2 TR"};
    m.ss = 1e-5;
    m.chd = "1\n1\n1 1 1 0 0\n";
    test::write_model(dir, m);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.begin_period(1), Status::ok);
    const double expected[4] = {1.8629, 2.2355, 2.6826, 3.2191};
    double sum = 0;
    for (int s = 1; s <= 4; ++s) {
        ASSERT_EQ(model.advance(s), Status::ok);
        EXPECT_NEAR(model.delt(), expected[s - 1], 1e-4);
        sum += model.delt();
    }
    EXPECT_NEAR(sum, 10.0, 1e-12);
    EXPECT_NEAR(model.totim(), 10.0, 1e-12);
    model.finish();
}

// Three confined layers of one 10 x 10 cell, each 10 thick with vertical K
// 0.1: the conductance between layer centres is 100 / (5/0.1 + 5/0.1) = 1,
// so a well of -0.5 in layer 3 below a fixed head 10 in layer 1 gives heads
// 9.5 and 9.0.
TEST(GroundwaterClosedForm, VerticalConductanceBetweenLayerCentres) {
    testing::ProjectDir dir;
    RowModel m;
    m.ncol = 1, m.nlay = 3, m.delr = 10, m.delc = 10, m.top = 10, m.bottom = 0, m.hk = 0.1;
    m.strt = "CONSTANT 10.0";
    m.chd = "1\n1\n1 1 1 10 10\n";
    m.wel = "1 0\n1\n3 1 1 -0.5\n";
    test::write_model(dir, m);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.run(), Status::ok) << model.error();
    EXPECT_NEAR(model.head()[model.cell(1, 1, 2)], 9.5, 1e-7);
    EXPECT_NEAR(model.head()[model.cell(1, 1, 3)], 9.0, 1e-7);
}

// A convertible cell pumped below its bottom goes dry under LPF: inactive,
// head HDRY, and the listing says so; the well in it takes nothing more.
TEST(GroundwaterClosedForm, CellPumpedBelowItsBottomGoesDry) {
    testing::ProjectDir dir;
    RowModel m;
    m.ncol = 3, m.delr = 10, m.delc = 10, m.top = 10, m.bottom = 0, m.hk = 1, m.laytyp = 1;
    m.strt = "CONSTANT 1.0";
    m.chd = "1\n1\n1 1 1 1 1\n";
    m.wel = "1 0\n1\n1 1 3 -0.8\n";  // first iteration (T = 1, conductances 1): h2 = 0.2, h3 = -0.6
    test::write_model(dir, m);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.run(), Status::ok) << model.error();
    EXPECT_EQ(model.ibound()[2], 0);
    EXPECT_EQ(model.head()[2], -1e30);
    EXPECT_NEAR(model.head()[1], 1.0, 1e-7);
    EXPECT_NE(dir.read("model.lst").find("CELLS WENT DRY"), std::string::npos);
}

// A cell that dries between two wet ones: the solver must not keep the
// couplings of the dried cell (its neighbours stay at the fixed head 1).
TEST(GroundwaterClosedForm, CellDryingBetweenWetCells) {
    testing::ProjectDir dir;
    RowModel m;
    m.ncol = 5, m.delr = 10, m.delc = 10, m.top = 10, m.bottom = 0, m.hk = 1, m.laytyp = 1;
    m.strt = "CONSTANT 1.0";
    m.chd = "2\n2\n1 1 1 1 1\n1 1 5 1 1\n";
    m.wel = "1 0\n1\n1 1 3 -1.6\n";  // first iteration: h2 = h4 = 0.2, h3 = -0.6
    test::write_model(dir, m);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.run(), Status::ok) << model.error();
    EXPECT_EQ(model.ibound()[2], 0);
    EXPECT_NEAR(model.head()[1], 1.0, 1e-7);
    EXPECT_NEAR(model.head()[3], 1.0, 1e-7);
}

}  // namespace
}  // namespace rivula::groundwater
