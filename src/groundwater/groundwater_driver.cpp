// The groundwater driver: initialise, stress periods, steps and finish.
#include "groundwater/groundwater_driver.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "groundwater/link.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::groundwater {

namespace {

constexpr const char* LISTING_NAME = "MODFLOW.OUT";
constexpr const char* VERSION_TEXT = "1.0 (Rivula groundwater model)";

// When no file is open on the trace unit the call does nothing, so callers need not test for it.
void trace(rivula::Model& m, std::initializer_list<records::Value> values) {
    if (records::RecordFile* f = m.files.file(MODFLOW_TRACE_UNIT)) f->write_list(values);
}

std::string clock_text(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // The result goes into a local structure, not into storage shared with other callers. The
    // fields count years from 1900 and months from 0, which explains the additions in the print
    // below.
    localtime_r(&tt, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4d/%02d/%02d %2d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// The status comes back unchanged, so a caller can write the message and leave in one return
// statement.
Status report(rivula::Model& m, Status s, const std::string& text) {
    coupling_message(m, "GROUNDWATER MODEL: " + text);
    return s;
}

// Builds the cell map from the conversion read by the surface side and checks
// every cell against the groundwater grid.
Status build_cell_map(rivula::Model& m, CoupledModel& c) {
    // The map is built in two passes over the conversion: the first counts the elements of each
    // cell, and the second places them. CELL_FIRST then holds offsets from 0, and CELL_ELEMENT
    // lists element numbers from 1, grouped by cell.
    GroundwaterState& g = m.groundwater;
    const int ncol = c.model.ncol(), nrow = c.model.nrow();
    const int count = int(g.MODFLOW_COLUMN.size());
    const std::size_t cells = std::size_t(ncol) * nrow;
    g.MODFLOW_CELL_FIRST.assign(cells + 1, 0);
    int mapped = 0;
    for (int n = 1; n <= count; ++n) {
        const int col = g.MODFLOW_COLUMN(n), row = g.MODFLOW_ROW(n);
        // A pair of zeros marks a surface element that lies on no groundwater cell; it is left out
        // of the map.
        if (col == 0 && row == 0) continue;
        if (col > ncol || row > nrow)
            return report(m, Status::data_error,
                          "GRID CONVERSION FILE " + conversion_file_name(m) + ", LINE " + std::to_string(n) +
                              ": COLUMN " + std::to_string(col) + " AND ROW " + std::to_string(row) +
                              " ARE OUTSIDE THE GROUNDWATER GRID OF " + std::to_string(ncol) + " COLUMNS AND " +
                              std::to_string(nrow) + " ROWS");
        // The count goes one entry beyond the cell's own so that the running sum yields starts.
        // With 10 columns, column 3 of row 2 is cell 13 and is counted in entry 14.
        ++g.MODFLOW_CELL_FIRST(long(std::size_t(row - 1) * ncol + col) + 1);
        ++mapped;
    }
    // Counts of 2, 0 and 3 become the starts 0, 2, 2 and the end 5. A cell without elements has
    // equal start and end.
    for (std::size_t i = 1; i <= cells; ++i) g.MODFLOW_CELL_FIRST(long(i) + 1) += g.MODFLOW_CELL_FIRST(long(i));
    g.MODFLOW_CELL_ELEMENT.assign(std::size_t(mapped), 0);
    // These are the next free places of each cell. Working on a copy leaves the starts in
    // CELL_FIRST intact, and the closing entry is dropped because it belongs to no cell.
    std::vector<int> next(g.MODFLOW_CELL_FIRST.span().begin(), g.MODFLOW_CELL_FIRST.span().end() - 1);
    for (int n = 1; n <= count; ++n) {
        const int col = g.MODFLOW_COLUMN(n), row = g.MODFLOW_ROW(n);
        if (col == 0) continue;
        // The stored offset counts from 0 and the array from 1, hence the added 1. Elements are
        // visited in rising order, so each cell lists its own in rising order too.
        g.MODFLOW_CELL_ELEMENT(next[std::size_t(row - 1) * ncol + col - 1]++ + 1) = n;
    }
    return Status::ok;
}

// The groundwater model's length and time units against the surface model's.
Status check_units(rivula::Model& m, const Model& model, const std::string& nam) {
    const int lenuni = model.lenuni(), itmuni = model.itmuni();
    const bool metric = m.units.metric();
    // Outside this range units_per_hour returns 0. The step length in formulate would then be 0
    // and no surface volume would ever be taken.
    if (itmuni < 1 || itmuni > 5)
        return report(m, Status::data_error,
                      "THE TIME UNIT ITMUNI " + std::to_string(itmuni) + " OF " + nam +
                          " IS OUTSIDE 1 TO 5: THE GROUNDWATER STEPS CANNOT BE TIMED BY THE SURFACE CLOCK");
    // An undefined length unit is accepted with a warning, whereas a unit that contradicts the
    // surface model stops the run below.
    if (lenuni == 0) {
        coupling_message(m, "WARNING: THE LENGTH UNIT LENUNI OF " + nam + " IS UNDEFINED (0): VOLUMES PASS UNCONVERTED, "
                            "SO THE GROUNDWATER MODEL MUST USE " + (metric ? "METRES" : "FEET"));
        return Status::ok;
    }
    if ((lenuni == 1 && !metric) || (lenuni == 2 && metric)) return Status::ok;
    return report(m, Status::data_error,
                  "THE LENGTH UNIT LENUNI " + std::to_string(lenuni) + " OF " + nam +
                      " DOES NOT MATCH THE SURFACE MODEL'S " + (metric ? "METRES (LENUNI 2)" : "FEET (LENUNI 1)") +
                      ": VOLUMES PASS UNCONVERTED");
}

// The order matters here: the package must be registered before the model reads its name file, and
// the grid size, units and stress periods are known only after that reading.
Status initialise(rivula::Model& m) {
    GroundwaterState& g = m.groundwater;
    trace(m, {std::string_view(" In DLL IRIVULASTEP= "), 1LL});
    std::cout << "\n" << std::string(34, ' ') << "RIVULA GROUNDWATER MODEL\n"
              << std::string(4, ' ') << "BLOCK-CENTRED FINITE-DIFFERENCE GROUNDWATER-FLOW MODEL\n"
              << std::string(29, ' ') << "Version " << VERSION_TEXT << "\n\n";

    g.model = std::make_shared<CoupledModel>();
    CoupledModel& c = *g.model;
    const std::filesystem::path dir = m.files.project_dir();
    const std::string nam = GETNAMFIL(dir, g.MFL_FILENAME);
    if (nam.empty())
        return report(m, Status::data_error,
                      "THE NAME FILE \"" + g.MFL_FILENAME + "\" GIVEN IN MODFLOW.DAT DOES NOT EXIST (NOR WITH .nam)");
    std::cout << " Using NAME file: " << nam << "\n";
    c.start = std::chrono::system_clock::now();
    std::cout << " Run start date and time (yyyy/mm/dd hh:mm:ss): " << clock_text(c.start) << "\n\n";

    // The spans refer directly to the coupling arrays, so resizing one of those arrays later would
    // leave its span pointing at old storage.
    c.link.MODFLOW_EXCH_VOLUME = g.MODFLOW_EXCH_VOLUME.span();
    c.link.MODFLOW_STEP_INFIL_VOLUME = g.MODFLOW_STEP_INFIL_VOLUME.span();
    c.link.MODFLOW_STEP_RETURN_FLOW = g.MODFLOW_STEP_RETURN_FLOW.span();
    ExchangeLink* link = &c.link;
    // The factory keeps a pointer to the link inside the CoupledModel, so the link must stay at
    // this address for as long as the package is used.
    c.model.register_package("RCH", [link] { return std::make_unique<ExchangePackage>(*link); });
    if (c.model.initialise(dir / nam) != Status::ok) return report(m, Status::data_error, c.model.error());
    if (!c.link.package_created)
        return report(m, Status::data_error,
                      "THE NAME FILE " + nam + " LISTS NO RCH FILE: THE SURFACE INFILTRATION WOULD REACH NO "
                      "GROUNDWATER CELL (USE RCH WITH NRCHOP 4 FOR SURFACE RECHARGE ONLY)");
    if (Status s = check_units(m, c.model, nam); s != Status::ok) return s;
    if (Status s = build_cell_map(m, c); s != Status::ok) return s;
    // These two spans are taken only now because build_cell_map assigns both arrays anew, which
    // can move their storage.
    c.link.MODFLOW_CELL_FIRST = g.MODFLOW_CELL_FIRST.span();
    c.link.MODFLOW_CELL_ELEMENT = g.MODFLOW_CELL_ELEMENT.span();

    const int nper = c.model.nper();
    m.driver.NUMBER_OF_STRESS_PERIODS = nper;
    g.PERLEN.assign(std::size_t(nper), 0.0f);
    g.NSTP.assign(std::size_t(nper), 0);
    g.TSMULT.assign(std::size_t(nper), 1.0f);
    for (int k = 1; k <= nper; ++k) {
        g.PERLEN(k) = float(c.model.perlen(k));
        g.NSTP(k) = c.model.nstp(k);
        g.TSMULT(k) = float(c.model.tsmult(k));
    }
    g.ITMUNI = c.model.itmuni();
    g.MODFLOW_UNITS_PER_HOUR = units_per_hour(g.ITMUNI);
    c.link.MODFLOW_UNITS_PER_HOUR = g.MODFLOW_UNITS_PER_HOUR;
    return Status::ok;
}

Status begin_period(rivula::Model& m, CoupledModel& c) {
    GroundwaterState& g = m.groundwater;
    // The listing and both grid files are set up once, at the first stress period. Later periods
    // keep writing to the same files, and opening them again in replace mode would lose the
    // earlier steps.
    if (g.kper_rivula == 1) {
        if (c.model.move_listing(m.files.project_dir() / LISTING_NAME) != Status::ok)
            return report(m, Status::data_error, c.model.error());
        for (const auto& [unit, name] : {std::pair{INFIL_GRID_UNIT, "RIVULA MODFLOW INFILTRATION.OUT"},
                                         std::pair{RECHARGE_GRID_UNIT, "MODFLOW RIVULA RECHARGE.OUT"}})
            if (!m.files.open(unit, name, records::OpenMode::replace).ok())
                return report(m, Status::data_error, std::string(name) + " CANNOT BE CREATED");
        c.link.infiltration_grid = m.files.file(INFIL_GRID_UNIT);
        c.link.return_grid = m.files.file(RECHARGE_GRID_UNIT);
    }
    trace(m, {std::string_view(" in DLL IRIVULASTEP= "), 2LL});
    if (c.model.begin_period(g.kper_rivula) != Status::ok) return report(m, Status::data_error, c.model.error());
    return Status::ok;
}

void finish_sequence(CoupledModel& c) {
    // The flag makes a second call harmless. That is needed because a failed step finishes the
    // model itself before the caller may ask for it.
    if (c.finished) return;
    // The closing time lines go to the listing before the model is finished.
    GLO1BAS6ET(c.model.listing(), c.start);
    c.model.finish();
    c.finished = true;
}

std::string fixed(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

Status step(rivula::Model& m, CoupledModel& c) {
    GroundwaterState& g = m.groundwater;
    Model& model = c.model;
    // The step length must be set before run_step, because the exchange package divides the
    // waiting volumes by it while the equations are formed.
    c.link.DELT_HOURS = m.driver.MODFLOW_STEP_LENGTH;
    // The surface totals are handed over before the step runs, since the budget is produced inside
    // run_step.
    model.set_extra_budget_lines(
        {{"RIVULA FP IN=", g.MODFLOW_FP_INFIL_TOTAL}, {"RIVULA CH IN=", g.MODFLOW_CH_INFIL_TOTAL}},
        {{"RIVULA OUT=", g.MODFLOW_FP_RETURN_TOTAL + g.MODFLOW_CH_RETURN_TOTAL}});
    model.set_max_outer_iterations(COUPLED_MXITER);
    char line[128];
    std::snprintf(line, sizeof line, " Solving:  Stress period: %5d    Time step: %5d    Groundwater-Flow Eqn.",
                  g.kper_rivula, g.MODFLOW_STEP);
    std::cout << line << "\n";
    const StepResult r = model.run_step(g.MODFLOW_STEP);  // advance, solve, budget, output
    // A data error ends the step at once, while missing convergence is judged by the rules below
    // and may still let the run go on.
    if (r.status == Status::data_error) return report(m, Status::data_error, model.error());
    if (r.converged) return Status::ok;
    Listing& out = model.listing();
    const double discrepancy = r.discrepancy;
    const bool nwt_continue = model.continue_on_failure();
    if (!nwt_continue) {
        out.line(" FAILURE TO MEET SOLVER CONVERGENCE CRITERIA");
        out.line(" BUDGET PERCENT DISCREPANCY IS" + fixed("%10.4f", discrepancy));
    }
    // The size of the discrepancy counts, not its sign: with a limit of 1, a value of -0.8
    // continues and -1.2 stops. When the model is set to continue on failure the discrepancy is
    // not considered.
    if (nwt_continue || std::abs(discrepancy) <= model.stoperror()) {
        out.line(" CONTINUING EXECUTION");
        return Status::ok;
    }
    out.line(" STOPPING SIMULATION");
    // The model is finished here, so later calls of MODFLOW2005_DLL other than initialisation
    // return Status::finished.
    finish_sequence(c);
    return report(m, Status::not_converged,
                  "STRESS PERIOD " + std::to_string(g.kper_rivula) + ", TIME STEP " + std::to_string(g.MODFLOW_STEP) +
                      " DID NOT CONVERGE IN " + std::to_string(COUPLED_MXITER) +
                      " OUTER ITERATIONS; THE GROUNDWATER MODEL STOPPED (SEE MODFLOW.OUT)");
}

}  // namespace

// The codes 1 to 5 stand for seconds, minutes, hours, days and years, with a year of 365 days or
// 8760 hours. A length in hours times this factor gives groundwater units: 12 hours are 0.5 days.
// Any other code gives 0.
float units_per_hour(int itmuni) {
    switch (itmuni) {
        case 1: return 3600.0f;
        case 2: return 60.0f;
        case 3: return 1.0f;
        case 4: return 1.0f / 24.0f;
        case 5: return 1.0f / 8760.0f;
        default: return 0.0f;
    }
}

// For a valid code this is the reciprocal of units_per_hour, so a change to one table needs the
// same change in the other. An unknown code gives 0 in both.
float hours_per_unit(int itmuni) {
    switch (itmuni) {
        case 1: return 1.0f / 3600.0f;
        case 2: return 1.0f / 60.0f;
        case 3: return 1.0f;
        case 4: return 24.0f;
        case 5: return 8760.0f;
        default: return 0.0f;
    }
}

// Only the first word of the name counts. It is tried as given and then with .nam added, and the
// result is a bare file name that the caller joins to the directory again. A blank name or no
// match gives an empty string.
std::string GETNAMFIL(const std::filesystem::path& dir, const std::string& name) {
    const std::size_t start = name.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    // If no blank follows the word, find returns npos; the length is then still larger than the
    // rest of the text, and substr stops at its end.
    const std::string word = name.substr(start, name.find(' ', start) - start);
    for (const std::string& candidate : {word, word + ".nam"}) {
        const auto found = records::find_file(dir, candidate);
        if (found.status == records::Lookup::found && std::filesystem::is_regular_file(found.path))
            return found.path.filename().string();
    }
    return {};
}

void GLO1BAS6ET(Listing& listing, std::chrono::system_clock::time_point start) {
    const auto end = std::chrono::system_clock::now();
    listing.blank();
    listing.line(" Run end date and time (yyyy/mm/dd hh:mm:ss): " + clock_text(end));
    const double seconds = std::chrono::duration<double>(end - start).count();
    listing.line(" Elapsed run time: " + fixed("%.3f", seconds) + " Seconds");
}

// Initialisation is handled first because it creates the model the other modes need. Those return
// Status::finished when there is no model or it has already ended, so asking twice for the finish
// is harmless. An unknown mode is a data error.
Status MODFLOW2005_DLL(rivula::Model& m, int IRIVULASTEP) {
    if (IRIVULASTEP == MODE_INITIALISE) return initialise(m);
    CoupledModel* c = m.groundwater.model.get();
    if (!c || c->finished) return Status::finished;
    // The factor is refreshed from ITMUNI on each call, before formulate can use it.
    c->link.MODFLOW_UNITS_PER_HOUR = units_per_hour(m.groundwater.ITMUNI);
    switch (IRIVULASTEP) {
        case MODE_BEGIN_PERIOD: return begin_period(m, *c);
        case MODE_STEP: return step(m, *c);
        case MODE_FINISH: finish_sequence(*c); return Status::ok;
        default: return Status::data_error;
    }
}

}  // namespace rivula::groundwater
