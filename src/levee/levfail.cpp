#include "levee/levfail.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/directions.h"
#include "levee/levee_failure_reports.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

constexpr float DIAGONAL_FACTOR = 1.41421f;
constexpr float DURATION_MIN = 0.01f;       // hours: a shorter duration fails at once
constexpr double SMALL_WIDTH = 0.01;        // ft or m
constexpr double SMALL_Q = 0.01;            // cfs or cms: a smaller breach discharge does not widen the breach
constexpr double SMALL_AREA = 0.001;        // ft2 or m2
constexpr float WIDENING_V_ENGLISH = 3.0f;  // ft/s: a slower breach flow stops the widening
constexpr float WIDENING_V_METRIC = 1.0f;   // m/s

// One side of one step: the two water surfaces and depths.
struct SideWater {
    double WL = 0.0, WN = 0.0;  // water surfaces of the levee cell and the neighbour
    double DL = 0.0, DN = 0.0;  // their depths
};

SideWater side_water(const Model& m, int g, int n) {
    const auto& fp = m.floodplain;
    SideWater s;
    s.WL = fp.OVR_DEPTH(g) + m.grid.CELL_ELEV(g);
    s.WN = fp.OVR_DEPTH(n) + m.grid.CELL_ELEV(n);
    s.DL = s.WL - m.grid.CELL_ELEV(g);
    s.DN = s.WN - m.grid.CELL_ELEV(n);
    return s;
}

double centre_distance(const Model& m, int d) {
    const auto size = static_cast<double>(m.grid.CELL_SIZE);
    return d <= 4 ? size : static_cast<double>(DIAGONAL_FACTOR) * size;
}

// The side's failure test: true when it fails in this step.
bool fails_now(Model& m, int l, int d, const SideWater& s) {
    auto& lv = m.levee;
    const double E = lv.LEVEE_BREACH_ELEV(l, d);
    const float T = lv.LEVEE_FAIL_DURATION(l, d);
    const bool levee_higher = s.WL > E && s.WL > s.WN && s.DL > s.DN;
    const bool neighbour_higher = s.WN > E && s.WN > s.WL && s.DN > s.DL;
    const bool condition = levee_higher || neighbour_higher;
    if (lv.LEVEE_FAIL_DIR(l, d) > 0 && E >= 0.0 && T <= 0.0f) return condition;
    if (E > 0.0 && T > DURATION_MIN) {
        if (!condition) return false;
        float& first = lv.LEVEE_FAIL_EXCEED_TIME(l, d);
        if (first == 0.0f) {
            first = static_cast<float>(m.clock.TIME);  // the first exceedance; never reset
            return false;
        }
        const double elapsed = m.clock.TIME - static_cast<double>(first);
        return elapsed > static_cast<double>(std::fabs(T));
    }
    if (E > 0.0) return condition;
    return false;
}

// The failure test of every standing prescribed side.
void failure_tests(Model& m) {
    auto& lv = m.levee;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (g < 1) continue;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (lv.LEVEE_SIDE_FAILED(l, d) >= 1 || lv.LEVEE_SIDE(l, d) != 1) continue;
            const int n = m.grid.NEIGHBOR(g, d);
            if (n == 0) continue;  // a side at the grid edge has no water across it and never fails
            const SideWater s = side_water(m, g, n);
            if (!fails_now(m, l, d, s)) continue;
            mark_side_failed(m, l, d);
            // a breach is known by the grid element where it started
            if (lv.LEVEE_FAIL_ELEMENT < 0 || lv.LEVEE_FAIL_GRID(l) == 0) lv.LEVEE_FAIL_GRID(l) = g;
            const bool instantaneous = lv.LEVEE_FAIL_VRATE(l, d) <= 0.0f;
            report_failure_opening(m, instantaneous);
            if (instantaneous) report_collapse(m, l, d, std::max(s.WL, s.WN));
        }
    }
}

