// Channel-floodplain exchange of the channel elements, in ascending element
// order on the calling thread: positions of an element see the cell depths and
// the balance left by the previous position, and a cell that is a bank of two
// elements sees the depth the earlier element left. The channel's depth and
// volume change only at the end of its element, so all positions of an element
// use the channel surface and storage of its start.
#include "channel/inter.h"

#include <algorithm>
#include <cmath>

#include "channel/exchange_positions.h"
#include "channel/geometry.h"
#include "channel/routing.h"
#include "common/directions.h"
#include "model/model.h"
#include "platform/records/records.h"
#include "sediment/exchange_sediment.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Value;

// Flow width of an interior position of a wide channel, in cell sizes.
constexpr double INTERIOR_FLOW_WIDTH = 1.24236;
// A bank cell smaller than this share of a full cell pools with its neighbours.
constexpr float POOL_AREA_SHARE = 0.25f;
// Smallest own side width through which a neighbour joins a pool, ft or m.
constexpr double POOL_SIDE_WIDTH_MIN = 0.001;
// A balance at or below this leaves the element unchanged, ft3 or m3.
constexpr double BALANCE_MIN = 1e-5;

const Layout& overbank_heading() {
    static const Layout l(
        R"L(( 5X "THE FOLLOWING CHANNEL ELEMENTS HAD OVERBANK FLOW:" / / 6X "NODE" 5X "X-COORD" 6X "Y-COORD" 3X "TIME-HRS" 2X "WS ELEV" 1X "THAL-DEP" 2X "VELOC" 9X "Q" 5X "OVERBANK VOLUME" 2X "AVAIL. FP AREA" ))L");
    return l;
}
const Layout& overbank_line() {
    static const Layout l("( 1X I9 1X F12.2 1X F12.2 1X F8.2 1X F9.2 1X F7.2 1X F7.2 1X F10.2 1X F15.5 3X F14.2 )");
    return l;
}

// The channel element as the exchange sees it at its start.
struct ElementStart {
    int e = 0;
    double depth = 0.0;      // d
    double bankfull = 0.0;   // Db
    double bed = 0.0;        // single-precision bed
    double area = 0.0;       // Ac, surface area
    double surface = 0.0;    // Hc = bed + d
    float storage = 0.0f;    // S, in-bank storage left
    double flow_width = 0.0; // Wf of a bank position (the element length)
    int positions = 0;       // P
    bool interior = false;   // positions run over the element's interior cells
};

// Volume the channel can still take below bank full.
float in_bank_storage(const Model& m, int e, double d, double db) {
    const ChannelState& ch = m.channel;
    if (db - d <= 0.0) return 0.0f;
    if (ch.CHAN_SHAPE(e) == SHAPE_RECTANGLE) return static_cast<float>(ch.CHAN_SURFACE_AREA(e) * (db - d));
    const bool movable = m.control.ISED == 1;
    const double full = step_section(ch, e, db, movable).area;
    const double now = step_section(ch, e, d, movable).area;
    return static_cast<float>(static_cast<double>(ch.CHAN_LENGTH(e)) * std::max(0.0, full - now));
}

ElementStart element_start(const Model& m, int e) {
    const ChannelState& ch = m.channel;
    ElementStart s;
    s.e = e;
    s.depth = ch.CHAN_DEPTH(e);
    s.bankfull = ch.CHAN_BANKFULL_DEPTH(e);
    s.bed = static_cast<double>(ch.CHAN_BED_ELEV(e));
    s.area = ch.CHAN_SURFACE_AREA(e);
    s.surface = s.bed + s.depth;
    s.storage = in_bank_storage(m, e, s.depth, s.bankfull);
    s.flow_width = static_cast<double>(ch.CHAN_LENGTH(e));
    const int right = ch.CHAN_RIGHT_BANK_CELL(e);
    const int interior = ch.CHAN_INTERIOR_COUNT.holds(e) ? ch.CHAN_INTERIOR_COUNT(e) : 0;
    if (right == 0) {
        s.positions = 1;
    } else if (m.control.ICHANNEL == 1 && interior >= 1) {
        s.positions = interior + 2;
        s.interior = true;
        s.flow_width = INTERIOR_FLOW_WIDTH * static_cast<double>(m.grid.CELL_SIZE);
    } else {
        s.positions = 2;
    }
    return s;
}

