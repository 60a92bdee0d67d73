// The model: name file, unit table, stages, assembly and solution.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <new>
#include <set>

#include "platform/groundwater_model/boundary_lists.h"
#include "platform/groundwater_model/model_state.h"

namespace rivula::groundwater {

namespace {

// Runs a groundwater flow simulation from its name file to the listing and the binary results.
// initialise checks and opens the files and has the packages read their data; after that,
// begin_period, advance, solve, budget and output work on the shared heads, coefficients and time
// counters, in that order, and run strings them together. The solver iterates on head changes:
// assemble builds the system from the current heads, and the solution is added to them. guard
// turns bad input in a stage into a stored error that blocks the stages after it. finish releases
// the packages before it closes the files.
constexpr int kListingUnit = -1;        // the name file's LIST file
// Negative numbers cannot clash with the units of the name file, which must lie between 1 and
// 99999.
constexpr int kMovedListingUnit = -2;   // a listing moved by the caller

// Types refused with the reason given in the message.
struct Refusal {
    const char* type;
    const char* reason;
};
constexpr Refusal kRefused[] = {
    {"BCF6", "use LPF or UPW for layered models"}, {"HUF2", "use LPF or UPW for layered models"},
    {"EVT", "evapotranspiration is not simulated"}, {"ETS", "evapotranspiration is not simulated"},
    {"SIP", "use PCG or NWT"}, {"DE4", "use PCG or NWT"},
    {"SFR", ""}, {"LAK", ""}, {"UZF", ""}, {"SUB", ""}, {"SWT", ""}, {"SWR", ""}, {"SWI2", ""}, {"IBS", ""},
    {"FHB", ""}, {"RES", ""}, {"STR", ""}, {"DRT", ""}, {"RIP", ""}, {"HFB6", ""}, {"GAGE", ""}, {"HYD", ""},
    {"LMT6", ""}, {"MNW1", ""}, {"MNW2", ""}, {"MNWI", ""},
    {"HOB", "observations are not supported"}, {"DROB", "observations are not supported"},
    {"RVOB", "observations are not supported"}, {"GBOB", "observations are not supported"},
    {"STOB", "observations are not supported"}, {"CHOB", "observations are not supported"},
    {"PVAL", "parameters are not supported"}, {"ZONE", "parameters are not supported"},
    {"MULT", "parameters are not supported"}, {"KDEP", "parameters are not supported"},
    {"LVDA", "parameters are not supported"},
};

// RIV is accepted so that its file passes the check, but it is only opened; open_name_entry says
// so in the listing.
constexpr const char* kBuiltIn[] = {"LIST", "DIS", "BAS6", "LPF", "UPW", "PCG", "NWT", "OC", "CHD", "WEL",
                                    "GHB", "DRN", "DATA", "DATA(BINARY)", "RIV"};

// Every argument arrives as a double, so the format may use only floating-point conversions;
// counts are printed with %5.0f and the like. Arguments without a conversion are ignored, and text
// beyond 255 characters is cut.
std::string format(const char* f, double a, double b = 0, double c = 0, double d = 0, double e = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c, d, e);
    return buf;
}

// A budget value in 17 columns: fixed point, or exponent form when very large or small.
std::string budget_value(double v) {
    double a = std::abs(v);
    // Just below 1e11 a value has eleven digits, a point and four decimals, which leaves one of
    // the 17 columns for the sign. Below 0.1 the fixed form would lose most of the digits.
    if (v == 0 || (a >= 0.1 && a < 1e11)) return format("%17.4f", v);
    return format("%17.4E", v);
}

// The difference is taken relative to the mean of both sums: 110 in and 100 out give 100 * 10 /
// 105, or about 9.52. Without any flow the result is 0, which avoids a division by zero.
double percent_discrepancy(double in, double out) {
    return in + out > 0 ? 100.0 * (in - out) / ((in + out) / 2.0) : 0.0;
}

// Pads on the left; text that is already too long is kept whole and pushes the columns after it to
// the right.
std::string right(std::string_view text, std::size_t width) {
    return text.size() >= width ? std::string(text) : std::string(width - text.size(), ' ') + std::string(text);
}

void put_text(records::RecordWriter& w, std::string_view text) {
    std::string t(text);
    // The label takes exactly 16 bytes in the record: shorter text is filled with blanks at the
    // end and longer text is cut.
    t.resize(16, ' ');
    for (int i = 0; i < 16; i += 4) {
        std::int32_t v = 0;
        // Packs four characters into one integer with the first in the lowest byte, so "HEAD"
        // becomes 0x44414548. The cast to unsigned char keeps a byte above 127 from setting the
        // higher bits by sign extension.
        for (int b = 0; b < 4; ++b) v |= std::int32_t(static_cast<unsigned char>(t[i + b])) << (8 * b);
        w.put(v);
    }
}

double seconds_per_unit(int itmuni) {
    switch (itmuni) {
    case 1: return 1;
    case 2: return 60;
    case 3: return 3600;
    case 4: return 86400;
    case 5: return 365.25 * 86400;
    // An unknown time unit counts as seconds, so the time summary still prints.
    default: return 1;
    }
}

// Fills the matrix of the head changes and the right-hand side b = the
// residual of the flow equation at the current heads; returns max |b|.
double assemble(const BasicState& bas, const FlowPackage& f, const Coefficients& coef, SystemMatrix& a,
                std::vector<double>& b) {
    const auto& h = bas.hnew;
    const auto& ib = bas.ibound;
    std::size_t n_all = h.size(), ncol = a.ncol, nrow = a.nrow, nlay = a.nlay, nrc = ncol * nrow;
    double max_res = 0;
    // Only cells with a positive ibound are solved for. The flags are set for all cells before the
    // main loop, and are renewed in each iteration because ibound may change between them.
    for (std::size_t n = 0; n < n_all; ++n) a.active[n] = ib[n] > 0;
    for (std::size_t n = 0; n < n_all; ++n) {
        if (!a.active[n]) {  // no coupling is left behind from an earlier iteration
            b[n] = a.diag[n] = a.cr[n] = a.cc[n] = a.cv[n] = 0;
            continue;
        }
        // Takes the cell index apart, with the column running fastest. With 4 columns and 3 rows,
        // cell 17 is column 1, row 1 and layer 1, all counted from 0.
        std::size_t j = n % ncol, i = (n / ncol) % nrow, k = n / nrc;
        double sum_c = 0, flow = 0;
        // Adds one neighbour: its conductance to the diagonal sum, and the flow from it into cell
        // n. With c = 2, h[n] = 10 and h[m] = 8, the flow is -4, so water leaves the cell.
        auto link = [&](std::size_t m, double c) { sum_c += c, flow += c * (h[m] - h[n]); };
        // A conductance is stored with the lower-numbered cell of a pair: cr[n] joins n to n + 1,
        // so the link to the left is cr[n - 1]. The same holds for cc across rows and cv across
        // layers. The position tests keep a link from wrapping into the next row or layer.
        if (j + 1 < ncol) link(n + 1, f.cr[n]);
        if (j > 0) link(n - 1, f.cr[n - 1]);
        if (i + 1 < nrow) link(n + ncol, f.cc[n]);
        if (i > 0) link(n - ncol, f.cc[n - ncol]);
        if (k + 1 < nlay) link(n + nrc, f.cv[n]);
        if (k > 0) link(n - nrc, f.cv[n - nrc]);
        a.diag[n] = sum_c - coef.hcof[n];
        // A neighbour that is not solved for has no head change, so its coupling is left out of
        // the matrix. Its effect is already in b, through the flow at its current head.
        a.cr[n] = j + 1 < ncol && ib[n + 1] > 0 ? f.cr[n] : 0;
        a.cc[n] = i + 1 < nrow && ib[n + ncol] > 0 ? f.cc[n] : 0;
        a.cv[n] = k + 1 < nlay && ib[n + nrc] > 0 ? f.cv[n] : 0;
        if (a.diag[n] <= 0) a.diag[n] = 1;  // a cell without connections or sinks keeps its head
        // This is the imbalance of the cell at the current heads. Since the unknown is the head
        // change, b goes to zero as the heads approach the solution.
        b[n] = flow + coef.hcof[n] * h[n] - coef.rhs[n];
        max_res = std::max(max_res, std::abs(b[n]));
    }
    return max_res;
}

}  // namespace

