// What the storm drain gives back to the surface after an exchange: for every
// inlet the volume that flows back out in this step, its exchange state and
// return flag (which decide whether it takes inflow in the next step), the
// surcharge marks of popped manhole covers and blown-out inlets with their
// reports; for every exchanging outfall the volume it exchanges with its
// surface element, and its state and stage for the next call.
//
// Every volume the engine moves reaches the surface: a street or channel
// inlet whose surcharge depth stays positive still returns its flow, a street
// inlet with exchange code 1 returns as a floodplain one does, and an outfall
// over a surface above its invert exchanges whenever it discharges.
#include <string>

#include "stormdrain/stormdrain.h"

namespace rivula::stormdrain {

namespace {

using records::Layout;
using records::Value;

constexpr int POPUP_UNIT = 1578;       // "SD ManholePopUp.OUT"
constexpr int POP_LIST_UNIT = 1579;    // "ManholePop.OUT"
constexpr double POPPED = -999.0;
constexpr double BLOWN_OUT = -888.0;
constexpr int CODE_NO_EXCHANGE = -1;
constexpr int CODE_RETURN_ONLY = 1;
constexpr int CODE_KEEPS_INFLOW = 99;
constexpr int NODE_CODE_DRY = 2;
constexpr std::size_t REPORT_NAME_LENGTH = 15;

enum class Surface { floodplain, street, channel };

struct SurfaceElement {
    Surface kind = Surface::floodplain;
    double bed = 0.0;
    double wse = 0.0;
};

int at(const Table<int>& t, long i) { return t.holds(i) ? t(i) : 0; }

SurfaceElement inlet_surface(const Model& m, int cell) {
    const int c = m.control.ICHANNEL == 1 ? at(m.channel.CHAN_ELEMENT_OF_CELL, cell) : 0;
    if (c > 0) {
        const double bed = m.channel.CHAN_BED_ELEV(c);
        return {Surface::channel, bed, bed + m.channel.CHAN_DEPTH(c)};
    }
    const int s = m.control.ICHANNEL != 1 && m.control.STREET_SWITCH == 1 ? at(m.street.STR_ELEMENT_OF_CELL, cell) : 0;
    if (s > 0) {
        const double bed = m.street.STR_ELEV(s);
        return {Surface::street, bed, bed + m.street.STR_DEPTH(s)};
    }
    const double ground = m.grid.CELL_ELEV(cell);
    return {Surface::floodplain, ground, ground + m.floodplain.OVR_DEPTH(cell)};
}

const Layout& pop_header() {
    static const Layout l(
        R"(( " Pop Off Pressure Head is an instantaneous head that remove the manhole cover. This Pressure Head can be different to the reported pressure head in the SWMM.RPT file.  " ))");
    return l;
}
const Layout& pop_report() {
    static const Layout l(
        R"(( / / " MANHOLE: " A15 " POPPED AT TIME (hrs):" F10.2 " POP OFF PRESSURE HEAD:" F7.2 " > RIM + SURCH:" F7.2 " > RIVULA WSE:" F7.2 / / ))");
    return l;
}
const Layout& pop_line() { static const Layout l("( 2F15.2 I12 4X A15 4F12.2 )"); return l; }
const Layout& pop_note() {
    static const Layout l(R"(( / 2X " NOTE: MANHOLE COVERS WERE REMOVED.  PLEASE REVIEW SD MANHOLEPOPUP.OUT FILE " / ))");
    return l;
}

// A popped cover: both reports (the files opened at the first pop of a call).
void report_pop(Model& m, int i, bool first_of_call, double h, double rim_plus, double wse) {
    auto& files = m.files;
    if (first_of_call) {
        // Created (or replaced) at the first pop of the run, then kept open.
        if (!files.is_open(POPUP_UNIT)) files.open(POPUP_UNIT, "SD ManholePopUp.OUT", records::OpenMode::replace);
        if (!files.is_open(POP_LIST_UNIT)) files.open(POP_LIST_UNIT, "ManholePop.OUT", records::OpenMode::replace);
        if (auto* f = files.file(POPUP_UNIT)) f->write(pop_header(), {});
    }
    const auto& sd = m.stormdrain;
    const int cell = sd.SWMM_INLET_CELL(i);
    const std::string name = name_field(sd.SWMM_INLET_NAME(i), REPORT_NAME_LENGTH);
    const double time = m.clock.TIME;
    if (auto* f = files.file(POPUP_UNIT)) {
        f->write(pop_report(), {Value(std::string_view(name)), Value(time), Value(h), Value(rim_plus), Value(wse)});
    }
    if (auto* f = files.file(POP_LIST_UNIT)) {
        f->write(pop_line(), {Value(m.grid.CELL_X(cell)), Value(m.grid.CELL_Y(cell)), Value(static_cast<long long>(cell)),
                              Value(std::string_view(name)), Value(time), Value(h), Value(rim_plus), Value(wse)});
    }
}

void return_flow(StormDrainState& sd, EngineBuffers& b, int i, double v, int flag) {
    sd.SWMM_VOL_RETURN += v;
    b.report[field::program_return_volume - 1] = sd.SWMM_VOL_RETURN;
    sd.SWMM_RETURN_VOL(i) = v;
    sd.SWMM_RETURN_FLAG(i) = flag;
}

// One inlet; true when its manhole cover popped.
bool inlet_result(Model& m, EngineBuffers& b, int i, bool first_pop_of_call) {
    auto& sd = m.stormdrain;
    const auto k = static_cast<std::size_t>(i - 1);
    sd.SWMM_INLET_STATE(i) = 0;
    const int code = sd.SWMM_INLET_FEATURE(i);
    if (code == CODE_NO_EXCHANGE) return false;
    const int cell = sd.SWMM_INLET_CELL(i);
    if (cell < 1 || cell > m.grid.GRID_ELEMENT_COUNT) return false;
    const double h = b.node_head[k];
    const double r = b.return_rate[k];
    const double rim = b.rim_elev[k];
    const double limit = b.limit_elev[k];
    const double v = m.clock.DT * r;
    if (r <= 0.0) sd.SWMM_RETURN_VOL(i) = 0.0;
    const SurfaceElement s = inlet_surface(m, cell);
    b.surface_wse[k] = s.wse;
    const int flag = code == CODE_KEEPS_INFLOW ? 2 : 1;

    double& surcharge = sd.SWMM_SURCHARGE_DEPTH[k];
    bool popped = false;
    const bool manhole = sd.SWMM_INLET_TYPE(i) == 5;
    if (manhole && surcharge > 0.0 && h > rim + surcharge && h >= s.wse) {
        const double rim_plus = rim + surcharge;
        surcharge = POPPED;
        b.surcharge[k] = POPPED;
        popped = true;
        report_pop(m, i, first_pop_of_call, h, rim_plus, s.wse);
    } else if (!manhole && s.kind == Surface::floodplain && surcharge > 0.0 && h > rim + surcharge &&
               h - s.wse >= 0.0) {
        surcharge = BLOWN_OUT;
        b.surcharge[k] = BLOWN_OUT;
    }
    if (surcharge > 0.0) {
        // A street or channel inlet still returns what the engine released.
        if (!manhole && s.kind != Surface::floodplain && v > 0.0) {
            sd.SWMM_INLET_STATE(i) = 2;
            return_flow(sd, b, i, v, flag);
        }
        return popped;
    }
    if (code == CODE_RETURN_ONLY) {
        if (v > 0.0) {
            // On a street too: the released volume reaches the surface.
            return_flow(sd, b, i, v, 1);
        } else if (s.kind != Surface::street) {
            sd.SWMM_NODE_CODE[k] = NODE_CODE_DRY;
            sd.SWMM_RETURN_FLAG(i) = 0;
        }
        return popped;
    }
    if (v > 0.0) {
        sd.SWMM_INLET_STATE(i) = 2;
        return_flow(sd, b, i, v, flag);
        return popped;
    }
    const bool in_water = s.bed < h && h < s.wse && (s.kind == Surface::floodplain || v == 0.0);
    if (in_water) {
        sd.SWMM_INLET_STATE(i) = 1;
        sd.SWMM_RETURN_FLAG(i) = 2;
        sd.SWMM_HEAD_ABOVE_RIM(i) = h - rim;
        return popped;
    }
    sd.SWMM_RETURN_FLAG(i) = 0;
    sd.SWMM_NODE_CODE[k] = NODE_CODE_DRY;
    const bool below = s.kind == Surface::floodplain ? (limit < h && h < s.bed)
                       : s.kind == Surface::street   ? (limit <= h && h <= s.bed)
                                                     : (limit <= h && h < s.bed);
    if (below) sd.SWMM_INLET_STATE(i) = 3;
    return popped;
}

// One exchanging outfall: its volume, state and stage.
void outfall_result(Model& m, EngineBuffers& b, int j) {
    auto& sd = m.stormdrain;
    const auto k = static_cast<std::size_t>(j - 1);
    const int cell = sd.SWMM_OUTFALL_CELL(j);
    if (cell < 1 || cell > m.grid.GRID_ELEMENT_COUNT) return;
    const int sw = sd.SWMM_OUTFALL_SWITCH(j);
    const int c = m.control.ICHANNEL == 1 ? at(m.channel.CHAN_ELEMENT_OF_CELL, cell) : 0;
    const double q = b.outfall_q[k];
    const double invert = sd.SWMM_OUTFALL_INVERT[k];
    auto exchange = [&]() {
        sd.SWMM_OUTFALL_VOL(j) = m.clock.DT * q;
        sd.SWMM_OUTFALL_ACTIVE(j) = 1;
    };
    auto none = [&]() {
        sd.SWMM_OUTFALL_VOL(j) = 0.0;
        sd.SWMM_OUTFALL_ACTIVE(j) = 0;
    };
    double bed = 0.0, wse = 0.0, depth = 0.0;
    if (c > 0) {
        bed = m.channel.CHAN_BED_ELEV(c);
        depth = m.channel.CHAN_DEPTH(c);
    } else {
        bed = m.grid.CELL_ELEV(cell);
        depth = m.floodplain.OVR_DEPTH(cell);
    }
    wse = bed + depth;
    const double x = b.outfall_head[k] - wse;
    int state = 0;
    double stage = wse;
    bool report_q = true;
    const bool shallow = c == 0 || depth <= m.driver.HYDRAULIC_DEPTH_MIN;
    if (bed > invert && shallow && sw == 1) {
        state = 1;
        if (q > 0.0) exchange(); else none();
    } else if (bed > invert && shallow && sw == 2) {
        state = 4;
        if (c == 0) stage = depth;
        else report_q = false;
        exchange();
    } else {
        state = x > 0.0 ? (c > 0 && invert > wse ? 0 : 2) : 3;
        exchange();
    }
    b.outfall_state[k] = state;
    b.outfall_stage[k] = stage;
    if (report_q) sd.SWMM_OUTFALL_Q[k] = static_cast<float>(q);
}

}  // namespace

void apply_exchange_results(Model& m, EngineBuffers& b) {
    auto& sd = m.stormdrain;
    bool popped = false;
    for (int i = 1; i <= sd.SWMM_NINLETS && i <= SWMM_SLOTS; ++i) {
        if (inlet_result(m, b, i, !popped)) popped = true;
    }
    if (popped && sd.SWMM_POPNOTE_DONE == 0) {
        sd_write(m, pop_note());
        sd.SWMM_POPNOTE_DONE = 1;
    }
    for (int j = 1; j <= sd.SWMM_NOUTFALLS && j <= SWMM_SLOTS; ++j) {
        const int sw = sd.SWMM_OUTFALL_SWITCH(j);
        if (sw == 1 || sw == 2) outfall_result(m, b, j);
    }
}

}  // namespace rivula::stormdrain
