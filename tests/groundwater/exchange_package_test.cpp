// The surface-exchange package in a small groundwater model: its input, the
// surface volumes turned into recharge, the budget and the exchange grids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "groundwater/exchange_package.h"
#include "platform/groundwater_model/groundwater_model.h"
#include "platform/groundwater_model/model_files.h"
#include "testing/project_dir.h"

namespace rivula::groundwater {
namespace {

using test::RowModel;
using testing::ProjectDir;

// A model of the row writer with the package on "RCH" and a link of
// `elements` surface elements whose map the test fills.
struct Harness {
    // Declared ahead of the model and the record files, so it is destroyed after them and outlives
    // whatever they still have open in the directory.
    ProjectDir dir;
    Model model;
    ExchangeLink link;
    // Not owned: set when the registered factory runs, and null until then.
    ExchangePackage* package = nullptr;
    // Storage behind the link. Tests write volumes here and read back what the package cleared, so
    // these vectors must keep their size once start has run.
    std::vector<float> exch, step_infil, step_return;
    std::vector<int> first, element;
    records::RecordFile infil_grid, return_grid;

    // Writes the project, points the link at zeroed arrays of `elements` volumes, then runs
    // initialise and begin_period(1). The first status that is not ok comes back, so a refusal of
    // the package options and one of the first period's records reach a test the same way.
    Status start(const RowModel& rm, const std::string& rch, int elements = 0, bool fixed = false) {
        RowModel r = rm;
        r.extra_nam += "RCH 20 model.rch\n";
        test::write_model(dir, r);
        if (fixed) {  // without FREE: the solver's records in their columns too
            // The five characters dropped are FREE and its line end; an empty line takes their
            // place so that the records behind it keep their order.
            dir.write("model.bas", "\n" + dir.read("model.bas").substr(5));
            dir.write("model.sol", "       200       500         1\n     1e-09     1e-09       1.0         0         0"
                                   "         0       1.0\n");
        }
        dir.write("model.rch", rch);
        exch.assign(std::size_t(elements), 0.0f);
        step_infil.assign(std::size_t(elements), 0.0f);
        step_return.assign(std::size_t(elements), 0.0f);
        link.MODFLOW_EXCH_VOLUME = exch;
        link.MODFLOW_STEP_INFIL_VOLUME = step_infil;
        link.MODFLOW_STEP_RETURN_FLOW = step_return;
        // With DELT_HOURS at 24 a step lasts 24 x 1/24 = 1 day, so a volume of 6 becomes a rate of
        // 6 per day.
        link.MODFLOW_UNITS_PER_HOUR = 1.0f / 24.0f;  // the row models count days
        // The lambda holds `this` and the package gets the harness's own link, so a Harness must
        // stay where it was built. Tests fill the map, the step length and the grids after start,
        // and the package has to see those later values.
        model.register_package("RCH", [this] {
            auto p = std::make_unique<ExchangePackage>(link);
            package = p.get();
            return p;
        });
        Status s = model.initialise(dir.file("model.nam"));
        if (s != Status::ok) return s;
        return model.begin_period(1);
    }
    // Every element of `elements_of_cell` (cell index row by row) goes to that cell.
    void map(const std::vector<std::vector<int>>& elements_of_cell) {
        // Offsets and a flat list: cell i owns the elements from first[i] up to but not including
        // first[i + 1], so there is one offset more than there are cells. {{6}, {1, 2, 3, 4}, {5}}
        // gives first = 0, 1, 5, 6 and element = 6, 1, 2, 3, 4, 5. Offsets count from 0, element
        // numbers from 1.
        first.assign(1, 0);
        element.clear();
        for (const auto& cell : elements_of_cell) {
            element.insert(element.end(), cell.begin(), cell.end());
            first.push_back(int(element.size()));
        }
        // Assigned after the loop because growing the vectors can move their storage.
        link.MODFLOW_CELL_FIRST = first;
        link.MODFLOW_CELL_ELEMENT = element;
    }
    // Returns void because the ASSERT macros return from the function they stand in; a failure
    // here ends the helper but not the test that called it.
    void open_grids() {
        ASSERT_TRUE(infil_grid.open(dir.file("infil.out"), records::OpenMode::replace).ok());
        ASSERT_TRUE(return_grid.open(dir.file("return.out"), records::OpenMode::replace).ok());
        link.infiltration_grid = &infil_grid;
        link.return_grid = &return_grid;
    }
    // Null when the budget holds no such term. The step test asks again after each step instead of
    // keeping the pointer.
    const BudgetTerm* recharge() const {
        for (const auto& t : model.budget_terms())
            if (t.label == "RECHARGE") return &t;
        return nullptr;
    }
    // The listing as written so far (the model is finished to close it).
    std::string listing() {
        model.finish();
        return dir.read("model.lst");
    }
};

// The area delr x delc is what turns a flux into a rate: 100 x 50 gives a factor of 5000, while 1
// x 1 leaves both equal.
RowModel row_of(int ncol, double delr, double delc) {
    RowModel rm;
    rm.ncol = ncol;
    rm.delr = delr;
    rm.delc = delc;
    return rm;
}

TEST(SurfaceExchangeInput, AFluxBecomesAVolumetricRateOverTheCellArea) {
    Harness h;
    ASSERT_EQ(h.start(row_of(3, 100, 50), "1 0\n0\nCONSTANT 0.001\n"), Status::ok) << h.model.error();
    // 0.001 x 100 x 50 = 5.
    EXPECT_NEAR(h.package->RECH[0], 5.0f, 1e-5);
    EXPECT_NE(h.listing().find(" OPTION 1 -- RECHARGE TO TOP LAYER"), std::string::npos);
}

TEST(SurfaceExchangeInput, ReusedRechargeIsNotMultipliedByTheAreaAgain) {
    RowModel rm = row_of(3, 100, 50);
    rm.ibound = "INTERNAL 1 (FREE) 0\n-1 1 1";
    rm.periods = {"1.0 1 1.0 SS", "1.0 1 1.0 SS"};
    Harness h;
    // The lone -1 is the second period's record: it reuses the rates already held. They are
    // volumetric by then, so multiplying again would give 5 x 5000 = 25000 instead of 5.
    ASSERT_EQ(h.start(rm, "1 0\n0\nCONSTANT 0.001\n-1\n"), Status::ok) << h.model.error();
    ASSERT_EQ(h.model.run_step(1).status, Status::ok);
    ASSERT_EQ(h.model.begin_period(2), Status::ok) << h.model.error();
    EXPECT_NEAR(h.package->RECH[2], 5.0f, 1e-5);
    EXPECT_NE(h.listing().find(" REUSING RECH FROM LAST STRESS PERIOD"), std::string::npos);
}

TEST(SurfaceExchangeInput, FixedFormReadsTheOptionAndTheLayerIndexFromTheirColumns) {
    // Without FREE in the basic package: NRCHOP in columns 1-10, IRCHCB in 11-20;
    // in a period INRECH in 1-10 and INIRCH in 11-20; what follows is not read.
    Harness h;
    RowModel rm = row_of(2, 10, 10);
    // Each number ends at column 10 or 20, so the trailing 99 and -5 would show up in the checks
    // if the line were read as free fields. The two arrays are the flux, 0.5 x 10 x 10 = 50, and
    // the layer index that option 2 needs.
    ASSERT_EQ(h.start(rm, "         2        50 99\n         0         0 -5\nCONSTANT 0.5\nCONSTANT 1\n", 0, true),
              Status::ok)
        << h.model.error();
    EXPECT_EQ(h.package->NRCHOP, 2);
    EXPECT_EQ(h.package->IRCHCB, 50);
    EXPECT_NEAR(h.package->RECH[1], 50.0f, 1e-4);
    EXPECT_NE(h.listing().find(" CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT   50"), std::string::npos);

    // The first period has no earlier layer index that a reuse could fall back on.
    Harness reuse;  // INIRCH -1 in columns 11-20 of the first period is refused
    EXPECT_EQ(reuse.start(rm, "         2         0\n         0        -1\nCONSTANT 0.5\n", 0, true), Status::data_error);
    EXPECT_NE(reuse.model.error().find("INIRCH -1"), std::string::npos) << reuse.model.error();
}

TEST(SurfaceExchangeInput, OptionFourIgnoresItsParametersAndReadsNoPeriods) {
    RowModel rm = row_of(3, 1, 1);
    rm.periods = {"1.0 1 1.0 SS", "1.0 1 1.0 SS"};
    Harness h;
    // The file ends after the option line although the model has two periods, so any attempt to
    // read a period record in begin_period would run out of lines.
    ASSERT_EQ(h.start(rm, "# surface recharge only\nPARAMETER 2\n4 0\n"), Status::ok) << h.model.error();
    EXPECT_EQ(h.package->NPRCH, 2);
    EXPECT_EQ(h.package->NRCHOP, 4);
    ASSERT_EQ(h.model.run_step(1).status, Status::ok);
    ASSERT_EQ(h.model.begin_period(2), Status::ok) << h.model.error();
    const std::string l = h.listing();
    EXPECT_NE(l.find(" RCH -- RECHARGE PACKAGE, VERSION 7, 5/2/2005"), std::string::npos);
    // Option 4 writes neither an option line nor a parameter heading, though the parameter count
    // was read and kept.
    EXPECT_EQ(l.find(" -- RECHARGE TO"), std::string::npos);
    EXPECT_EQ(l.find("Recharge parameters"), std::string::npos);
    for (float v : h.package->RECH) EXPECT_EQ(v, 0.0f);
}

// One refused input: the suffix of the test's name, the package file, and the listing text that
// must appear.
struct BadOption {
    const char* name;
    const char* rch;
    const char* listing;
};
class SurfaceExchangeRefusal : public ::testing::TestWithParam<BadOption> {};

TEST_P(SurfaceExchangeRefusal, StopsWithItsListingRecord) {
    Harness h;
    RowModel rm = row_of(3, 1, 1);
    EXPECT_EQ(h.start(rm, GetParam().rch), Status::data_error);
    // The refusal must reach the listing as well as the returned status; finishing a model that
    // failed to start still has to leave a readable listing.
    EXPECT_NE(h.listing().find(GetParam().listing), std::string::npos) << h.listing();
}

// GoogleTest accepts letters, digits and underscores in these names, hence option_0 and not a
// phrase. In the layer_zero case the whole index array is 0, and the message names the first cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceExchangeRefusal,
    ::testing::Values(BadOption{"option_0", "0 0\n", " ILLEGAL RECHARGE OPTION CODE (NRCHOP =     0) -- SIMULATION ABORTING"},
                      BadOption{"option_5", "5 0\n", " ILLEGAL RECHARGE OPTION CODE (NRCHOP =     5) -- SIMULATION ABORTING"},
                      BadOption{"layer_zero", "2 0\n0 0\nCONSTANT 0.1\nCONSTANT 0\n",
                                " INVALID LAYER NUMBER IN IRCH FOR COLUMN   1  ROW   1  :   0"}),
    [](const ::testing::TestParamInfo<BadOption>& info) { return std::string(info.param.name); });

// Column 1 constant head 0, column 2 active, column 3 inactive; one layer 10
// thick with K = 1: the conductance between columns 1 and 2 is 1 x 1 x 10 / 1.
RowModel three_columns(int steps = 1) {
    RowModel rm = row_of(3, 1, 1);
    rm.ibound = "INTERNAL 1 (FREE) 0\n-1 1 0";
    // As many days as steps with a multiplier of 1.0, so each step is one day and agrees with
    // DELT_HOURS = 24.
    rm.periods = {std::to_string(steps) + ".0 " + std::to_string(steps) + " 1.0 SS"};
    rm.oc = "";
    return rm;
}

TEST(SurfaceExchangeStep, VolumesOfSeveralElementsOverACellArriveOnceEachStep) {
    Harness h;
    ASSERT_EQ(h.start(three_columns(2), "4 0\n", 6), Status::ok) << h.model.error();
    // Elements 1-4 over column 2, element 5 over the inactive column 3, element 6
    // over the constant-head column 1.
    h.map({{6}, {1, 2, 3, 4}, {5}});
    h.link.DELT_HOURS = 24.0f;  // one day
    for (int step = 1; step <= 2; ++step) {
        // Refilled for each step because the package zeroes what it takes; otherwise the second
        // step would find nothing over column 2. Elements 5 and 6 are set, not added to, so they
        // read 1.5 after both steps.
        for (float& v : h.exch) v = 1.5f;
        const StepResult r = h.model.run_step(step);
        ASSERT_EQ(r.status, Status::ok) << h.model.error();
        EXPECT_GE(r.iterations, 2);  // several outer iterations, one hand-over
        for (int e = 0; e < 4; ++e) EXPECT_EQ(h.exch[std::size_t(e)], 0.0f);
        EXPECT_EQ(h.exch[4], 1.5f);  // no recharge cell: the volume waits
        EXPECT_EQ(h.exch[5], 1.5f);
        const BudgetTerm* t = h.recharge();
        ASSERT_NE(t, nullptr);
        // 4 x 1.5 = 6 in one day. Adding the volumes again in each outer iteration would give at
        // least 12.
        EXPECT_NEAR(t->rate_in, 6.0, 1e-5);
        EXPECT_NEAR(t->volume_in, 6.0 * step, 1e-5);  // k steps of 4 x 1.5 book k x 6
        EXPECT_NEAR(h.model.head()[1], 6.0 / 10.0, 1e-6);  // Darcy: Q = C (h2 - h1)
    }
}

TEST(SurfaceExchangeStep, NoVolumeBooksNothing) {
    Harness h;
    ASSERT_EQ(h.start(three_columns(), "4 0\n", 6), Status::ok);
    h.map({{6}, {1, 2, 3, 4}, {5}});
    h.link.DELT_HOURS = 24.0f;
    ASSERT_EQ(h.model.run_step(1).status, Status::ok);
    // The term is still in the budget with both rates at zero, so the pointer can be used without
    // a null check.
    EXPECT_EQ(h.recharge()->rate_in, 0.0);
    EXPECT_EQ(h.recharge()->rate_out, 0.0);
}

TEST(SurfaceExchangeStep, NegativeRechargeCountsOut) {
    Harness h;
    ASSERT_EQ(h.start(three_columns(), "1 0\n0\nCONSTANT -0.25\n"), Status::ok) << h.model.error();
    ASSERT_EQ(h.model.run_step(1).status, Status::ok);
    // An outflow is booked as a positive rate_out: -0.25 over an area of 1 gives 0.25 out and
    // nothing in.
    EXPECT_NEAR(h.recharge()->rate_out, 0.25, 1e-7);
    EXPECT_EQ(h.recharge()->rate_in, 0.0);
}

TEST(SurfaceExchangeGrids, EveryCellHasARowInRowOrderWithTheSumOfItsElements) {
    RowModel rm = row_of(3, 1, 1);
    rm.nrow = 2;
    Harness h;
    ASSERT_EQ(h.start(rm, "4 0\n", 3), Status::ok) << h.model.error();
    // Six cells, row by row: index 1 is column 2 of row 1 and sums elements 1 and 3, 1.25 + 0.5 =
    // 1.75; index 5 is column 3 of row 2 and holds element 2 alone, 2.00. The empty cells still
    // get their 0.00 rows.
    h.map({{}, {1, 3}, {}, {}, {}, {2}});
    h.open_grids();
    // Three values go into a vector already three long, so its buffer is reused and the link still
    // points at it.
    h.step_infil = {1.25f, 2.0f, 0.5f};
    h.link.DELT_HOURS = 24.0f;
    ASSERT_EQ(h.model.run_step(1).status, Status::ok);
    // Closed before reading, so that no line is still waiting in a buffer.
    h.infil_grid.close();
    h.return_grid.close();
    const std::string dashes = "  " + std::string(77, '-') + "\n";
    EXPECT_EQ(h.dir.read("infil.out"),
              "RIVULA INFILTRATION IN LAYER 1 AT END OF TIME STEP    1 IN STRESS PERIOD    1\n" + dashes +
                  "      COL       ROW       INFILTRATION\n"
                  "         1         1        0.00\n         2         1        1.75\n         3         1        0.00\n"
                  "         1         2        0.00\n         2         2        0.00\n         3         2        2.00\n");
    // The step number is padded wider here than in the infiltration header, which is why the two
    // texts are spelled out separately.
    EXPECT_EQ(h.dir.read("return.out"),
              "RIVULA MODFLOW RECHARGE IN LAYER 1 AT END OF TIME STEP           1 IN STRESS PERIOD    1\n" + dashes +
                  "      COL       ROW       RETURN FLOW\n"
                  "         1         1        0.00\n         2         1        0.00\n         3         1        0.00\n"
                  "         1         2        0.00\n         2         2        0.00\n         3         2        0.00\n");
    for (float v : h.step_infil) EXPECT_EQ(v, 0.0f);  // cleared for the next step
}

TEST(SurfaceExchangeGrids, HeadersOfStepSevenOfPeriodTwo) {
    RowModel rm = row_of(1, 1, 1);
    rm.ibound = "CONSTANT -1";
    rm.periods = {"1.0 1 1.0 SS", "7.0 7 1.0 SS"};
    rm.oc = "";
    Harness h;
    // No surface elements and no map: the headers have to be written even when there is nothing to
    // sum.
    ASSERT_EQ(h.start(rm, "4 0\n"), Status::ok) << h.model.error();
    ASSERT_EQ(h.model.run_step(1).status, Status::ok);
    // Opened after the first period's step, so the files start with period 2.
    h.open_grids();
    ASSERT_EQ(h.model.begin_period(2), Status::ok);
    for (int k = 1; k <= 7; ++k) ASSERT_EQ(h.model.run_step(k).status, Status::ok);
    h.infil_grid.close();
    h.return_grid.close();
    EXPECT_NE(h.dir.read("infil.out").find("AT END OF TIME STEP    7 IN STRESS PERIOD    2\n"), std::string::npos);
    EXPECT_NE(h.dir.read("return.out").find("AT END OF TIME STEP           7 IN STRESS PERIOD    2\n"), std::string::npos);
}

}  // namespace
}  // namespace rivula::groundwater
