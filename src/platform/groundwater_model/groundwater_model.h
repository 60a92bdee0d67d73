// A block-centred finite-difference groundwater flow model reading the
// standard name file and its packages (DIS, BAS6, LPF or UPW, PCG or NWT, OC,
// CHD, WEL, GHB, DRN), with a unit table of its own.
//
// The model owns the discretisation, the heads and a list of packages built on
// one base. Each package has the stages allocate-read, read-period, advance,
// formulate (it adds its own terms to the cell coefficients), budget, output
// and release; only the model assembles and solves the equations
//
//     sum_j C_ij (h_j - h_i) + HCOF_i h_i = RHS_i     for every variable-head cell.
//
// The stages are callable one by one (initialise, begin_period, then per time
// step advance, solve, budget, output; finish). Each public stage returns a
// status: bad input is reported in the listing and on the returned status and
// never throws out of the model or exits.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/groundwater_model/input_reader.h"
#include "platform/records/records.h"

namespace rivula::groundwater {

enum class Status { ok, data_error, not_converged, finished };

// The listing file; it can be moved to another file between stress periods.
class Listing {
public:
    void attach(records::RecordFile* file) { file_ = file; }
    bool is_open() const { return file_ != nullptr; }
    void line(std::string_view text);   // one record
    void blank() { line(" "); }

private:
    records::RecordFile* file_ = nullptr;
};

// Cell coefficients of the flow equation that packages add to in formulate.
struct Coefficients {
    std::vector<double> hcof;
    std::vector<double> rhs;
};

// One line of the volumetric budget: rates of this step and cumulative volumes.
struct BudgetTerm {
    std::string label;  // as printed, e.g. "WELLS"
    double rate_in = 0, rate_out = 0;
    double volume_in = 0, volume_out = 0;
};

// A caller's line under the IN or OUT heading of the budget table: a
// cumulative volume only, outside the totals.
struct ExtraBudgetLine {
    std::string label;  // ends in "=", e.g. "RIVULA FP IN="
    double volume = 0;
};

class Model;

// Length of step kstp (1-based) of a stress period of length perlen with nstp
// steps growing by the factor tsmult.
double step_length(double perlen, int nstp, double tsmult, int kstp);

// Base of every package. The stages throw InputError on bad input (the model
// catches it); formulate and budget never throw.
class Package {
public:
    virtual ~Package() = default;
    virtual void allocate_read(Model&, InputFile&) {}
    virtual void read_period(Model&, InputFile&, int /*kper*/) {}
    virtual void advance(Model&) {}
    virtual void formulate(Model&, Coefficients&) {}
    virtual void budget(Model&) {}
    virtual void output(Model&) {}
    virtual void release(Model&) {}
};

using PackageFactory = std::function<std::unique_ptr<Package>()>;

struct StepResult {
    Status status = Status::ok;
    bool converged = false;
    int iterations = 0;          // outer iterations
    int inner_iterations = 0;    // total solver iterations
    double discrepancy = 0;      // budget percent discrepancy (rates) of the step
};

struct Discretisation;
struct BasicState;
struct FlowPackage;
struct SolverSettings;
struct OutputControl;
struct SolverWork;

class Model : public UnitSource {
public:
    Model();
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Before initialise: a package of the caller's own for a name-file type.
    void register_package(std::string type, PackageFactory factory);

    // Allocate-read: the name file, DIS, BAS6, the flow, solver and output
    // control input and every package's allocate-read stage.
    Status initialise(const std::filesystem::path& name_file);
    // Stress-period read of period kper (1-based, in order).
    Status begin_period(int kper);
    // Time step kstp of the current period: advance, solve, budget, output.
    StepResult run_step(int kstp);
    // The same in single stages.
    Status advance(int kstp);
    StepResult solve();
    void budget();
    Status output();
    // Release every package; no stage may follow.
    void finish();
    // Whole model: every period and step, then finish.
    Status run();

    // The listing goes to another file from now on (created or replaced).
    Status move_listing(const std::filesystem::path& path);
    void set_extra_budget_lines(std::vector<ExtraBudgetLine> in, std::vector<ExtraBudgetLine> out);
    void set_max_outer_iterations(int mxiter) { mxiter_override_ = mxiter; }

