// BRIDGE_CPRIME: the base discharge coefficient of a bridge in free-surface
// flow and its adjustment factors for the Froude number, the wingwalls, the
// flow angle, the abutment depth and slope and the piers, each interpolated in
// the coefficient tables unless the bridge records give it, then bounded.
//
// Key lists are searched as rising intervals entry(k-1) <= v < entry(k) (closed
// at both ends for the pier-area columns), the first interval found is used. A
// two-way lookup interpolates the two bracketing rows in the column key, then
// between them in the row key. The decimal thresholds are single-precision
// values, as the tables were drawn with them.
#include <algorithm>

#include "structures/bridge.h"

namespace rivula::structures {

namespace {

// Interval of v among keys 1..n, searched from entry `first` (the interval ends
// at entries first..n): the k with key(k-1) <= v < key(k) (<= with closed); 0 none.
template <class Key>
int interval(const Key& key, int first, int n, double v, bool closed = false) {
    // The search starts at 2 at the earliest because entry k - 1 is read, so a list of fewer than
    // two keys gives 0. With keys 0.1, 0.2, 0.3 the value 0.2 gives 3, or 2 when closed, as the
    // first hit wins. The value 0.3 gives 0 unless closed.
    for (int k = std::max(first, 2); k <= n; ++k) {
        const double lo = key(k - 1);
        const double hi = key(k);
        if (lo <= v && (closed ? v <= hi : v < hi)) return k;
    }
    return 0;
}

// Straight line through (k0, v0) and (k1, v1). For v = 0.35 between keys 0.3 and 0.4 with values
// 0.9 and 0.8 it gives 0.85. A half-open interval has k0 <= v < k1, which keeps the divisor above
// zero.
double linear(double v, double k0, double k1, double v0, double v1) {
    return v0 + (v - k0) / (k1 - k0) * (v1 - v0);
}

// Value of one row in the column key: linear within the column interval, 0 outside.
template <class Col, class Val>
double row_value(const Col& col, int ncols, const Val& value, double v, bool closed = false) {
    const int k = interval(col, 2, ncols, v, closed);
    if (k == 0) return 0.0;
    return linear(v, col(k - 1), col(k), value(k - 1), value(k));
}

// Two-way lookup; false when the row key lies in no row interval.
template <class Row, class Col, class Val>
bool two_way(const Row& row, int nrows, const Col& col, int ncols, const Val& value,
             double row_key, double col_key, double& out, bool closed_cols = false) {
    // Only the row key decides success. A column key outside the table makes both row values 0, so
    // the result is true with out = 0; a caller that must avoid this bounds its column key first.
    const int r = interval(row, 2, nrows, row_key);
    if (r == 0) return false;
    const double lo = row_value(col, ncols, [&](int c) { return value(r - 1, c); }, col_key, closed_cols);
    const double hi = row_value(col, ncols, [&](int c) { return value(r, c); }, col_key, closed_cols);
    out = linear(row_key, row(r - 1), row(r), lo, hi);
    return true;
}

constexpr double f32(float v) { return static_cast<double>(v); }

// A user value above 0.001 wins, and exactly 0.001f or a type of 0 or less keeps the stored
// coefficient. Otherwise M decides: 1.0 from M = 1 up, 0.67 below 0.3, and the C tables of the
// bridge's type between them.
double base_coefficient(const BridgeState& br, int b, double M) {
    // BRIDGE_CPRIME writes the result back to this entry, so when no table gives a value the
    // coefficient of the previous call stays.
    double c = br.BRIDGE_COEF_BASELINE(b);
    const float user = br.BRIDGE_USER_BASELINE(b);
    const int type = br.BRIDGE_TYPE(b);
    if (user > 0.001f) {
        c = user;
    } else if (user == 0.001f || type <= 0) {
        // the initial value stays
    } else if (M >= 1.0) {
        c = 1.0;
    } else if (M < f32(0.3f)) {
        c = 0.67;
    } else {
        const double lb = br.BRIDGE_LENGTH_RATIO(b);
        const auto rows = [&](int r) { return f32(br.BRIDGE_C_ROWS(r)); };
        for (int t = 1; t <= BRIDGE_C_TABLES; ++t) {
            if (br.BRIDGE_C_TYPE(t) != type) continue;
            const int nc = br.BRIDGE_C_NCOLS(t);
            // A table without columns must be skipped before cols(nc) is read, as the entries
            // count from 1.
            if (nc < 1) continue;
            const auto cols = [&](int k) { return f32(br.BRIDGE_C_COLS(t, k)); };
            const auto val = [&](int r, int k) { return f32(br.BRIDGE_C_VALUES(t, r, k)); };
            // The equal case belongs here: a ratio on the last column lies in no half-open
            // interval, and row_value would return 0 for it. From the last row key up, M takes the
            // last row's value unchanged.
            if (lb >= cols(nc)) {  // beyond the last length ratio: the last column alone
                if (M >= rows(BRIDGE_C_ROW_COUNT)) {
                    c = val(BRIDGE_C_ROW_COUNT, nc);
                    break;
                }
                if (const int r = interval(rows, 2, BRIDGE_C_ROW_COUNT, M); r != 0) {
                    c = linear(M, rows(r - 1), rows(r), val(r - 1, nc), val(r, nc));
                    break;
                }
            }
            double v = 0.0;
            if (two_way(rows, BRIDGE_C_ROW_COUNT, cols, nc, val, M, lb, v)) c = v;
        }
    }
    return std::min(c, 1.0);
}

// The stored value is only a start, replaced by the user value, by 1.1 outside 0.01 <= F < 0.8, or
// by the F curve.
double froude_coefficient(const BridgeState& br, int b, double F) {
    double c = br.BRIDGE_COEF_FROUDE(b);
    if (br.BRIDGE_USER_FROUDE(b) > 0.01f) {
        c = br.BRIDGE_USER_FROUDE(b);
    } else if (F < f32(0.01f) || F >= f32(0.8f)) {
        c = f32(1.1f);
    } else {
        const auto cols = [&](int k) { return f32(br.BRIDGE_F_COLS(k)); };
        if (const int k = interval(cols, 2, BRIDGE_F_COL_COUNT, F); k != 0) {
            c = linear(F, cols(k - 1), cols(k), br.BRIDGE_F_VALUES(k - 1), br.BRIDGE_F_VALUES(k));
        }
    }
    // The test is strict, so the 1.1 set above passes unchanged, while anything larger falls back
    // to 1.0 and not to 1.1: a user value of 1.5 gives 1.0.
    return c > f32(1.1f) ? 1.0 : c;
}

// M is a reference because the table branch may raise it for the factors computed afterwards. A
// user value or an angle up to 30 leaves M untouched.
double wingwall_coefficient(const BridgeState& br, int b, double& M) {
    double c = br.BRIDGE_COEF_WINGWALL(b);
    if (br.BRIDGE_USER_WINGWALL(b) > 0.01f) {
        c = br.BRIDGE_USER_WINGWALL(b);
    } else if (br.BRIDGE_WINGWALL_ANGLE(b) <= 30.0f) {
        c = 1.0;
    } else {
        // The raised M stays in the caller's inputs: with M = 0.1 the abutment depth and pier
        // factors then work with 0.2.
        if (M <= f32(0.2f)) M = f32(0.2f);
        if (M >= f32(0.9f)) {
            c = 1.0;
        } else {
            const auto rows = [&](int r) { return f32(br.BRIDGE_W_ROWS(r)); };
            const auto cols = [&](int k) { return f32(br.BRIDGE_W_COLS(k)); };
            const auto val = [&](int r, int k) { return f32(br.BRIDGE_W_VALUES(r, k)); };
            double v = 0.0;
            // The angle is the row key and M the column key here, whereas the C, P, Y and J
            // lookups use M for the rows.
            if (two_way(rows, BRIDGE_W_ROW_COUNT, cols, BRIDGE_W_COL_COUNT, val, br.BRIDGE_WINGWALL_ANGLE(b), M, v)) c = v;
        }
    }
    return std::min(c, f32(1.2f));
}

double flow_angle_coefficient(const BridgeState& br, int b, double M) {
    double c = br.BRIDGE_COEF_FLOW_ANGLE(b);
    const double angle = br.BRIDGE_FLOW_ANGLE(b);
    if (br.BRIDGE_USER_FLOW_ANGLE(b) > 0.01f) {
        c = br.BRIDGE_USER_FLOW_ANGLE(b);
    } else if (angle < 1.0 || M < f32(0.25f)) {
        c = 1.0;
    } else {
        const auto rows = [&](int r) { return f32(br.BRIDGE_P_ROWS(r)); };
        const auto cols = [&](int k) { return f32(br.BRIDGE_P_COLS(k)); };
        // M above 1 is looked up as 1, so the factor no longer changes with M beyond that point.
        const double row_key = std::min(M, 1.0);
        // An angle outside the columns takes the nearest column.
        const double col_key = std::clamp(angle, cols(1), cols(BRIDGE_P_COL_COUNT));
        for (int t = 1; t <= BRIDGE_P_TABLES; ++t) {
            if (br.BRIDGE_P_TYPE(t) != br.BRIDGE_TYPE(b)) continue;
            const auto val = [&](int r, int k) { return f32(br.BRIDGE_P_VALUES(t, r, k)); };
            double v = 0.0;
            // The column search is closed because the clamp can put the angle exactly on the last
            // column, where a half-open search finds nothing and the factor would become 0.
            if (two_way(rows, BRIDGE_P_ROW_COUNT, cols, BRIDGE_P_COL_COUNT, val, row_key, col_key, v, true)) c = v;
        }
    }
    return std::min(c, 1.0);
}

// Without a user value only types 2 and 3 are computed; other types keep the stored factor, capped
// at 1.
double abutment_depth_coefficient(const BridgeState& br, int b, double M, double& ratio) {
    double c = br.BRIDGE_COEF_ABUT_DEPTH(b);
    const int type = br.BRIDGE_TYPE(b);
    if (br.BRIDGE_USER_ABUT_DEPTH(b) > 0.01f) {
        c = br.BRIDGE_USER_ABUT_DEPTH(b);
    } else if (type == 2 || type == 3) {
        if (M > 1.0 || ratio > f32(0.17f)) {
            c = 1.0;
        } else {
            // The ratio is raised in place, so the caller sees 0.03 after a smaller input.
            // Together with the test for 0.17 above, this keeps the column key from 0.03 to 0.17.
            if (ratio < f32(0.03f)) ratio = f32(0.03f);
            const auto rows = [&](int r) { return f32(br.BRIDGE_Y_ROWS(r)); };
            const auto cols = [&](int k) { return f32(br.BRIDGE_Y_COLS(k)); };
            for (int t = 1; t <= BRIDGE_Y_TABLES; ++t) {
                if (br.BRIDGE_Y_TYPE(t) != type) continue;
                const auto val = [&](int r, int k) { return f32(br.BRIDGE_Y_VALUES(t, r, k)); };
                double v = 0.0;
                if (two_way(rows, BRIDGE_Y_ROW_COUNT, cols, BRIDGE_Y_COL_COUNT, val, M, ratio, v)) c = v;
            }
        }
    }
    return std::min(c, 1.0);
}

// The fixed 1.12 for a length ratio from 0.5 and x above 0.16 is tested before the type, so it
// holds for every type. The X tables serve only types 4 to 6.
double abutment_slope_coefficient(const BridgeState& br, int b, float x) {
    double c = br.BRIDGE_COEF_ABUT_SLOPE(b);
    const int type = br.BRIDGE_TYPE(b);
    const double lb = br.BRIDGE_LENGTH_RATIO(b);
    if (br.BRIDGE_USER_ABUT_SLOPE(b) > 0.01f) {
        c = br.BRIDGE_USER_ABUT_SLOPE(b);
    } else if (lb >= 0.5 && x > 0.16f) {
        c = f32(1.12f);
    } else if (type >= 4 && type <= 6) {
        // Long bridges with a small x still reach the tables: a length ratio of 0.8 with x = 0.1
        // is looked up at 0.5.
        const double col_key = std::min(lb, 0.5);
        const auto cols = [&](int k) { return f32(br.BRIDGE_X_COLS(k)); };
        for (int t = 1; t <= BRIDGE_X_TABLES; ++t) {
            if (br.BRIDGE_X_TYPE(t) != type) continue;
            const auto rows = [&](int r) { return f32(br.BRIDGE_X_ROWS(t, r)); };
            const auto val = [&](int r, int k) { return f32(br.BRIDGE_X_VALUES(t, r, k)); };
            double v = 0.0;
            // The row count belongs to the table, since X tables differ in length; rows past it
            // must not enter the search.
            if (two_way(rows, br.BRIDGE_X_NROWS(t), cols, BRIDGE_X_COL_COUNT, val, x, col_key, v)) c = v;
        }
    }
    return std::min(c, f32(1.2f));
}

// Two lookups in a chain: the J table turns M and the length ratio into J, then the K table turns
// J and j into the factor.
double pier_coefficient(const BridgeState& br, int b, double M, float& j, bool shallow) {
    double c = br.BRIDGE_COEF_PIER(b);
    // The cap comes before any branch and changes the caller's j, even when a user value is taken.
    if (j > 0.2f) j = 0.2f;
    if (br.BRIDGE_USER_PIER(b) > 0.01f) {
        c = br.BRIDGE_USER_PIER(b);
    } else if (shallow || br.BRIDGE_PIER_WIDTH(b) < 0.01f) {
        c = 1.0;
    } else {
        const auto jrows = [&](int r) { return f32(br.BRIDGE_J_ROWS(r)); };
        const auto jcols = [&](int k) { return f32(br.BRIDGE_J_COLS(k)); };
        const auto jval = [&](int r, int k) { return f32(br.BRIDGE_J_VALUES(r, k)); };
        double J = 0.0;
        if (!two_way(jrows, BRIDGE_J_ROW_COUNT, jcols, BRIDGE_J_COL_COUNT, jval, std::min(M, f32(0.79f)),
                     std::min(static_cast<double>(br.BRIDGE_LENGTH_RATIO(b)), 2.0), J)) {
            J = 0.0;
        }
        if (J >= 1.0 && j < 0.02f) {
            c = 1.0;
        } else {
            const auto krows = [&](int r) { return f32(br.BRIDGE_K_ROWS(r)); };
            const auto kcols = [&](int k) { return f32(br.BRIDGE_K_COLS(k)); };
            const auto kval = [&](int r, int k) { return f32(br.BRIDGE_K_VALUES(r, k)); };
            double v = 0.0;
            // J below 0.7 is looked up as 0.7. The closed column search lets a j capped at 0.2
            // match a last column of that same value.
            if (two_way(krows, BRIDGE_K_ROW_COUNT, kcols, BRIDGE_K_COL_COUNT, kval, std::max(f32(0.7f), J), j, v,
                        true)) {
                c = v;
            }
        }
    }
    c = std::min(c, 1.0);
    // A factor under 0.05 counts as no adjustment. This also catches the 0 of a lookup whose
    // column key lies outside the table, which becomes 1.0.
    return c < f32(0.05f) ? 1.0 : c;
}

}  // namespace

void BRIDGE_CPRIME(BridgeState& br, int b, CprimeInputs& in) {
    br.BRIDGE_COEF_BASELINE(b) = base_coefficient(br, b, in.M);
    br.BRIDGE_COEF_FROUDE(b) = froude_coefficient(br, b, in.F);
    br.BRIDGE_COEF_WINGWALL(b) = wingwall_coefficient(br, b, in.M);
    br.BRIDGE_COEF_FLOW_ANGLE(b) = flow_angle_coefficient(br, b, in.M);
    br.BRIDGE_COEF_ABUT_DEPTH(b) = abutment_depth_coefficient(br, b, in.M, in.abut_ratio);
    br.BRIDGE_COEF_ABUT_SLOPE(b) = abutment_slope_coefficient(br, b, in.x);
    br.BRIDGE_COEF_PIER(b) = pier_coefficient(br, b, in.M, in.j, in.shallow);
}

}  // namespace rivula::structures