// What the element carries from position to position.
struct ElementRun {
    double balance = 0.0;  // B, volume gained by the channel
    bool emptied = false;
    int guard = 0;         // cell whose depth is floored at the end (0: none chosen)
    bool empty_column_seen = false;
    int last_cell = 0;
    double sediment = 0.0;  // mudflow: the element's sediment volume, ft3 or m3
};

// Cell of position p (1-based). In the interior mode an empty column is
// replaced the first time by the previous position's cell (which becomes the
// guard cell) and later by the right bank cell.
int position_cell(const Model& m, const ElementStart& s, int p, int previous, ElementRun& run) {
    const ChannelState& ch = m.channel;
    if (!s.interior) {
        const int c = p == 1 ? ch.CHAN_LEFT_BANK_CELL(s.e) : ch.CHAN_RIGHT_BANK_CELL(s.e);
        if (p == 1) run.guard = c;
        return c;
    }
    const int listed = static_cast<std::size_t>(p) <= ch.CHAN_INTERIOR_LIST.cols() ? ch.CHAN_INTERIOR_LIST(s.e, p) : 0;
    if (listed != 0) return listed;
    if (!run.empty_column_seen) {
        run.empty_column_seen = true;
        const int c = p == 1 ? ch.CHAN_LEFT_BANK_CELL(s.e) : previous;
        run.guard = c;
        return c;
    }
    return ch.CHAN_RIGHT_BANK_CELL(s.e);
}

bool is_free_outflow_cell(const Model& m, int c) {
    const FloodplainState& fp = m.floodplain;
    return fp.OVR_OUTFLOW_NODE(c) == 1 && fp.OVR_STAGE_NODE(c) == 0;
}

// Pool of a bank cell smaller than a quarter cell: the lower neighbours it
// spills into, claimed for the rest of the run by the first bank cell that
// accepts them.
void form_pool(Model& m, int c) {
    ChannelState& ch = m.channel;
    const FloodplainState& fp = m.floodplain;
    const GridState& g = m.grid;
    const auto surface = [&](int k) { return static_cast<float>(fp.OVR_DEPTH(k) + g.CELL_ELEV(k)); };
    double area = fp.OVR_SURFACE_AREA(c);
    for (int k = 1; k <= DIRECTION_COUNT; ++k) {
        const int n = g.NEIGHBOR(c, k);
        const bool accepted = n != 0 && fp.OVR_OUTFLOW_NODE(n) != 1 && ch.CHAN_BANK_CELL_FLAG(n) != 1 &&
                              ch.CHAN_INTERIOR_CELL(n) <= 0 && fp.OVR_FLOW_WIDTH_DIR(n, k) > POOL_SIDE_WIDTH_MIN &&
                              g.CELL_ELEV(c) >= g.CELL_ELEV(n) && surface(c) > surface(n);
        ch.CHAN_BANK_POOL_CELLS(c, k) = accepted ? n : 0;
        if (!accepted) continue;
        area += fp.OVR_SURFACE_AREA(n);
        if (ch.CHAN_BANK_POOL_OWNER(n) == 0) {
            ch.CHAN_BANK_POOL_OWNER(n) = c;
            ch.CHAN_BANK_POOL_SET(c) = 1;
        }
    }
    ch.CHAN_BANK_POOL_AREA(c) = area;
}

