// Readers of the discretisation, basic, solver and output-control inputs.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/groundwater_model/model_state.h"

namespace rivula::groundwater {

namespace {

// Grids larger than this are refused before anything is allocated.
constexpr long kMaxCells = 200'000'000;

// The arguments are doubles, so a count has to be printed with a format such as %5.0f; an integer
// conversion such as %d would be undefined behaviour. Text beyond 199 characters is cut off by
// snprintf.
std::string fmt(const char* f, double a, double b = 0, double c = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// The test is written as !(x > 0) and not x <= 0 so that a NaN is refused along with zero and
// negative sizes. The position in the message is 1-based, like the row and column numbers in the
// input.
void check_positive(const InputFile& in, std::span<const double> v, const char* what) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!(v[i] > 0)) in.error(std::string(what) + " " + std::to_string(i + 1) + " is " + fmt("%g", v[i]) +
                                  ": a cell size must be greater than 0");
}

}  // namespace

// Reads the records in their fixed input order: sizes, LAYCBD, DELR, DELC, top, one bottom array
// per layer, then one record per stress period. The sizes are checked before the arrays are
// allocated from them, and the other readers take their dimensions from the d filled here.
void read_dis(Model& m, InputFile& in, Discretisation& d) {
    m.listing().line(" DISCRETIZATION INPUT READ FROM " + in.name());
    Words w(in, in.next_data("NLAY NROW NCOL NPER ITMUNI LENUNI", &m.listing()));
    long nlay = w.integer("NLAY"), nrow = w.integer("NROW"), ncol = w.integer("NCOL");
    long nper = w.integer("NPER"), itmuni = w.integer("ITMUNI"), lenuni = w.integer("LENUNI");
    if (nlay < 1 || nrow < 1 || ncol < 1) in.error("NLAY, NROW and NCOL must be at least 1");
    if (nlay * nrow * ncol > kMaxCells || nlay > 10000 || nrow > 1'000'000 || ncol > 1'000'000)
        in.error("the grid of " + std::to_string(nlay) + " x " + std::to_string(nrow) + " x " + std::to_string(ncol) +
                 " cells is too large");
    if (nper < 1 || nper > 1'000'000) in.error("NPER " + std::to_string(nper) + " is outside 1 to 1000000");
    if (itmuni == 0) in.error("ITMUNI 0 (undefined time unit) is refused: give 1 seconds, 2 minutes, 3 hours, 4 days or 5 years");
    if (itmuni < 0 || itmuni > 5) in.error("ITMUNI " + std::to_string(itmuni) + " is outside 1 to 5");
    if (lenuni < 0 || lenuni > 3) in.error("LENUNI " + std::to_string(lenuni) + " is outside 0 to 3");
    // The narrowing to int comes after the range checks, which hold these values well inside the
    // int range.
    d.nlay = int(nlay), d.nrow = int(nrow), d.ncol = int(ncol), d.nper = int(nper);
    d.itmuni = int(itmuni), d.lenuni = int(lenuni);
    m.listing().line(fmt(" %5.0f LAYERS %10.0f ROWS %10.0f COLUMNS", nlay, nrow, ncol));
    m.listing().line(fmt(" %4.0f STRESS PERIOD(S) IN SIMULATION", nper));

    // LAYCBD, free format over as many records as it takes.
    int got = 0;
    // LAYCBD values may be spread over several records, so a new record is fetched until one value
    // per layer has been seen. Words left on the last record after that are not looked at.
    while (got < d.nlay) {
        Words lw(in, in.next("LAYCBD"));
        while (got < d.nlay && !lw.done()) {
            long v = lw.integer("LAYCBD");
            if (v != 0) in.error("LAYCBD " + std::to_string(v) + " for layer " + std::to_string(got + 1) +
                                 ": confining beds are not supported (LAYCBD must be 0)");
            ++got;
        }
    }
    std::size_t nrc = std::size_t(d.nrow) * d.ncol;
    d.delr.assign(d.ncol, 0);
    d.delc.assign(d.nrow, 0);
    d.top.assign(nrc, 0);
    d.botm.assign(nrc * d.nlay, 0);
    auto ctx = m.arrays(in);
    read_real_vector(ctx, "DELR", d.ncol, d.delr);
    check_positive(in, d.delr, "DELR of column");
    read_real_vector(ctx, "DELC", d.nrow, d.delc);
    check_positive(in, d.delc, "DELC of row");
    read_real_array(ctx, "TOP ELEVATION OF LAYER 1", d.nrow, d.ncol, d.top);
    // Layers are read from the top down because the thickness check compares each bottom with the
    // surface above it: the model top for the first layer, the bottom of the previous layer for
    // the others.
    for (int k = 0; k < d.nlay; ++k) {
        std::span<double> b(d.botm.data() + k * nrc, nrc);
        read_real_array(ctx, "MODEL LAYER BOTTOM EL.", d.nrow, d.ncol, b);
        for (std::size_t n = 0; n < nrc; ++n) {
            double above = k == 0 ? d.top[n] : d.botm[(k - 1) * nrc + n];
            // Equal elevations are refused as well as inverted ones, since later conductances and
            // storage terms use this thickness. The cell index turns back into 1-based numbers:
            // with 5 columns, n = 7 gives row 7 / 5 + 1 = 2 and column 7 % 5 + 1 = 3.
            if (!(above > b[n]))
                in.error("layer " + std::to_string(k + 1) + " has a thickness of " + fmt("%g", above - b[n]) +
                         " at row " + std::to_string(n / d.ncol + 1) + " column " + std::to_string(n % d.ncol + 1) +
                         ": a cell must be thicker than 0");
        }
    }
    for (int p = 0; p < d.nper; ++p) {
        Words pw(in, in.next("PERLEN NSTP TSMULT Ss/Tr"));
        double perlen = pw.real("PERLEN");
        long nstp = pw.integer("NSTP");
        double tsmult = pw.real("TSMULT");
        std::string kind = pw.upper_word("Ss/Tr");
        // A length of exactly 0 is accepted here, so code that divides by the period length has to
        // allow for it, as the constant-head package does.
        if (perlen < 0) in.error("PERLEN " + fmt("%g", perlen) + " is negative");
        if (nstp < 1 || nstp > 10'000'000) in.error("NSTP " + std::to_string(nstp) + " is outside 1 to 10000000");
        if (!(tsmult > 0)) in.error("TSMULT " + fmt("%g", tsmult) + " must be greater than 0");
        if (kind != "SS" && kind != "TR") in.error("\"" + kind + "\" is neither SS nor TR");
        // The four period lists grow together, so period kper sits at index kper - 1 in each. They
        // are appended to and not cleared first, so d must arrive with these lists empty.
        d.perlen.push_back(perlen);
        d.nstp.push_back(int(nstp));
        d.tsmult.push_back(tsmult);
        d.steady.push_back(kind == "SS");
    }
}

