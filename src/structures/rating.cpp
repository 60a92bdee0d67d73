/*
 * Finds a structure's discharge from its data lines and delays it through a long culvert. The
 * curve sums power-law terms, the table interpolates between rows, and both return area and
 * celerity for long culverts, which the caller hands to long_culvert_route. The discharge factor
 * in StructureState must be up to date before either method runs. State outlives a call:
 * replacement coefficients overwrite the originals, the revised table grows, and the routing
 * starts from the stored previous inflow and outflow.
 */
#include "structures/rating.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/records/records.h"

namespace rivula::structures {

namespace {

constexpr int WARNINGS_UNIT = 669;  // "HYDRAULIC STRUCTURE_RUNTIME WARNINGS.OUT"
constexpr int REVTABLE_PAIRS = 500;
constexpr float FULL_FACTOR = 0.999f;
constexpr float LOWEST_RECORDED_FACTOR = 0.5f;
constexpr float BYPASS_FACTOR = 0.02f;
constexpr float SMALL_AREA_STEP = 0.01f;
constexpr float SMALL_CELERITY = 0.01f;

// The line after `j` is a replacement of line j when it carries the flag.
bool replaced_by_next(const StructureState& hs, int s, int j) {
    // The column check comes first, so the last line is never tested against a column that does
    // not exist.
    return static_cast<std::size_t>(j + 1) <= hs.HYDSTR_REPL_FLAG.cols() && hs.HYDSTR_REPL_FLAG(s, j + 1) == 1;
}

// Copies over the coefficients in place, so the original curve is gone; repeating the call writes
// the same values. The area coefficients matter only for long culverts.
void take_replacement(StructureState& hs, int s, int j, int r, bool long_culvert) {
    hs.HYDSTR_QCOEF(s, j) = hs.HYDSTR_REPL_QCOEF(s, r);
    hs.HYDSTR_QEXP(s, j) = hs.HYDSTR_REPL_QEXP(s, r);
    if (long_culvert) {
        hs.HYDSTR_ACOEF(s, j) = hs.HYDSTR_REPL_ACOEF(s, r);
        hs.HYDSTR_AEXP(s, j) = hs.HYDSTR_REPL_AEXP(s, r);
    }
}

// Discharge reduced by the factor, with the bypass mark of a joining structure.
double reduced(StructureState& hs, int s, double q) {
    // With the switch at 0 or below, neither the factor nor the bypass mark applies. Otherwise 100
    // at factor 0.75 gives 75.
    if (hs.INOUTCONT(s) <= 0) return q;
    const float f = hs.HYDSTR_Q_FACTOR(s);
    if (hs.HYDSTR_BYPASS_SWITCH(s) == 1 && f <= BYPASS_FACTOR) hs.HYDSTR_BYPASSED(s) = 1;
    return q * f;
}

void stage_warning(Model& m, int s) {
    auto& hs = m.structures;
    // The flag has no structure index: the first structure to exceed its table uses up the warning
    // for all of them.
    if (hs.HYDSTR_WARN_MAXSTAGE != 0) return;
    hs.HYDSTR_WARN_MAXSTAGE = 1;
    static const records::Layout layout(
        R"(( 2X "WARNING: THE RATING TABLE OR RATING CURVE FOR " A15 " HYDRAULIC STRUCTURE ELEMENT: " I9 2X "HAS A COMPUTED HEADWATER DEPTH THAT EXCEEDED THE MAXIMUM STAGE LISTED FOR THE ASSIGNED RATING TABLE" ))");
    if (auto* f = m.files.file(WARNINGS_UNIT)) {
        const std::string_view name = hs.HYDSTR_NAME(s);
        f->write(layout, {records::Value(name.substr(0, std::min<std::size_t>(15, name.size()))),
                          records::Value(static_cast<long long>(hs.HYDSTR_INFLOW_NODE(s)))});
    }
}

// Records (head, q) in the revised table unless a recorded depth lies within
// the half step of it.
void record_revised_pair(Model& m, int s, double head, double q) {
    auto& hs = m.structures;
    const float f = hs.HYDSTR_Q_FACTOR(s);
    int& count = hs.HYDSTR_REVTABLE_COUNT(s);
    // A pair is kept only for a factor above 0.5 and below 0.999, a head above the minimum depth
    // and fewer than 500 stored pairs.
    if (!(f < FULL_FACTOR) || count > REVTABLE_PAIRS - 1 || !(head > m.driver.HYDRAULIC_DEPTH_MIN) ||
        !(f > LOWEST_RECORDED_FACTOR))
        return;
    const double half = hs.HYDSTR_TABLE_HALFSTEP(s);
    for (int k = 1; k <= count; ++k) {
        const double r = hs.HYDSTR_REVTABLE_DEPTH(s, k);
        // With a half step of 0.25 a recorded depth of 2.0 covers 1.75 to 2.25, so a head of 2.1
        // is skipped and 2.3 is added. The first discharge recorded for a depth stands.
        if (r - half <= head && head <= r + half) return;
    }
    ++count;
    hs.HYDSTR_REVTABLE_DEPTH(s, count) = static_cast<float>(head);
    hs.HYDSTR_REVTABLE_Q(s, count) = static_cast<float>(q);
    // One pair alone does not mark the table as revised; it takes a second.
    if (count > 1) hs.HYDSTR_REVTABLE_FLAG(s) = 1;
}

}  // namespace

RatingResult rating_curve(StructureState& hs, int s, double head) {
    RatingResult r;
    const bool long_culvert = hs.HYDSTR_LONG_CULVERT(s) == 1;
    // A structure without a factor entry counts as unreduced.
    const float f = hs.HYDSTR_Q_FACTOR.holds(s) ? hs.HYDSTR_Q_FACTOR(s) : 1.0f;
    const int lines = hs.HYDSTR_NLINES(s);
    const int columns = static_cast<int>(hs.HYDSTR_QCOEF.cols());
    double h = head;
    double q = 0.0;
    double area = 0.0;
    int previous = 0;  // the last rating line taken (replacement lines are not lines of the sum)
    int taken = 0;
    // Replacement lines occupy columns but are not counted in taken, so the loop may run past
    // column number lines to reach every rating line.
    for (int j = 1; j <= columns && taken < lines; ++j) {
        if (hs.HYDSTR_REPL_FLAG(s, j) == 1) continue;
        ++taken;
        if (!(hs.HYDSTR_QCOEF(s, j) > 0.0f)) break;
        if (previous > 0) {
            const double range = hs.HYDSTR_DEPTH(s, previous);
            previous = j;
            if (h <= range) continue;
            h -= range;
        }
        previous = j;
        // Compares the remaining depth, not the original head, and must precede the reading of a
        // and b so that the new coefficients count in this call.
        if (replaced_by_next(hs, s, j) && h > hs.HYDSTR_REPL_DEPTH(s)) take_replacement(hs, s, j, j + 1, long_culvert);
        const double a = hs.HYDSTR_QCOEF(s, j);
        const double b = hs.HYDSTR_QEXP(s, j);
        const float term = static_cast<float>(a * std::pow(h, b));
        q += term;
        if (hs.INOUTCONT(s) > 0) q *= f;
        if (long_culvert) {
            const double d = hs.HYDSTR_AEXP(s, j);
            area += static_cast<float>(hs.HYDSTR_ACOEF(s, j) * std::pow(h, d));
            r.area = static_cast<float>(area);
            // For Q = a h^b and A = c h^d the slope dQ/dA is (b/d) Q/A. With b = 1.5, d = 1, q =
            // 20 and area 10 the celerity is 3.
            r.celerity = (area > 0.0 && d > 0.0) ? static_cast<float>((b / d) * q / area) : 0.0f;
        }
    }
    r.discharge = q;
    r.depth = h;
    return r;
}

RatingResult rating_table(Model& m, int s, double head) {
    auto& hs = m.structures;
    RatingResult r;
    r.depth = head;
    const int n = hs.HYDSTR_NLINES(s);
    // One row gives no interval to interpolate in, so the discharge stays 0.
    if (n < 2) return r;
    const bool long_culvert = hs.HYDSTR_LONG_CULVERT(s) == 1;
    const auto D = [&](int k) { return static_cast<double>(hs.HYDSTR_DEPTH(s, k)); };
    const auto Q = [&](int k) { return static_cast<double>(hs.HYDSTR_TABLE_Q(s, k)); };
    const auto A = [&](int k) { return static_cast<double>(hs.ATABLE(s, k)); };
    for (int k = 2; k <= n; ++k) {
        if (k == n && head >= D(n)) {
            stage_warning(m, s);
            r.discharge = reduced(hs, s, Q(n));
            if (long_culvert) {
                r.area = static_cast<float>(A(n));
                // There is no further row to take a slope from, so the celerity is 1.5 times the
                // mean velocity of the reduced discharge.
                r.celerity = A(n) > 0.0 ? static_cast<float>(1.5 * r.discharge / A(n)) : 0.0f;
            }
            return r;
        }
        // The first row at or above the head closes the interval, which requires depths in
        // ascending order.
        if (head <= D(k)) {
            const double step = D(k) - D(k - 1);
            // Rows (1, 10) and (2, 30) at head 1.5 give share 0.5 and discharge 20. Two rows of
            // equal depth give share 1, the upper row, and avoid a division by zero.
            const double share = step > 0.0 ? (head - D(k - 1)) / step : 1.0;
            r.discharge = reduced(hs, s, Q(k - 1) + share * (Q(k) - Q(k - 1)));
            record_revised_pair(m, s, head, r.discharge);
            if (long_culvert) {
                r.area = static_cast<float>(A(k - 1) + share * (A(k) - A(k - 1)));
                const double da = A(k) - A(k - 1);
                // The celerity is the slope dQ/dA between the rows: discharge 10 to 30 over area 5
                // to 10 gives 4. For a nearly constant area that slope would blow up, so the
                // velocity of the upper row is used.
                if (da < SMALL_AREA_STEP)
                    r.celerity = A(k) > 0.0 ? static_cast<float>(Q(k) / A(k)) : 0.0f;
                else
                    r.celerity = static_cast<float>((Q(k) - Q(k - 1)) / da);
            }
            return r;
        }
    }
    // Only a head that compares false with everything, a NaN, gets here; it yields no discharge.
    return r;
}

void long_culvert_route(Model& m, int s, double inflow, float celerity, float area, double dt) {
    auto& hs = m.structures;
    const float c = celerity;
    // The share of the culvert length a wave covers in one step. CLENGTH(s) is a divisor and must
    // not be 0.
    const float courant = static_cast<float>(c * dt / hs.CLENGTH(s));
    const int in = hs.HYDSTR_INFLOW_NODE(s);
    const int out = hs.HYDSTR_OUTFLOW_NODE(s);
    const float drop = static_cast<float>(std::fabs(m.grid.CELL_ELEV(in) - m.grid.CELL_ELEV(out)));
    // A small celerity or a level culvert has no defined diffusion number: D = 1.
    float diffusion = 1.0f;
    const float width = hs.CDIAMETER(s);
    if (!(c < SMALL_CELERITY) && drop > 0.0f && width > 0.0f)
        diffusion = static_cast<float>(inflow / (width * c * drop));
    const float C = courant;
    const float D = diffusion;
    // The three weights add up to 1, so a steady flow passes unchanged. With C = 1 and D = 1 each
    // is 1/3.
    const float c0 = (C + D - 1.0f) / (C + D + 1.0f);
    const float c1 = (1.0f + C - D) / (1.0f + C + D);
    const float c2 = (1.0f - C + D) / (1.0f + C + D);
    // The previous values are only read here, so a repeated call within a step starts from the
    // same state.
    const double ip = hs.HYDSTR_LC_INFLOW_PREV(s);
    const double op = hs.HYDSTR_LC_OUTFLOW_PREV(s);
    double o = std::max(0.0, static_cast<double>(c1) * ip + static_cast<double>(c2) * op +
                                 static_cast<double>(c0) * inflow);
    // The outflow may not exceed both the inflow and the previous outflow: with inflow 4, previous
    // 5 and a computed 6, it becomes 4.
    if (o > inflow && o > op) o = inflow;
    hs.HYDSTR_LC_OUTFLOW(s) = o;
    hs.HYDSTR_LC_AREA(s) = area;
    // Volume gained by the culvert in this step, negative while it drains: dt = 10, inflow 5 and
    // outflow 3 store 20.
    hs.HYDSTR_LC_DVOL(s) = dt * (inflow - o);
}

}  // namespace rivula::structures