// Collapse or lowering of a failed side.
void lower_breach(Model& m, int l, int d, const SideWater& s) {
    auto& lv = m.levee;
    const int g = lv.LEVEE_GRID(l);
    if (lv.LEVEE_FAIL_DIR(l, d) > 0 && lv.LEVEE_FAIL_VRATE(l, d) <= 0.0f && lv.LEVEE_SIDE_COLLAPSED(l, d) == 0) {
        lv.LEVEE_BREACH_ELEV(l, d) = static_cast<double>(lv.LEVEE_BREACH_BASE_ELEV(l, d));
        const auto max_width = static_cast<double>(lv.LEVEE_BREACH_MAX_WIDTH(l, d));
        lv.LEVEE_BREACH_WIDTH(l, d) = max_width > SMALL_WIDTH ? max_width : m.floodplain.OVR_FLOW_WIDTH_DIR(g, d);
        lv.LEVEE_SIDE_COLLAPSED(l, d) = 1;
        lv.LEVEE_SIDE_STANDING(l, d) = 0;
    }
    double& E = lv.LEVEE_BREACH_ELEV(l, d);
    const auto base = static_cast<double>(lv.LEVEE_BREACH_BASE_ELEV(l, d));
    if (lv.LEVEE_FAIL_VRATE(l, d) > 0.0f && E > base && lv.LEVEE_SIDE_STANDING(l, d) == 1) {
        const double lowered = E - static_cast<double>(lv.LEVEE_FAIL_VRATE(l, d)) * m.clock.DT / 3600.0;
        if (lowered > base) {
            E = lowered;
        } else {
            lv.LEVEE_BREACH_FORCE(l, d) = static_cast<float>(
                breach_force(s.WL, s.WN, lowered, centre_distance(m, d), m.units.WATER_UNIT_WEIGHT,
                             static_cast<double>(lv.LEVEE_BREACH_FORCE(l, d))));
            E = base;
            lv.LEVEE_BREACH_AT_BASE(l, d) = 1;
        }
    }
}

// Widening of a failed side.
void widen_breach(Model& m, int l, int d, const SideWater& s) {
    auto& lv = m.levee;
    double& W = lv.LEVEE_BREACH_WIDTH(l, d);
    const auto max_width = static_cast<double>(lv.LEVEE_BREACH_MAX_WIDTH(l, d));
    if (lv.LEVEE_BREACH_WIDTH_DONE(l, d) != 0 || !(lv.LEVEE_FAIL_HRATE(l, d) > 0.0f) || !(max_width > W)) return;
    if (lv.LEVEE_FAIL_SIDE_LENGTH(l, d) < SMALL_WIDTH) lv.LEVEE_FAIL_SIDE_LENGTH(l, d) = lv.LEVEE_SIDE_LENGTH(l, d);
    const double total_q = lv.LEVEE_BREACH_TOTAL_Q(l, d);
    if (lv.LEVEE_BREACH_AT_BASE(l, d) == 1) {
        const double E = lv.LEVEE_BREACH_ELEV(l, d);
        const double h = s.WL > s.WN ? s.WL - E : (s.WN > s.WL ? s.WN - E : 0.0);
        const double force = breach_force(s.WL, s.WN, E, centre_distance(m, d), m.units.WATER_UNIT_WEIGHT, 0.0);
        const double area = h * W;
        const double v = area > SMALL_AREA ? total_q / area : 0.0;
        // a base force of 0 (equal water surfaces as the bottom reached the base) leaves the input rate
        const auto stored = static_cast<double>(lv.LEVEE_BREACH_FORCE(l, d));
        const double ratio = stored > 0.0 ? std::min(1.0, force / stored) : 1.0;
        lv.LEVEE_FAIL_HRATE(l, d) = static_cast<float>(ratio * static_cast<double>(lv.LEVEE_FAIL_HRATE_INPUT(l, d)));
        const float v_min = m.units.metric() ? WIDENING_V_METRIC : WIDENING_V_ENGLISH;
        if (v < static_cast<double>(v_min)) lv.LEVEE_FAIL_HRATE(l, d) = 0.0f;
    }
    const double step = total_q < SMALL_Q ? 0.0 : static_cast<double>(lv.LEVEE_FAIL_HRATE(l, d)) * m.clock.DT / 3600.0;
    if (W + step <= max_width) {
        W += step;
        lv.LEVEE_BREACH_WIDTH_STEP(l) = step;
    } else {
        lv.LEVEE_BREACH_WIDTH_STEP(l) = max_width - W;
        W = max_width;
    }
    lv.LEVEE_BREACH_WIDTH_LAST(l) = W;
}