// Needs the dimensions from read_dis. Options come first because FREE decides how the HNOFLO
// record further down is split; the boundary arrays, HNOFLO and the starting heads then follow in
// input order.
void read_bas6(Model& m, InputFile& in, const Discretisation& d, BasicState& bas) {
    m.listing().line(" BASIC PACKAGE INPUT READ FROM " + in.name());
    Words w(in, in.next_data("the BAS6 options", &m.listing()));
    while (!w.done()) {
        std::string opt = w.upper_word("option");
        if (opt == "FREE") bas.free = true;
        else if (opt == "STOPERROR") {
            // The flag is kept apart from the limit because STOPERROR may stand without a number,
            // in which case the limit is 0 and the value alone could not show that the option was
            // given.
            bas.stoperror_given = true;
            bas.stoperror = w.done() ? 0.0 : w.real("STOPERROR limit");
        } else if (opt == "PRINTTIME" || opt == "SHOWPROGRESS") {
        } else if (opt == "XSECTION" || opt == "CHTOCH") {
            in.error("the BAS6 option " + opt + " is not supported");
        } else {
            in.error("\"" + opt + "\" is not a BAS6 option (FREE, STOPERROR, PRINTTIME, SHOWPROGRESS)");
        }
    }
    if (bas.free) m.listing().line(" THE FREE FORMAT OPTION HAS BEEN SELECTED");
    std::size_t nrc = std::size_t(d.nrow) * d.ncol, n = nrc * d.nlay;
    bas.ibound.assign(n, 0);
    bas.strt.assign(n, 0);
    auto ctx = m.arrays(in);
    for (int k = 0; k < d.nlay; ++k)
        read_int_array(ctx, "BOUNDARY ARRAY", d.nrow, d.ncol, std::span<int>(bas.ibound.data() + k * nrc, nrc));
    std::string rec = in.next("HNOFLO");
    // Without FREE the value is taken from columns 1 to 10 of the record, whatever follows it.
    bas.hnoflo = bas.free ? Words(in, rec).real("HNOFLO") : field_real(in, rec, 1, 10, "HNOFLO");
    for (int k = 0; k < d.nlay; ++k)
        read_real_array(ctx, "INITIAL HEAD", d.nrow, d.ncol, std::span<double>(bas.strt.data() + k * nrc, nrc));
    // Inactive cells get HNOFLO in place of their starting head, while strt keeps the values as
    // read. The copy to hold comes last so that the old and new heads agree before the first step,
    // HNOFLO cells included.
    bas.hnew = bas.strt;
    for (std::size_t i = 0; i < n; ++i)
        if (bas.ibound[i] == 0) bas.hnew[i] = bas.hnoflo;
    bas.hold = bas.hnew;
}

