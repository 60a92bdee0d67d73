// BRIDGE_SETUP, BRIDGE_XAREAREG and BRIDGE_XSECALCLC: the three sections of a
// bridge built from its surveyed points.
//
// - The upstream (approach) section runs between the highest points left and
//   right of its thalweg; its table depth is the higher bank above the thalweg.
// - The constricted section under the bridge uses the bridge bed and stops at the
//   lower of the low chord and the higher bank; its integration lowers the bed
//   points above the low chord to it.
// - The low-chord orifice is the opening below the deck: its boundaries are the
//   first points above the low chord on either side of the thalweg (or the
//   highest points when the bed stays below it); its wetted perimeter includes
//   the deck underside.
// Each section gets a depth table of 10 to 50 levels and its values at the table
// top, written to "BRIDGE_FLOW_GEOMETRY.OUT".
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/depth_levels.h"
#include "common/record_checks.h"
#include "structures/bridge.h"

namespace rivula::structures {

namespace {

using records::Layout;
using records::Value;

constexpr std::string_view BRIDGE_CODE = "2000";
constexpr float END_POINT_TOLERANCE = 0.001f;
constexpr float LEAST_WIDTH = 0.1f;

const Layout& title_layout(int kind) {
    static const Layout up(
        R"(( / 2X "UPSTREAM CROSS SECTION GEOMETRY FOR BRIDGE NO.: " 4X I9 / 16X "FLOW AREA" 2X "WETTED PERIMETER" 2X "TOP WIDTH" ))");
    static const Layout cn(
        R"(( / 2X "CONSTRICTED CROSS SECTION GEOMETRY FOR BRIDGE NO.: " 1X I9 / 16X "FLOW AREA" 2X "WETTED PERIMETER" 2X "TOP WIDTH" ))");
    static const Layout lc(
        R"(( / 2X "LOW CHORD ORIFICE GEOMETRY FOR BRIDGE NO.: " 9X I9 / 16X "FLOW AREA" 2X "WETTED PERIMETER" 2X "TOP WIDTH" ))");
    return kind == BRIDGE_KIND_UP ? up : kind == BRIDGE_KIND_CN ? cn : lc;
}
const Layout& data_layout() {
    static const Layout l("( 5X I7 3X F10.2 4X F10.2 5X F10.2 )");
    return l;
}
const Layout& no_thalweg_layout() {
    static const Layout l(
        R"(( / 2X "IN THE XSEC.DAT FILE - CROSS SECTION NUMBER: " 1X I9 " HAS NO THALWEG. THE THALWEG IS THE RIGHT OR LEFT BANK ELEVATION" ))");
    return l;
}
const Layout& no_width_layout(int kind) {
    static const Layout up(R"(( 2X "BRIDGE CROSS SECTION" I7 2X "HAS NO UPSTREAM CROSS SECTION WIDTH" ))");
    static const Layout cn(R"(( 2X "BRIDGE CROSS SECTION" I7 2X "HAS NO CONSTRICTED BRIDGE CROSS SECTION WIDTH" ))");
    static const Layout lc(R"(( 2X "BRIDGE CROSS SECTION" I7 2X "HAS NO LOW CHORD CROSS SECTION WIDTH" ))");
    return kind == BRIDGE_KIND_UP ? up : kind == BRIDGE_KIND_CN ? cn : lc;
}
const Layout& low_chord_layout() {
    static const Layout l(
        R"(( / 2X "BRIDGE" I7 2X "OF STRUCTURE" I7 ": THE LOW CHORD ELEVATION" F10.2 " IS NOT ABOVE THE BRIDGE THALWEG" F10.2 ))");
    return l;
}
const Layout& station_order_layout() {
    static const Layout l(
        R"(( 2X "X-DISTANCES ARE INAPPROPRIATE" 2X 2F12.2 2X "FOR CHANNEL CROSS SECTION: " I9 " IN THE BRIDGE_XSEC.DAT FILE" ))");
    return l;
}
const Layout& no_flow_depth_layout() {
    static const Layout l(R"(( 2X "THE MODEL WAS UNABLE TO COMPUTE THE FLOW DEPTH FOR CHANNEL GRID ELEMENT: " I9 ))");
    return l;
}

// Bed elevation of point i of the section of a kind.
float bed(const BridgeState& br, int kind, int b, int i) {
    return kind == BRIDGE_KIND_UP ? br.BRIDGE_XSEC_UP_ELEV(b, i) : br.BRIDGE_XSEC_CN_ELEV(b, i);
}

struct Banks {
    int thalweg = 1;
    float z0 = 0.0f;
    int left = 1;
    int right = 1;
    float top = 0.0f;
};

// Thalweg: the first lowest point.
void find_thalweg(const BridgeState& br, int kind, int b, int n, Banks& s) {
    s.thalweg = 1;
    s.z0 = bed(br, kind, b, 1);
    for (int i = 1; i <= n; ++i) {
        if (bed(br, kind, b, i) < s.z0) {
            s.z0 = bed(br, kind, b, i);
            s.thalweg = i;
        }
    }
}

// Banks: the first of the highest points left and right of the thalweg.
void find_banks(const BridgeState& br, int kind, int b, int n, Banks& s) {
    float zl = s.z0;
    s.left = 1;
    for (int i = 1; i <= s.thalweg; ++i) {
        if (bed(br, kind, b, i) > zl) {
            zl = bed(br, kind, b, i);
            s.left = i;
        }
    }
    float zr = s.z0;
    s.right = 1;
    for (int i = s.thalweg; i <= n; ++i) {
        if (bed(br, kind, b, i) > zr) {
            zr = bed(br, kind, b, i);
            s.right = i;
        }
    }
    s.top = std::max(zl, zr);
}

// The thalweg test: a lowest point at either end is no thalweg.
bool has_thalweg(Model& m, int kind, int b, int n, const Banks& s) {
    const BridgeState& br = m.bridge;
    if (n > 0 && std::fabs(s.z0 - bed(br, kind, b, 1)) >= END_POINT_TOLERANCE &&
        std::fabs(s.z0 - bed(br, kind, b, n)) >= END_POINT_TOLERANCE) {
        return true;
    }
    m.input.check.error(Severity::warning, no_thalweg_layout(), {int_value(b)},
                        DebugNote{b, BRIDGE_CODE, "Bridge cross section has no thalweg", true});
    m.input.INPUT_STATUS = INPUT_DATA_ERROR;
    return false;
}

void width_check(Model& m, int kind, int b, float width) {
    if (width >= LEAST_WIDTH) return;
    m.input.check.error(Severity::stop_after_checks, no_width_layout(kind), {int_value(b)},
                        DebugNote{b, BRIDGE_CODE, "Bridge cross section has no width", true});
}

void write_title(Model& m, int kind, int b) {
    if (auto* f = m.files.file(BRIDGE_FLOW_GEOMETRY_UNIT)) f->write(title_layout(kind), {int_value(m.bridge.BRIDGE_XSEC_NODE(b))});
}

void write_data(Model& m, int b, const BridgeSection& s) {
    if (auto* f = m.files.file(BRIDGE_FLOW_GEOMETRY_UNIT)) {
        f->write(data_layout(), {int_value(b), Value(s.area), Value(s.wp), Value(s.topwidth)});
    }
}

// Depth-table columns of a kind.
struct TableRefs {
    Table2<double>* depth;
    Table2<double>* area;
    Table2<double>* wp;
    Table2<double>* topwidth;
    int* left;
    int* right;
};

TableRefs table_refs(BridgeState& br, int kind, int b) {
    if (kind == BRIDGE_KIND_UP) {
        return {&br.BRIDGE_UP_TABLE_DEPTH, &br.BRIDGE_UP_TABLE_AREA, &br.BRIDGE_UP_TABLE_WP,
                &br.BRIDGE_UP_TABLE_TOPWIDTH, &br.BRIDGE_UP_LEFT_POINT(b), &br.BRIDGE_UP_RIGHT_POINT(b)};
    }
    if (kind == BRIDGE_KIND_CN) {
        return {&br.BRIDGE_CN_TABLE_DEPTH, &br.BRIDGE_CN_TABLE_AREA, &br.BRIDGE_CN_TABLE_WP,
                &br.BRIDGE_CN_TABLE_TOPWIDTH, &br.BRIDGE_CN_LEFT_POINT(b), &br.BRIDGE_CN_RIGHT_POINT(b)};
    }
    return {&br.BRIDGE_LC_TABLE_DEPTH, &br.BRIDGE_LC_TABLE_AREA, &br.BRIDGE_LC_TABLE_WP, &br.BRIDGE_LC_TABLE_TOPWIDTH,
            &br.BRIDGE_LC_LEFT_POINT(b), &br.BRIDGE_LC_RIGHT_POINT(b)};
}

// Area, wetted perimeter and top width of the polygon (x, z) at depth y above z0.
BridgeSection integrate_list(const std::vector<float>& x, const std::vector<float>& z, std::size_t m, float z0,
                             double y) {
    BridgeSection g;
    for (std::size_t j = 0; j + 1 < m; ++j) {
        const float h1 = z[j] - z0;
        const float h2 = z[j + 1] - z0;
        const float dx = x[j + 1] - x[j];
        const bool left_dry = static_cast<double>(h1) >= y;
        const bool right_dry = static_cast<double>(h2) >= y;
        if (left_dry && right_dry) continue;
        if (!left_dry && !right_dry) {
            g.topwidth += dx;
            const float dz = z[j] - z[j + 1];
            g.wp += std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dz) * dz);
            g.area += (2.0 * y - h1 - h2) * 0.5 * dx;
            continue;
        }
        const float a = left_dry ? h1 - h2 : z[j + 1] - z[j];
        const float c = static_cast<float>(y - static_cast<double>(left_dry ? h2 : h1));
        if (dx == 0.0f) {  // a vertical wall: only its wet height
            g.wp += c;
            continue;
        }
        const float s = a / dx;
        const double w = static_cast<double>(c) / s;
        g.topwidth += w;
        g.wp += std::sqrt(1.0 / (static_cast<double>(s) * s) + 1.0) * c;
        g.area += w * c / 2.0;
    }
    return g;
}

