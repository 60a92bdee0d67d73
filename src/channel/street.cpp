// STREET: one street step attempt (see street.h), the per-step clears, the
// sediment limit of a street link and the streets at outflow nodes.
#include <algorithm>
#include <cmath>

#include "channel/street.h"
#include "common/directions.h"
#include "floodplain/rainfall.h"
#include "model/model.h"
#include "sediment/transport_calls.h"

namespace rivula::channel {

namespace {

constexpr float MUD_CONC_NO_FLOW = 0.65f;   // a link whose source is this concentrated carries nothing
constexpr float MUD_CONC_MIN = 0.0001f;     // below: no sediment discharge
constexpr float VOLUME_MIN = 0.0001f;       // water or sediment volumes at or below: none
constexpr float STREET_UNIT_Q_MIN = 0.1f;   // unit discharge at or below: no transport (both unit systems)
constexpr float STREET_SLOPE_DIAGONAL = 0.707f;  // a diagonal link's surface difference counts this share

// Element numbers start at 1, so 0 stands for a cell without a street and also for a cell number
// the table does not hold. Callers must test for 0 before they index a street table.
int street_of(const StreetState& st, int cell) {
    return st.STR_ELEMENT_OF_CELL.holds(cell) ? st.STR_ELEMENT_OF_CELL(cell) : 0;
}

bool sediment_run(const Model& m) { return m.control.MUD == 1 || m.control.ISED == 1; }

// The link loop over the interfaces whose two cells carry streets.
void link_loop(Model& m) {
    StreetState& st = m.street;
    const FloodplainState& fp = m.floodplain;
    const bool mud = m.control.MUD == 1 && !st.STR_SED_CONC.empty();
    const bool ised = m.control.ISED == 1;
    const bool sed_flux = sediment_run(m) && !st.STR_SED_FLUX_DIR.empty();
    StreetLinkParams p;
    p.metric = m.units.metric();
    p.mud = m.control.MUD;
    p.cell_size = m.grid.CELL_SIZE;
    p.min_flow_depth = m.driver.STR_MIN_FLOW_DEPTH;
    p.shallown = m.control.SHALLOWN;
    p.cell_n = &fp.OVR_MANNING_N;
    const double min_flow = p.min_flow_depth;

    for (const int k : st.STR_LINK_IFACES) {
        const int f = street_of(st, fp.OVR_IFACE_CELLS(k, 1));
        const int g = street_of(st, fp.OVR_IFACE_CELLS(k, 2));
        const int d = fp.OVR_IFACE_DIR(k);
        if (f == 0 || g == 0 || d < 1 || d > 8) continue;
        // Each link is stored twice, on side d of f and on side c of g. The writes below keep the
        // two sides equal and opposite, so that what one element loses the other gains.
        const int c = opposite_direction(d);
        StreetLink r;
        if (sed_flux) {
            st.STR_SED_FLUX_DIR(f, d) = 0.0;
            st.STR_SED_FLUX_DIR(g, c) = 0.0;
        }
        double link_conc = 0.0;
        // One wet end is enough, since water may come from either side. A link that fails this
        // test or a later one keeps the zeros of r, which are still written to both sides below.
        bool flows = st.STR_DIR_FLAG(g, c) >= 1 && (st.STR_DEPTH(f) > min_flow || st.STR_DEPTH(g) > min_flow);
        if (flows && mud) {
            const auto wse_from = static_cast<float>(st.STR_DEPTH(f) + st.STR_ELEV(f));
            const auto wse_to = static_cast<float>(st.STR_DEPTH(g) + st.STR_ELEV(g));
            // The concentration is that of the end with the higher water surface, and a tie takes
            // f. With depth 0.5 on elevation 100 at f and 0.3 on 100.4 at g, 100.5 is below 100.7,
            // so g's concentration decides whether the link may flow.
            link_conc = wse_from < wse_to ? st.STR_SED_CONC(g) : st.STR_SED_CONC(f);
            if (link_conc >= static_cast<double>(MUD_CONC_NO_FLOW)) flows = false;
        }
        if (flows && st.WIDR(f, d) != 0.0f && st.WIDR(g, c) != 0.0f) {
            r = QFC_STREET(st, f, d, g, c, p);
            if (ised && sed_flux) {
                // The capacity comes first because STR_SIDFR tests and cuts the discharges that
                // STR_SED has just stored on f's side. Only f's side is filled here; g's side is
                // mirrored at the end of the pass.
                STR_SED(m, fp.OVR_IFACE_CELLS(k, 1), f, fp.OVR_IFACE_CELLS(k, 2), d, r);
                STR_SIDFR(m, f, d, g, r.velocity);
            }
        }
        // Side values count as positive when they enter the element, while r counts from f to g. A
        // link discharge of 2 is therefore stored as -2 at f and +2 at g, and continuity can
        // simply add up the eight sides.
        st.STR_VELOCITY_DIR(f, d) = -r.velocity;
        st.STR_VELOCITY_DIR(g, c) = r.velocity;
        const auto q = static_cast<double>(static_cast<float>(r.q));  // single-precision link discharge
        st.STR_Q_DIR(f, d) = -q;
        st.STR_Q_DIR(g, c) = q;
        if (mud && link_conc > static_cast<double>(MUD_CONC_MIN)) {
            // The sediment moves with the water at the concentration of the element that the
            // computed discharge leaves, f for a positive q and g otherwise. It uses r.q before
            // the rounding to single precision.
            const double s = r.q > 0.0 ? r.q * st.STR_SED_CONC(f) : st.STR_SED_CONC(g) * r.q;
            st.STR_SED_FLUX_DIR(f, d) = -s;
            st.STR_SED_FLUX_DIR(g, c) = s;
        }
        if (ised && sed_flux) {
            // The mirror has to wait until STR_SIDFR has cut f's side. Copied earlier, g would
            // receive sediment that f no longer gives up.
            st.STR_SED_FLUX_DIR(g, c) = -st.STR_SED_FLUX_DIR(f, d);
            auto& fq = m.sediment.STR_SED_FRACTION_Q;
            const int fractions = m.sediment.SED_FRACTION_COUNT;
            if (!fq.empty()) {
                for (int s = 1; s <= fractions; ++s) fq(g, c, s) = -fq(f, d, s);
            }
        }
    }
}

// Continuity and stability of every element; true when an element failed.
bool continuity_loop(Model& m) {
    StreetState& st = m.street;
    const double dt = m.clock.DT;
    const bool sediment = sediment_run(m);
    for (int e = 1; e <= st.STREET_ELEMENT_COUNT; ++e) {
        double q = 0.0;
        for (int k = 1; k <= 8; ++k) q += st.STR_Q_DIR(e, k);
        const double dv = q * dt;
        const double area = st.STR_SURFACE_AREA(e);
        // The table changes its meaning here: it comes in as a volume gathered earlier in the step
        // and goes out as a depth. With 1 already gathered, a net inflow of 0.5 over a DT of 4 and
        // an area of 200, the result is (1 + 2) / 200 = 0.015. A new attempt must therefore start
        // from a cleared table, or depths would be added to volumes.
        st.STR_DEPTH_CHANGE(e) = area != 0.0 ? (st.STR_DEPTH_CHANGE(e) + dv) / area : 0.0;
        int failed = 0;
        STR_STA(m, st.IGRIDN(e), e, failed);
        // The first failure ends the loop, so later elements still hold volumes instead of depths
        // and their sediment is not summed. The tables of a failed attempt must not be used to
        // update the streets.
        if (failed == 1) return true;
        if (sediment) STR_SEDVOLTOT(m, e);
    }
    return false;
}

// Mudflow concentration of element e after its new depth; returns the
// sediment the rules cleared (booked as deposited).
double mudflow_update(StreetState& st, int e) {
    double W = st.STR_DEPTH(e) * st.STR_SURFACE_AREA(e);
    double S = st.STR_SED_VOLUME(e) + st.STR_SED_VOLUME_CHANGE(e);
    // Everything the element held or received is noted before the rules cut it, so that the return
    // value is exactly what disappeared. With W = 2 and S = 0.5 the concentration is 0.25 and 0 is
    // returned; with S = 3 it would be 1.5, so the sediment is cleared and 3 is returned.
    const double held = S;
    const auto vmin = static_cast<double>(VOLUME_MIN);
    if (W > vmin) {
        st.STR_WATER_VOLUME(e) = W;
    } else {
        W = 0.0;
        S = 0.0;
        st.STR_SED_CONC(e) = 0.0f;
        st.STR_WATER_VOLUME(e) = 0.0;
    }
    if (S <= vmin) {
        S = 0.0;
        st.STR_SED_CONC(e) = 0.0f;
    }
    if (W > vmin) st.STR_SED_CONC(e) = static_cast<float>(S / W);
    if (st.STR_SED_CONC(e) > 1.0f) {
        st.STR_SED_CONC(e) = 0.0f;
        st.STR_SED_VOLUME(e) = 0.0;
    } else {
        st.STR_SED_VOLUME(e) = S;
    }
    st.STR_SED_VOLUME_CHANGE(e) = 0.0;
    return held - st.STR_SED_VOLUME(e);
}

// Mudflow at the street of a floodplain outflow node: the sediment its links
// brought in has left the grid, like its water (booked as outflow); the
// street keeps none. Returns the sediment booked.
double mudflow_outflow_street(StreetState& st, int e) {
    // The pending change is included because update_loop calls this instead of mudflow_update, so
    // nothing else would add it to the volume. Both are then zeroed, which keeps the same sediment
    // from being booked again.
    const double gone = st.STR_SED_VOLUME(e) + st.STR_SED_VOLUME_CHANGE(e);
    st.STR_SED_VOLUME(e) = 0.0;
    st.STR_SED_VOLUME_CHANGE(e) = 0.0;
    st.STR_WATER_VOLUME(e) = st.STR_DEPTH(e) * st.STR_SURFACE_AREA(e);
    return gone;
}

bool outflow_street(const Model& m, const StreetState& st, int e) {
    const int cell = st.IGRIDN(e);
    return m.floodplain.OVR_OUTFLOW_NODE.holds(cell) && m.floodplain.OVR_OUTFLOW_NODE(cell) == 1;
}

// Bed exchange layer and bed level of element e in a sediment-transport run.
// The street takes its new elevation whatever its sign (a street below datum 0 is legal).
void bed_update(Model& m, int e) {
    StreetState& st = m.street;
    SedimentState& sed = m.sediment;
    const auto vmin = static_cast<double>(VOLUME_MIN);
    if (sed.STR_SED_EXCH_VOLUME.holds(e)) sed.STR_SED_EXCH_VOLUME(e) = 0.0f;
    const int fractions = sed.SED_FRACTION_COUNT;
    if (sed.SED_SIZE_FRACTION_SWITCH == 1 && fractions > 0 && !sed.STR_SED_EXCH_FRACTION_VOLUME.empty() &&
        !sed.STR_SED_FRACTION_VOLUME.empty() && sed.STR_SED_EXCH_VOLUME.holds(e)) {
        double total = 0.0;
        for (int k = 1; k <= fractions; ++k) {
            // The exchange volume of a fraction carries over from step to step and takes in this
            // step's change. A remainder below 0.0001, including a negative one after erosion,
            // becomes 0 before it enters the total.
            double& v = sed.STR_SED_EXCH_FRACTION_VOLUME(e, k);
            v += sed.STR_SED_FRACTION_VOLUME(e, k);
            if (v < vmin) v = 0.0;
            total += v;
            if (total < vmin) total = 0.0;
        }
        if (total < vmin) total = 0.0;
        sed.STR_SED_EXCH_VOLUME(e) = static_cast<float>(total);
        for (int k = 1; k <= fractions; ++k) {
            // The stored value is the fraction's own share of the total, from 0 to 1, and is not
            // cumulative. Volumes of 1 and 3 give 0.25 and 0.75; an empty layer gives 0 throughout
            // instead of a division by zero.
            sed.STR_SED_PERCENT_FINER(e, k) =
                total < vmin ? 0.0f : static_cast<float>(sed.STR_SED_EXCH_FRACTION_VOLUME(e, k) / total);
        }
    }
    const double sd = st.STR_SED_VOLUME_CHANGE(e);
    st.STR_SED_VOLUME(e) += sd;
    // Settled grains enclose pores, so the bed moves by more than the grain volume alone. With an
    // area of 200, a porosity of 0.4 and a change of 1.2, the bed rises by 1.2 / 120 = 0.01; a
    // negative change lowers it by the same rule.
    const double denom = st.STR_SURFACE_AREA(e) * (1.0 - sed.SED_POROSITY);
    if (denom > 0.0) st.STR_ELEV(e) = static_cast<float>(static_cast<double>(st.STR_ELEV(e)) + sd / denom);
    st.STR_SED_VOLUME_CHANGE(e) = 0.0;
}

// The new depths of an accepted step.
void update_loop(Model& m) {
    StreetState& st = m.street;
    const bool mud = m.control.MUD == 1 && !st.STR_SED_CONC.empty();
    const bool ised = m.control.ISED == 1 && !st.STR_SED_VOLUME_CHANGE.empty();
    double deposited = 0.0;
    double outflow = 0.0;
    for (int e = 1; e <= st.STREET_ELEMENT_COUNT; ++e) {
        for (int k = 1; k <= 8; ++k) st.STR_VELOCITY_DIR_PREV(e, k) = st.STR_VELOCITY_DIR(e, k);
        // The depth has to be renewed before the sediment updates below, since the mudflow
        // functions derive the water volume from it. The lower bound of 0 keeps a slight overdraft
        // from leaving a negative depth.
        st.STR_DEPTH(e) = std::max(0.0, st.STR_DEPTH(e) + st.STR_DEPTH_CHANGE(e));
        st.STR_DEPTH_CHANGE(e) = 0.0;
        if (mud) {
            if (outflow_street(m, st, e)) {
                outflow += mudflow_outflow_street(st, e);
            } else {
                deposited += mudflow_update(st, e);
            }
        }
        if (ised) bed_update(m, e);
    }
    if (mud) {
        m.sediment.MUD_SED_DEPOSITED_VOLUME += deposited;
        m.sediment.MUD_SED_STREET_OUTFLOW_VOLUME += outflow;
    }
}

}  // namespace

// Continuity adds up all eight sides of an element, but the link loop writes only sides that have
// a link. The others must be 0 here, or discharges of an earlier step would be counted again. The
// sediment outflow is cleared too because STR_NDCDIS subtracts into it.
void STR_INIT(Model& m) {
    StreetState& st = m.street;
    st.STR_Q_DIR.fill(0.0);
    st.STR_VELOCITY_DIR.fill(0.0);
    if (m.control.ISED == 1) {
        if (m.sediment.SED_SIZE_FRACTION_SWITCH == 1) m.sediment.STR_SED_FRACTION_Q.fill(0.0f);
        st.STR_OUTFLOW_SED_VOLUME.fill(0.0);
    }
}

// The order matters: rain goes into STR_DEPTH_CHANGE while that table still holds volumes, the
// links then fill the side discharges, and continuity turns both into a depth change. The caller
// clears STR_DEPTH_CHANGE beforehand with zero_street_step_tables; it is not cleared here, since
// that would drop inflow already added.
bool STREET(Model& m) {
    StreetState& st = m.street;
    st.STR_DT_LIMIT.fill(0.0);
    STR_INIT(m);
    if (m.control.IRAIN == 1) {
        floodplain::STR_RAIN(m.rain.STR_RAIN_STEP_DEPTH.span(), st.STR_SURFACE_AREA.span(),
                             st.STR_DEPTH_CHANGE.span());
    }
    if (sediment_run(m)) st.STR_SED_FLUX_DIR.fill(0.0);
    link_loop(m);
    return continuity_loop(m);
}

// The depths are updated first because STR_NDCDIS gives an outflow street the mean of its
// neighbours' depths, which must be those of the new step. It also replaces the depth that
// update_loop has just set for that street.
void street_accepted_step(Model& m) {
    update_loop(m);
    if (m.outflow.OUTFLOW_NODE_COUNT > 0) STR_NDCDIS(m);
}

void zero_street_step_tables(Model& m) {
    StreetState& st = m.street;
    st.STR_DEPTH_CHANGE.fill(0.0);
    // What left through the streets of the outflow nodes is booked only for an
    // accepted step (a step taken back keeps nothing of an earlier one).
    st.STR_OUTFLOW_VOLUME.fill(0.0);
    if (m.control.MUD == 1 || m.control.ISED == 1) st.STR_SED_VOLUME_CHANGE.fill(0.0);
    if (m.control.ISED == 1 && m.sediment.SED_SIZE_FRACTION_SWITCH == 1) m.sediment.STR_SED_FRACTION_VOLUME.fill(0.0);
}

void STR_SIDFR(Model& m, int f, int d, int g, double link_velocity) {
    StreetState& st = m.street;
    SedimentState& sed = m.sediment;
    const auto dt = static_cast<float>(m.clock.DT);
    if (st.STR_SED_FLUX_DIR.empty()) return;
    if (sed.SED_SIZE_FRACTION_SWITCH == 0) {
        // Sediment leaving f is negative on its side. If the step would take more than f holds,
        // the link's whole discharge is dropped, not reduced to what is left: with DT 10, a
        // discharge of -0.5 and a volume of 4, the balance is -1 and the discharge becomes 0.
        if (dt * static_cast<float>(st.STR_SED_FLUX_DIR(f, d)) + static_cast<float>(st.STR_SED_VOLUME(f)) < 0.0f) {
            st.STR_SED_FLUX_DIR(f, d) = 0.0;
        }
        return;
    }
    if (sed.SED_SIZE_FRACTION_SWITCH != 1 || sed.STR_SED_FRACTION_Q.empty()) return;
    const bool leaving = link_velocity > 0.0;  // water leaves f towards g
    for (int k = 1; k <= sed.SED_FRACTION_COUNT; ++k) {
        float& q = sed.STR_SED_FRACTION_Q(f, d, k);
        const int source = leaving ? f : g;
        if (source < 1) continue;
        const auto held = static_cast<float>(sed.STR_SED_EXCH_FRACTION_VOLUME(source, k));
        // The stored q is seen from f, so it is negative when f is the source and positive when g
        // is. The opposite signs make both cases a withdrawal: with g holding 3, DT 10 and q =
        // 0.4, the balance is 3 - 4 = -1.
        const float after = leaving ? held + dt * q : held - dt * q;
        if (after < 0.0f) {
            // The total gives up the same amount as the dropped fraction, so that it stays in step
            // with the fractions still moving.
            st.STR_SED_FLUX_DIR(f, d) -= q;
            q = 0.0f;
        }
    }
}

void STR_NDCDIS(Model& m) {
    StreetState& st = m.street;
    const double dt = m.clock.DT;
    const bool mud = m.control.MUD == 1 && !st.STR_SED_CONC.empty();
    const bool ised = m.control.ISED == 1 && !st.STR_SED_FLUX_DIR.empty() && !st.STR_OUTFLOW_SED_VOLUME.empty();
    const int nodes = std::min<int>(m.outflow.OUTFLOW_NODE_COUNT, static_cast<int>(st.STR_OUTFLOW_VOLUME.size()));
    for (int i = 1; i <= nodes; ++i) {
        st.STR_OUTFLOW_VOLUME(i) = 0.0;
        const int cell = m.outflow.OUTFLOW_NODE_CELL.holds(i) ? m.outflow.OUTFLOW_NODE_CELL(i) : 0;
        const int J = street_of(st, cell);
        if (J == 0) continue;
        if (mud) st.STR_SED_VOLUME_CHANGE(J) = 0.0;
        int count = 0;
        double depth_sum = 0.0;
        double sed_sum = 0.0;
        for (int j = 1; j <= 8; ++j) {
            if (st.STR_DIR_FLAG(J, j) == 0) continue;
            const int N = street_of(st, m.grid.NEIGHBOR(cell, j));
            if (N == 0) continue;
            const int back = opposite_direction(j);
            // The discharge is read from the neighbour's side, where water running towards the
            // node is negative. Subtracting it makes outflow positive: R = -2 over a DT of 5 adds
            // 10 to the node's volume.
            const double R = st.STR_Q_DIR(N, back);
            st.STR_OUTFLOW_VOLUME(i) -= R * dt;
            if (ised) st.STR_OUTFLOW_SED_VOLUME(i) -= st.STR_SED_FLUX_DIR(N, back) * dt;
            ++count;
            depth_sum += st.STR_DEPTH(N);
            if (mud) {
                // The outflow volume keeps its sign, as without mudflow: water
                // the node's street sends back stays in the balance.
                sed_sum -= static_cast<double>(static_cast<float>(st.STR_SED_CONC(N) * R)) * dt;
                if (st.STR_OUTFLOW_VOLUME(i) <= 0.0) {
                    st.STR_SED_CONC(J) = 0.0f;
                } else {
                    // This is the mean concentration weighted by volume over the neighbours
                    // visited so far. Volumes of 10 at 0.1 and 5 at 0.4 give (1 + 2) / 15 = 0.2.
                    // The branch above keeps a zero or negative volume out of the division.
                    st.STR_SED_CONC(J) = static_cast<float>(sed_sum / st.STR_OUTFLOW_VOLUME(i));
                    st.STR_SED_VOLUME_CHANGE(J) = st.STR_SED_CONC(J) * dt * st.STR_Q_DIR(J, j);
                }
            }
        }
        // The street at the node takes the plain mean depth of its linked neighbours in place of
        // its own water balance, and becomes dry when it has none.
        st.STR_DEPTH(J) = count > 0 ? depth_sum / count : 0.0;
    }
}

void street_mudflow_concentrations(Model& m) {
    StreetState& st = m.street;
    const FloodplainState& fp = m.floodplain;
    if (m.control.MUD != 1 || st.STR_SED_CONC.empty()) return;
    const auto small = static_cast<double>(VOLUME_MIN);
    double deposited = 0.0;
    for (const int c : st.STR_CELLS_ASCENDING) {
        const int e = street_of(st, c);
        if (e == 0 || fp.OVR_OUTFLOW_NODE(c) == 1 || !(fp.OVR_SURFACE_AREA(c) > 0.0)) continue;
        // The exchange may have changed the depth, so the concentration is derived again from the
        // sediment volume and the new water volume. If a street holding 0.5 of sediment has
        // drained to 0.0001 of water or less, all 0.5 is cleared and counted as deposited.
        const double held = st.STR_SED_VOLUME(e);
        if (st.STR_SED_VOLUME(e) <= small) {
            st.STR_SED_CONC(e) = 0.0f;
            st.STR_SED_VOLUME(e) = 0.0;
        }
        double W = st.STR_DEPTH(e) * st.STR_SURFACE_AREA(e);
        if (W <= small) {
            st.STR_SED_CONC(e) = 0.0f;
            st.STR_SED_VOLUME(e) = 0.0;
            W = 0.0;
        }
        st.STR_WATER_VOLUME(e) = W;
        if (W > small) st.STR_SED_CONC(e) = static_cast<float>(st.STR_SED_VOLUME(e) / W);
        if (st.STR_SED_CONC(e) > 1.0f) {
            st.STR_SED_CONC(e) = 0.0f;
            st.STR_SED_VOLUME(e) = 0.0;
        }
        deposited += held - st.STR_SED_VOLUME(e);
    }
    m.sediment.MUD_SED_DEPOSITED_VOLUME += deposited;
}

void STR_SED(Model& m, int cell, int e, int neighbour, int d, const StreetLink& link) {
    StreetState& st = m.street;
    SedimentState& sed = m.sediment;
    const double velocity = link.velocity;
    // A dry or still link carries nothing: its sides keep the step's zeros.
    if (st.STR_DEPTH(e) <= static_cast<double>(m.driver.STR_MIN_FLOW_DEPTH) || velocity == 0.0) return;
    const int upwind = velocity > 0.0 ? cell : neighbour;  // the grid element the water comes from
    const int g = street_of(st, neighbour);
    const auto wse_from = static_cast<float>(st.STR_DEPTH(e) + st.STR_ELEV(e));
    const auto wse_to = static_cast<float>(g > 0 ? st.STR_DEPTH(g) + st.STR_ELEV(g) : wse_from);
    const float rise = std::fabs(wse_from - wse_to);
    const float cell_size = m.grid.CELL_SIZE;
    // Directions 1 to 4 span one cell side; the others are diagonals about 1.414 sides long, hence
    // the factor 0.707. A rise of 0.2 over a cell of 10 gives 0.02 straight and 0.01414
    // diagonally.
    const float slope = d <= 4 ? rise / cell_size : rise * STREET_SLOPE_DIAGONAL / cell_size;
    const auto unit_q = static_cast<float>(std::fabs(std::fabs(velocity) * link.depth));

    sediment::SedResult r;
    if (unit_q > STREET_UNIT_Q_MIN) {
        sediment::SedCall call;
        call.kind = sediment::SED_CALL_STREET;
        call.equation = sed.SED_EQUATION;
        call.manning_n = static_cast<float>(link.n);
        call.velocity = std::fabs(velocity);
        call.depth = link.depth;
        call.width = link.width;
        call.slope = static_cast<double>(slope);
        call.woo_parameter = sed.STR_SED_COEF;
        call.gradation = sed.SED_GRADATION;
        call.d50 = sed.SED_D50;
        call.woo_cap = sed.SED_WOO_WARNING_COUNT <= 0;
        call.surface_area = st.STR_SURFACE_AREA(e);
        const bool fractions = sed.SED_SIZE_FRACTION_SWITCH == 1 && sed.SED_FRACTION_COUNT >= 1;
        // The grain sizes are those of the street the water comes from, which may be the
        // neighbour's, while the call is booked under this element's own cell.
        const sediment::SedSizeView sizes = fractions ? sediment::street_sizes(sed, cell, street_of(st, upwind))
                                                      : sediment::SedSizeView{};
        r = sediment::SEDTRAN(sediment::sed_project(m), call, fractions ? &sizes : nullptr);
        r.called = true;
        // Street calls record no report values: the report is one floodplain or channel element's.
        sediment::book_transport_call(m, cell, -1, r);
    }
    const double sign = link.q > 0.0 ? -1.0 : 1.0;  // water leaving e takes its sediment out of e
    st.STR_SED_FLUX_DIR(e, d) = sign * r.capacity;
    if (sed.SED_SIZE_FRACTION_SWITCH != 1 || sed.SED_FRACTION_COUNT < 1 || sed.STR_SED_FRACTION_Q.empty()) return;
    for (int k = 1; k <= sed.SED_FRACTION_COUNT; ++k) {
        // Fraction tables count from 1 and the result array from 0. When the unit discharge was
        // too small for a transport call, the fractions are set to 0 explicitly.
        sed.STR_SED_FRACTION_Q(e, d, k) =
            r.called ? static_cast<float>(sign * r.fraction_capacity[static_cast<std::size_t>(k - 1)]) : 0.0f;
    }
}

void STR_SEDVOLTOT(Model& m, int e) {
    StreetState& st = m.street;
    SedimentState& sed = m.sediment;
    const double dt = m.clock.DT;
    if (st.STR_SED_FLUX_DIR.empty() || st.STR_SED_VOLUME_CHANGE.empty()) return;
    double q = 0.0;
    for (int k = 1; k <= 8; ++k) q += st.STR_SED_FLUX_DIR(e, k);
    // The sum is added to what the table already holds, so it must be cleared before each attempt,
    // as zero_street_step_tables does. Sides are positive inwards, so a positive result is a gain
    // of sediment.
    st.STR_SED_VOLUME_CHANGE(e) += q * dt;
    if (m.control.ISED != 1 || sed.SED_SIZE_FRACTION_SWITCH != 1 || sed.STR_SED_FRACTION_Q.empty() ||
        sed.STR_SED_FRACTION_VOLUME.empty()) {
        return;
    }
    for (int k = 1; k <= sed.SED_FRACTION_COUNT; ++k) {
        float sum = 0.0f;
        for (int d = 1; d <= 8; ++d) sum += sed.STR_SED_FRACTION_Q(e, d, k);
        sed.STR_SED_FRACTION_VOLUME(e, k) += static_cast<double>(static_cast<float>(static_cast<double>(sum) * dt));
    }
}

}  // namespace rivula::channel