// Fills the shared solver settings from two records. In free format the words are taken in
// sequence; otherwise the closure values sit in fixed fields of 10 columns starting at 1, 11 and
// 21.
void read_pcg(Model& m, InputFile& in, SolverSettings& s) {
    m.listing().line(" PRECONDITIONED CONJUGATE-GRADIENT SOLVER INPUT READ FROM " + in.name());
    bool free = m.free_format();
    std::string r1 = in.next_data("MXITER ITER1 NPCOND", &m.listing());
    auto i1 = record_integers(in, r1, free, 3, "MXITER ITER1 NPCOND");
    std::string r2 = in.next("HCLOSE RCLOSE RELAX");
    Words w(in, r2);
    s.hclose = free ? w.real("HCLOSE") : field_real(in, r2, 1, 10, "HCLOSE");
    s.rclose = free ? w.real("RCLOSE") : field_real(in, r2, 11, 10, "RCLOSE");
    s.relax = free ? w.real("RELAX") : field_real(in, r2, 21, 10, "RELAX");
    if (i1[0] < 1 || i1[0] > 100000) in.error("MXITER " + std::to_string(i1[0]) + " is outside 1 to 100000");
    if (i1[1] < 1 || i1[1] > 100000) in.error("ITER1 " + std::to_string(i1[1]) + " is outside 1 to 100000");
    if (i1[2] != 1) in.error("NPCOND " + std::to_string(i1[2]) + " is not supported (1: modified incomplete Cholesky)");
    // Negated comparisons make a NaN criterion fail here; a plain <= 0 test would let it through.
    if (!(s.hclose > 0) || !(s.rclose > 0)) in.error("HCLOSE and RCLOSE must be greater than 0");
    if (s.relax < 0 || s.relax > 1) in.error("RELAX " + fmt("%g", s.relax) + " is outside 0 to 1");
    s.mxiter = int(i1[0]);
    s.iter1 = int(i1[1]);
    m.listing().line(fmt(" MAXIMUM OF %6.0f CALLS OF SOLUTION ROUTINE, %6.0f INTERNAL ITERATIONS PER CALL", s.mxiter, s.iter1));
    m.listing().line(fmt(" HEAD CHANGE CRITERION =%15.6G  RESIDUAL CRITERION =%15.6G", s.hclose, s.rclose));
}

// Maps the Newton input onto the same settings that read_pcg fills: HEADTOL becomes hclose,
// FLUXTOL becomes rclose and MAXITEROUT becomes mxiter.
void read_nwt(Model& m, InputFile& in, SolverSettings& s, FlowPackage* flow) {
    m.listing().line(" NEWTON SOLVER INPUT READ FROM " + in.name());
    Words w(in, in.next_data("HEADTOL FLUXTOL MAXITEROUT THICKFACT LINMETH IPRNWT IBOTAV OPTIONS", &m.listing()));
    s.nwt = true;
    s.hclose = w.real("HEADTOL");
    s.rclose = w.real("FLUXTOL");
    long maxout = w.integer("MAXITEROUT");
    double thickfact = w.real("THICKFACT");
    // These three integers are read and dropped. The calls must stay, because they move past the
    // words and the option loop below would otherwise take the numbers for options.
    w.integer("LINMETH");
    w.integer("IPRNWT");
    w.integer("IBOTAV");
    // CONTINUE is the one option that has an effect; other words are read past without an error.
    while (!w.done()) {
        std::string opt = w.upper_word("option");
        if (opt == "CONTINUE") s.continue_option = true;
    }
    if (!(s.hclose > 0) || !(s.rclose > 0)) in.error("HEADTOL and FLUXTOL must be greater than 0");
    if (maxout < 1 || maxout > 100000) in.error("MAXITEROUT " + std::to_string(maxout) + " is outside 1 to 100000");
    if (!(thickfact > 0) || thickfact >= 1) in.error("THICKFACT " + fmt("%g", thickfact) + " is outside 0 to 1");
    s.mxiter = int(maxout);
    // The record gives no inner iteration limit or relaxation factor, so fixed values are set for
    // the linear solver.
    s.iter1 = 1000;
    s.relax = 0.97;
    // The thickness fraction belongs to the flow package, where it sets the smallest saturated
    // thickness used with upstream weighting. A null flow pointer drops it.
    if (flow) flow->thickfact = thickfact;
    m.listing().line(fmt(" HEAD TOLERANCE =%15.6G  FLUX TOLERANCE =%15.6G  MAXIMUM OUTER ITERATIONS =%7.0f",
                         s.hclose, s.rclose, double(s.mxiter)));
    if (s.continue_option) m.listing().line(" CONTINUE OPTION: A STEP THAT FAILS TO CONVERGE DOES NOT STOP THE SIMULATION");
}

