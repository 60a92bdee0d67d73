// A floodplain sediment run stopped at an output interval and continued: the
// reduced valley (30 x 20 cells of 100 ft, draining south to its outflow row,
// rain and Green-Ampt infiltration) fed at cell 16, sand moved by
// Engelund-Hansen, with and without size fractions.
//
// - Continued with the step control the uninterrupted run had when it wrote
//   the snapshot, the continued run repeats the uninterrupted one bit for bit
//   (beds, rigid marks, extremes, exchange layers), and its supplied and
//   outflow totals agree to the rounding of one addition: the snapshot leaves
//   out no sediment state.
// - Continued as a new run does (short first steps), the continued run's own
//   sediment account closes: what was supplied over both parts is in the beds
//   or went out, to 1e-9; with one grain size the beds end near the
//   uninterrupted run's (tolerances below). With size fractions the beds follow
//   the step lengths much more (a depleted exchange layer stops a fraction):
//   the continued run parts from the uninterrupted one no more than a whole
//   run with a slightly smaller Courant number does, and the same-steps
//   comparison is the measure of the snapshot.
// - A snapshot without "SEDBINARY.OUT", or whose "SEDBINARY.OUT" ends a
//   record early, is refused with status 2 naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

constexpr double SEDRESTART_STOP = 1.0;   // hours: the first part ends here
constexpr double SEDRESTART_END = 2.0;    // hours

const char* const SEDRESTART_ONE_SIZE = "C 3 0 0.5 2.0 2.65 100.0 0.15 0 47\n";
// Three fractions bounded above by 0.25, 0.5 and 2 mm: shares 0.3, 0.4, 0.3.
const char* const SEDRESTART_FRACTIONS =
    "C 3 1 0.5 2.0 2.65 100.0 0.15 0 47\n"
    "Z 3 1.0 0.15\n"
    "P 0.25 0.3\nP 0.5 0.7\nP 2.0 1.0\n";

// The valley with ISED 1, the snapshot at every output interval, display mode 1
// (a later run continues without asking).
void write_sediment_valley(ProjectDir& dir, double simul_hours, const char* sed) {
    if (!dir.exists("TOPO.DAT")) dir.copy_fixture("valley_small");
    // A folder continued from keeps its switches (ISED already 1).
    testing::replace_control_line(dir, "    1    1    0    0    0    0    0\n", "    1    1    0    0    1    0    0\n");
    testing::set_run_length(dir, simul_hours, "    1    0    1");
    dir.write("SED.DAT", sed);
}

// The step control of the uninterrupted run when it wrote the snapshot at the stop time.
struct SedRestartSteps {
    double dt_next = 0.0;
    double damping = 0.0;
    bool seen = false;
};
SedRestartSteps sedrestart_steps;

class SedRestartStepRecorder : public DefaultHooks {
public:
    void interval_report(Model& m, ui::Ui& ui) override {
        DefaultHooks::interval_report(m, ui);
        if (std::fabs(m.clock.NEXT_OUTPUT_TIME - SEDRESTART_STOP) < 1e-9) {
            sedrestart_steps = {m.driver.DT_NEXT, m.driver.DT_GROWTH_DAMPING, true};
        }
    }
};

class SedRestartSameSteps : public DefaultHooks {
public:
    void initial_water(Model& m) override {
        DefaultHooks::initial_water(m);
        m.driver.DT_NEXT = sedrestart_steps.dt_next;
        m.driver.DT_GROWTH_DAMPING = sedrestart_steps.damping;
    }
};

struct SedRestartCase {
    const char* name;
    const char* sed;
};

class SedimentRestart : public ::testing::TestWithParam<SedRestartCase> {};

