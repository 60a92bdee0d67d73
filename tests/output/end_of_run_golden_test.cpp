// The report set of a small project, compared with golden files so that a
// change of any layout is seen: a 4 x 3 grid in English units with rainfall,
// infiltration, evaporation, an outflow node, step decreases, a supercritical
// cell, a raised n and an evacuated cell, its run tables set in code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "end_of_run_fixture.h"
#include "output/output_sequence.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::testing {
namespace {

// Each name stands both for a report that OUTPUT leaves in the run folder and for its expected
// copy in the golden folder. A name added here needs a golden file as well, or the existence check
// in the test fails; a report that isn't listed isn't compared.
const std::vector<const char*> GOLDEN_FILES = {
    "BASE.OUT",          "SUMMARY.OUT",      "TIME.OUT",          "DEPFP.OUT",        "FINALDEP.OUT",
    "VELDIREC.OUT",      "VELFP.OUT",        "VELRESMAX.OUT",     "FINALVEL.OUT",     "FINALDIR.OUT",
    "INTERGWS.OUT",      "IMPACT.OUT",       "STATICPRESS.OUT",   "SPECENERGY.OUT",   "MAXQHYD.OUT",
    "MAXQBYDIR.OUT",     "MAXQRESOLVED.OUT", "OUTNQMAX.TMP",      "VELTIMEFP.OUT",    "MAXWSELEV.OUT",
    "TIMETWOFT.OUT",     "TIMETOPEAK.OUT",   "TIMEONEFT.OUT",     "FLOODWAVETIME.OUT", "DEPTH.OUT",
    "DEPTHTOL.OUT",      "FLOODWAY.OUT",     "SUPER.OUT",         "ROUGH.OUT",        "FPLAIN.RGH",
    "MANNINGS_N.RGH",    "EVACUATEDFP.OUT",  "FPINFILTRATION.OUT", "INFIL_DEPTH.OUT",
};

// Fills the model by 1-based cell number, so the tables it writes must already hold 12 cells when
// it is called. Most values are simple multiples of the cell number, which makes a value printed
// for the wrong cell differ from the golden text.
void small_project(ReportRig& rig) {
    Model& m = *rig.m;
    // Must agree with the 4 x 3 rig and with the table sizes set in the test.
    const int n = 12;
    ControlState& c = m.control;
    c.IRAIN = 1;
    c.INFIL = 1;
    c.EVAP_SWITCH = 1;
    c.DEPTH_CHANGE_TOL = 0.2f;
    m.infil.INFMETHOD = 1;
    rig.open({{111, "FPINFILTRATION.OUT"}, {289, "INFIL_DEPTH.OUT"}});

    OutputState& o = m.output;
    FloodplainState& fp = m.floodplain;
    for (int i = 1; i <= n; ++i) {
        const double d = 0.1 * i;
        // Cell 1 stays dry, so its highest water level below is the bare 100.0; cell 12 gets a
        // depth of 1.2 and a level of 101.2.
        o.MAX_DEPTH(i) = i == 1 ? 0.0 : d;
        o.MAX_WSE(i) = 100.0 + o.MAX_DEPTH(i);
        o.MAX_DEPTH_TIME(i) = 0.25 * i;
        o.MAX_DEPTH_VEL(i) = 0.05 * i;
        o.MAX_VEL_DEPTH(i) = static_cast<float>(0.5 * d);
        o.MAX_VEL_TIME(i) = 0.2 * i;
        // The remainder keeps the direction within 1 to 8: cell 7 gives 8 and cell 8 wraps round
        // to 1.
        o.MAX_VEL_DIR(i) = (i % 8) + 1;
        o.MAX_RESOLVED_VEL(i) = 0.3 * i;
        o.MAX_RESOLVED_VX(i) = 0.2 * i;
        o.MAX_RESOLVED_VY(i) = -0.1 * i;
        // Cells 7 to 12 get a one-foot time (cell 7: 0.5 + 0.7 = 1.2) and cells 10 to 12 a
        // two-foot time as well; zero stands in the other cells.
        o.TIME_ONEFT(i) = i > 6 ? 0.5 + 0.1 * i : 0.0;
        o.TIME_TWOFT(i) = i > 9 ? 0.75 + 0.1 * i : 0.0;
        o.TIME_TO_PEAK(i) = 1.0 + 0.05 * i;
        o.FLOODTIME(i) = 0.1 * i;
        o.DEFLOOD_TIME(i) = i % 3 == 0 ? 2.5 : 0.0;
        fp.OVR_DEPTH(i) = 0.02 * i;
        fp.OVR_OUTFLOW_VELOCITY(i) = 0.4 * i;
        fp.OVR_V_DIR(i, 2) = -0.1 * i;
        fp.OVR_V_DIR(i, 6) = -0.05 * i;
        m.infil.INFIL_CUM(i) = 0.01 * i;
        m.infil.INFIL_CUM_VOLUME(i) = 100.0 * 0.01 * i;
        m.infil.SOIL_DEPTH(i) = 2.0f;
        m.infil.INFIL_DEPTH(i) = 0.01 * i;
        m.rain.RAIN_INTERCEPT_CAP(i) = 0.01;
        m.rain.RAIN_INTERCEPT_CUM(i) = 0.01;
        // The counts run 1, 2, 3, 0 over the cells, so cells 4, 8 and 12 have none. Cell 3 gets 3
        // decreases, 3 depth failures and 6 Courant failures.
        fp.OVR_DT_DECREASE_COUNT(i) = static_cast<float>(i % 4);
        fp.OVR_DEPTH_FAIL_COUNT(i) = i % 4;
        fp.OVR_COURANT_FAIL_COUNT(i) = 2 * (i % 4);
    }
    // These nine tables share one ramp, from 1.5 in cell 1 to 18.0 in cell 12.
    for (Table<float>* t : {&o.MAX_IMPACT, &o.MAX_STATIC_PRESSURE, &o.MAX_SPECIFIC_ENERGY, &o.MAX_Q_TIME, &o.MAX_Q,
                            &o.MAX_Q_WSE, &o.MAX_Q_DEPTH, &o.MAX_Q_VEL, &o.MAX_QRES}) {
        for (int i = 1; i <= n; ++i) (*t)(i) = static_cast<float>(1.5 * i);
    }
    for (int i = 1; i <= n; ++i) {
        o.MAX_Q_DIR(i) = 2;
        o.MAX_QRES_DIR(i) = 6;
        for (int d = 1; d <= 8; ++d) {
            // Discharges grow with both cell and direction, while the time below depends on the
            // direction alone. Cell 12 in direction 8 gets 9.6, a time of 2.0 and a resolved value
            // of 10.4.
            o.MAX_Q_BYDIR(i, d) = static_cast<float>(0.1 * i * d);
            o.MAX_Q_BYDIR_TIME(i, d) = static_cast<float>(0.25 * d);
            o.MAX_QRES_BYDIR(i, d) = static_cast<float>(0.2 * i + d);
        }
    }
    // An outflow node, a raised n, a supercritical cell, an evacuated cell.
    fp.OVR_OUTFLOW_NODE(12) = 1;
    // The count and the one-entry tables below belong together, and the entry names cell 12, the
    // cell flagged above.
    m.outflow.OUTFLOW_NODE_COUNT = 1;
    m.outflow.OUTFLOW_NODE_CELL.assign(1, 12);
    m.outflow.MAX_OUTFLOW_Q.assign(1, 3.75f);
    m.outflow.MAX_OUTFLOW_Q_TIME.assign(1, 1.5);
    fp.OVR_N_MAX_VALUE(7) = 0.06;
    fp.OVR_N_MAX(7) = 1.25;
    // The run-wide flag is set along with the cell's own values; a Froude number of 1.3 is above
    // 1, the limit of subcritical flow.
    fp.SUPERCRITICAL_SEEN = 1;
    fp.OVR_FROUDE_MAX(8) = 1.3;
    fp.OVR_FROUDE_MAX_DEPTH(8) = 0.4;
    fp.OVR_FROUDE_MAX_TIME(8) = 1.1;
    fp.OVR_SUPER_COUNT(8) = 17;
    fp.EVAC_FP_SEEN = 1;
    fp.OVR_EVAC_COUNT(3) = 2;
    m.driver.UNSTABLE_RING_COUNT = 3;
    m.driver.UNSTABLE_RING_ELEMENT(2) = 5;
    m.driver.UNSTABLE_RING_TAG(2) = "FP";
    m.driver.UNSTABLE_RING_ELEMENT(3) = 6;
    m.driver.UNSTABLE_RING_TAG(3) = "FP";

    // Run totals, ft3 (rain volume and the inflow in acre-ft, as the driver keeps them).
    m.driver.STARTING_WS_VOLUME = 0.5 * 43560.0;
    m.driver.RAIN_VOLUME = 0.125;
    m.rain.RAIN_CUMULATIVE = 1.5;
    m.driver.OUTFLOW_FP_VOL = 0.2 * 43560.0;
    m.evap.EVAP_FP_VOLUME = 0.01 * 43560.0;
    m.evap.EVAP_TOTAL = 0.05f;
    m.driver.MAX_INUNDATED_AREA = 1100.0;
    m.driver.MAX_INUNDATED_AREA_DEEP = 700.0;
}

// Reads in binary mode, so line ends reach lines_of untranslated. A file that can't be opened
// gives empty text rather than an error, and a missing report then shows up as a difference from
// its golden copy.
std::vector<std::string> file_lines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return lines_of(text);
}