// Bridge records that would divide by zero further on.
bool low_chord_above_bed(Model& m, int b) {
    BridgeState& br = m.bridge;
    if (br.BRIDGE_LOW_CHORD_ELEV(b) > br.BRIDGE_CN_THALWEG_ELEV(b)) return true;
    m.input.check.error(Severity::stop_after_checks, low_chord_layout(),
                        {int_value(b), int_value(br.BRIDGE_HYDSTR_NO(b)), Value(br.BRIDGE_LOW_CHORD_ELEV(b)),
                         Value(br.BRIDGE_CN_THALWEG_ELEV(b))},
                        DebugNote{b, BRIDGE_CODE, "Bridge low chord is not above the bridge thalweg", true});
    return false;
}

// Values at the table top of a kind.
struct FullRefs {
    double* depth;
    double* width;
    double* area;
    double* wp;
    double* topwidth;
};

FullRefs full_refs(BridgeState& br, int kind, int b) {
    if (kind == BRIDGE_KIND_UP) {
        return {&br.BRIDGE_UP_FULL_DEPTH(b), &br.BRIDGE_UP_WIDTH(b), &br.BRIDGE_UP_FULL_AREA(b),
                &br.BRIDGE_UP_FULL_WP(b), &br.BRIDGE_UP_FULL_TOPWIDTH(b)};
    }
    if (kind == BRIDGE_KIND_CN) {
        return {&br.BRIDGE_CN_FULL_DEPTH(b), &br.BRIDGE_CN_WIDTH(b), &br.BRIDGE_CN_FULL_AREA(b),
                &br.BRIDGE_CN_FULL_WP(b), &br.BRIDGE_CN_FULL_TOPWIDTH(b)};
    }
    return {&br.BRIDGE_LC_FULL_DEPTH(b), &br.BRIDGE_LC_WIDTH(b), &br.BRIDGE_LC_FULL_AREA(b), &br.BRIDGE_LC_FULL_WP(b),
            &br.BRIDGE_LC_FULL_TOPWIDTH(b)};
}