void Listing::line(std::string_view text) {
    // Without an attached file the line is dropped, so messages may be written before the listing
    // is open and after finish has detached it.
    if (file_) file_->write(text);
}

Model::Model() = default;
Model::~Model() = default;

// Types are kept in upper case because the name-file types are converted the same way. Register
// before initialise, which looks here both to accept a type and to create its package. A second
// factory for the same type replaces the first.
void Model::register_package(std::string type, PackageFactory factory) {
    registered_[records::upper(type)] = std::move(factory);
}

Status Model::guard(const std::function<void()>& stage) {
    // An error is permanent: once error_ is set, later stages return at once and the first message
    // is kept.
    if (!error_.empty()) return Status::data_error;
    try {
        stage();
        return Status::ok;
    } catch (const InputError& e) {
        error_ = e.text();
    } catch (const std::bad_alloc&) {
        error_ = "not enough memory for the groundwater model";
    }
    // Reached only after a catch. If the listing is not open yet, the message remains in error_
    // alone.
    listing_.line(" ERROR: " + error_);
    return Status::data_error;
}

// ---------------------------------------------------------------- name file

void Model::read_name_file(const std::filesystem::path& name_file) {
    std::filesystem::path dir = name_file.parent_path();
    if (dir.empty()) dir = ".";
    units_ = records::UnitTable(dir);
    std::string name = name_file.filename().string();
    auto found = records::find_file(dir, name);
    // The name may be given without its extension: "site" is tried as it stands first and then as
    // "site.nam".
    if (found.status != records::Lookup::found) {
        found = records::find_file(dir, name + ".nam");
        if (found.status != records::Lookup::found)
            fail(name, 0, "the name file does not exist (nor " + name + ".nam)");
    }
    records::RecordFile file;
    auto r = file.open(found.path, records::OpenMode::existing);
    if (!r.ok()) fail(name, 0, "the name file cannot be opened: " + r.message);
    InputFile nam(&file, found.path.filename().string());
    while (!nam.at_end()) {
        std::string rec = nam.next("a name-file record");
        if (rec.empty() || rec[0] == '#') continue;
        Words w(nam, rec);
        if (w.done()) continue;
        Entry e;
        e.type = w.upper_word("file type");
        long unit = w.integer("unit number");
        e.file = w.word("file name");
        e.line = nam.line();
        if (unit < 1 || unit > 99999) nam.error("unit " + std::to_string(unit) + " is outside 1 to 99999");
        e.unit = int(unit);
        std::string status = w.done() ? std::string() : w.upper_word("file status");
        // The file status is folded into the type as a suffix: '+' for REPLACE, '<' for OLD,
        // nothing otherwise. open_name_entry picks the open mode from it, so comparisons with the
        // plain type must strip it first.
        if (e.type == "DATA(BINARY)" || e.type == "DATA") e.type += status == "REPLACE" ? "+" : (status == "OLD" ? "<" : "");
        // Units must be unique because inputs_ and units_ are both looked up by unit number alone.
        for (const auto& o : entries_)
            if (o.unit == e.unit) nam.error("unit " + std::to_string(unit) + " is used twice in the name file");
        entries_.push_back(e);
    }
    auto has = [&](std::string_view t) {
        return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.type == t; });
    };
    auto line_of = [&](std::string_view t) {
        for (const auto& e : entries_)
            if (e.type == t) return e.line;
        return 0L;
    };
    if (has("MNW1") && has("MNW2")) fail(nam.name(), line_of("MNW2"), "MNW1 and MNW2 cannot both be active in the same simulation");
    if (has("GMG")) fail(nam.name(), line_of("GMG"), "The GMG solver is not included in this version of MODFLOW");
    // The checks run over all entries before the listing is created, so a name file refused here
    // leaves an existing listing file untouched.
    for (const auto& e : entries_) {
        std::string base = e.type;
        if (!base.empty() && (base.back() == '+' || base.back() == '<')) base.pop_back();
        // Registered types are passed before the refusals are looked at, so registering a package
        // can enable a type from kRefused.
        if (registered_.count(base)) continue;
        for (const auto& r2 : kRefused)
            if (base == r2.type)
                fail(nam.name(), e.line, "the file type " + base + " is not supported" +
                                             (*r2.reason ? std::string(": ") + r2.reason : std::string()));
        if (std::find_if(std::begin(kBuiltIn), std::end(kBuiltIn), [&](const char* t) { return base == t; }) ==
            std::end(kBuiltIn))
            fail(nam.name(), e.line, "\"" + base + "\" is not a supported file type");
    }
    for (const char* t : {"DIS", "BAS6"})
        if (!has(t)) fail(nam.name(), 0, std::string("the name file lists no ") + t + " file");
    // Equal answers mean that both types are listed or neither is; exactly one is needed.
    // allocate_packages relies on this when it dereferences the input of the other choice.
    if (has("LPF") == has("UPW")) fail(nam.name(), 0, "the name file must list one flow package, LPF or UPW");
    if (has("PCG") == has("NWT")) fail(nam.name(), 0, "the name file must list one solver, PCG or NWT");
    // The listing first, so that everything after it is reported there.
    for (const auto& e : entries_)
        if (e.type == "LIST") {
            // The listing is opened under its own negative unit and not under the number in the
            // name file.
            auto lr = units_.open(kListingUnit, e.file, records::OpenMode::replace);
            if (!lr.ok()) fail(nam.name(), e.line, "the listing file \"" + e.file + "\" cannot be created: " + lr.message);
            listing_.attach(units_.file(kListingUnit));
        }
    listing_.line(" GROUNDWATER FLOW MODEL: NAME FILE " + nam.name());
    // The listing entry is passed as an empty type, which open_name_entry skips because that file
    // is already open.
    for (const auto& e : entries_) open_name_entry(nam, e.type == "LIST" ? std::string() : e.type);
}

