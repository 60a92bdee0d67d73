// The layered flow packages LPF and UPW: input, conductances, storage and the
// flow budget (storage, constant head, cell-face flows).
#include <algorithm>
#include <cmath>

#include "platform/groundwater_model/model_state.h"

namespace rivula::groundwater {

namespace {

// Integers of one item per layer, free format over as many records as it takes.
std::vector<long> layer_values(InputFile& in, int nlay, const char* what) {
    // Values beyond the last layer are left unread on their record, so the next item must start on
    // a new one.
    std::vector<long> v;
    while (int(v.size()) < nlay) {
        Words w(in, in.next(what));
        while (int(v.size()) < nlay && !w.done()) v.push_back(w.integer(what));
    }
    return v;
}

void check_not_negative(const InputFile& in, std::span<const double> v, const std::string& what, int layer) {
    // Zero is accepted: a cell with zero conductivity simply gets no conductance across its faces.
    for (double x : v)
        if (x < 0) in.error(what + " of layer " + std::to_string(layer) + " has the negative value " + std::to_string(x));
}

}  // namespace

// Reads the layer flags, then the property arrays layer by layer. Which arrays are expected
// depends on the flags and on the stress periods in d, so the order and the conditions of the
// reads must match the input exactly.
void read_flow(Model& m, InputFile& in, const Discretisation& d, bool upw, FlowPackage& f) {
    const char* name = upw ? "UPW" : "LPF";
    f.upw = upw;
    m.listing().line(std::string(" ") + (upw ? "UPSTREAM WEIGHTING" : "LAYER PROPERTY") + " FLOW PACKAGE INPUT READ FROM " + in.name());
    Words w(in, in.next_data("the first record of the flow package", &m.listing()));
    f.cb_unit = int(w.integer(upw ? "IUPWCB" : "ILPFCB"));
    f.hdry = w.real("HDRY");
    long np = w.integer(upw ? "NPUPW" : "NPLPF");
    if (np != 0) in.error(std::string("parameters (") + (upw ? "NPUPW " : "NPLPF ") + std::to_string(np) + ") are not supported");
    if (upw) {
        // IPHDRY is optional and its value is not used, but it has to be read so that the loop
        // below does not see it as an option.
        if (!w.done()) w.integer("IPHDRY");
    }
    while (!w.done()) {
        std::string opt = w.upper_word("option");
        // These two LPF options are accepted without effect. Other words, and any word at this
        // point for UPW, are errors.
        if (!upw && (opt == "NOVFC" || opt == "NOPARCHECK")) continue;
        in.error(std::string("the ") + name + " option " + opt + " is not supported");
    }
    int nlay = d.nlay;
    auto laytyp = layer_values(in, nlay, "LAYTYP");
    auto layavg = layer_values(in, nlay, "LAYAVG");
    std::vector<double> chani;
    while (int(chani.size()) < nlay) {
        Words cw(in, in.next("CHANI"));
        while (int(chani.size()) < nlay && !cw.done()) chani.push_back(cw.real("CHANI"));
    }
    auto layvka = layer_values(in, nlay, "LAYVKA");
    auto laywet = layer_values(in, nlay, "LAYWET");
    f.laytyp.assign(nlay, 0);
    for (int k = 0; k < nlay; ++k) {
        std::string lay = " for layer " + std::to_string(k + 1);
        if (laytyp[k] < 0) in.error("LAYTYP " + std::to_string(laytyp[k]) + lay + " (starting thickness) is not supported");
        if (layavg[k] != 0) in.error("LAYAVG " + std::to_string(layavg[k]) + lay + " is not supported (harmonic mean, 0, only)");
        if (laywet[k] != 0) in.error("LAYWET " + std::to_string(laywet[k]) + lay + ": rewetting is not supported (LAYWET must be 0)");
        // Any positive LAYTYP becomes 1, so a layer is either confined (0) or convertible (1) from
        // here on.
        f.laytyp[k] = laytyp[k] != 0 ? 1 : 0;
    }
    // Storage arrays are present in the input if at least one period is transient. Reading them
    // for a purely steady model would consume the arrays of the next item.
    bool transient = std::find(d.steady.begin(), d.steady.end(), false) != d.steady.end();
    std::size_t nrc = std::size_t(d.nrow) * d.ncol, n = nrc * nlay;
    f.hk.assign(n, 0);
    f.hani.assign(n, 1);
    f.vk.assign(n, 0);
    f.ss.assign(n, 0);
    f.sy.assign(n, 0);
    auto ctx = m.arrays(in);
    for (int k = 0; k < nlay; ++k) {
        auto layer = [&](std::vector<double>& v) { return std::span<double>(v.data() + k * nrc, nrc); };
        read_real_array(ctx, "HYD. COND. ALONG ROWS", d.nrow, d.ncol, layer(f.hk));
        check_not_negative(in, layer(f.hk), "HK", k + 1);
        // A positive CHANI is one ratio for the whole layer and no array follows; zero or a
        // negative value means that an array with a ratio per cell comes next.
        if (chani[k] <= 0) read_real_array(ctx, "HORIZ. ANI. (COL./ROW)", d.nrow, d.ncol, layer(f.hani));
        else std::fill(layer(f.hani).begin(), layer(f.hani).end(), chani[k]);
        check_not_negative(in, layer(f.hani), "HANI", k + 1);
        read_real_array(ctx, layvka[k] == 0 ? "VERTICAL HYD. COND." : "HORIZ. TO VERTICAL ANI.", d.nrow, d.ncol,
                        layer(f.vk));
        check_not_negative(in, layer(f.vk), "VKA", k + 1);
        // With a nonzero LAYVKA the array holds the ratio of horizontal to vertical conductivity
        // and is converted in place: HK 10 with ratio 5 gives 2. A ratio of 0 becomes conductivity
        // 0, which avoids the division and closes the cell vertically. HK must already be read.
        if (layvka[k] != 0)
            for (std::size_t c = 0; c < nrc; ++c) {
                double& v = f.vk[k * nrc + c];
                v = v > 0 ? f.hk[k * nrc + c] / v : 0;
            }
        if (transient) {
            read_real_array(ctx, "SPECIFIC STORAGE", d.nrow, d.ncol, layer(f.ss));
            check_not_negative(in, layer(f.ss), "Ss", k + 1);
            if (f.laytyp[k] != 0) {
                read_real_array(ctx, "SPECIFIC YIELD", d.nrow, d.ncol, layer(f.sy));
                check_not_negative(in, layer(f.sy), "Sy", k + 1);
            }
        }
    }
    f.cr.assign(n, 0);
    f.cc.assign(n, 0);
    f.cv.assign(n, 0);
}

namespace {

// Turns a 0-based cell index into geometry. Cells run along columns, then rows, then layers, so n
// % ncol is the column and (n / ncol) % nrow the row. It keeps a reference, so the discretisation
// must outlive it.
struct CellGeometry {
    const Discretisation& d;
    std::size_t nrc;
    double top(std::size_t n) const { return d.cell_top(n, nrc); }
    double bot(std::size_t n) const { return d.botm[n]; }
    double area(std::size_t n) const { return d.delr[n % d.ncol] * d.delc[(n / d.ncol) % d.nrow]; }
};

// Saturated thickness used for horizontal flow.
double saturated(const CellGeometry& g, const FlowPackage& f, const std::vector<double>& h, std::size_t n) {
    // Confined cells use their full thickness. In convertible cells the head is capped at the top,
    // and the lower limit depends on the package: UPW keeps a fraction of the full thickness so
    // that a cell still conducts when its head is below the bottom, while LPF goes down to 0.
    double thick = g.top(n) - g.bot(n);
    if (!f.convertible(n, g.nrc)) return thick;
    double b = std::min(h[n], g.top(n)) - g.bot(n);
    if (f.upw) return std::max(b, f.thickfact * thick);
    return std::max(b, 0.0);
}

// Conductance between cells a and b along one direction: width across the
// flow, lengths la and lb of the two cells along it, conductivities ka, kb.
double face_conductance(const CellGeometry& g, const FlowPackage& f, const std::vector<double>& h, std::size_t a,
                        std::size_t b, double width, double la, double lb, double ka, double kb) {
    if (f.upw) {
        if (ka <= 0 || kb <= 0) return 0;
        // Distance-weighted harmonic mean, already divided by the spacing: with both
        // conductivities 2 and both lengths 10 it is 2 * 4 / 40 = 0.2, that is 2 over the 10
        // between cell centres.
        double k = 2.0 * ka * kb / (ka * lb + kb * la);
        // The thickness comes from the cell with the higher head, where the water flows from. A
        // dewatered cell can thus still receive water from a neighbour.
        std::size_t up = h[a] >= h[b] ? a : b;
        return width * k * saturated(g, f, h, up);
    }
    double ta = ka * saturated(g, f, h, a), tb = kb * saturated(g, f, h, b);
    // A dry or impermeable cell on either side closes the face; this also prevents 0 / 0 when both
    // sides are zero.
    if (ta <= 0 || tb <= 0) return 0;
    return 2.0 * width * ta * tb / (ta * lb + tb * la);
}

// Stored volume of a cell at head h (up to a constant) and its slope.
double stored(const CellGeometry& g, const FlowPackage& f, std::size_t n, double h) {
    double a = g.area(n), top = g.top(n), thick = top - g.bot(n);
    double sc1 = f.ss[n] * thick * a;
    if (!f.convertible(n, g.nrc)) return sc1 * h;
    double sc2 = f.sy[n] * a;
    // Above the top the cell stores by compression, below it by drainage, and the two branches
    // meet at the top. With area 100, top 10, thickness 10, Ss 0.001 and Sy 0.2, a fall from 12 to
    // 9 goes from 200 + 2 to 180 and releases 22.
    return h >= top ? sc2 * top + sc1 * (h - top) : sc2 * h;
}

// Derivative of stored() with respect to the head. Its branches must switch at the same head as
// those of stored(), because formulate_flow combines the two.
double storage_slope(const CellGeometry& g, const FlowPackage& f, std::size_t n, double h) {
    double a = g.area(n), top = g.top(n);
    if (f.convertible(n, g.nrc) && h < top) return f.sy[n] * a;
    return f.ss[n] * (top - g.bot(n)) * a;
}

}  // namespace

void formulate_flow(const Discretisation& d, BasicState& bas, FlowPackage& f, bool transient, double delt,
                    Coefficients& coef) {
    CellGeometry g{d, std::size_t(d.nrow) * d.ncol};
    const auto& h = bas.hnew;
    const auto& ib = bas.ibound;
    std::size_t n_all = g.nrc * d.nlay;
    // Conductances are stored on the lower-numbered cell of a pair: cr towards the next column, cc
    // towards the next row, cv towards the layer below. They are reset first, so faces at the grid
    // edge and next to inactive cells stay 0, which flow_budget relies on.
    for (std::size_t n = 0; n < n_all; ++n) {
        int j = int(n % d.ncol), i = int((n / d.ncol) % d.nrow), k = int(n / g.nrc);
        f.cr[n] = f.cc[n] = f.cv[n] = 0;
        if (ib[n] == 0) continue;
        if (j + 1 < d.ncol && ib[n + 1] != 0)
            f.cr[n] = face_conductance(g, f, h, n, n + 1, d.delc[i], d.delr[j], d.delr[j + 1], f.hk[n], f.hk[n + 1]);
        if (i + 1 < d.nrow && ib[n + d.ncol] != 0) {
            std::size_t m = n + d.ncol;
            // Conductivity along columns is HK times the anisotropy ratio of each cell, whereas
            // the row direction above uses HK as it stands.
            f.cc[n] = face_conductance(g, f, h, n, m, d.delr[j], d.delc[i], d.delc[i + 1], f.hk[n] * f.hani[n],
                                       f.hk[m] * f.hani[m]);
        }
        if (k + 1 < d.nlay && ib[n + g.nrc] != 0) {
            std::size_t m = n + g.nrc;
            double ta = g.top(n) - g.bot(n), tb = g.top(m) - g.bot(m);
            // A convertible upper cell counts with its saturated thickness, while the lower cell
            // counts with its full thickness. The two half-cells act in series: thicknesses 10 and
            // 20 with conductivities 1 and 2 over area 100 give 100 / (5 + 5) = 10.
            if (f.convertible(n, g.nrc)) ta = std::max(saturated(g, f, h, n), 1e-30 * ta);
            if (f.vk[n] > 0 && f.vk[m] > 0)
                f.cv[n] = g.area(n) / (0.5 * ta / f.vk[n] + 0.5 * tb / f.vk[m]);
        }
    }
    if (!transient) return;
    for (std::size_t n = 0; n < n_all; ++n) {
        if (ib[n] <= 0) continue;
        // Storage is linearised around the current head, as stored(h) + s * (new head - h). The
        // slope part goes to hcof and the rest to rhs, so a step that crosses the cell top is
        // corrected over the iterations. Terms are added to coef, which must already be sized and
        // hold the starting values.
        double s = storage_slope(g, f, n, h[n]);
        coef.hcof[n] -= s / delt;
        coef.rhs[n] += (stored(g, f, n, h[n]) - s * h[n] - stored(g, f, n, bas.hold[n])) / delt;
    }
}

// Turns convertible cells whose head fell below the bottom into inactive ones, sets their head to
// HDRY and returns how many changed. UPW cells stay active because their thickness has a lower
// limit. Constant-head cells are not dried.
int dry_cells(const Discretisation& d, BasicState& bas, const FlowPackage& f) {
    if (f.upw) return 0;
    CellGeometry g{d, std::size_t(d.nrow) * d.ncol};
    int count = 0;
    for (std::size_t n = 0; n < bas.hnew.size(); ++n) {
        if (bas.ibound[n] > 0 && f.convertible(n, g.nrc) && bas.hnew[n] < g.bot(n)) {
            bas.ibound[n] = 0;
            bas.hnew[n] = f.hdry;
            ++count;
        }
    }
    return count;
}

// Uses the conductances left in f by the last formulate_flow call, so that call must come first.
// The flows are computed from these and the heads in bas.
void flow_budget(Model& m, const Discretisation& d, const BasicState& bas, const FlowPackage& f, bool transient,
                 double delt) {
    CellGeometry g{d, std::size_t(d.nrow) * d.ncol};
    const auto& h = bas.hnew;
    const auto& ib = bas.ibound;
    std::size_t n_all = h.size();
    bool save = f.cb_unit > 0 && m.icbcfl() > 0;
    std::vector<float> buf;
    if (save) buf.assign(n_all, 0.0f);

    double in = 0, out = 0;
    for (std::size_t n = 0; n < n_all; ++n) {
        // A steady period skips the cells but still books a STORAGE term of zero, and saves an
        // array of zeros if saving is on.
        if (ib[n] <= 0 || !transient) continue;
        // Water released from storage, as when the head falls, is positive and counts as flow into
        // the model.
        double q = (stored(g, f, n, bas.hold[n]) - stored(g, f, n, h[n])) / delt;
        (q >= 0 ? in : out) += std::abs(q);
        if (save) buf[n] = float(q);
    }
    m.book("STORAGE", in, out);
    if (save) m.save_budget_full(f.cb_unit, "         STORAGE", buf);

    // Net flow of every constant-head cell into the variable-head cells.
    in = out = 0;
    if (save) std::fill(buf.begin(), buf.end(), 0.0f);
    // Flow between two constant-head cells is left out, since it does not touch a cell whose head
    // is being solved for.
    auto flow_to = [&](std::size_t a, std::size_t b, double c) { return ib[b] > 0 ? c * (h[a] - h[b]) : 0.0; };
    for (std::size_t n = 0; n < n_all; ++n) {
        if (ib[n] >= 0) continue;
        int j = int(n % d.ncol), i = int((n / d.ncol) % d.nrow), k = int(n / g.nrc);
        double q = 0;
        if (j + 1 < d.ncol) q += flow_to(n, n + 1, f.cr[n]);
        // The face towards the previous column belongs to that neighbour, so its conductance is
        // read from n - 1; the previous row and the layer above work the same way. The faces are
        // summed before the split into in and out, so +5 and -2 at one cell book 3 in.
        if (j > 0) q += flow_to(n, n - 1, f.cr[n - 1]);
        if (i + 1 < d.nrow) q += flow_to(n, n + d.ncol, f.cc[n]);
        if (i > 0) q += flow_to(n, n - d.ncol, f.cc[n - d.ncol]);
        if (k + 1 < d.nlay) q += flow_to(n, n + g.nrc, f.cv[n]);
        if (k > 0) q += flow_to(n, n - g.nrc, f.cv[n - g.nrc]);
        (q >= 0 ? in : out) += std::abs(q);
        if (save) buf[n] = float(q);
    }
    m.book("CONSTANT HEAD", in, out);
    if (!save) return;
    m.save_budget_full(f.cb_unit, "   CONSTANT HEAD", buf);
    const char* labels[3] = {"FLOW RIGHT FACE ", "FLOW FRONT FACE ", "FLOW LOWER FACE "};
    const std::vector<double>* cond[3] = {&f.cr, &f.cc, &f.cv};
    std::size_t step[3] = {1, std::size_t(d.ncol), g.nrc};
    for (int dir = 0; dir < 3; ++dir) {
        for (std::size_t n = 0; n < n_all; ++n) {
            // The test on c also guards the index: at the grid edge the conductance is 0, so h[n +
            // step] is not read there, which for the last cells would lie beyond the array.
            double c = (*cond[dir])[n];
            buf[n] = c > 0 ? float(c * (h[n] - h[n + step[dir]])) : 0.0f;
        }
        m.save_budget_full(f.cb_unit, labels[dir], buf);
    }
}

}  // namespace rivula::groundwater