// Overbank volume v onto cell c: the cell alone, or, in the visit in which
// the bank cell claimed its pool, spread evenly over the bank cell and the
// pool cells it owns (their areas only, so that no volume is lost to cells
// another bank cell owns).
void spill_onto(Model& m, int c, double v, double af, bool interior_element) {
    ChannelState& ch = m.channel;
    FloodplainState& fp = m.floodplain;
    if (interior_element || ch.CHAN_BANK_POOL_SET(c) == 0) {
        fp.OVR_DEPTH(c) += v / af;
        return;
    }
    double area = fp.OVR_SURFACE_AREA(c);
    for (int k = 1; k <= DIRECTION_COUNT; ++k) {
        const int n = ch.CHAN_BANK_POOL_CELLS(c, k);
        if (n > 0 && ch.CHAN_BANK_POOL_OWNER(n) == c) area += fp.OVR_SURFACE_AREA(n);
    }
    const double rise = v / area;
    fp.OVR_DEPTH(c) += rise;
    for (int k = 1; k <= DIRECTION_COUNT; ++k) {
        const int n = ch.CHAN_BANK_POOL_CELLS(c, k);
        if (n > 0 && ch.CHAN_BANK_POOL_OWNER(n) == c) fp.OVR_DEPTH(n) += rise;
    }
}

void log_overbank(Model& m, const ElementStart& s, int c, double v) {
    ChannelState& ch = m.channel;
    if (ch.CHAN_OVERBANK_LOGGED(s.e) == 1 || v <= EXCHANGE_VOLUME_MIN) return;
    records::RecordFile* f = m.files.file(OVERBANK_UNIT);
    if (f != nullptr) {
        if (ch.OVERBANK_HEADER_DONE == 0) f->write(overbank_heading(), {});
        f->write(overbank_line(),
                 {Value(static_cast<long long>(c)), Value(m.grid.CELL_X(c)), Value(m.grid.CELL_Y(c)),
                  Value(m.clock.TIME), Value(s.surface), Value(s.depth), Value(ch.CHAN_VELOCITY(s.e)),
                  Value(ch.CHAN_DISCHARGE(s.e)), Value(v), Value(m.floodplain.OVR_SURFACE_AREA(c))});
    }
    ch.OVERBANK_HEADER_DONE = 1;
    ch.CHAN_OVERBANK_LOGGED(s.e) = 1;
}

// Bank elevation of position p: the bank tops of a two-bank element, the
// cell's own water surface in the interior mode, 0 for one bank cell.
double bank_elevation(const Model& m, const ElementStart& s, int p, int c) {
    const ChannelState& ch = m.channel;
    if (s.interior) return m.floodplain.OVR_DEPTH(c) + m.grid.CELL_ELEV(c);
    if (s.positions == 1) return 0.0;
    return static_cast<double>(p == 1 ? ch.CHAN_BANKEL_LEFT(s.e) : ch.CHAN_BANKEL_RIGHT(s.e));
}

// Head and reference level of an interior position (no bank top).
BankHead interior_head(double hf, double hc, double d, double h, double hmin) {
    BankHead b;
    if (hf < hc && d <= hmin) return b;
    if (std::fabs(hf - hc) <= EXCHANGE_HEAD_MIN) return b;
    if (hf > hc && h <= hmin) return b;
    b.reference = hc;
    b.head = static_cast<float>(hf - hc);
    b.exchange = true;
    return b;
}