void Model::open_name_entry(InputFile& nam, const std::string& type) {
    if (type.empty()) return;
    const Entry* e = nullptr;
    // The search is by type, so it takes the first entry of that type that is not open yet. With
    // two DATA files listed, the first call opens the first file and the second call the other.
    for (const auto& x : entries_)
        if (x.type == type && !inputs_.count(x.unit) && !units_.is_open(x.unit)) { e = &x; break; }
    if (!e) return;
    std::string where = "file \"" + e->file + "\" of type " + type + " on unit " + std::to_string(e->unit);
    records::IoResult r;
    // Binary files are replaced unless their status is OLD, while plain DATA files are opened as
    // existing input unless their status is REPLACE.
    if (type == "DATA(BINARY)<") r = units_.open_binary(e->unit, e->file, records::OpenMode::existing);
    else if (type.rfind("DATA(BINARY)", 0) == 0) r = units_.open_binary(e->unit, e->file, records::OpenMode::replace);
    else if (type == "DATA+") r = units_.open(e->unit, e->file, records::OpenMode::replace);
    else {
        // The separate test lets a missing file be reported as such, and not as one that cannot be
        // opened.
        if (!records::file_exists(units_.project_dir(), e->file)) fail(nam.name(), e->line, "the " + where + " does not exist");
        r = units_.open(e->unit, e->file, records::OpenMode::existing);
        // Only files opened for reading get an InputFile. Binary and replaced files stay out of
        // inputs_, so an EXTERNAL array that names such a unit ends in an error.
        if (r.ok()) inputs_[e->unit] = std::make_unique<InputFile>(units_.file(e->unit), e->file);
    }
    if (!r.ok()) fail(nam.name(), e->line, "the " + where + " cannot be opened: " + r.message);
    listing_.line(" " + right(type.substr(0, type.find_first_of("+<")), 12) + " UNIT " + std::to_string(e->unit) + "  FILE " + e->file);
    if (type == "RIV") listing_.line(" THE RIVER PACKAGE FILE ON UNIT " + std::to_string(e->unit) + " IS OPENED BUT NOT READ: RIVERS ARE NOT SIMULATED");
}

