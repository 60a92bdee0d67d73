#include "levee/building_collapse.h"

#include <algorithm>
#include <array>

#include "common/directions.h"
#include "floodplain/floodplain.h"
#include "model/model.h"

namespace rivula::levee {

namespace {

using records::Layout;
using records::Value;

constexpr int COLLAPSE_OUT_UNIT = 288;
constexpr float FEET_PER_METRE = 3.281f;
constexpr float FREE_SHARE_MIN = 0.01f;     // a cell with at most this share free is not tested as p
constexpr float FREE_SHARE_MAX = 0.9499f;   // nor one with this share free or more
constexpr float FREE_SHARE_NEIGHBOUR = 0.99f;
constexpr float VELOCITY_MIN = 0.1f;
constexpr float FLOOR_FT_S = 5.0f;          // curves 1 and 2: no collapse at or below 5 ft/s
constexpr float FLOOR_M_S = 2.0f;           // curves 3 and 4: no collapse at or below 2 m/s
constexpr float OPEN_GROUND_N = 0.15f;
constexpr float N_ADJUST_OFF = -98.0f;
constexpr float OCTAGON_SIDE = 0.4142136f;  // side of the octagon inscribed in a unit square

// Coefficients c0..c6 of the four collapse curves (velocity to depth).
constexpr std::array<std::array<float, 7>, 4> CURVES = {{
    {2.505644f, -0.0012531f, 0.00321609f, -0.0000556f, 0.0000081f, 0.0f, 0.0f},
    {6.00853f, -0.07387822f, -0.01304891f, 0.00146526f, -0.00023395f, 0.00001324f, 0.00000023f},
    {2.7129f, 0.2344f, -0.4705f, 0.124f, -0.0133f, 0.0005f, 0.0f},
    {9.074052f, -5.617871f, 1.853122f, -0.3527541f, 0.038734376f, -0.00227361f, 0.0000551383f},
}};

const Layout& heading() {
    static const Layout l(
        R"L(( 2X "THE BUILDINGS IN THE FOLLOWING GRID ELEMENTS HAVE COLLAPSED DURING THE FLOODING BASED ON THE COMBINED VELOCITY AND DEPTH" / 2X "GRID ELEMENT" 5X "TIME (HRS)" 5X "VELOCITY (FPS OR MPS)" 5X "DEPTH (FT OR M)" 5X "MINIMUM COLLAPSE DEPTH (FT OR M) BASED ON THE VELOCITY" ))L");
    return l;
}

const Layout& row() {
    static const Layout l("( 3X, I9, 5X, F10.3, 10X, F10.3, 13X, F10.3, 25X, F10.3 )");
    return l;
}

double polynomial(const std::array<float, 7>& c, double w) {
    double sum = 0.0;
    double power = 1.0;
    for (float ci : c) {
        sum += static_cast<double>(ci) * power;
        power *= w;
    }
    return sum;
}

}  // namespace

CollapseDepth collapse_depth(int type, double v, bool metric) {
    CollapseDepth r;
    if (type < 1 || type > 4) return r;
    const bool feet_curve = type <= 2;
    const auto ft = static_cast<double>(FEET_PER_METRE);
    if (feet_curve) {
        r.w = metric ? v * ft : v;
    } else {
        r.w = metric ? v : v / ft;
    }
    const float floor = feet_curve ? FLOOR_FT_S : FLOOR_M_S;
    if (r.w <= static_cast<double>(floor)) return r;
    const double P = polynomial(CURVES[static_cast<std::size_t>(type - 1)], r.w);
    double D = 0.0;
    if (feet_curve) {
        D = metric ? P / ft : P;
    } else {
        D = metric ? P : P * ft;
    }
    r.tested = true;
    r.D = std::max(0.0, D);
    return r;
}

// The curve of `type` at p's velocity v; the slots of p keep the evaluation.
// A type without curve compares with what p's depth slot holds.
void BuildingCollapse::evaluate(int p, int type, double v, double& D, bool& tested) const {
    auto& lv = m_.levee;
    if (type > 4) {
        D = std::max(0.0, lv.BUILDING_COLLAPSE_DEPTH(p));
        tested = true;
        return;
    }
    const CollapseDepth c = collapse_depth(type, v, m_.units.metric());
    lv.BUILDING_COLLAPSE_VELOCITY(p) = c.w;
    tested = c.tested;
    if (!tested) return;
    lv.BUILDING_COLLAPSE_DEPTH(p) = c.D;
    D = c.D;
}

void BuildingCollapse::write_row(int cell, double velocity, double depth, double D) {
    auto& lv = m_.levee;
    if (lv.BUILDING_COLLAPSE_OPEN == 0) {
        m_.files.open(COLLAPSE_OUT_UNIT, "BUILDING_COLLAPSE.OUT", records::OpenMode::replace);
        if (auto* f = m_.files.file(COLLAPSE_OUT_UNIT)) f->write(heading(), {});
        lv.BUILDING_COLLAPSE_OPEN = 1;
    }
    if (auto* f = m_.files.file(COLLAPSE_OUT_UNIT)) {
        f->write(row(), {Value(static_cast<long long>(cell)), Value(m_.clock.TIME), Value(velocity), Value(depth),
                         Value(D)});
    }
}

// The building of `cell` is gone: full area with the same water volume, free
// fraction 1, at least open-ground roughness. The row names the cell with the
// flow of p that brought it down.
void BuildingCollapse::collapse(int cell, int p, double depth_p, double D) {
    auto& fp = m_.floodplain;
    m_.levee.BUILDING_COLLAPSED(cell) = 1;
    write_row(cell, fp.OVR_OUTFLOW_VELOCITY(p), depth_p, D);
    const float size = m_.grid.CELL_SIZE;
    const auto area = static_cast<double>(size * size);
    fp.OVR_DEPTH(cell) = fp.OVR_DEPTH(cell) * fp.OVR_SURFACE_AREA(cell) / area;
    fp.OVR_SURFACE_AREA(cell) = area;
    forget_quiet_cell(fp, cell);
    fp.OVR_FREE_AREA_FRACTION(cell) = 1.0;
    if (m_.control.MANNING_N_ADJUST > N_ADJUST_OFF) {
        fp.OVR_MANNING_N(cell) = std::max(fp.OVR_MANNING_N(cell), static_cast<double>(OPEN_GROUND_N));
    }
}

// Side k of `cell` unobstructed; the interface across it takes the narrower
// of its two sides again, as the routing set it up.
void BuildingCollapse::open_side(int cell, int k) {
    auto& fp = m_.floodplain;
    fp.WRF(cell, k) = 1.0;
    fp.OVR_FLOW_WIDTH_DIR(cell, k) = static_cast<double>(OCTAGON_SIDE * m_.grid.CELL_SIZE);
    const int nb = m_.grid.NEIGHBOR(cell, k);
    if (nb == 0 || fp.OVR_IFACE_OF_SIDE.rows() < static_cast<std::size_t>(cell)) return;
    const int iface = fp.OVR_IFACE_OF_SIDE(cell, k);
    if (!fp.OVR_IFACE_WIDTH.holds(iface)) return;
    fp.OVR_IFACE_WIDTH(iface) =
        std::min(fp.OVR_FLOW_WIDTH_DIR(cell, k), fp.OVR_FLOW_WIDTH_DIR(nb, opposite_direction(k)));
}

void BuildingCollapse::SMASHBUILDING(int p, int q) {
    auto& lv = m_.levee;
    auto& fp = m_.floodplain;
    const double v = fp.OVR_OUTFLOW_VELOCITY(p);
    const bool fast = v > static_cast<double>(VELOCITY_MIN);

    // Test A: the building of p, with p's own flow.
    const double share = fp.OVR_FREE_AREA_FRACTION(p);
    if (lv.BUILDING_COLLAPSE_TYPE(p) >= 1 && lv.BUILDING_COLLAPSED(p) == 0 &&
        share > static_cast<double>(FREE_SHARE_MIN) && share < static_cast<double>(FREE_SHARE_MAX) && fast) {
        double D = 0.0;
        bool tested = false;
        evaluate(p, lv.BUILDING_COLLAPSE_TYPE(p), v, D, tested);
        if (tested && D < fp.OVR_DEPTH(p)) {
            collapse(p, p, fp.OVR_DEPTH(p), D);
            for (int k = 1; k <= DIRECTION_COUNT; ++k) open_side(p, k);
        }
    }

    // Test B: the building of the neighbour q, with the flow of p.
    if (q == 0 || lv.BUILDING_COLLAPSE_TYPE(q) < 1 ||
        fp.OVR_FREE_AREA_FRACTION(q) > static_cast<double>(FREE_SHARE_NEIGHBOUR) || lv.BUILDING_COLLAPSED(q) != 0 ||
        !fast) {
        return;
    }
    double D = 0.0;
    bool tested = false;
    evaluate(p, lv.BUILDING_COLLAPSE_TYPE(q), v, D, tested);
    if (!tested || !(D < fp.OVR_DEPTH(p))) return;
    collapse(q, p, fp.OVR_DEPTH(p), D);
    for (int k = 1; k <= DIRECTION_COUNT; ++k) {
        const int E = m_.grid.NEIGHBOR(q, k);
        if (E == 0) continue;
        open_side(q, k);
        open_side(E, opposite_direction(k));
    }
}

}  // namespace rivula::levee
