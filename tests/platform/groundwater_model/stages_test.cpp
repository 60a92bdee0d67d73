// The stages one by one: constant heads interpolated in a period, a step that
// does not converge, the listing moved between periods, the compact
// layer-indicator budget record, and the river file opened but not read.
#include <gtest/gtest.h>

#include <cmath>

#include "model_files.h"
#include "platform/groundwater_model/groundwater_model.h"

namespace rivula::groundwater {
namespace {

using test::RowModel;

RowModel transient_row() {
    RowModel m;
    m.ncol = 5, m.delr = 10, m.top = 10, m.hk = 1, m.ss = 1e-3;
    m.periods = {"10.0 5 1.0 TR", "10.0 2 1.0 TR"};
    m.strt = "CONSTANT 8.0";
    m.chd = "1\n1\n1 1 1 8.0 7.0\n-1\n";
    return m;
}

// Start head 8, end head 7, five equal steps of a period of 10: the head at
// the end of step s is 8 - s / 5. The next period reuses the list (ITMP -1)
// and interpolates again over its own two steps: 7.5, then 7.
TEST(GroundwaterStages, ConstantHeadsInterpolatedWithinThePeriod) {
    testing::ProjectDir dir;
    test::write_model(dir, transient_row());
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.begin_period(1), Status::ok);
    for (int s = 1; s <= 5; ++s) {
        ASSERT_TRUE(model.run_step(s).converged);
        EXPECT_NEAR(model.head()[0], 8.0 - s / 5.0, 1e-12);
    }
    ASSERT_EQ(model.begin_period(2), Status::ok);
    ASSERT_TRUE(model.run_step(1).converged);
    EXPECT_NEAR(model.head()[0], 7.5, 1e-12);
    ASSERT_TRUE(model.run_step(2).converged);
    EXPECT_NEAR(model.head()[0], 7.0, 1e-12);
    model.finish();
}

// One outer iteration never converges (the first never ends the loop): the
// step returns that outcome with its discrepancy and the whole run stops.
TEST(GroundwaterStages, StepThatDoesNotConvergeIsReturned) {
    testing::ProjectDir dir;
    test::write_model(dir, transient_row());
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    model.set_max_outer_iterations(1);
    ASSERT_EQ(model.begin_period(1), Status::ok);
    StepResult r = model.run_step(1);
    EXPECT_EQ(r.status, Status::not_converged);
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_TRUE(std::isfinite(r.discrepancy));
    model.finish();

    Model whole;
    ASSERT_EQ(whole.initialise(dir.file("model.nam")), Status::ok);
    whole.set_max_outer_iterations(1);
    EXPECT_EQ(whole.run(), Status::not_converged);
    std::string listing = dir.read("model.lst");
    EXPECT_NE(listing.find(" FAILURE TO MEET SOLVER CONVERGENCE CRITERIA\n BUDGET PERCENT DISCREPANCY IS"),
              std::string::npos);
    EXPECT_NE(listing.find(" STOPPING SIMULATION"), std::string::npos);
}

TEST(GroundwaterStages, ListingMovedBetweenPeriods) {
    testing::ProjectDir dir;
    test::write_model(dir, transient_row());
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.move_listing(dir.file("MODFLOW.OUT")), Status::ok);
    ASSERT_EQ(model.begin_period(1), Status::ok);
    model.finish();
    EXPECT_NE(dir.read("model.lst").find("DISCRETIZATION INPUT READ FROM model.dis"), std::string::npos);
    EXPECT_EQ(dir.read("model.lst").find("STRESS PERIOD NO."), std::string::npos);
    EXPECT_NE(dir.read("MODFLOW.OUT").find(" STRESS PERIOD NO.    1"), std::string::npos);
}

// A caller's package saving a two-dimensional term with its layer indicator.
class LayerSaver : public Package {
public:
    void budget(Model& m) override {
        std::vector<float> q(m.ncol(), 0.0f);
        std::vector<int> layer(m.ncol(), 1);
        q[2] = 4.5f;
        m.book("RECHARGE", 4.5, 0);
        if (m.icbcfl() > 0) m.save_budget_layer(32, "        RECHARGE", q, layer, false);
    }
};