// The breach flow widths grow with the breaches, never past the side's flow width.
void breach_flow_widths(Model& m) {
    auto& lv = m.levee;
    for (int j = 1; j <= lv.LEVEE_COUNT; ++j) {
        const int grid = lv.LEVEE_GRID(j);
        if (grid < 1) continue;
        for (int k = 1; k <= DIRECTION_COUNT; ++k) {
            if (!(lv.LEVEE_SIDE_FAILED(j, k) > 0) || lv.LEVEE_BREACH_WIDTH_DONE(j, k) != 0) continue;
            double w = lv.LEVEE_BREACH_FLOW_WIDTH(j, k);
            const double s = m.floodplain.OVR_FLOW_WIDTH_DIR(grid, k);
            if (!(s > w && static_cast<double>(lv.LEVEE_BREACH_MAX_WIDTH(j, k)) >= lv.LEVEE_BREACH_WIDTH(j, k))) continue;
            const int g = lv.LEVEE_FAIL_GRID(j);
            if (g == 0) {
                w += lv.LEVEE_BREACH_WIDTH_STEP(j);
            } else if (g > 0) {
                const int e = lv.LEVEE_OF_CELL(g);
                if (e < 1 || lv.LEVEE_FAILED_SIDE_COUNT(e) < 2.0f) {
                    w += lv.LEVEE_BREACH_WIDTH_STEP(j);
                } else {
                    w += 0.5 * lv.LEVEE_BREACH_WIDTH_STEP(e);
                }
            }
            lv.LEVEE_BREACH_FLOW_WIDTH(j, k) = std::min(s, w);
        }
    }
}

// ---- carrying a breach along the levee

struct Candidates {
    int cell_dir = 0;              // 0: the end's own element; else the neighbour of its cell in this direction
    std::array<int, 3> sides{};    // sides tried, 0 = none
};

// The candidate groups for an end at side m, tried in order.
std::array<Candidates, 4> candidate_groups(int side) {
    switch (side) {
    case 1: return {{{0, {1, 5, 8}}, {1, {3, 6, 7}}, {}, {}}};
    case 2: return {{{0, {2, 5, 6}}, {2, {4, 7, 8}}, {}, {}}};
    case 3: return {{{0, {3, 6, 7}}, {3, {1, 5, 8}}, {}, {}}};
    case 4: return {{{0, {4, 7, 8}}, {4, {2, 5, 6}}, {}, {}}};
    case 5: return {{{0, {5, 1, 2}}, {5, {7, 0, 0}}, {1, {3, 6, 0}}, {2, {4, 8, 0}}}};
    case 6: return {{{0, {6, 2, 3}}, {6, {8, 0, 0}}, {2, {4, 7, 0}}, {3, {1, 5, 0}}}};
    case 7: return {{{0, {7, 3, 4}}, {7, {5, 0, 0}}, {3, {1, 8, 0}}, {4, {2, 6, 0}}}};
    case 8: return {{{0, {8, 4, 1}}, {8, {6, 0, 0}}, {1, {3, 7, 0}}, {4, {2, 5, 0}}}};
    default: return {};
    }
}

bool available(const Model& m, int X, int k) {
    const auto& lv = m.levee;
    if (X < 1 || k < 1) return false;
    const int g = lv.LEVEE_GRID(X);
    // a side at the grid edge never fails, also not by a carried breach
    return lv.LEVEE_SIDE(X, k) == 1 && lv.LEVEE_SIDE_FAILED(X, k) == 0 && m.grid.NEIGHBOR(g, k) != 0;
}

// ---- the levee elements of each breach, chained per breach

// The chain key of a breach started at grid element g: the levee element of g.
int breach_chain_key(const Model& m, int g) {
    const auto& lv = m.levee;
    return g > 0 && lv.LEVEE_OF_CELL.holds(g) ? lv.LEVEE_OF_CELL(g) : 0;
}

bool chains_sized(const LeveeState& lv) {
    return lv.LEVEE_COUNT > 0 && lv.BREACH_MEMBER_FIRST.holds(lv.LEVEE_COUNT) &&
           lv.BREACH_MEMBER_KEY.holds(lv.LEVEE_COUNT);
}

void unchain(LeveeState& lv, int l) {
    const int key = lv.BREACH_MEMBER_KEY(l);
    if (key == 0) return;
    const int prev = lv.BREACH_MEMBER_PREV(l);
    const int next = lv.BREACH_MEMBER_NEXT(l);
    if (prev != 0) {
        lv.BREACH_MEMBER_NEXT(prev) = next;
    } else {
        lv.BREACH_MEMBER_FIRST(key) = next;
    }
    if (next != 0) lv.BREACH_MEMBER_PREV(next) = prev;
    lv.BREACH_MEMBER_KEY(l) = 0;
    lv.BREACH_MEMBER_PREV(l) = 0;
    lv.BREACH_MEMBER_NEXT(l) = 0;
}