TEST_P(SedimentRestart, WithTheSameStepsTheContinuedRunRepeatsTheUninterruptedOne) {
    const char* sed = GetParam().sed;
    ProjectDir whole;
    write_sediment_valley(whole, SEDRESTART_END, sed);
    sedrestart_steps = {};
    RunResult a = testing::run_project<SedRestartStepRecorder>(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ASSERT_TRUE(sedrestart_steps.seen);

    ProjectDir parts;
    write_sediment_valley(parts, SEDRESTART_STOP, sed);
    ASSERT_EQ(testing::run_project<DefaultHooks>(parts).status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_TRUE(parts.exists("SEDBINARY.OUT"));
    write_sediment_valley(parts, SEDRESTART_END, sed);
    RunResult c = testing::run_project<SedRestartSameSteps>(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);

    const Model& ma = *a.model;
    const Model& mc = *c.model;
    const SedimentState& sa = ma.sediment;
    const SedimentState& sc = mc.sediment;
    EXPECT_EQ(mc.clock.TIME, ma.clock.TIME);
    double moved = 0.0;
    for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell) {
        moved += std::fabs(sa.OVR_SED_BED_CHANGE(cell));
        ASSERT_EQ(mc.grid.CELL_ELEV(cell), ma.grid.CELL_ELEV(cell)) << cell;
        ASSERT_EQ(sc.OVR_SED_VOLUME(cell), sa.OVR_SED_VOLUME(cell)) << cell;
        ASSERT_EQ(sc.OVR_RIGID_BED(cell), sa.OVR_RIGID_BED(cell)) << cell;
        ASSERT_EQ(sc.OVR_SED_MAX_SCOUR(cell), sa.OVR_SED_MAX_SCOUR(cell)) << cell;
        ASSERT_EQ(sc.OVR_SED_MAX_DEPOSIT(cell), sa.OVR_SED_MAX_DEPOSIT(cell)) << cell;
        for (int k = 1; k <= sa.SED_FRACTION_COUNT && sa.SED_SIZE_FRACTION_SWITCH == 1; ++k) {
            ASSERT_EQ(sc.OVR_SED_EXCH_FRACTION_VOLUME(cell, k), sa.OVR_SED_EXCH_FRACTION_VOLUME(cell, k)) << cell;
            ASSERT_EQ(sc.OVR_SED_PERCENT_FINER(cell, k), sa.OVR_SED_PERCENT_FINER(cell, k)) << cell;
        }
        if (sa.SED_SIZE_FRACTION_SWITCH == 1) {
            ASSERT_EQ(sc.OVR_SED_EXCH_VOLUME(cell), sa.OVR_SED_EXCH_VOLUME(cell)) << cell;
        }
    }
    ASSERT_GT(moved, 0.0) << "no bed moved";
    EXPECT_EQ(sc.SED_FP_BED_VOLUME, sa.SED_FP_BED_VOLUME);
    // The totals: the continued run adds its part to the restored sum.
    EXPECT_NEAR(sc.SED_INFLOW_VOLUME, sa.SED_INFLOW_VOLUME, 1e-12 * sa.SED_INFLOW_VOLUME);
    EXPECT_NEAR(sc.SED_OUTFLOW_VOLUME, sa.SED_OUTFLOW_VOLUME, 1e-12 * sa.SED_INFLOW_VOLUME);
}

// The two parts of a run (the second continuing the first) and the uninterrupted run.
struct SedRestartRuns {
    RunResult whole, first, continued;
    std::string conserv;  // "SEDCONSERV.OUT" after the continued run
};

SedRestartRuns sedrestart_runs(const char* sed) {
    SedRestartRuns r;
    ProjectDir whole;
    write_sediment_valley(whole, SEDRESTART_END, sed);
    r.whole = testing::run_project<DefaultHooks>(whole);
    EXPECT_EQ(r.whole.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");
    ProjectDir parts;
    write_sediment_valley(parts, SEDRESTART_STOP, sed);
    r.first = testing::run_project<DefaultHooks>(parts);
    EXPECT_EQ(r.first.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    write_sediment_valley(parts, SEDRESTART_END, sed);
    r.continued = testing::run_project<DefaultHooks>(parts);
    EXPECT_EQ(r.continued.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    r.conserv = parts.read("SEDCONSERV.OUT");
    return r;
}

TEST_P(SedimentRestart, ContinuedRunKeepsTheSedimentAccount) {
    const SedRestartRuns r = sedrestart_runs(GetParam().sed);
    ASSERT_EQ(r.continued.status, EXIT_COMPLETED);
    const Model& mc = *r.continued.model;
    ASSERT_EQ(mc.input.CONTINUE_SIMULATION, 1);
    const SedimentState& sc = mc.sediment;
    // The first part's supply is kept and the second part's added to it.
    EXPECT_GT(sc.SED_INFLOW_VOLUME, 1.5 * r.first.model->sediment.SED_INFLOW_VOLUME);
    // What both parts supplied is in the beds or went out (the run end adds the
    // floodplain outflow to the outflow total).
    EXPECT_NEAR(sc.SED_INFLOW_VOLUME, testing::sediment_bed_volume(mc) + sc.SED_OUTFLOW_VOLUME,
                1e-9 * sc.SED_INFLOW_VOLUME);
    // "SEDCONSERV.OUT" goes on to the end; its last line shows the supply of
    // both parts and a conservation total of 0.
    EXPECT_NE(r.conserv.find("\n         1.50 "), std::string::npos) << r.conserv;
    const auto last = r.conserv.find("\n         2.00 ");
    ASSERT_NE(last, std::string::npos) << r.conserv;
    const std::string line = r.conserv.substr(last + 1, r.conserv.find('\n', last + 1) - last - 1);
    ASSERT_GE(line.size(), 127u) << line;
    // (the inflow of both parts, porosity-adjusted, as the closing block prints it)
    EXPECT_NEAR(std::stod(line.substr(22, 15)), sc.SED_INFLOW_VOLUME / (1.0 - sc.SED_POROSITY), 0.006) << line;
    EXPECT_LT(std::fabs(std::stod(line.substr(112, 15))), 0.006) << line;
}

// Continued with a new run's short first steps. The largest bed change is
// about 2.1 ft (scour near the outflow row); the beds end within 0.02 ft of
// the uninterrupted run's and the bed movement summed over the cells within
// 1 %; the supply within 0.5 % and the outflow within 1 %.
TEST(SedimentRestartOneSize, ContinuedRunEndsNearTheUninterruptedOne) {
    const SedRestartRuns r = sedrestart_runs(SEDRESTART_ONE_SIZE);
    ASSERT_EQ(r.continued.status, EXIT_COMPLETED);
    const Model& ma = *r.whole.model;
    const Model& mc = *r.continued.model;
    double moved = 0.0;
    double apart = 0.0;
    for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell) {
        moved += std::fabs(ma.sediment.OVR_SED_BED_CHANGE(cell));
        apart += std::fabs(mc.grid.CELL_ELEV(cell) - ma.grid.CELL_ELEV(cell));
        EXPECT_NEAR(mc.grid.CELL_ELEV(cell), ma.grid.CELL_ELEV(cell), 0.02) << cell;
    }
    ASSERT_GT(moved, 1.0);
    EXPECT_LE(apart, 0.01 * moved);
    const SedimentState& sa = ma.sediment;
    const SedimentState& sc = mc.sediment;
    EXPECT_NEAR(sc.SED_INFLOW_VOLUME, sa.SED_INFLOW_VOLUME, 0.005 * sa.SED_INFLOW_VOLUME);
    EXPECT_NEAR(sc.SED_OUTFLOW_VOLUME, sa.SED_OUTFLOW_VOLUME, 0.01 * sa.SED_OUTFLOW_VOLUME);
}

// With size fractions the continued run (short first steps again) ends with
// beds up to about 0.2 ft from the uninterrupted run's in a few cells. That is
// the step-length sensitivity of the run itself, not a lost state (with the
// same steps the continued run repeats the whole run bit for bit, above): the
// uninterrupted run with the Courant number 0.59 in place of 0.60 parts from
// the 0.60 run by a like amount (measured with the outflow-node beds following
// their neighbours: continued 0.19 ft at most, 1.45 ft summed over the cells;
// Courant 0.59 0.13 ft at most, 0.27 ft summed; 31 ft of bed movement in all;
// before the node beds moved the two parted by 0.9 ft at most and 2.5 ft of
// 28 ft summed). The bounds: both part by more than 0.1 ft somewhere, the
// continued run by no more than twice the Courant variant at most, and summed
// by no more than a tenth of the whole bed movement.
TEST(SedimentRestartFractions, ContinuedRunPartsNoMoreThanAWholeRunWithSlightlyOtherSteps) {
    const SedRestartRuns r = sedrestart_runs(SEDRESTART_FRACTIONS);
    ASSERT_EQ(r.continued.status, EXIT_COMPLETED);
    ProjectDir other;
    write_sediment_valley(other, SEDRESTART_END, SEDRESTART_FRACTIONS);
    std::string toler = other.read("TOLER.DAT");
    ASSERT_TRUE(testing::replace_first(toler, " C  0.600", " C  0.590")) << toler;
    other.write("TOLER.DAT", toler);
    const RunResult b = testing::run_project<DefaultHooks>(other);
    ASSERT_EQ(b.status, EXIT_COMPLETED) << other.read("ERROR.CHK");
    const Model& ma = *r.whole.model;
    struct Apart {
        double most = 0.0, sum = 0.0;
    };
    auto apart = [&ma](const Model& x) {
        Apart d;
        for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell) {
            const double e = std::fabs(x.grid.CELL_ELEV(cell) - ma.grid.CELL_ELEV(cell));
            d.most = std::max(d.most, e);
            d.sum += e;
        }
        return d;
    };
    const Apart continued = apart(*r.continued.model);
    const Apart courant = apart(*b.model);
    double moved = 0.0;
    for (int cell = 1; cell <= ma.grid.GRID_ELEMENT_COUNT; ++cell) {
        moved += std::fabs(ma.grid.CELL_ELEV(cell) - ma.sediment.CELL_ELEV_INITIAL(cell));
    }
    EXPECT_GT(courant.most, 0.1);
    EXPECT_GT(continued.most, 0.1);
    EXPECT_LE(continued.most, 2.0 * courant.most);
    EXPECT_LE(continued.sum, 0.1 * moved);
}

INSTANTIATE_TEST_SUITE_P(Beds, SedimentRestart,
                         ::testing::Values(SedRestartCase{"OneSize", SEDRESTART_ONE_SIZE},
                                           SedRestartCase{"SizeFractions", SEDRESTART_FRACTIONS}),
                         [](const ::testing::TestParamInfo<SedRestartCase>& i) { return std::string(i.param.name); });

// The report element (cell 47, south-east of the inflow cell) gets its
// "SEDTRAN.OUT" row at every output interval, after the heading; its
// Englund-Hansen capacity (columns 62 to 72) is above 0 once the flood reaches it.
TEST(SedimentRestartReports, ReportElementRowAtEveryInterval) {
    ProjectDir dir;
    write_sediment_valley(dir, SEDRESTART_STOP, SEDRESTART_ONE_SIZE);
    RunResult r = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(r.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const std::string text = dir.read("SEDTRAN.OUT");
    const auto at_half = text.find("\n    0.500 ");
    const auto at_one = text.find("\n    1.000 ");
    ASSERT_NE(at_half, std::string::npos) << text;
    ASSERT_NE(at_one, std::string::npos) << text;
    EXPECT_LT(at_half, at_one);
    const std::string row = text.substr(at_one + 1, text.find('\n', at_one + 1) - at_one - 1);
    ASSERT_GE(row.size(), 72u) << row;
    EXPECT_GT(std::stod(row.substr(61, 11)), 0.0) << row;
    EXPECT_EQ(r.model->sediment.SED_CAP_ENGLUND_HANSEN, 0.0f);  // cleared after the row
}

// The last record of a snapshot file taken away (the framing of what is left intact).
void drop_last_record(const std::filesystem::path& file, std::uintmax_t payload) {
    const std::uintmax_t size = std::filesystem::file_size(file);
    std::filesystem::resize_file(file, size - payload - 8);
}

TEST(SedimentRestartRefused, SnapshotWithoutOrWithAShortSedimentFile) {
    struct Case {
        const char* what;
        bool remove;
    };
    for (const Case& k : {Case{"missing", true}, Case{"short", false}}) {
        ProjectDir dir;
        write_sediment_valley(dir, 0.5, SEDRESTART_ONE_SIZE);
        ASSERT_EQ(testing::run_project<DefaultHooks>(dir).status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
        ASSERT_TRUE(dir.exists("SEDBINARY.OUT"));
        if (k.remove) {
            std::filesystem::remove(dir.file("SEDBINARY.OUT"));
        } else {
            // Without the set description the records themselves are checked.
            std::filesystem::remove(dir.file("SNAPSHOTSET.OUT"));
            drop_last_record(dir.file("SEDBINARY.OUT"), 36);
        }
        write_sediment_valley(dir, 1.0, SEDRESTART_ONE_SIZE);
        RunResult again = testing::run_project<DefaultHooks>(dir);
        EXPECT_EQ(again.status, EXIT_RUN_ERROR) << k.what;
        EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0) << k.what;
        const std::string chk = dir.read("ERROR.CHK");
        EXPECT_NE(chk.find("THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ"), std::string::npos) << k.what;
        EXPECT_NE(chk.find("SEDBINARY.OUT"), std::string::npos) << k.what << chk;
    }
}

}  // namespace
}  // namespace rivula::driver