TEST(GroundwaterStages, CompactLayerIndicatorRecord) {
    testing::ProjectDir dir;
    RowModel m = transient_row();
    m.periods = {"2.0 1 1.0 TR"};
    m.extra_nam = "RCH 20 model.rch\nDATA(BINARY) 32 model.cbc REPLACE\nRIV 21 model.riv\n";
    m.oc = "PERIOD 1 STEP 1\n SAVE BUDGET\n";
    test::write_model(dir, m);
    dir.write("model.rch", "");
    dir.write("model.riv", "not read\n");
    Model model;
    model.register_package("RCH", [] { return std::make_unique<LayerSaver>(); });
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.run(), Status::ok);
    EXPECT_NE(dir.read("model.lst").find("RIVER PACKAGE FILE ON UNIT 21 IS OPENED BUT NOT READ"), std::string::npos);

    records::BinaryFile cbc;
    ASSERT_TRUE(cbc.open(dir.file("model.cbc"), records::OpenMode::existing).ok());
    std::vector<std::byte> data;
    ASSERT_TRUE(cbc.read_record(data).ok());
    records::RecordReader h(data);
    EXPECT_EQ(h.get_int32(), 1);  // step
    EXPECT_EQ(h.get_int32(), 1);  // period
    for (int i = 0; i < 4; ++i) h.get_int32();  // text
    EXPECT_EQ(h.get_int32(), 5);
    EXPECT_EQ(h.get_int32(), 1);
    EXPECT_EQ(h.get_int32(), -1);
    ASSERT_TRUE(cbc.read_record(data).ok());
    records::RecordReader t(data);
    EXPECT_EQ(t.get_int32(), 3);  // layer indicator form
    EXPECT_EQ(t.get_float(), 2.0f);
    EXPECT_EQ(t.get_float(), 2.0f);
    EXPECT_EQ(t.get_float(), 2.0f);
    ASSERT_TRUE(cbc.read_record(data).ok());
    ASSERT_EQ(data.size(), 20u);
    records::RecordReader l(data);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(l.get_int32(), 1);
    ASSERT_TRUE(cbc.read_record(data).ok());
    records::RecordReader v(data);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(v.get_float(), j == 2 ? 4.5f : 0.0f);
}

}  // namespace
}  // namespace rivula::groundwater

namespace rivula::groundwater {
namespace {

// What the whole run does after a step that fails to converge: the Newton
// solver's CONTINUE option and a STOPERROR limit above the discrepancy go on.
struct FailureCase {
    const char* name;
    const char* solver;
    const char* bas_options;
    const char* nwt_options;
    Status status;
    const char* listing;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class GroundwaterFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GroundwaterFailure, RunGoesOnOrStops) {
    const FailureCase& c = GetParam();
    testing::ProjectDir dir;
    RowModel m = transient_row();
    m.solver = c.solver;
    if (c.solver == std::string("NWT")) m.flow = "UPW";
    test::write_model(dir, m);
    dir.write("model.bas", "FREE" + std::string(c.bas_options) + dir.read("model.bas").substr(4));
    if (c.solver == std::string("PCG"))  // one inner iteration: far from closure, a real discrepancy
        dir.write("model.sol", "200 1 1\n" + dir.read("model.sol").substr(10));
    if (*c.nwt_options) {
        std::string sol = dir.read("model.sol");
        dir.write("model.sol", sol.substr(0, sol.size() - 1) + c.nwt_options + "\n");
    }
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    model.set_max_outer_iterations(1);
    EXPECT_EQ(model.run(), c.status);
    EXPECT_NE(dir.read("model.lst").find(c.listing), std::string::npos) << dir.read("model.lst");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroundwaterFailure,
    ::testing::Values(FailureCase{"NwtContinue", "NWT", "", " CONTINUE", Status::ok, " CONTINUING EXECUTION"},
                      FailureCase{"NwtStops", "NWT", "", "", Status::not_converged, " STOPPING SIMULATION"},
                      FailureCase{"StoperrorAbove", "PCG", " STOPERROR 1e6", "", Status::ok,
                                  "CRITERIA\n BUDGET PERCENT DISCREPANCY IS"},
                      FailureCase{"StoperrorBelow", "PCG", " STOPERROR 0.0", "", Status::not_converged,
                                  " STOPPING SIMULATION"}),
    [](const auto& info) { return std::string(info.param.name); });

// The confined strip in fixed form: BAS6 without FREE, so HNOFLO, the solver
// records and the list records are read from fields of 10 columns.
TEST(GroundwaterFixedForm, StripReadFromFixedFields) {
    testing::ProjectDir dir;
    RowModel m;
    m.ncol = 41, m.delr = 25, m.delc = 2, m.top = 100, m.bottom = 0, m.hk = 10;
    m.strt = "CONSTANT 100.0";
    m.chd = "x";
    m.wel = "x";
    test::write_model(dir, m);
    dir.write("model.bas", "\nCONSTANT 1\n    -999.0\nCONSTANT 100.0\n");
    dir.write("model.sol", "       200       500         1\n     1e-09     1e-09       1.0\n");
    dir.write("model.chd", "         2\n         2\n         1         1         1     100.0     100.0\n"
                           "         1         1        41     100.0     100.0\n");
    std::string wel = "        39         0\n        39\n";
    char rec[64];
    for (int j = 2; j <= 40; ++j) {
        std::snprintf(rec, sizeof rec, "%10d%10d%10d%10.2f\n", 1, 1, j, 0.05);
        wel += rec;
    }
    dir.write("model.wel", wel);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.run(), Status::ok) << model.error();
    EXPECT_NEAR(model.head()[model.cell(21, 1, 1)], 100.125, 1e-6);
}

}  // namespace
}  // namespace rivula::groundwater
