// Budget closure, the budget table, saved records, caller packages and
// independence of the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "model_files.h"
#include "platform/groundwater_model/groundwater_model.h"

namespace rivula::groundwater {
namespace {

using test::RowModel;

// A transient convertible 10 x 10 model with every list package.
RowModel mixed_model() {
    RowModel m;
    m.ncol = 10, m.nrow = 10, m.delr = 50, m.delc = 40, m.top = 10, m.bottom = 0;
    m.laytyp = 1, m.hk = 5, m.ss = 1e-4, m.sy = 0.1;
    // The starting head of 8 lies below the layer top of 10, so the convertible layer begins with
    // a water table.
    m.strt = "CONSTANT 8.0";
    // Length, number of steps, step multiplier and transient flag. Five steps growing by 1.2 over
    // 10 time units start at 10 x 0.2 / (1.2^5 - 1) = 1.344; the second period has three equal
    // steps of 1.667.
    m.periods = {"10.0 5 1.2 TR", "5.0 3 1.0 TR"};
    // Tight closure limits keep the solver's own error far below the 0.01 percent allowed for the
    // budget.
    m.hclose = 1e-9, m.rclose = 1e-7;
    m.chd = "10\n10\n";
    // The whole first column is held at a head that goes from 8 to 7 within the period. The -1
    // after the list reuses it for the second period.
    for (int i = 1; i <= 10; ++i) m.chd += "1 " + std::to_string(i) + " 1 8.0 7.0\n";
    m.chd += "-1\n";
    // Period 1 has two wells, pumping 40 and injecting 15; period 2 replaces the list with one
    // well that pumps 60.
    m.wel = "2 31\n2\n1 5 5 -40.0\n1 8 2 15.0\n1\n1 5 5 -60.0\n";
    m.ghb = "1 31\n1\n1 10 10 9.0 20.0\n-1\n";
    // A drain takes water only while the head is above its elevation. At 7.5 it lies below the
    // starting head of 8, so it can flow.
    m.drn = "1 31\n1\n1 3 6 7.5 30.0\n-1\n";
    m.oc = "PERIOD 2 STEP 3\n PRINT BUDGET\n";
    return m;
}

TEST(GroundwaterBudget, ClosesAtEveryStepAndSumsRatesTimesSteps) {
    testing::ProjectDir dir;
    test::write_model(dir, mixed_model());
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    std::map<std::string, std::pair<double, double>> sums;
    // Without this check the budget could close with the drain idle, and its term would go
    // untested.
    bool drained = false;
    for (int p = 1; p <= 2; ++p) {
        ASSERT_EQ(model.begin_period(p), Status::ok) << model.error();
        for (int s = 1; s <= model.nstp(p); ++s) {
            StepResult r = model.run_step(s);
            ASSERT_TRUE(r.converged);
            double in = 0, out = 0;
            // The rates are those of the step just run, so they are added up before the next step,
            // each multiplied by that step's own length.
            for (const auto& t : model.budget_terms()) {
                in += t.rate_in, out += t.rate_out;
                sums[t.label].first += t.rate_in * model.delt();
                sums[t.label].second += t.rate_out * model.delt();
                if (t.label == "DRAINS" && t.rate_out > 0) drained = true;
            }
            // The discrepancy is the difference over the mean of inflow and outflow, in percent.
            // It is worked out here from the terms and then checked again in the model's own
            // figure.
            EXPECT_LT(std::abs(100.0 * (in - out) / ((in + out) / 2)), 0.01) << "period " << p << " step " << s;
            EXPECT_LT(std::abs(r.discrepancy), 0.01);
        }
    }
    EXPECT_TRUE(drained);
    ASSERT_EQ(model.budget_terms().size(), 5u);  // storage, constant head, wells, drains, head-dependent bounds
    for (const auto& t : model.budget_terms()) {
        // The tolerance grows with the volume, and the added 1 keeps it above zero for a term
        // without flow.
        EXPECT_NEAR(t.volume_in, sums[t.label].first, 1e-9 * (1 + sums[t.label].first)) << t.label;
        EXPECT_NEAR(t.volume_out, sums[t.label].second, 1e-9 * (1 + sums[t.label].second)) << t.label;
    }
    // Wells: 15 in over the first period's 10 time units (the second period's
    // list holds only the pumping well), 40 out over 10 and 60 out over 5.
    for (const auto& t : model.budget_terms())
        if (t.label == "WELLS") {
            // Well rates are prescribed and do not depend on the solved heads, so a fixed small
            // tolerance is enough: 150 in and 700 out.
            EXPECT_NEAR(t.volume_in, 15.0 * 10.0, 1e-9);
            EXPECT_NEAR(t.volume_out, 40.0 * 10.0 + 60.0 * 5.0, 1e-9);
        }
    model.finish();
}

// A recharge package of the caller's own for the name-file type "RCH":
// R per unit area on every variable-head cell.
class UniformRecharge : public Package {
public:
    // The rate is read once, before the first period, and then serves the whole run.
    void allocate_read(Model&, InputFile& in) override { rate_ = Words(in, in.next_data("R", nullptr)).real("R"); }
    // A known inflow is subtracted from the right-hand side. Only row 1 of layer 1 is visited, so
    // this package fits a model of a single row.
    void formulate(Model& m, Coefficients& c) override {
        for (int j = 1; j <= m.ncol(); ++j) {
            std::size_t n = m.cell(j, 1, 1);
            // A positive ibound marks a variable-head cell; constant-head and inactive cells get
            // no recharge.
            if (m.ibound()[n] > 0) c.rhs[n] -= rate_ * m.delr(j) * m.delc(1);
        }
    }
    // Has to count the same cells and the same rate as formulate, or the budget would not close.
    // The whole sum is booked as inflow, with 0 as outflow.
    void budget(Model& m) override {
        double q = 0;
        for (int j = 1; j <= m.ncol(); ++j)
            if (m.ibound()[m.cell(j, 1, 1)] > 0) q += rate_ * m.delr(j) * m.delc(1);
        m.book("RECHARGE", q, 0);
    }

private:
    double rate_ = 0;
};

// Returns the first line that holds the part, or an empty string if there is none.
std::string line_with(const std::string& text, const std::string& part) {
    std::istringstream s(text);
    std::string line;
    while (std::getline(s, line))
        if (line.find(part) != std::string::npos) return line;
    return {};
}

// The confined strip of the closed-form test, with its recharge from a
// caller's package; the budget table carries the caller's added lines.
TEST(GroundwaterBudget, CallerPackageAndAddedBudgetLines) {
    testing::ProjectDir dir;
    RowModel m;
    // Transmissivity is 10 x 100 = 1000, and the fixed heads are 40 x 25 = 1000 apart. The rise at
    // the middle is 0.001 x 500 x 500 / (2 x 1000) = 0.125, hence the 100.125 expected in cell 21.
    m.ncol = 41, m.delr = 25, m.delc = 1, m.top = 100, m.bottom = 0, m.hk = 10;
    m.strt = "CONSTANT 100.0";
    m.chd = "2\n2\n1 1 1 100 100\n1 1 41 100 100\n";
    m.extra_nam = "RCH 20 model.rch\n";
    test::write_model(dir, m);
    dir.write("model.rch", "# recharge per unit area\n0.001\n");
    Model model;
    // The package is registered before initialise, which reads the name file and needs to know the
    // type. The lower-case key has to match the "RCH" there.
    model.register_package("rch", [] { return std::make_unique<UniformRecharge>(); });
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    // The lines for inflow come first, those for outflow second. They are set before the step
    // whose table prints them.
    model.set_extra_budget_lines({{"RIVULA FP IN=", 12.5}, {"RIVULA CH IN=", 0}}, {{"RIVULA OUT=", 0}});
    ASSERT_EQ(model.begin_period(1), Status::ok);
    ASSERT_TRUE(model.run_step(1).converged);
    EXPECT_NEAR(model.head()[model.cell(21, 1, 1)], 100.125, 1e-6);
    model.finish();
    std::string listing = dir.read("model.lst");
    // The labels are right-aligned so that the equal sign falls in column 22; the value takes the
    // next 17 columns.
    EXPECT_EQ(line_with(listing, "RIVULA FP IN="), "         RIVULA FP IN=          12.5000");
    EXPECT_EQ(line_with(listing, "RIVULA OUT="), "           RIVULA OUT=           0.0000");
    // Recharge 39 cells x 25 x 0.001 = 0.975 per time unit over a step of 1.
    std::string rch = line_with(listing, "RECHARGE =");
    // The value ends at column 22 + 17 = 39. On an empty line the substr below would throw, so the
    // test stops here instead.
    ASSERT_GE(rch.size(), 39u);
    EXPECT_EQ(rch.find('='), 21u);  // column 22
    EXPECT_EQ(rch.substr(22, 17), "           0.9750");
    EXPECT_NE(line_with(listing, "PERCENT DISCREPANCY =").find("0.00"), std::string::npos);
}

struct Header {
    int kstp, kper;
    std::string text;
    int ncol, nrow, nlay;
};

// Reads 16 characters as four 32-bit integers and copies their bytes back in memory order. The
// reader moves on by 16 bytes.
std::string text16(records::RecordReader& r) {
    std::string t;
    for (int i = 0; i < 4; ++i) {
        std::int32_t v = r.get_int32();
        char c[4];
        std::memcpy(c, &v, 4);
        t.append(c, 4);
    }
    return t;
}

// Heads and compact budget records in the published unformatted layouts,
// read back here field by field.
TEST(GroundwaterOutput, SavedHeadsAndBudgetRecordsReadBack) {
    testing::ProjectDir dir;
    RowModel m = mixed_model();
    // A single step of 10 makes the step length, the time in the period and the total time all
    // equal to 10.
    m.periods = {"10.0 1 1.0 TR", "5.0 3 1.0 TR"};
    // The same unit number as in the headers of the well, drain and head-dependent lists, so all
    // terms go to one file.
    m.cb_unit = 31;
    m.extra_nam = "DATA(BINARY) 30 model.hds REPLACE\nDATA(BINARY) 31 model.cbc REPLACE\n";
    m.oc = "HEAD SAVE UNIT 30\nCOMPACT BUDGET\nPERIOD 1 STEP 1\n SAVE HEAD\n SAVE BUDGET\n";
    test::write_model(dir, m);
    Model model;
    ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok) << model.error();
    ASSERT_EQ(model.begin_period(1), Status::ok);
    ASSERT_TRUE(model.run_step(1).converged);
    // Copied before the model is finished, for comparison with the file.
    std::vector<double> heads = model.head();
    model.finish();

