// Conjugate gradients with a modified incomplete Cholesky preconditioner on
// the seven-point system of the variable-head cells. The factorisation and
// the triangular solves run in the natural cell order and every sum is formed
// serially, so results do not depend on the number of threads.
#include <algorithm>
#include <cmath>

#include "platform/groundwater_model/model_state.h"

namespace rivula::groundwater {

namespace {

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

}  // namespace

// Computes one pivot per active cell in ascending order, as each pivot needs those of the previous
// column, row and layer. Inactive cells keep 0.
void CgSolver::factor(const SystemMatrix& a, double relax) {
    std::size_t n_all = a.diag.size(), nc = a.ncol, nrc = std::size_t(a.ncol) * a.nrow;
    inv_diag_.assign(n_all, 0.0);
    std::vector<double>& d = inv_diag_;  // holds the pivots first, inverted at the end
    for (std::size_t n = 0; n < n_all; ++n) {
        if (!a.active[n]) continue;
        double v = a.diag[n];
        // Eliminates predecessor k, joined to n by c. Its two other forward couplings would create
        // fill outside the seven-point pattern, so relax moves that share to the diagonal. With
        // diag 4, c 1, others 1 and 0 and a pivot of 4, v becomes 3.5 for relax 1 and 3.75 for
        // relax 0. The early return also avoids dividing by the zero pivot of an inactive
        // neighbour, so couplings to inactive cells must be 0.
        auto pred = [&](std::size_t k, double c, double other1, double other2) {
            if (c == 0) return;
            v -= c * (c + relax * (other1 + other2)) / d[k];
        };
        if (n % nc > 0) pred(n - 1, a.cr[n - 1], a.cc[n - 1], a.cv[n - 1]);
        if ((n / nc) % a.nrow > 0) pred(n - nc, a.cc[n - nc], a.cr[n - nc], a.cv[n - nc]);
        if (n >= nrc) pred(n - nrc, a.cv[n - nrc], a.cr[n - nrc], a.cc[n - nrc]);
        // A pivot driven too small by the modification falls back to the diagonal.
        d[n] = v > 1e-8 * a.diag[n] ? v : a.diag[n];
    }
    // Inverting has to wait until here because the loop above divides by the plain pivots.
    for (std::size_t n = 0; n < n_all; ++n)
        if (a.active[n]) d[n] = 1.0 / d[n];
}

// Solves for z in two sweeps using the inverted pivots, so factor must have run on the same
// matrix. Couplings are added because the off-diagonals are their negatives.
void CgSolver::apply_preconditioner(const SystemMatrix& a, const std::vector<double>& r,
                                    std::vector<double>& z) const {
    std::size_t n_all = a.diag.size(), nc = a.ncol, nrc = std::size_t(a.ncol) * a.nrow;
    for (std::size_t n = 0; n < n_all; ++n) {
        if (!a.active[n]) { z[n] = 0; continue; }
        double s = r[n];
        if (n % nc > 0) s += a.cr[n - 1] * z[n - 1];
        if ((n / nc) % a.nrow > 0) s += a.cc[n - nc] * z[n - nc];
        if (n >= nrc) s += a.cv[n - nrc] * z[n - nrc];
        z[n] = s * inv_diag_[n];
    }
    // Runs backwards so that the next column, row and layer are already final when z is updated in
    // place.
    for (std::size_t n = n_all; n-- > 0;) {
        if (!a.active[n]) continue;
        double s = 0;
        if ((n + 1) % nc != 0) s += a.cr[n] * z[n + 1];
        if ((n / nc) % a.nrow + 1 < std::size_t(a.nrow)) s += a.cc[n] * z[n + nc];
        if (n + nrc < n_all) s += a.cv[n] * z[n + nrc];
        z[n] += s * inv_diag_[n];
    }
}

// Each pass writes only its own y[n], which lets the loop run in parallel; x and y must be
// different vectors.
void CgSolver::multiply(const SystemMatrix& a, const std::vector<double>& x, std::vector<double>& y) const {
    long n_all = long(a.diag.size()), nc = a.ncol, nrc = long(a.ncol) * a.nrow;
#pragma omp parallel for schedule(static) if (n_all > 50000)
    for (long n = 0; n < n_all; ++n) {
        if (!a.active[n]) { y[n] = 0; continue; }
        double v = a.diag[n] * x[n];
        if (n % nc > 0) v -= a.cr[n - 1] * x[n - 1];
        if ((n + 1) % nc != 0) v -= a.cr[n] * x[n + 1];
        if ((n / nc) % a.nrow > 0) v -= a.cc[n - nc] * x[n - nc];
        if ((n / nc) % a.nrow + 1 < a.nrow) v -= a.cc[n] * x[n + nc];
        if (n >= nrc) v -= a.cv[n - nrc] * x[n - nrc];
        if (n + nrc < n_all) v -= a.cv[n] * x[n + nrc];
        y[n] = v;
    }
}

// Starts from zero, so whatever x held is discarded and the first residual is b itself. Entries of
// b in inactive cells must be 0: multiply gives 0 there, so such a residual would never shrink.
SolveOutcome CgSolver::solve(const SystemMatrix& a, const std::vector<double>& b, std::vector<double>& x,
                             int max_iter, double hclose, double rclose, double relax) {
    std::size_t n_all = b.size();
    factor(a, relax);
    x.assign(n_all, 0.0);
    r_ = b;
    z_.assign(n_all, 0.0);
    q_.assign(n_all, 0.0);
    SolveOutcome out;
    auto max_abs = [](const std::vector<double>& v) {
        double m = 0;
        for (double e : v) m = std::max(m, std::abs(e));
        return m;
    };
    // A zero right-hand side is solved by x = 0 and reports 0 iterations.
    if (max_abs(r_) == 0) {
        out.converged = true;
        return out;
    }
    apply_preconditioner(a, r_, z_);
    p_ = z_;
    double rho = dot(r_, z_);
    for (int it = 1; it <= max_iter; ++it) {
        out.iterations = it;
        multiply(a, p_, q_);
        double pq = dot(p_, q_);
        // Written as a negation so that NaN also stops the loop; x keeps the last iterate and
        // converged stays false.
        if (!(pq > 0)) break;
        double alpha = rho / pq;
        double change = 0;
        for (std::size_t n = 0; n < n_all; ++n) {
            double dx = alpha * p_[n];
            x[n] += dx;
            r_[n] -= alpha * q_[n];
            change = std::max(change, std::abs(dx));
        }
        // Both the largest change of this iteration and the largest residual must meet their
        // limits.
        if (change <= hclose && max_abs(r_) <= rclose) {
            out.converged = true;
            break;
        }
        apply_preconditioner(a, r_, z_);
        double rho_new = dot(r_, z_);
        double beta = rho_new / rho;
        rho = rho_new;
        for (std::size_t n = 0; n < n_all; ++n) p_[n] = z_[n] + beta * p_[n];
    }
    return out;
}

}  // namespace rivula::groundwater