void chain(LeveeState& lv, int l, int key) {
    const int first = lv.BREACH_MEMBER_FIRST(key);
    lv.BREACH_MEMBER_NEXT(l) = first;
    lv.BREACH_MEMBER_PREV(l) = 0;
    if (first != 0) lv.BREACH_MEMBER_PREV(first) = l;
    lv.BREACH_MEMBER_FIRST(key) = l;
    lv.BREACH_MEMBER_KEY(l) = key;
}

// Element X joins the breach started at grid element g (its chain follows while chained).
void join_breach(Model& m, int X, int g) {
    auto& lv = m.levee;
    lv.LEVEE_FAIL_GRID(X) = g;
    if (lv.BREACH_MEMBERS_CHAINED == 0) return;
    const int key = breach_chain_key(m, g);
    if (lv.BREACH_MEMBER_KEY(X) == key) return;
    unchain(lv, X);
    if (key > 0) chain(lv, X, key);
}

// What breach (b, a) hands to each of its failed sides in one step.
struct BreachShare {
    int origin = 0;         // grid element where the breach started
    bool width_done = false;
    bool fallen = false;
    float count = 0.0f;     // sides the breach spreads over
    double last = 0.0;      // divisor of the discharge share
    double total_q = 0.0;
    double width = 0.0;
    double elev = 0.0;      // breach bottom
};

void share_with_side(LeveeState& lv, const BreachShare& s, int i, int j) {
    if (lv.LEVEE_SIDE_FAILED(i, j) != 1 || lv.LEVEE_FAIL_GRID(i) != s.origin) return;
    if (s.width_done) lv.LEVEE_BREACH_WIDTH_DONE(i, j) = 1;
    if (s.fallen) lv.LEVEE_SIDE_STANDING(i, j) = 0;
    if (!(s.count > 0.0f)) return;
    if (s.count < 2.0f) {
        lv.BREACH_Q(i, j) = s.total_q;
    } else if (s.width > 0.0 && s.last > 0.0) {
        lv.BREACH_Q(i, j) = s.total_q * lv.LEVEE_BREACH_FLOW_WIDTH(i, j) / s.last;
    }
    lv.LEVEE_BREACH_ELEV(i, j) = s.elev;
}

// One end of breach (b, a) takes the next unfailed levee side, when there is one.
void extend_end(Model& m, int b, int a, int e) {
    auto& lv = m.levee;
    if (lv.BREACH_EXT_END_ELEMENT(b, e) == 0) {
        lv.BREACH_EXT_END_ELEMENT(b, e) = b;
        lv.BREACH_EXT_END_SIDE(b, e) = a;
        return;
    }
    const int l = lv.BREACH_EXT_END_ELEMENT(b, e);
    const int o = lv.LEVEE_GRID(l);
    for (const Candidates& c : candidate_groups(lv.BREACH_EXT_END_SIDE(b, e))) {
        int X = l;
        if (c.cell_dir != 0) {
            const int cell = m.grid.NEIGHBOR(o, c.cell_dir);
            X = cell > 0 ? lv.LEVEE_OF_CELL(cell) : 0;
        }
        for (int k : c.sides) {
            if (!available(m, X, k)) continue;
            lv.BREACH_EXT_END_ELEMENT(b, e) = X;
            lv.BREACH_EXT_END_SIDE(b, e) = k;
            lv.LEVEE_FAIL_SIDE_LENGTH(b, a) += static_cast<float>(m.floodplain.OVR_FLOW_WIDTH_DIR(lv.LEVEE_GRID(X), k));
            lv.BREACH_EXT_COUNT(b, a) += 1.0f;
            mark_side_failed(m, X, k);
            lv.LEVEE_BREACH_ELEV(X, k) = lv.LEVEE_BREACH_ELEV(b, a);
            join_breach(m, X, lv.LEVEE_GRID(b));
            return;
        }
    }
}

}  // namespace

double breach_force(double WL, double WN, double E, double dist, double gamma, double unchanged) {
    if (WL > WN) return (WL - E) * gamma * (WL - WN) / dist;
    if (WN > WL) return (WN - WL) / dist * gamma * (WN - E);
    return unchanged;
}