    records::BinaryFile hds;
    ASSERT_TRUE(hds.open(dir.file("model.hds"), records::OpenMode::existing).ok());
    std::vector<std::byte> data;
    ASSERT_TRUE(hds.read_record(data).ok());
    records::RecordReader h(data);
    // Step, period, time in the period and total time, then the label, columns, rows and the layer
    // number.
    EXPECT_EQ(h.get_int32(), 1);
    EXPECT_EQ(h.get_int32(), 1);
    EXPECT_EQ(h.get_float(), 10.0f);
    EXPECT_EQ(h.get_float(), 10.0f);
    EXPECT_EQ(text16(h), "            HEAD");
    EXPECT_EQ(h.get_int32(), 10);
    EXPECT_EQ(h.get_int32(), 10);
    EXPECT_EQ(h.get_int32(), 1);
    ASSERT_TRUE(hds.read_record(data).ok());
    // 100 cells of 4 bytes each, as the heads are saved in single precision.
    ASSERT_EQ(data.size(), 400u);
    records::RecordReader v(data);
    // The model's head is rounded to float in the same way as on writing, so exact equality is
    // right.
    for (int n = 0; n < 100; ++n) EXPECT_EQ(v.get_float(), float(heads[n]));
    // One layer and one saved step give a single pair of records.
    EXPECT_TRUE(hds.read_record(data).eof());

