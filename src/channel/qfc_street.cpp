// The street link: a street is a shallow rectangular channel of the street
// width. Its velocity is the Manning velocity of the water-surface slope
// between the two elements over their mean section; a street deeper than its
// curb flows with the hydraulic radius of a wide channel (the depth). Streets
// deeper than 2 ft (0.667 m) take the floodplain n of their own cell.
#include <cmath>

#include "channel/street.h"
#include "model/street_state.h"

namespace rivula::channel {

namespace {

constexpr float DEEP_STREET_FT = 2.0f;          // at or above: the cell's floodplain n
constexpr float DEEP_STREET_M = 0.667f;
constexpr float SHALLOWN_ON = 0.005f;           // SHALLOWN above this raises the n of shallow links
constexpr float STREET_SHALLOW_FT = 0.1f, STREET_MIDDLE_FT = 0.25f;
constexpr float STREET_SHALLOW_M = 0.03f, STREET_MIDDLE_M = 0.075f;
constexpr double STREET_MANNING_EXP = 0.667;
constexpr double WP_MIN = 1e-5;

// n of element e for the link.
double element_n(const StreetState& st, int e, const StreetLinkParams& p) {
    if (p.mud == 1) return st.STR_MANNING_N(e);
    const double deep = p.metric ? DEEP_STREET_M : DEEP_STREET_FT;
    const int cell = st.IGRIDN(e);
    if (st.STR_DEPTH(e) >= deep && p.cell_n != nullptr && p.cell_n->holds(cell)) return std::abs((*p.cell_n)(cell));
    return st.STR_MANNING_N(e);
}

// n of a shallow street link at flow depth d.
double shallow_street_n(double n, double d, float shallown, bool metric) {
    if (!(shallown > SHALLOWN_ON)) return n;
    const double sh = shallown;
    const double shallow = metric ? STREET_SHALLOW_M : STREET_SHALLOW_FT;
    const double middle = metric ? STREET_MIDDLE_M : STREET_MIDDLE_FT;
    const bool in_shallow = metric ? d < shallow : d <= shallow;
    if (in_shallow && n < sh) return sh / 2.0;
    if (d > shallow && d <= middle && n < sh / 4.0) return sh / 4.0;
    return n;
}

}  // namespace

StreetLink QFC_STREET(const StreetState& st, int f, int d, int g, int c, const StreetLinkParams& p) {
    StreetLink r;
    const double depth1 = st.STR_DEPTH(f), depth2 = st.STR_DEPTH(g);
    const double bed1 = st.STR_ELEV(f), bed2 = st.STR_ELEV(g);
    const double min_flow = p.min_flow_depth;
    r.n = (element_n(st, f, p) + element_n(st, g, p)) / 2.0;

    // Water-surface slope over the link length and the link's flow depth.
    const double side = p.cell_size;
    const double L = d >= 5 ? STREET_DIAGONAL_LENGTH * side : side;
    const double wse1 = bed1 + depth1, wse2 = bed2 + depth2;
    const auto head = static_cast<float>(wse2 - wse1);
    const double S = L > 0.0 ? static_cast<double>(head) / L : 0.0;
    double flow_depth = (wse1 + wse2) / 2.0 - (bed1 + bed2) / 2.0;

    // Upstream element and dry test (a level surface takes element 1).
    const double up_depth = S > 0.0 ? depth2 : depth1;
    r.depth = flow_depth;
    if (up_depth < min_flow) return r;
    flow_depth = std::min(flow_depth, up_depth);
    r.depth = flow_depth;
    if (flow_depth < min_flow) return r;

    // Mean rectangular section of the two street widths.
    const double w1 = st.WIDR(f, d), w2 = st.WIDR(g, c);
    const auto area = static_cast<float>((w1 * flow_depth + w2 * flow_depth) / 2.0);
    const double wp = ((2.0 * flow_depth + w1) + (2.0 * flow_depth + w2)) / 2.0;
    r.width = static_cast<float>((w1 + w2) / 2.0);
    if (wp < WP_MIN) return r;
    double R = static_cast<double>(area) / wp;
    if (flow_depth > static_cast<double>(st.STR_CURB_HEIGHT(f))) R = flow_depth;

    r.n = shallow_street_n(r.n, flow_depth, p.shallown, p.metric);
    const double C = p.metric ? 1.0 : 1.486;
    double velocity = r.n > 0.0 ? std::sqrt(std::abs(S)) * std::pow(R, STREET_MANNING_EXP) * (C / r.n) : 0.0;
    if (S >= 0.0) velocity = -velocity;
    r.depth = R;

    // No flow out of an element at or below the minimum flow depth.
    if ((velocity > 0.0 && depth1 <= min_flow) || (velocity < 0.0 && depth2 <= min_flow)) velocity = 0.0;
    r.velocity = velocity;
    r.q = velocity * static_cast<double>(area);
    return r;
}

}  // namespace rivula::channel