// The pointer is owned by inputs_ and is valid until finish clears it; null means that the unit is
// not a text input.
InputFile* Model::input_on_unit(int unit) {
    auto it = inputs_.find(unit);
    return it == inputs_.end() ? nullptr : it->second.get();
}

records::BinaryFile* Model::binary_on_unit(int unit) { return units_.binary(unit); }

// ---------------------------------------------------------------- allocate-read

void Model::allocate_packages() {
    auto input = [&](std::string_view type) -> InputFile* {
        for (const auto& e : entries_)
            if (e.type == type) return input_on_unit(e.unit);
        return nullptr;
    };
    dis_ = std::make_unique<Discretisation>();
    // The inputs of DIS and BAS6 may be dereferenced because read_name_file has insisted on both
    // files and opened them. DIS comes first because the later readers take the grid from dis_.
    read_dis(*this, *input("DIS"), *dis_);
    ncol_ = dis_->ncol, nrow_ = dis_->nrow, nlay_ = dis_->nlay;
    bas_ = std::make_unique<BasicState>();
    read_bas6(*this, *input("BAS6"), *dis_, *bas_);
    flow_ = std::make_unique<FlowPackage>();
    bool upw = input("UPW") != nullptr;
    read_flow(*this, *input(upw ? "UPW" : "LPF"), *dis_, upw, *flow_);
    solver_ = std::make_unique<SolverSettings>();
    // The NWT reader also receives the flow package, so the flow package must be read before the
    // solver.
    if (InputFile* nwt = input("NWT")) read_nwt(*this, *nwt, *solver_, flow_.get());
    else read_pcg(*this, *input("PCG"), *solver_);
    // Created even without an OC file, because output asks it for the settings of every step.
    oc_ = std::make_unique<OutputControl>();
    if (InputFile* oc = input("OC")) read_oc(*this, *oc, *oc_);
    // This order fixes the sequence in packages_, and with it the sequence in which packages read,
    // advance, formulate, book their budgets and write output: WEL, DRN and GHB, then the
    // registered types in name-file order, then CHD.
    std::vector<std::string> order = {"WEL", "DRN", "GHB"};
    for (const auto& e : entries_)
        if (registered_.count(e.type)) order.push_back(e.type);
    order.push_back("CHD");
    for (const auto& type : order) {
        InputFile* in = input(type);
        if (!in) continue;
        auto reg = registered_.find(type);
        // A registered factory takes precedence over the built-in list package of the same type.
        std::unique_ptr<Package> p = reg != registered_.end() ? reg->second() : make_list_package(type);
        p->allocate_read(*this, *in);
        packages_.emplace_back(type, std::move(p));
    }
    std::size_t n = cell_count();
    coef_.hcof.assign(n, 0);
    coef_.rhs.assign(n, 0);
    work_ = std::make_unique<SolverWork>();
    SystemMatrix& a = work_->a;
    a.ncol = ncol_, a.nrow = nrow_, a.nlay = nlay_;
    // The work arrays get one value per cell here and are reused in each iteration, so assembling
    // does not allocate.
    for (auto* v : {&a.diag, &a.cr, &a.cc, &a.cv, &work_->b, &work_->x}) v->assign(n, 0.0);
    a.active.assign(n, 0);
}

Status Model::initialise(const std::filesystem::path& name_file) {
    // A model can be initialised once. After a failed attempt guard refuses another, since error_
    // is still set.
    if (initialised_) return Status::data_error;
    Status s = guard([&] {
        read_name_file(name_file);
        allocate_packages();
    });
    initialised_ = s == Status::ok;
    return s;
}

// ---------------------------------------------------------------- stress periods and steps

Status Model::begin_period(int kper) {
    if (!initialised_ || finished_) return Status::data_error;
    return guard([&] {
        // Periods must come one by one: after period 2 only period 3 is accepted, and nothing
        // beyond nper.
        if (kper != kper_ + 1 || kper > dis_->nper)
            fail("stress periods", 0, "period " + std::to_string(kper) + " does not follow period " + std::to_string(kper_));
        kper_ = kper;
        // Step 0 means that no step has begun, so solve, budget and output refuse to work until
        // advance is called.
        kstp_ = 0;
        pertim_ = 0;
        listing_.blank();
        listing_.line(format(" STRESS PERIOD NO. %4.0f, LENGTH =%15.7G", kper, dis_->perlen[kper - 1]));
        listing_.line(format(" NUMBER OF TIME STEPS =%6.0f   MULTIPLIER FOR DELT =%10.3f", dis_->nstp[kper - 1],
                             dis_->tsmult[kper - 1]));
        // Packages read in the order of packages_, not in that of the name file.
        for (auto& [type, p] : packages_)
            for (const auto& e : entries_)
                if (e.type == type) p->read_period(*this, *input_on_unit(e.unit), kper);
    });
}