void mark_side_failed(Model& m, int l, int d) {
    auto& lv = m.levee;
    lv.LEVEE_SIDE_FAILED(l, d) = 1;
    if (lv.LEVEE_FAILED_SIDES.holds(lv.LEVEE_FAILED_SIDE_TOTAL + 1)) {
        lv.LEVEE_FAILED_SIDES(++lv.LEVEE_FAILED_SIDE_TOTAL) = (l - 1) * DIRECTION_COUNT + d;
    }
}

void LEVFAIL(Model& m) {
    auto& lv = m.levee;
    failure_tests(m);
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        const int g = lv.LEVEE_GRID(l);
        if (g < 1) continue;
        for (int d = 1; d <= DIRECTION_COUNT; ++d) {
            if (lv.LEVEE_SIDE_FAILED(l, d) < 1) continue;
            const int n = m.grid.NEIGHBOR(g, d);
            const SideWater s = n != 0 ? side_water(m, g, n) : SideWater{};
            lower_breach(m, l, d, s);
            widen_breach(m, l, d, s);
        }
    }
    breach_flow_widths(m);
}

void chain_breach_members(Model& m) {
    auto& lv = m.levee;
    if (!chains_sized(lv)) return;
    lv.BREACH_MEMBER_FIRST.fill(0);
    for (int l = lv.LEVEE_COUNT; l >= 1; --l) {  // each chain in element order
        lv.BREACH_MEMBER_KEY(l) = 0;
        lv.BREACH_MEMBER_PREV(l) = 0;
        lv.BREACH_MEMBER_NEXT(l) = 0;
        const int key = breach_chain_key(m, lv.LEVEE_FAIL_GRID(l));
        if (key > 0) chain(lv, l, key);
    }
    lv.BREACH_MEMBERS_CHAINED = 1;
}

void LEVEXTENDFAIL(Model& m, int b, int a) {
    auto& lv = m.levee;
    // called on its own, the breach chains are formed here and given up after
    const bool own_chains = lv.BREACH_MEMBERS_CHAINED == 0;
    if (own_chains) chain_breach_members(m);
    if (lv.LEVEE_BREACH_WIDTH(b, a) > static_cast<double>(lv.LEVEE_FAIL_SIDE_LENGTH(b, a))) {
        extend_end(m, b, a, 1);
        extend_end(m, b, a, 2);
    }
    // the failed sides of this breach (those whose breach started at b's grid element)
    BreachShare s;
    s.origin = lv.LEVEE_GRID(b);
    s.width_done = lv.LEVEE_BREACH_WIDTH(b, a) >= static_cast<double>(lv.LEVEE_BREACH_MAX_WIDTH(b, a));
    s.fallen = lv.LEVEE_SIDE_STANDING(b, a) == 0;
    s.count = lv.BREACH_EXT_COUNT(b, a);
    lv.LEVEE_FAILED_SIDE_COUNT(b) = s.count;
    // divide by the width of the last widening step when there was one, else by the breach width
    s.last = lv.LEVEE_BREACH_WIDTH_LAST(b) > 0.0 ? lv.LEVEE_BREACH_WIDTH_LAST(b) : lv.LEVEE_BREACH_WIDTH(b, a);
    s.total_q = lv.LEVEE_BREACH_TOTAL_Q(b, a);
    s.width = lv.LEVEE_BREACH_WIDTH(b, a);
    s.elev = lv.LEVEE_BREACH_ELEV(b, a);
    const int key = breach_chain_key(m, s.origin);
    if (lv.BREACH_MEMBERS_CHAINED == 1 && key > 0) {
        // each side takes its share from the breach alone: the order of the sides plays no part
        for (int i = lv.BREACH_MEMBER_FIRST(key); i != 0; i = lv.BREACH_MEMBER_NEXT(i)) {
            for (int j = 1; j <= DIRECTION_COUNT; ++j) share_with_side(lv, s, i, j);
        }
    } else {
        for (int k = 1; k <= lv.LEVEE_FAILED_SIDE_TOTAL; ++k) {
            const int code = lv.LEVEE_FAILED_SIDES(k);
            const int i = (code - 1) / DIRECTION_COUNT + 1;
            share_with_side(lv, s, i, code - (i - 1) * DIRECTION_COUNT);
        }
    }
    if (own_chains) lv.BREACH_MEMBERS_CHAINED = 0;
}

}  // namespace rivula::levee