// The water of one position: return flow into the channel or overbank flow
// onto the cell, at the position's velocity over the bank. In mudflow runs
// (mud) the water carries concentration conc of the side it leaves, and its
// sediment moves with it.
void move_position_water(Model& m, const ElementStart& s, int c, const FloodplainSide& side, double hf, double hc,
                         double y_bank, double y, const ExchangeFlow& flow, bool mud, double conc, ElementRun& run) {
    ChannelState& ch = m.channel;
    const double q = flow.velocity * s.flow_width * y;
    double v = (s.positions == 1 ? 2.0 : 1.0) * std::fabs(q) * m.clock.DT;
    if (v <= EXCHANGE_VOLUME_MIN) return;

    if (hc <= hf) {
        // Return flow from the floodplain into the channel.
        v = limit_return_volume(v, hf, hc, y_bank, static_cast<double>(s.storage), side.area, s.area);
        v = draw_from_floodplain(m, c, side, v);
        ch.CHAN_FP_RETURN_STEP_VOL += v;
        run.balance += v;
        if (mud && v > EXCHANGE_VOLUME_MIN) {
            const double held = m.sediment.OVR_SED_VOLUME(c);
            move_exchange_sediment(m, c, run.sediment, exchange_sediment(v, conc, held), true);
        }
        return;
    }
    if (s.depth <= 0.0) return;
    // Overbank flow from the channel onto the floodplain.
    v = std::min(v, equalising_volume(hc - hf, side.area, s.area));
    const int interior_count = ch.CHAN_INTERIOR_COUNT.holds(s.e) ? ch.CHAN_INTERIOR_COUNT(s.e) : 0;
    const bool interior_element = ch.CHAN_TERMINUS_ELEMENT(s.e) == 1 || interior_count > 0;
    // A terminus element whose list emptied exchanges as a two-bank element.
    if (interior_element && interior_count > 0) v /= static_cast<double>(interior_count);
    if (run.balance - v + ch.CHAN_VOLUME(s.e) < 0.0) {
        run.emptied = true;
        v = ch.CHAN_VOLUME(s.e) + run.balance;
        run.balance = -ch.CHAN_VOLUME(s.e);
    } else {
        run.balance -= v;
    }
    ch.CHAN_FP_EXCH_STEP_VOL += v;
    spill_onto(m, c, v, side.area, interior_element && interior_count > 0);
    log_overbank(m, s, c, v);
    if (mud && v > EXCHANGE_VOLUME_MIN) {
        move_exchange_sediment(m, c, run.sediment, exchange_sediment(v, conc, run.sediment), false);
    }
}

void exchange_position(Model& m, const ElementStart& s, int p, int c, ElementRun& run) {
    ChannelState& ch = m.channel;
    if (c >= 1) ch.CHAN_BANK_POOL_SET(c) = 0;
    if (c < 1 || run.emptied || is_free_outflow_cell(m, c)) return;

    const double y_bank = bank_elevation(m, s, p, c);
    const FloodplainSide side = floodplain_side(m, c);
    const float full_cell = m.grid.CELL_SIZE * m.grid.CELL_SIZE;
    if (m.floodplain.OVR_SURFACE_AREA(c) < static_cast<double>(POOL_AREA_SHARE * full_cell)) form_pool(m, c);
    if (side.area <= 0.0 || s.area <= 0.0) return;

    const double hmin = static_cast<double>(m.driver.HYDRAULIC_DEPTH_MIN);
    const double n_bank = exchange_roughness(m, c, side.depth);
    const double hf = side.depth + m.grid.CELL_ELEV(c);
    const double hc = s.surface;
    const BankHead head = s.interior ? interior_head(hf, hc, s.depth, side.depth, hmin)
                                     : bank_head(hf, hc, y_bank, side.depth, hmin);
    if (!head.exchange) return;
    const double slope = static_cast<double>(head.head) / static_cast<double>(m.driver.CHAN_BANK_FP_WIDTH_AVG);
    if (std::fabs(slope) < EXCHANGE_SLOPE_MIN) return;
    if (hc > hf && y_bank >= hc) return;

    // Flow depth over the bank, set afresh for every position.
    double y = bank_flow_depth(slope, head.reference, hf, s.depth, side.depth, hmin);
    if (s.interior) y = 0.5 * (m.floodplain.OVR_DEPTH(c) + s.depth);
    const bool mud = m.control.MUD == 1;
    const double n = (s.interior && !mud) ? std::fabs(static_cast<double>(ch.CHAN_MANNING_N(s.e))) : n_bank;
    const double conc = !mud ? 0.0 : (hf <= hc ? ch.CHAN_SED_CONC(s.e) : m.sediment.OVR_CV(c));
    const ExchangeFlow flow = exchange_velocity(m, c, n, y, slope, conc, s.interior);
    move_position_water(m, s, c, side, hf, hc, y_bank, y, flow, mud, conc, run);
    // Bed material moves with the water, also when too little water moved to count.
    position_sediment(m, sediment::EXCHANGE_SED_CHANNEL, c, s.e, head, hf, hc, y, flow, s.flow_width, slope);
}