    // The first data error (empty when none).
    const std::string& error() const { return error_; }

    // Read-back values.
    int ncol() const; int nrow() const; int nlay() const;
    int nper() const; int itmuni() const; int lenuni() const;
    double perlen(int kper) const; int nstp(int kper) const; double tsmult(int kper) const;
    bool transient(int kper) const;
    double delr(int col) const; double delc(int row) const;  // 1-based
    double top(int col, int row) const; double bottom(int col, int row, int lay) const;
    std::size_t cell(int col, int row, int lay) const {       // 0-based index from 1-based indices
        return (static_cast<std::size_t>(lay - 1) * nrow_ + (row - 1)) * ncol_ + (col - 1);
    }
    std::size_t cell_count() const { return static_cast<std::size_t>(ncol_) * nrow_ * nlay_; }
    std::vector<int>& ibound();
    const std::vector<double>& head() const;
    // Sets the head of a cell (a constant-head cell at the start of a step).
    void set_head(std::size_t cell, double head);
    double delt() const { return delt_; }
    double pertim() const { return pertim_; }
    double totim() const { return totim_; }
    int kper() const { return kper_; }
    int kstp() const { return kstp_; }
    int icbcfl() const;           // 0 none, 1 full, 2 compact budget records this step
    bool continue_on_failure() const;  // the Newton solver's CONTINUE option
    double stoperror() const;     // BAS6 STOPERROR limit (0: none given)
    bool has_stoperror() const;
    int max_outer_iterations() const;
    bool free_format() const;
    double hdry() const;
    const std::vector<BudgetTerm>& budget_terms() const { return terms_; }
    Listing& listing() { return listing_; }
    records::UnitTable& unit_table() override { return units_; }
    InputFile* input_on_unit(int unit) override;
    records::BinaryFile* binary_on_unit(int unit);
    ArrayContext arrays(InputFile& in) { return ArrayContext{in, *this, &listing_}; }

    // Budget booking: a package enters its rates once per time step.
    void book(std::string_view label, double rate_in, double rate_out);
    // Cell-by-cell budget records on a unit (full three-dimensional array, or
    // the compact layer-indicator form for a two-dimensional term).
    void save_budget_full(int unit, std::string_view text, std::span<const float> values);
    void save_budget_layer(int unit, std::string_view text, std::span<const float> values,
                           std::span<const int> layer, bool layer_one_only);

private:
    Status guard(const std::function<void()>& stage);
    void read_name_file(const std::filesystem::path& name_file);
    void open_name_entry(InputFile& nam, const std::string& record);
    void allocate_packages();
    void assemble_and_solve(StepResult& result);
    void write_budget_table();
    void write_time_summary();
    void write_heads();

    records::UnitTable units_;
    Listing listing_;
    std::map<std::string, PackageFactory> registered_;
    struct Entry { std::string type; int unit; std::string file; long line; };
    std::vector<Entry> entries_;
    std::map<int, std::unique_ptr<InputFile>> inputs_;
    std::vector<std::pair<std::string, std::unique_ptr<Package>>> packages_;
    std::unique_ptr<Discretisation> dis_;
    std::unique_ptr<BasicState> bas_;
    std::unique_ptr<FlowPackage> flow_;
    std::unique_ptr<SolverSettings> solver_;
    std::unique_ptr<OutputControl> oc_;
    std::unique_ptr<SolverWork> work_;  // matrix and solver vectors, sized once
    Coefficients coef_;
    std::vector<BudgetTerm> terms_;
    std::vector<ExtraBudgetLine> extra_in_, extra_out_;
    std::string error_;
    int ncol_ = 0, nrow_ = 0, nlay_ = 0;
    int kper_ = 0, kstp_ = 0;
    double delt_ = 0, pertim_ = 0, totim_ = 0;
    double last_discrepancy_ = 0;
    bool initialised_ = false, finished_ = false;
    int mxiter_override_ = 0;
};

}  // namespace rivula::groundwater