Status Model::advance(int kstp) {
    if (!initialised_ || finished_ || kper_ == 0) return Status::data_error;
    return guard([&] {
        if (kstp != kstp_ + 1 || kstp > dis_->nstp[kper_ - 1])
            fail("time steps", 0, "step " + std::to_string(kstp) + " does not follow step " + std::to_string(kstp_));
        kstp_ = kstp;
        delt_ = step_length(dis_->perlen[kper_ - 1], dis_->nstp[kper_ - 1], dis_->tsmult[kper_ - 1], kstp);
        // The last step sets the period time to the exact period length, so rounding in the summed
        // step lengths does not show at the end of a period.
        pertim_ = kstp == dis_->nstp[kper_ - 1] ? dis_->perlen[kper_ - 1] : pertim_ + delt_;
        totim_ += delt_;
        // Keeps the heads from the end of the previous step before the iterations overwrite hnew;
        // the packages advance after that.
        bas_->hold = bas_->hnew;
        for (auto& [type, p] : packages_) p->advance(*this);
    });
}

void Model::assemble_and_solve(StepResult& result) {
    const auto& d = *dis_;
    auto& bas = *bas_;
    auto& f = *flow_;
    const auto& s = *solver_;
    std::size_t n_all = cell_count();
    bool transient = !d.steady[kper_ - 1];
    SystemMatrix& a = work_->a;
    std::vector<double>& b = work_->b;
    std::vector<double>& x = work_->x;
    CgSolver& cg = work_->cg;
    int mxiter = max_outer_iterations();
    for (int kiter = 1; kiter <= mxiter; ++kiter) {
        // The coefficients are built anew in each iteration, because those that depend on head
        // change with it. Without the reset, the terms of the last iteration would stay in.
        std::fill(coef_.hcof.begin(), coef_.hcof.end(), 0.0);
        std::fill(coef_.rhs.begin(), coef_.rhs.end(), 0.0);
        formulate_flow(d, bas, f, transient, delt_, coef_);
        for (auto& [type, p] : packages_) p->formulate(*this, coef_);
        // max_res belongs to the heads before this iteration's update, whereas max_dh below
        // measures the update itself.
        double max_res = assemble(bas, f, coef_, a, b);
        SolveOutcome inner = cg.solve(a, b, x, s.iter1, s.hclose, s.rclose, s.relax);
        result.inner_iterations += inner.iterations;
        double max_dh = 0;
        for (std::size_t n = 0; n < n_all; ++n)
            if (a.active[n]) {
                // x holds head changes, not heads, so it is added. Cells that are not active keep
                // their heads.
                bas.hnew[n] += x[n];
                max_dh = std::max(max_dh, std::abs(x[n]));
            }
        // Done after the head update and before the convergence test, because a cell that goes dry
        // changes the system and calls for another iteration.
        int dried = dry_cells(d, bas, f);
        if (dried > 0)
            listing_.line(format(" %6.0f CELLS WENT DRY IN ITERATION %5.0f OF TIME STEP %5.0f", dried, kiter, kstp_));
        result.iterations = kiter;
        // At least two iterations are made, so the residual that is accepted has been computed
        // from heads the solver has already updated once.
        if (kiter > 1 && dried == 0 && max_dh <= s.hclose && max_res <= s.rclose) {
            result.converged = true;
            break;
        }
    }
}

StepResult Model::solve() {
    StepResult r;
    // This stage does not go through guard, so it has to look at error_ itself.
    if (!initialised_ || finished_ || kstp_ == 0 || !error_.empty()) {
        r.status = Status::data_error;
        return r;
    }
    assemble_and_solve(r);
    r.status = r.converged ? Status::ok : Status::not_converged;
    return r;
}

void Model::book(std::string_view label, double rate_in, double rate_out) {
    // Terms are found by label and appended at first use, so the first booking decides the row in
    // the budget table.
    auto it = std::find_if(terms_.begin(), terms_.end(), [&](const BudgetTerm& t) { return t.label == label; });
    if (it == terms_.end()) {
        terms_.push_back(BudgetTerm{std::string(label)});
        it = terms_.end() - 1;
    }
    // Rates are replaced while volumes add up: a rate of 5 over a step of 10 adds 50. A label
    // should be booked once per step, as a second call would overwrite the rate but still add to
    // the volume.
    it->rate_in = rate_in;
    it->rate_out = rate_out;
    it->volume_in += rate_in * delt_;
    it->volume_out += rate_out * delt_;
}