// The element's depth and volume after its last position.
void close_element(Model& m, const ElementStart& s, const ElementRun& run) {
    ChannelState& ch = m.channel;
    FloodplainState& fp = m.floodplain;
    // The sediment the exchanged water carried stays with the element whatever
    // its water balance (a balance that nets out still moved sediment).
    if (m.control.MUD == 1 && ch.CHAN_SED_VOLUME.holds(s.e)) ch.CHAN_SED_VOLUME(s.e) = std::max(0.0, run.sediment);
    if (std::fabs(run.balance) > BALANCE_MIN) {
        ch.CHAN_VOLUME(s.e) += run.balance;
        // The depth follows the new volume through the element's own section
        // relation, the one the routing step uses; a volume driven below 0 by
        // rounding is clamped and the water it took is booked as inflow.
        const double added = CHAN_FLOW_DEPTH_UPDATE(ch, s.e, m.control.ISED == 1);
        if (added > 0.0) book_added_channel_water(m, added);
        const int last = run.last_cell;
        if (last >= 1 && is_free_outflow_cell(m, last)) {
            for (int i = 1; i <= m.outflow.OUTFLOW_NODE_COUNT; ++i) {
                if (m.outflow.OUTFLOW_NODE_CELL(i) == last) m.outflow.OUTFLOW_STEP_VOL(i) -= run.balance;
            }
        }
    }
    // Without a guard cell the last position's cell is floored.
    const int guard = run.guard >= 1 ? run.guard : run.last_cell;
    if (guard >= 1) fp.OVR_DEPTH(guard) = std::max(0.0, fp.OVR_DEPTH(guard));
    const int right = ch.CHAN_RIGHT_BANK_CELL(s.e);
    if (right > 0) fp.OVR_DEPTH(right) = std::max(0.0, fp.OVR_DEPTH(right));
    ch.CHAN_DEPTH(s.e) = std::max(0.0, ch.CHAN_DEPTH(s.e));
}

}  // namespace

void exchange_channel_element(Model& m, int e) {
    const ChannelState& ch = m.channel;
    if (ch.CHAN_OUTFLOW_FLAG(e) == 1 || ch.CHAN_NO_EXCHANGE(e) == 1) return;
    const ElementStart s = element_start(m, e);
    ElementRun run;
    if (m.control.MUD == 1 && ch.CHAN_SED_VOLUME.holds(e)) run.sediment = ch.CHAN_SED_VOLUME(e);
    int previous = 0;
    for (int p = 1; p <= s.positions; ++p) {
        const int c = position_cell(m, s, p, previous, run);
        exchange_position(m, s, p, c, run);
        previous = c;
        run.last_cell = c;
    }
    close_element(m, s, run);
}

void INTER(Model& m, int mode) {
    if (mode != EXCHANGE_CHANNELS) return;
    if (m.channel.CHAN_ELEMENT_COUNT < 1) return;
    // A mean floodplain width of 0 or less gives no slope: nothing is exchanged.
    if (!(m.driver.CHAN_BANK_FP_WIDTH_AVG > 0.0f)) return;
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) exchange_channel_element(m, e);
}

}  // namespace rivula::channel