    records::BinaryFile cbc;
    ASSERT_TRUE(cbc.open(dir.file("model.cbc"), records::OpenMode::existing).ok());
    std::vector<std::string> labels;
    float well = 0;
    // Each term takes three records: the header, a record with the storage form and the times, and
    // the values. The loop has to read all three to stay in step with the file.
    while (cbc.read_record(data).ok()) {
        records::RecordReader r(data);
        EXPECT_EQ(r.get_int32(), 1);
        EXPECT_EQ(r.get_int32(), 1);
        labels.push_back(text16(r));
        EXPECT_EQ(r.get_int32(), 10);
        EXPECT_EQ(r.get_int32(), 10);
        EXPECT_EQ(r.get_int32(), -1);  // compact: the layer count negated
        ASSERT_TRUE(cbc.read_record(data).ok());
        records::RecordReader t(data);
        EXPECT_EQ(t.get_int32(), 1);  // a full array follows
        EXPECT_EQ(t.get_float(), 10.0f);
        ASSERT_TRUE(cbc.read_record(data).ok());
        ASSERT_EQ(data.size(), 400u);
        if (labels.back() == "           WELLS") {
            records::RecordReader w(data);
            for (int n = 0; n < 100; ++n) {
                float q = w.get_float();
                // Cells run along the rows, so row 5, column 5 is 4 x 10 + 4 = 44 counted from 0.
                if (n == 4 * 10 + 4) well = q;  // row 5, column 5
            }
        }
    }
    // The order and the padding of the labels are both checked. The lower-face flow is expected
    // even though the model has one layer.
    std::vector<std::string> expected = {"         STORAGE", "   CONSTANT HEAD", "FLOW RIGHT FACE ", "FLOW FRONT FACE ",
                                         "FLOW LOWER FACE ", "           WELLS", "          DRAINS", " HEAD DEP BOUNDS"};
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(well, -40.0f);
}

// The same model with 1 and 8 threads: bitwise-equal heads and listings.
TEST(GroundwaterThreads, OneAndEightThreadsGiveEqualResults) {
    // Each run builds its model from the start in its own directory, so only the thread count
    // differs.
    auto run = [](int threads, std::vector<double>& heads, std::string& listing) {
        testing::ProjectDir dir;
        RowModel m;
        m.ncol = 250, m.nrow = 250, m.delr = 10, m.delc = 10, m.top = 50, m.bottom = 0, m.hk = 2;
        m.hclose = 1e-6, m.rclose = 1e-3;
        m.strt = "CONSTANT 10";
        m.chd = "2\n2\n1 1 1 10 10\n1 250 250 5 5\n";
        m.wel = "1 0\n1\n1 125 100 -50\n";
        test::write_model(dir, m);
        // Set before the model is created, so that all of its work runs with this count.
        omp_set_num_threads(threads);
        Model model;
        ASSERT_EQ(model.initialise(dir.file("model.nam")), Status::ok);
        ASSERT_EQ(model.run(), Status::ok);
        heads = model.head();
        listing = dir.read("model.lst");
    };
    std::vector<double> h1, h8;
    std::string l1, l8;
    run(1, h1, l1);
    run(8, h8, l8);
    // The setting outlasts the lambda, so it is changed here to keep later tests from running with
    // eight threads.
    omp_set_num_threads(2);
    // memcmp below reads h1.size() values from both arrays, so their sizes must agree first.
    ASSERT_EQ(h1.size(), h8.size());
    // Compares the bytes and not the values: even 0.0 against -0.0 would fail. A sum whose order
    // depends on the threads would show up here.
    EXPECT_EQ(std::memcmp(h1.data(), h8.data(), h1.size() * sizeof(double)), 0);
    EXPECT_EQ(l1, l8);
}

}  // namespace
}  // namespace rivula::groundwater