void Model::budget() {
    if (!initialised_ || finished_ || kstp_ == 0) return;
    // A term that is not booked in this step must show a rate of 0, not the one from an earlier
    // step. The cumulative volumes are kept.
    for (auto& t : terms_) t.rate_in = t.rate_out = 0;
    flow_budget(*this, *dis_, *bas_, *flow_, !dis_->steady[kper_ - 1], delt_);
    // The packages book their terms after the flow package, so on first use their rows stand below
    // its rows. Call this once per step, since each booking adds to the volumes.
    for (auto& [type, p] : packages_) p->budget(*this);
    double in = 0, out = 0;
    for (const auto& t : terms_) in += t.rate_in, out += t.rate_out;
    last_discrepancy_ = percent_discrepancy(in, out);
}

StepResult Model::run_step(int kstp) {
    StepResult r;
    r.status = advance(kstp);
    if (r.status != Status::ok) return r;
    // A step that has not converged still gets its budget and output; only a data error ends it
    // here. run needs the discrepancy to decide whether to go on.
    r = solve();
    if (r.status == Status::data_error) return r;
    budget();
    r.discrepancy = last_discrepancy_;
    Status o = output();
    // A failed output replaces the solver's status, but converged keeps the solver's result.
    if (o != Status::ok) r.status = o;
    return r;
}

// ---------------------------------------------------------------- output

int Model::icbcfl() const {
    if (!oc_ || kper_ == 0) return 0;
    auto f = oc_->at(kper_, kstp_, dis_->nstp[kper_ - 1]);
    // The result is 0 for no budget saving, 1 for the full form and 2 for the compact form.
    // save_budget_full tests for 2.
    return f.save_budget ? (oc_->compact ? 2 : 1) : 0;
}

void Model::write_budget_table() {
    listing_.blank();
    listing_.line(format("  VOLUMETRIC BUDGET FOR ENTIRE MODEL AT END OF TIME STEP%5.0f IN STRESS PERIOD%4.0f", kstp_, kper_));
    listing_.line("  " + std::string(77, '-'));
    listing_.blank();
    listing_.line("     CUMULATIVE VOLUMES      L**3       RATES FOR THIS TIME STEP      L**3/T");
    listing_.line("     ------------------                 ------------------------");
    auto row = [&](std::string_view label, double cum, double rate) {
        // The label with its equals sign is set right in 22 columns, and the same label is printed
        // again before the rate.
        std::string l = right(std::string(label) + " =", 22);
        listing_.line(l + budget_value(cum) + "      " + l + budget_value(rate));
    };
    auto heading = [&](const char* word, const char* dashes) {
        // Each word ends in column 14 on the cumulative side and 45 columns further on the rate side.
        auto pair = [&](const char* text) { return right(text, 14) + right(text, 45); };
        listing_.blank();
        listing_.line(pair(word));
        listing_.line(pair(dashes));
    };
    auto extras = [&](const std::vector<ExtraBudgetLine>& lines) {
        if (lines.empty()) return;
        for (const auto& e : lines) listing_.line(right(e.label, 22) + format("%17.4f", e.volume));
        listing_.line(" " + std::string(42, '-'));
    };
    auto section = [&](const char* word, const char* dashes, const std::vector<ExtraBudgetLine>& extra, bool in,
                       const char* total, double& cum, double& rate) {
        heading(word, dashes);
        // The extra lines are only printed. The totals are summed from terms_ alone.
        extras(extra);
        for (const auto& t : terms_) {
            double c = in ? t.volume_in : t.volume_out, r = in ? t.rate_in : t.rate_out;
            row(t.label, c, r);
            cum += c, rate += r;
        }
        listing_.blank();
        row(total, cum, rate);
    };
    double cin = 0, cout_ = 0, rin = 0, rout = 0;
    // The totals come back through the last two arguments, so both sections must be written before
    // the difference and the percentage.
    section("IN:", "---", extra_in_, true, "TOTAL IN", cin, rin);
    section("OUT:", "----", extra_out_, false, "TOTAL OUT", cout_, rout);
    listing_.blank();
    row("IN - OUT", cin - cout_, rin - rout);
    listing_.blank();
    // Rounded to two decimals, a zero shows no sign.
    auto pct = [](double i, double o) {
        double p = percent_discrepancy(i, o);
        return std::abs(p) < 0.005 ? 0.0 : p;
    };
    std::string l = right("PERCENT DISCREPANCY =", 22);
    listing_.line(l + format("%17.2f", pct(cin, cout_)) + "      " + l + format("%17.2f", pct(rin, rout)));
    listing_.blank();
}

void Model::write_time_summary() {
    double sec = seconds_per_unit(dis_->itmuni);
    listing_.line(format("  TIME SUMMARY AT END OF TIME STEP%5.0f IN STRESS PERIOD%4.0f", kstp_, kper_));
    listing_.line("                    SECONDS     MINUTES      HOURS       DAYS        YEARS");
    listing_.line("                    -----------------------------------------------------------");
    auto line = [&](const char* label, double t) {
        // All columns are derived from seconds. With days as the time unit, a step of 2 is 172800
        // seconds and shows as 2880 minutes, 48 hours and 2 days.
        double s = t * sec;
        listing_.line(std::string(label) + format(" %11.5G %11.5G %11.5G %11.5G %11.5G", s, s / 60, s / 3600, s / 86400,
                                                  s / (365.25 * 86400)));
    };
    line("   TIME STEP LENGTH", delt_);
    line(" STRESS PERIOD TIME", pertim_);
    line("         TOTAL TIME", totim_);
}

