// State of the model's built-in parts, private to the groundwater model.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "platform/groundwater_model/groundwater_model.h"

namespace rivula::groundwater {

struct Discretisation {
    int nlay = 0, nrow = 0, ncol = 0, nper = 0, itmuni = 0, lenuni = 0;
    std::vector<double> delr, delc;
    std::vector<double> top;     // nrow x ncol
    std::vector<double> botm;    // nlay x nrow x ncol: bottom of each cell
    std::vector<double> perlen, tsmult;
    std::vector<int> nstp;
    std::vector<bool> steady;
    double cell_top(std::size_t n, std::size_t nrc) const {
        return n < nrc ? top[n] : botm[n - nrc];
    }
};

struct BasicState {
    bool free = false;
    bool stoperror_given = false;
    double stoperror = 0;
    double hnoflo = 0;
    std::vector<int> ibound;
    std::vector<double> strt, hnew, hold;
};

// LPF or UPW: the layered flow package.
struct FlowPackage {
    bool upw = false;
    int cb_unit = 0;
    double hdry = -1e30;
    double thickfact = 1e-5;  // UPW lower limit of the saturated fraction
    std::vector<int> laytyp;  // per layer: 0 confined, otherwise convertible
    std::vector<double> hk, hani, vk, ss, sy;  // per cell
    // Conductances to the next column, the next row and the layer below (0 at
    // the grid's edge), and storage terms, recomputed in every formulate.
    std::vector<double> cr, cc, cv;
    bool convertible(std::size_t n, std::size_t nrc) const { return laytyp[n / nrc] != 0; }
};

struct SolverSettings {
    bool nwt = false;
    int mxiter = 0, iter1 = 0;
    double hclose = 0, rclose = 0, relax = 1;
    bool continue_option = false;
};

struct OutputFlags {
    bool print_head = false, save_head = false, print_budget = false, save_budget = false;
};

struct OutputControl {
    bool present = false;
    int head_unit = 0;
    bool compact = false;
    std::map<std::pair<int, int>, OutputFlags> steps;  // (kper, kstp)
    OutputFlags at(int kper, int kstp, int nstp) const;
};

// Readers of the built-in inputs.
void read_dis(Model& m, InputFile& in, Discretisation& dis);
void read_bas6(Model& m, InputFile& in, const Discretisation& dis, BasicState& bas);
void read_flow(Model& m, InputFile& in, const Discretisation& dis, bool upw, FlowPackage& flow);
void read_pcg(Model& m, InputFile& in, SolverSettings& s);
void read_nwt(Model& m, InputFile& in, SolverSettings& s, FlowPackage* flow);
void read_oc(Model& m, InputFile& in, OutputControl& oc);

// Flow numerics.
void formulate_flow(const Discretisation& dis, BasicState& bas, FlowPackage& flow, bool transient, double delt,
                    Coefficients& coef);
int dry_cells(const Discretisation& dis, BasicState& bas, const FlowPackage& flow);
void flow_budget(Model& m, const Discretisation& dis, const BasicState& bas, const FlowPackage& flow,
                 bool transient, double delt);

// Modified incomplete Cholesky conjugate gradients on the seven-point system
// A x = b of the variable cells. Returns the iterations used; converged tells
// whether the closure was met.
struct SolveOutcome {
    int iterations = 0;
    bool converged = false;
};
struct SystemMatrix {
    int ncol = 0, nrow = 0, nlay = 0;
    std::vector<double> diag, cr, cc, cv;  // off-diagonal couplings are -cr etc.
    std::vector<unsigned char> active;     // 1 for variable-head cells
};
class CgSolver {
public:
    SolveOutcome solve(const SystemMatrix& a, const std::vector<double>& b, std::vector<double>& x, int max_iter,
                       double hclose, double rclose, double relax);

private:
    void factor(const SystemMatrix& a, double relax);
    void apply_preconditioner(const SystemMatrix& a, const std::vector<double>& r, std::vector<double>& z) const;
    void multiply(const SystemMatrix& a, const std::vector<double>& x, std::vector<double>& y) const;
    std::vector<double> inv_diag_, r_, z_, p_, q_;
};

// The assembled system and the solver's vectors, kept for the whole run so
// that a time step allocates nothing.
struct SolverWork {
    SystemMatrix a;
    CgSolver cg;
    std::vector<double> b, x;
};


}  // namespace rivula::groundwater