// A section between its boundary points: its width, depth table, the values at
// its table depth and their record in "BRIDGE_FLOW_GEOMETRY.OUT".
Flow build_section(Model& m, int b, int kind, int left, int right, float z0, float zl, float zr, double depth) {
    BridgeState& br = m.bridge;
    *table_refs(br, kind, b).left = left;
    *table_refs(br, kind, b).right = right;
    const FullRefs full = full_refs(br, kind, b);
    *full.depth = depth;
    const float width = br.BRIDGE_XSEC_STATION(b, right) - br.BRIDGE_XSEC_STATION(b, left);
    *full.width = width;
    width_check(m, kind, b, width);
    if (auto f = BRIDGE_XAREAREG(m, b, kind, left, right, z0, zl, zr, depth); f != Flow::go_on) return f;
    const BridgeSection g = kind == BRIDGE_KIND_UP   ? BRIDGE_XSECALC(br, b, depth, zl, zr)
                            : kind == BRIDGE_KIND_CN ? BRIDGE_XSECALCB(br, b, depth, zl, zr)
                                                     : BRIDGE_XSECALCLC(br, b, depth);
    *full.area = g.area;
    *full.wp = g.wp;
    *full.topwidth = g.topwidth;
    write_data(m, b, g);
    return Flow::go_on;
}