void Model::write_heads() {
    std::size_t nrc = std::size_t(ncol_) * nrow_;
    for (int k = 0; k < nlay_; ++k) {
        listing_.blank();
        listing_.line(format("       HEAD IN LAYER %3.0f AT END OF TIME STEP %3.0f IN STRESS PERIOD %4.0f", k + 1, kstp_, kper_));
        for (int i = 0; i < nrow_; ++i) {
            std::string line = format(" %4.0f", i + 1);
            for (int j = 0; j < ncol_; ++j) {
                // Ten heads go on a line. The five blanks that start a continuation line are as
                // wide as the row number, so the columns stay aligned; with 23 columns a row takes
                // three lines.
                if (j > 0 && j % 10 == 0) {
                    listing_.line(line);
                    line = "     ";
                }
                line += format("%13.5E", bas_->hnew[k * nrc + std::size_t(i) * ncol_ + j]);
            }
            listing_.line(line);
        }
    }
}

Status Model::output() {
    if (!initialised_ || finished_ || kstp_ == 0) return Status::data_error;
    return guard([&] {
        auto f = oc_->at(kper_, kstp_, dis_->nstp[kper_ - 1]);
        if (f.print_head) write_heads();
        // A head unit of 0 or less turns saving off. A positive unit must belong to a binary file,
        // or the stage fails.
        if (f.save_head && oc_->head_unit > 0) {
            records::BinaryFile* bf = binary_on_unit(oc_->head_unit);
            if (!bf) fail("output control", 0, "the head save unit " + std::to_string(oc_->head_unit) + " is not a DATA(BINARY) file");
            std::size_t nrc = std::size_t(ncol_) * nrow_;
            std::vector<float> layer(nrc);
            for (int k = 0; k < nlay_; ++k) {
                records::RecordWriter w;
                // Each layer is written as two records, a header and then the heads. The casts fix
                // the width of every header value at four bytes, whatever the type of the member.
                w.put(std::int32_t(kstp_)).put(std::int32_t(kper_)).put(float(pertim_)).put(float(totim_));
                put_text(w, "            HEAD");
                w.put(std::int32_t(ncol_)).put(std::int32_t(nrow_)).put(std::int32_t(k + 1));
                bf->write_record(w.bytes());
                for (std::size_t c = 0; c < nrc; ++c) layer[c] = float(bas_->hnew[k * nrc + c]);
                records::RecordWriter v;
                v.put(std::span<const float>(layer));
                bf->write_record(v.bytes());
            }
        }
        if (f.print_budget) write_budget_table();
        // The packages write after the budget table and before the time summary.
        for (auto& [type, p] : packages_) p->output(*this);
        if (f.print_budget || f.print_head) write_time_summary();
    });
}

// Writes a header, in compact form a second record with the step times, and then the values. A
// unit without a binary file is passed over without an error.
void Model::save_budget_full(int unit, std::string_view text, std::span<const float> values) {
    records::BinaryFile* bf = binary_on_unit(unit);
    if (!bf) return;
    bool compact = icbcfl() == 2;
    records::RecordWriter w;
    w.put(std::int32_t(kstp_)).put(std::int32_t(kper_));
    put_text(w, text);
    // The negative layer count marks the compact form for a reader, which must then expect the
    // extra record before the values.
    w.put(std::int32_t(ncol_)).put(std::int32_t(nrow_)).put(std::int32_t(compact ? -nlay_ : nlay_));
    bf->write_record(w.bytes());
    if (compact) {
        records::RecordWriter h;
        h.put(std::int32_t(1)).put(float(delt_)).put(float(pertim_)).put(float(totim_));
        bf->write_record(h.bytes());
    }
    records::RecordWriter v;
    v.put(values);
    bf->write_record(v.bytes());
}

// Saves one value per column and row, preceded by the layer each value belongs to unless all are
// in layer 1. It does not consult icbcfl, so the choice of this layout rests with the caller.
void Model::save_budget_layer(int unit, std::string_view text, std::span<const float> values,
                              std::span<const int> layer, bool layer_one_only) {
    records::BinaryFile* bf = binary_on_unit(unit);
    if (!bf) return;
    records::RecordWriter w;
    w.put(std::int32_t(kstp_)).put(std::int32_t(kper_));
    put_text(w, text);
    w.put(std::int32_t(ncol_)).put(std::int32_t(nrow_)).put(std::int32_t(-nlay_));
    bf->write_record(w.bytes());
    records::RecordWriter h;
    // The code tells a reader what follows: with 3 a record of layer numbers comes before the
    // values, with 4 it is left out.
    h.put(std::int32_t(layer_one_only ? 4 : 3)).put(float(delt_)).put(float(pertim_)).put(float(totim_));
    bf->write_record(h.bytes());
    if (!layer_one_only) {
        records::RecordWriter l;
        // Copied to 32-bit integers so that the record has the same layout whatever the size of
        // int.
        std::vector<std::int32_t> lay(layer.begin(), layer.end());
        l.put(std::span<const std::int32_t>(lay));
        bf->write_record(l.bytes());
    }
    records::RecordWriter v;
    v.put(values);
    bf->write_record(v.bytes());
}

// ---------------------------------------------------------------- finish and whole runs