TEST(EndOfRunGolden, TheReportSetOfASmallProject) {
    ReportRig rig(4, 3);
    Model& m = *rig.m;
    const auto n = static_cast<std::size_t>(12);
    // Sizing comes before small_project, which writes cells 1 to 12 of these tables.
    m.infil.INFIL_CUM.assign(n, 0.0);
    m.infil.INFIL_CUM_VOLUME.assign(n, 0.0);
    m.infil.SOIL_DEPTH.assign(n, 0.0f);
    m.infil.INFIL_DEPTH.assign(n, 0.0);
    m.infil.INFIL_STOP.assign(n, 0);
    m.rain.RAIN_INTERCEPT_CAP.assign(n, 0.0);
    m.rain.RAIN_INTERCEPT_CUM.assign(n, 0.0);
    m.floodplain.OVR_DEPTH_FAIL_COUNT.assign(n, 0);
    m.floodplain.OVR_COURANT_FAIL_COUNT.assign(n, 0);
    m.floodplain.OVR_FROUDE_MAX.assign(n, 0.0);
    m.floodplain.OVR_FROUDE_MAX_DEPTH.assign(n, 0.0);
    m.floodplain.OVR_FROUDE_MAX_TIME.assign(n, 0.0);
    m.floodplain.OVR_SUPER_COUNT.assign(n, 0);
    for (Table<float>* t : {&m.output.MAX_IMPACT, &m.output.MAX_STATIC_PRESSURE, &m.output.MAX_SPECIFIC_ENERGY,
                            &m.output.MAX_Q_TIME, &m.output.MAX_Q, &m.output.MAX_Q_WSE, &m.output.MAX_Q_DEPTH,
                            &m.output.MAX_Q_VEL, &m.output.MAX_QRES}) {
        t->assign(n, 0.0f);
    }
    m.output.MAX_Q_DIR.assign(n, 0);
    m.output.MAX_QRES_DIR.assign(n, 0);
    m.output.MAX_Q_BYDIR.assign(n, 8, 0.0f);
    m.output.MAX_Q_BYDIR_TIME.assign(n, 8, 0.0f);
    m.output.MAX_QRES_BYDIR.assign(n, 8, 0.0f);
    small_project(rig);

    ui::ScriptedUi ui;
    output::EndOfRunParts parts;
    output::OUTPUT(m, ui, parts);
    // The reports are read back from disk below, so their units are closed first to write out
    // buffered text.
    m.files.close_all();

    const std::filesystem::path golden = fixture_path("end_of_run_report");
    for (const char* name : GOLDEN_FILES) {
        // A missing golden file stops the test here, while a differing report only records a
        // failure and lets the loop go on to the next name.
        ASSERT_TRUE(std::filesystem::exists(golden / name)) << name;
        EXPECT_EQ(file_lines(rig.dir.file(name)), file_lines(golden / name)) << name;
    }
}

}  // namespace
}  // namespace rivula::testing