// Works as a small state machine: a PERIOD STEP record selects a time step, and the PRINT and SAVE
// records after it set flags on that step until the next PERIOD record.
void read_oc(Model& m, InputFile& in, OutputControl& oc) {
    oc.present = true;
    m.listing().line(" OUTPUT CONTROL INPUT READ FROM " + in.name());
    // Period 0 marks that no step has been selected yet; real periods start at 1.
    std::pair<int, int> current{0, 0};
    bool first = true;
    while (!in.at_end()) {
        std::string rec = in.next("output control");
        if (!rec.empty() && rec[0] == '#') continue;
        Words w(in, rec);
        if (w.done()) continue;
        std::string a = w.upper_word("output control word");
        // A first word that does not start with a letter means the numeric form. The cast is
        // needed because isalpha has undefined behaviour for negative char values.
        if (first && !std::isalpha(static_cast<unsigned char>(a[0])))
            in.error("numeric output control is not supported: use the word form (PERIOD, STEP, PRINT, SAVE)");
        first = false;
        if (a == "PERIOD") {
            long kper = w.integer("period");
            if (w.upper_word("STEP") != "STEP") in.error("PERIOD must be followed by STEP");
            long kstp = w.integer("step");
            if (kper < 1 || kstp < 1) in.error("PERIOD and STEP must be at least 1");
            current = {int(kper), int(kstp)};
            // Creates an entry even if no PRINT or SAVE record follows, and resets the flags if
            // the same step was named before.
            oc.steps[current] = OutputFlags{};
        } else if (a == "HEAD" || a == "DRAWDOWN" || a == "IBOUND") {
            // Of these format and unit records only HEAD SAVE UNIT has a value that is kept; for
            // the rest, two words are read and what follows on the record is left alone.
            std::string b = w.upper_word("PRINT or SAVE");
            std::string c = w.upper_word("FORMAT or UNIT");
            if (a == "HEAD" && b == "SAVE" && c == "UNIT") oc.head_unit = int(w.integer("head save unit"));
        } else if (a == "COMPACT") {
            oc.compact = true;
        } else if (a == "PRINT" || a == "SAVE") {
            if (current.first == 0) in.error(a + " before the first PERIOD STEP record");
            std::string what = w.upper_word("HEAD, DRAWDOWN, BUDGET or IBOUND");
            auto& f = oc.steps[current];
            if (what == "HEAD") (a == "PRINT" ? f.print_head : f.save_head) = true;
            else if (what == "BUDGET") (a == "PRINT" ? f.print_budget : f.save_budget) = true;
            else if (what != "DRAWDOWN" && what != "IBOUND") in.error("\"" + what + "\" cannot be printed or saved");
        } else {
            in.error("\"" + a + "\" is not an output-control word");
        }
    }
}

OutputFlags OutputControl::at(int kper, int kstp, int nstp) const {
    if (!present) {
        // Without output control: heads and budget at the end of every period.
        OutputFlags f;
        f.print_head = f.print_budget = kstp == nstp;
        return f;
    }
    // Flags apply to the named step alone and are not carried forward, so a step without an entry
    // gets no output.
    auto it = steps.find({kper, kstp});
    return it == steps.end() ? OutputFlags{} : it->second;
}

// The steps form a geometric series that adds up to perlen. With perlen 70, nstp 3 and tsmult 2
// the first step is 70 * 1 / (8 - 1) = 10, and the steps are 10, 20 and 40.
double step_length(double perlen, int nstp, double tsmult, int kstp) {
    // A multiplier of exactly 1 needs its own branch, because the series formula would become 0 /
    // 0.
    double first = tsmult == 1.0 ? perlen / nstp : perlen * (tsmult - 1.0) / (std::pow(tsmult, nstp) - 1.0);
    double delt = first;
    for (int k = 1; k < kstp; ++k) delt *= tsmult;
    return delt;
}

}  // namespace rivula::groundwater