void Model::finish() {
    // May be called repeatedly; the flag is set first, and later calls return here.
    if (finished_) return;
    finished_ = true;
    // The packages are released while the listing and the files are still open, so they can still
    // write.
    for (auto& [type, p] : packages_) p->release(*this);
    packages_.clear();
    // The listing and the inputs point into files held by units_, so they are let go before those
    // files are closed. Grid, heads and settings are kept and can still be read back.
    listing_.attach(nullptr);
    inputs_.clear();
    units_.close_all();
}

Status Model::move_listing(const std::filesystem::path& path) {
    auto r = units_.open(kMovedListingUnit, path.string(), records::OpenMode::unknown);
    if (!r.ok()) {
        // Setting error_ here also blocks the later stages, just as an error inside guard does.
        error_ = path.string() + ": the listing cannot be opened: " + r.message;
        return Status::data_error;
    }
    // Listing lines go to the new file from here on; the former listing file stays open until
    // finish closes all units.
    listing_.attach(units_.file(kMovedListingUnit));
    return Status::ok;
}

Status Model::run() {
    if (!initialised_) return Status::data_error;
    for (int kper = 1; kper <= dis_->nper; ++kper) {
        // finish runs before the status is returned, so the files are closed on failure as well. s
        // is a copy and is not affected.
        if (Status s = begin_period(kper); s != Status::ok) return finish(), s;
        for (int kstp = 1; kstp <= dis_->nstp[kper - 1]; ++kstp) {
            StepResult r = run_step(kstp);
            if (r.status == Status::data_error) return finish(), r.status;
            if (r.converged) continue;
            // From here on the step has not converged. NWT goes on only when its continue option
            // is set; the discrepancy is not consulted.
            if (solver_->nwt && solver_->continue_option) {
                listing_.line(" CONTINUING EXECUTION");
                continue;
            }
            listing_.line(" FAILURE TO MEET SOLVER CONVERGENCE CRITERIA");
            listing_.line(format(" BUDGET PERCENT DISCREPANCY IS%10.4f", r.discrepancy));
            // With PCG the run goes on as long as the budget error stays within stoperror, in
            // percent: with a limit of 1, a discrepancy of -0.4 continues and one of 1.5 stops.
            if (solver_->nwt || std::abs(r.discrepancy) > bas_->stoperror) {
                listing_.line(" STOPPING SIMULATION");
                finish();
                return Status::not_converged;
            }
            listing_.line(" CONTINUING EXECUTION");
        }
    }
    // A run that went past steps without convergence also ends as ok; the listing shows where it
    // happened.
    finish();
    return Status::ok;
}

void Model::set_extra_budget_lines(std::vector<ExtraBudgetLine> in, std::vector<ExtraBudgetLine> out) {
    extra_in_ = std::move(in);
    extra_out_ = std::move(out);
}

// ---------------------------------------------------------------- read-back values

int Model::ncol() const { return ncol_; }
int Model::nrow() const { return nrow_; }
int Model::nlay() const { return nlay_; }
// The getters that test a pointer return 0 or false before the data is read. Those below without a
// test need a model whose files have been read.
int Model::nper() const { return dis_ ? dis_->nper : 0; }
int Model::itmuni() const { return dis_ ? dis_->itmuni : 0; }
int Model::lenuni() const { return dis_ ? dis_->lenuni : 0; }
// Periods, columns, rows and layers are counted from 1 in these getters. An index past the end
// makes at() throw std::out_of_range.
double Model::perlen(int kper) const { return dis_->perlen.at(kper - 1); }
int Model::nstp(int kper) const { return dis_->nstp.at(kper - 1); }
double Model::tsmult(int kper) const { return dis_->tsmult.at(kper - 1); }
bool Model::transient(int kper) const { return !dis_->steady.at(kper - 1); }
double Model::delr(int col) const { return dis_->delr.at(col - 1); }
double Model::delc(int row) const { return dis_->delc.at(row - 1); }
// With 10 columns, column 4 of row 3 is at index 2 * 10 + 4 - 1 = 23.
double Model::top(int col, int row) const { return dis_->top.at(std::size_t(row - 1) * ncol_ + col - 1); }
double Model::bottom(int col, int row, int lay) const { return dis_->botm.at(cell(col, row, lay)); }
std::vector<int>& Model::ibound() { return bas_->ibound; }
const std::vector<double>& Model::head() const { return bas_->hnew; }
// Takes a cell index counted from 0. Only the current head changes; hold follows when the next
// step begins.
void Model::set_head(std::size_t c, double h) { bas_->hnew.at(c) = h; }
bool Model::continue_on_failure() const { return solver_ && solver_->continue_option; }
double Model::stoperror() const { return bas_ ? bas_->stoperror : 0; }
bool Model::has_stoperror() const { return bas_ && bas_->stoperror_given; }
// A positive override wins over the solver file. A result of 0 would skip the iteration loop and
// leave the step unconverged.
int Model::max_outer_iterations() const { return mxiter_override_ > 0 ? mxiter_override_ : (solver_ ? solver_->mxiter : 0); }
bool Model::free_format() const { return bas_ && bas_->free; }
double Model::hdry() const { return flow_ ? flow_->hdry : 0; }

}  // namespace rivula::groundwater