Flow setup_upstream(Model& m, int b, int n) {
    BridgeState& br = m.bridge;
    write_title(m, BRIDGE_KIND_UP, b);
    Banks s;
    find_thalweg(br, BRIDGE_KIND_UP, b, n, s);
    br.BRIDGE_UP_THALWEG_ELEV(b) = s.z0;
    if (!has_thalweg(m, BRIDGE_KIND_UP, b, n, s)) return Flow::return_now;
    find_banks(br, BRIDGE_KIND_UP, b, n, s);
    const double depth = static_cast<double>(s.top) - s.z0;
    return build_section(m, b, BRIDGE_KIND_UP, s.left, s.right, s.z0, s.top, s.top, depth);
}

Flow setup_constricted(Model& m, int b, int n, Banks& s) {
    BridgeState& br = m.bridge;
    write_title(m, BRIDGE_KIND_CN, b);
    find_thalweg(br, BRIDGE_KIND_CN, b, n, s);
    br.BRIDGE_CN_THALWEG_ELEV(b) = s.z0;
    if (!has_thalweg(m, BRIDGE_KIND_CN, b, n, s)) return Flow::return_now;
    br.BRIDGE_BED_ELEV(b) = br.BRIDGE_CN_THALWEG_ELEV(b);
    if (!low_chord_above_bed(m, b)) return Flow::return_now;
    find_banks(br, BRIDGE_KIND_CN, b, n, s);
    const double depth = std::min(br.BRIDGE_LOW_CHORD_ELEV(b), static_cast<double>(s.top)) - s.z0;
    return build_section(m, b, BRIDGE_KIND_CN, s.left, s.right, s.z0, s.top, s.top, depth);
}

Flow setup_orifice(Model& m, int b, int n, const Banks& cn) {
    BridgeState& br = m.bridge;
    write_title(m, BRIDGE_KIND_LC, b);
    const double lc = br.BRIDGE_LOW_CHORD_ELEV(b);
    auto z = [&](int i) { return br.BRIDGE_XSEC_CN_ELEV(b, i); };

    // Left: the first point above the low chord, else the first highest point.
    int left = 1;
    float cur = z(1);
    bool above = false;
    for (int i = 1; i <= cn.thalweg; ++i) {
        if (static_cast<double>(z(i)) > lc) {
            left = i;
            above = true;
            break;
        }
        if (z(i) > cur) {
            cur = z(i);
            left = i;
        }
    }
    const float zl = above ? static_cast<float>(lc) : cur;

    // Right: the last point above the low chord, else the first highest point.
    int right = 1;
    double height = cn.z0;
    for (int i = cn.thalweg; i <= n; ++i) {
        if (static_cast<double>(z(i)) > height) {
            height = z(i);
            right = i;
        }
        if (static_cast<double>(z(i)) > lc) {
            right = i;
            height = lc;
        }
    }
    const float zr = static_cast<float>(height);
    const double depth = lc - br.BRIDGE_CN_THALWEG_ELEV(b);
    return build_section(m, b, BRIDGE_KIND_LC, left, right, static_cast<float>(br.BRIDGE_CN_THALWEG_ELEV(b)), zl, zr,
                         depth);
}

}  // namespace

Flow BRIDGE_SETUP(Model& m, int b) {
    BridgeState& br = m.bridge;
    const bool metric = m.units.metric();
    br.BRIDGE_SQRT_2G = metric ? 4.43f : 8.02f;
    br.BRIDGE_MANNING_CONST = metric ? 1.0f : 1.486f;
    if (auto f = read_bridge_coefficients(m); f != Flow::go_on) return f;

    const int n = br.BRIDGE_XSEC_POINT_COUNT(b);
    Flow f = setup_upstream(m, b, n);
    if (f == Flow::return_now) return Flow::go_on;  // this bridge's set-up ends; reading goes on
    if (f != Flow::go_on) return f;
    Banks cn;
    f = setup_constricted(m, b, n, cn);
    if (f == Flow::return_now) return Flow::go_on;
    if (f != Flow::go_on) return f;
    return setup_orifice(m, b, n, cn);
}

