// Per-cell initialisation after the grid is read: starting values of every
// cell, the roughness range check and adjustment, and the numbering of the
// floodplain interfaces with their per-interface tables.
#include <algorithm>
#include <cmath>

#include "grid/interfaces.h"
#include "input/grid_files.h"
#include "input/sections.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::Value;

constexpr float N_MIN = 0.009f;            // smallest valid Manning n (single precision)
constexpr double N_MAX = 1.0;              // largest valid Manning n
constexpr double ADJUST_ADD_LIMIT = 1.0;   // |MANNING_N_ADJUST| up to this: added to n
constexpr double ADJUST_OFF = 98.0;        // |MANNING_N_ADJUST| from this on: no adjustment

const Layout& n_range_layout() {
    static const Layout layout(R"(( / 2X "n-VALUE IS LESS THAN 0 OR GREATER THAN 1 FOR NODE " I9 ))");
    return layout;
}

}  // namespace

double adjusted_manning_n(double n, float manning_n_adjust) {
    const double a = static_cast<double>(manning_n_adjust);
    const double size = std::fabs(a);
    if (size <= ADJUST_ADD_LIMIT) return n + a;
    if (size >= ADJUST_OFF) return n;
    return a > ADJUST_ADD_LIMIT ? a * n : n + (1.0 + a) * n;
}

Flow init_cells(Model& m) {
    const auto& c = m.control;
    auto& g = m.grid;
    auto& fp = m.floodplain;
    auto& chk = m.input.check;
    const long n = std::max(g.GRID_ELEMENT_COUNT, 0);
    const auto rows = static_cast<std::size_t>(n);

    // 1. Starting values, in table order.
    OVR_IFACE_SIDE_CLEAR_LOOP(fp.OVR_IFACE_SIDE_SET);
    OVR_IFACE_OF_SIDE_CLEAR_LOOP(fp.OVR_IFACE_OF_SIDE);
    fp.OVR_IFACE_COUNT = 0;
    fp.OVR_OUTFLOW_NODE.fill(0);
    fp.OVR_COURANT.fill(c.COURANT_FP);
    fp.OVR_FROUDE_LIMIT.fill(c.FROUDL);
    fp.OVR_DEPTH.fill(0.0);
    fp.OVR_FREE_AREA_FRACTION.fill(static_cast<double>(c.XARF));
    WRF_FILL_LOOP(fp.WRF);
    const float cell_area = g.CELL_SIZE * g.CELL_SIZE;
    fp.OVR_RAIN_AREA.fill(static_cast<double>(cell_area));
    if (c.STREET_SWITCH == 1) m.street.STR_ELEMENT_OF_CELL.assign(rows, 0);
    if (c.ISED == 1) {
        m.sediment.SED_CELL_BED_STATE.assign(rows, 0);
        m.sediment.OVR_RIGID_BED.assign(rows, 0);
    }
    if (c.ICHANNEL == 1) {
        m.channel.CHAN_ELEMENT_OF_CELL.assign(rows, 0);
        m.channel.CHAN_LEFT_BANK_OF_CELL.assign(rows, 0);
        m.channel.CHAN_INTERIOR_CELL.assign(rows, 0);
        m.channel.CHAN_LEFT_OF_RIGHT.assign(rows, 0);
        m.channel.CHAN_BANK_SIDE.assign(rows, 0);
        if (c.ISED == 1) m.sediment.OVR_SED_BANK_CELL.assign(rows, 0);
    }
    if (c.MUD == 1) {
        m.sediment.OVR_CV.assign(rows, 0.0);
        m.sediment.OVR_SED_VOLUME.assign(rows, 0.0);
    }
    if (c.HYDSTR_SWITCH == 1) {
        m.structures.HYDSTR_OF_CELL.assign(rows, 0);
        m.structures.HYDSTR_CELL_KIND.assign(rows, 0);
    }

    // 2. Per cell: elevation as read, roughness check (on the n as read) and adjustment.
    const double n_min = static_cast<double>(N_MIN);
    for (long i = 1; i <= n; ++i) {
        g.CELL_ELEV_INPUT(i) = g.CELL_ELEV(i);
        double value = fp.OVR_MANNING_N(i);
        if (!(value >= n_min && value <= N_MAX)) {
            if (auto f = chk.error(Severity::stop_after_checks, n_range_layout(), {Value(static_cast<long long>(i))},
                                   DebugNote{i, "500", "N-VALUE is less than 0 or greater than 1", true});
                f != Flow::go_on)
                return f;
        }
        value = adjusted_manning_n(value, c.MANNING_N_ADJUST);
        fp.OVR_MANNING_N(i) = value;
        fp.OVR_MANNING_N_ORIG(i) = value;
        fp.MULTCHN_OVERFLOW_N(i) = static_cast<float>(value);
    }
    // Interfaces: cells ascending, per cell its four sides, then the diagonals
    // between its side neighbours.
    fp.OVR_IFACE_COUNT = number_interfaces(g.NEIGHBOR, fp.OVR_IFACE_SIDE_SET, fp.OVR_IFACE_OF_SIDE);

    // 3. Per-interface tables.
    allocate_interface_tables(fp, c.MUD == 1 || c.ISED == 1);
    return Flow::go_on;
}

}  // namespace rivula::input