Flow BRIDGE_XAREAREG(Model& m, int b, int kind, int left, int right, float z0, float zl, float zr, double depth) {
    BridgeState& br = m.bridge;
    const int levels = depth_table_levels(depth, m.units.metric());
    br.BRIDGE_TABLE_LEVELS(b, kind) = levels;

    // The polygon from the left to the right boundary, closed by walls up to the tops.
    std::vector<float> x;
    std::vector<float> z;
    for (int i = left; i <= right; ++i) {
        const float s = br.BRIDGE_XSEC_STATION(b, i);
        const float e = bed(br, kind, b, i);
        if (i == left && zl > e) {
            x.push_back(s);
            z.push_back(zl);
        }
        x.push_back(s);
        z.push_back(e);
        if (i == right && zr > e) {
            x.push_back(s);
            z.push_back(zr);
        }
    }
    // Only as many list entries as the section has points: the end walls may drop out.
    const std::size_t used = std::min(x.size(), static_cast<std::size_t>(br.BRIDGE_XSEC_POINT_COUNT(b)));
    const int mlen = static_cast<int>(used);

    // New boundaries: the last positions at or above the tops either side of the thalweg.
    int t = 1;
    for (int j = 1; j <= mlen; ++j) {
        if (z[static_cast<std::size_t>(j - 1)] <= z0) t = j;
    }
    TableRefs refs = table_refs(br, kind, b);
    int new_left = left;
    for (int j = 1; j <= t; ++j) {
        if (z[static_cast<std::size_t>(j - 1)] >= zl) new_left = j;
    }
    int new_right = right;
    for (int j = t; j <= mlen; ++j) {
        if (z[static_cast<std::size_t>(j - 1)] >= zr) new_right = j;
    }
    *refs.left = new_left;
    *refs.right = new_right;

    // Stations must not fall back between the boundaries.
    for (int j = std::max(new_left, 2); j <= std::min(new_right, mlen); ++j) {
        const float prev = x[static_cast<std::size_t>(j - 2)];
        const float here = x[static_cast<std::size_t>(j - 1)];
        if (here >= prev) continue;
        auto& chk = m.input.check;
        const Flow f = chk.error(Severity::end_of_program, station_order_layout(),
                                 {Value(prev), Value(here), int_value(b)},
                                 DebugNote{b, BRIDGE_CODE, "X-distances are inappropriate for a bridge cross section",
                                           true});
        if (m.control.LGPLOT == 0) chk.write(no_flow_depth_layout(), {int_value(b)});
        return f;
    }

    const double step = depth / levels;
    double y = 0.0;
    for (int k = 1; k <= levels; ++k) {
        y += step;
        const BridgeSection g = integrate_list(x, z, used, z0, y);
        (*refs.depth)(b, k) = y;
        (*refs.area)(b, k) = g.area;
        (*refs.wp)(b, k) = g.wp;
        (*refs.topwidth)(b, k) = g.topwidth;
    }
    return Flow::go_on;
}

BridgeSection BRIDGE_XSECALCLC(const BridgeState& br, int b, double depth) {
    BridgeSection g;
    const int left = br.BRIDGE_LC_LEFT_POINT(b);
    const int right = std::min(br.BRIDGE_LC_RIGHT_POINT(b), br.BRIDGE_XSEC_POINT_COUNT(b));
    if (right <= left || left < 1) return g;
    const double z0 = br.BRIDGE_CN_THALWEG_ELEV(b);
    const double c = depth;
    double wp = 0.0;
    for (int i = left + 1; i <= right; ++i) {
        const double u = br.BRIDGE_XSEC_CN_ELEV(b, i - 1) - z0;
        const double l = br.BRIDGE_XSEC_CN_ELEV(b, i) - z0;
        const float dx = br.BRIDGE_XSEC_STATION(b, i) - br.BRIDGE_XSEC_STATION(b, i - 1);
        g.topwidth += dx;
        if (c < u && c < l) continue;
        if (c <= u && c > l) {  // left end dry
            if (dx <= 0.001f && u > l) {
                wp += c - l;
            } else {
                const double s = (u - l) / dx;
                const double w = (c - l) / s;
                g.area += (c - l) * 0.5 * w;
                wp += std::sqrt(w * w + (c - l) * (c - l));
            }
        } else if (c > u && c <= l) {  // right end dry
            if (dx <= 0.001f && u < l) {
                wp += c - u;
            } else {
                const double s = (l - u) / dx;
                const double w = (c - u) / s;
                g.area += (c - u) * 0.5 * w;
                wp += std::sqrt(w * w + (c - u) * (c - u));
            }
        } else if (c > u && c > l) {
            g.area += (2.0 * c - u - l) * 0.5 * dx;
            wp += std::sqrt(static_cast<double>(dx) * dx + (l - u) * (l - u));
        }
    }
    g.wp = wp + g.topwidth;  // the deck underside closes the orifice
    return g;
}

}  // namespace rivula::structures
