// Rills, gullies and street gutters: "MULT.DAT" or "GUTTER.DAT".
//
// Both files fill the same per-cell tables of MultichannelState. "MULT.DAT"
// gives every cell its default set of rills and lists the cells that carry
// gullies (lowering their ground by the gully depth); "GUTTER.DAT" lists the
// cells whose street gutter runs along one side. After the sediment file the
// steep-slope option gives a channel to every cell whose slope towards its
// steepest lower neighbour lies in the option's band, and the channel kind is
// taken away where a channel bank, a street or a levee lies.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "floodplain/gutter_depth.h"
#include "input/grid_files.h"
#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int MULT_UNIT = 38;        // "MULT.DAT" (the gutter file takes the same unit)
constexpr int MULT_BAC_UNIT = 48;    // "MULT.BAC" / "GUTTER.BAC"
constexpr int MULTSTEEP_UNIT = 205;  // "MULTSTEEP.OUT"


// Thresholds of the records: single-precision values widened where the
// double-precision record values are compared with them.
constexpr double RECORD_SIZE_MIN = static_cast<double>(0.01f);   // width or depth of a record (ft or m)
constexpr double RECORD_N_MIN = static_cast<double>(0.001f);     // Manning n or curb height
constexpr float DEFAULT_WIDTH_MIN = 0.001f;                      // default width that makes rills
constexpr float STEEP_OPTION_MIN = 0.00001f;                     // lower slope limit turning the option on
constexpr float AVULSION_GRAIN_MIN = 0.01f;                      // grain size (mm) turning avulsion on
constexpr double PERVIOUS_SHARE_MIN = 0.25;                      // Green-Ampt cells below it take no gully
constexpr float FREE_AREA_MIN = 0.01f;                           // cells blocked further take no gully
constexpr float GUTTER_SLOPE_DEFAULT = 0.02f;                    // street cross slope towards the curb
constexpr float GUTTER_SHALLOW_N = 0.035f;
constexpr float STRIP_WIDTH_FT = 4.0f;
constexpr float STRIP_WIDTH_M = 1.22f;
constexpr float DIAGONAL_FACTOR = 1.41421f;
constexpr float STEEP_SLOPE_FLOOR = 1.0e-10f;
constexpr int DIRECTIONS = 8;

const Layout& layout_mult_first() { static const Layout l("( 3F8.2, I9, F6.3, 2F8.5 )"); return l; }
const Layout& layout_mult_record() { static const Layout l("( I9, 2F8.2, I6, F6.3 )"); return l; }
const Layout& layout_gutter_first() { static const Layout l("( 2F8.2, F6.3 )"); return l; }
const Layout& layout_gutter_record() { static const Layout l("( A1, I9, 2F8.2, F6.3, I6 )"); return l; }
const Layout& layout_steep_count() { static const Layout l(R"(( 2X "NUMBER OF STEEP CHANNELS = " I9 ))"); return l; }

// Regime coefficients of a new gully by the grain size of its bed (mm): each
// class holds its lower bound.
struct GrainClass {
    // Inclusive lower bound in mm. The bound of the next entry closes the class, so the tables
    // must stay in ascending order; grain_class depends on it.
    double from;
    float coef;
    float exponent;
};
constexpr GrainClass AVULSION_WIDTH_CLASSES[] = {
    {0.0, 1.6f, 0.5f}, {0.0625, 2.1f, 0.5f}, {0.125, 2.7f, 0.5f}, {2.0, 2.1f, 0.5f}, {33.0, 1.6f, 0.5f}};
constexpr GrainClass AVULSION_DEPTH_CLASSES[] = {
    {0.0, 0.0906f, 0.4359f},  {0.0625, 0.6691f, 0.3308f}, {0.25, 0.5249f, 0.3389f},  {0.5, 0.3786f, 0.3618f},
    {2.0, 0.2026f, 0.4158f},  {35.0, 0.1365f, 0.4336f},   {75.0, 0.1152f, 0.4305f},  {150.0, 0.0906f, 0.4359f}};

// Returns the last class whose lower bound does not exceed the grain size; anything below the
// second bound stays in the first class. A size of 1.0 mm gives the width class from 0.125 (2.7,
// 0.5) and the depth class from 0.5 (0.3786, 0.3618); exactly 2.0 already belongs to the class
// from 2.0.
template <std::size_t N>
const GrainClass& grain_class(const GrainClass (&classes)[N], double grain) {
    std::size_t k = 0;
    for (std::size_t i = 1; i < N; ++i) {
        if (grain >= classes[i].from) k = i;
    }
    return classes[k];
}

void set_avulsion_coefficients(MultichannelState& mc) {
    mc.AVULSION_SWITCH = 0;
    // The negated form also leaves avulsion off for a NaN. The coefficients are not touched then,
    // so they mean something only while AVULSION_SWITCH is 1.
    if (!(mc.AVULSION_GRAIN_SIZE > AVULSION_GRAIN_MIN)) return;
    mc.AVULSION_SWITCH = 1;
    const double g = mc.AVULSION_GRAIN_SIZE;
    const GrainClass& w = grain_class(AVULSION_WIDTH_CLASSES, g);
    const GrainClass& d = grain_class(AVULSION_DEPTH_CLASSES, g);
    mc.AVULSION_WIDTH_COEF = w.coef;
    mc.AVULSION_WIDTH_EXP = w.exponent;
    mc.AVULSION_DEPTH_COEF = d.coef;
    mc.AVULSION_DEPTH_EXP = d.exponent;
}

// Lets the code read tables of options that may be switched off: an index the table does not hold
// gives the fallback, which the callers choose so that it means no restriction, such as 1.0 for a
// free area or 0 for a levee.
template <class T>
T at_or(const Table<T>& t, long i, T fallback) {
    return t.holds(i) ? t(i) : fallback;
}

// The curb height of the storm-drain inlet in a cell (0 when it has none).
double curb_height_of(const Model& m, int cell) {
    const auto& sd = m.stormdrain;
    const int inlet = at_or(sd.SWMM_CELL_INLET, cell, 0);
    return inlet > 0 ? at_or(sd.SWMM_CURB_HEIGHT, inlet, 0.0) : 0.0;
}

// Tables of both forms, with the default channel of every cell.
void allocate_common_tables(Model& m) {
    // Runs after the first record, because the default depth and n read there are copied into
    // every cell, and before the default channels and the records, which overwrite single cells.
    // Calling it later would wipe them.
    auto& mc = m.multchn;
    const auto n = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    mc.MULTCHN_RECORD_CELL.assign(n, 0);
    mc.MULTCHN_BANKFULL_DEPTH.assign(n, mc.MULTCHN_DEPTH_DEFAULT);
    mc.MULTCHN_N.assign(n, mc.MULTCHN_N_DEFAULT);
    mc.MULTCHN_FLAG.assign(n, MULTCHN_KIND_NONE);
    mc.MULTCHN_SOURCE.assign(n, 0);
    for (Table<double>* t : {&mc.MULTCHN_WIDTH, &mc.MULTCHN_INPUT_WIDTH, &mc.MULTCHN_MAX_Q, &mc.MULTCHN_MAX_WIDTH,
                             &mc.MULTCHN_ORIG_WIDTH, &mc.MULTCHN_DEPTH, &mc.MULTCHN_VOLUME_CHANGE,
                             &mc.MULTCHN_SURFACE_AREA, &mc.MULTCHN_OVERFLOW_DEPTH, &mc.MULTCHN_OVERFLOW_Q,
                             &mc.MULTCHN_OVERFLOW_VELOCITY, &mc.MULTCHN_OVERFLOW_FP_DEPTH, &mc.MULTCHN_OVERFLOW_SLOPE})
        t->assign(n, 0.0);
    if (m.control.INFIL == 1) {
        for (Table<double>* t :
             {&mc.INFIL_CUM_MC, &mc.INFIL_CUM_VOLUME_MC, &mc.INFIL_STEP_LOSS_MC, &mc.INFIL_STEP_WORK_MC})
            t->assign(n, 0.0);
    }
    auto& n_orig = m.floodplain.OVR_MANNING_N_ORIG;
    if (n_orig.size() != n) n_orig.assign(n, 0.0);
    // Every cell gets the channel n for now, with or without a channel. own_n_where_no_channel or
    // remove_overlaps later puts back the cell's own roughness where no gully or gutter is left.
    for (std::size_t i = 1; i <= n; ++i) n_orig(static_cast<long>(i)) = mc.MULTCHN_N_DEFAULT;
}

bool green_ampt(const Model& m) {
    return m.control.INFIL == 1 && (m.infil.INFMETHOD == 1 || m.infil.INFMETHOD == 3);
}

bool is_outflow_node(const Model& m, int cell) { return at_or(m.floodplain.OVR_OUTFLOW_NODE, cell, 0) == 1; }

// Marks the cells that are floodplain inflow nodes (1-based, one entry per cell).
std::vector<char> inflow_node_cells(const Model& m) {
    // Built once before the records are read, so each gully record needs one lookup instead of a
    // search through KHIN. Entry 0 is unused, which lets the cell number serve as the index.
    std::vector<char> mark(static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT) + 1, 0);
    const auto& in = m.inflow;
    for (int j = 1; j <= in.INFLOW_FP_NODE_COUNT; ++j) {
        const int c = at_or(in.KHIN, j, 0);
        if (in_grid(m, c)) mark[static_cast<std::size_t>(c)] = 1;
    }
    return mark;
}

// The slot of a kept record: a file with more kept records than grid elements
// is refused rather than written past the record table.
bool keep_record(Model& m, int cell, double width, int& slot, long line, std::string_view file, Flow& flow) {
    auto& mc = m.multchn;
    flow = Flow::go_on;
    // A record too narrow to keep is no error: it takes no slot and does not raise MULTCHN_COUNT,
    // though the changes that the apply function made to the cell stand.
    if (!(width > RECORD_SIZE_MIN)) return true;
    // The slot is the next free place, counted from 1. With 100 grid elements the 100th kept
    // record fills slot 100 and the 101st is refused. A cell listed twice uses two slots.
    if (slot > m.grid.GRID_ELEMENT_COUNT) {
        flow = record_error(m, file, line,
                            "MORE KEPT RECORDS THAN GRID ELEMENTS (" + std::to_string(m.grid.GRID_ELEMENT_COUNT) + ")",
                            "100");
        // On false the callers return the flow as it is, so the rest of the file is not read even
        // if the error lets the reading go on.
        return false;
    }
    mc.MULTCHN_INPUT_WIDTH(cell) = width;
    mc.MULTCHN_RECORD_CELL(slot) = cell;
    mc.MULTCHN_COUNT = slot;
    ++slot;
    return true;
}

// ---------------------------------------------------------------- "MULT.DAT"

Flow read_mult_first_record(Model& m, RecordFile& in) {
    auto& mc = m.multchn;
    if (auto f = required_record(m,
                                 in.read({mc.MULTCHN_WIDTH_INCR, mc.MULTCHN_WIDTH_DEFAULT, mc.MULTCHN_DEPTH_DEFAULT,
                                          mc.MULTCHN_OPTION_1, mc.MULTCHN_N_DEFAULT, mc.MULTCHN_STEEP_VALUE,
                                          mc.MULTCHN_STEEP_MAX, mc.AVULSION_GRAIN_SIZE}),
                                 "the first record");
        f != Flow::go_on)
        return f;
    // Echoed before the correction below, so the copy shows the values as read: an option of 0
    // appears as 0 although 1 is used.
    echo(m, MULT_BAC_UNIT, layout_mult_first(),
         {Value(mc.MULTCHN_WIDTH_INCR), Value(mc.MULTCHN_WIDTH_DEFAULT), Value(mc.MULTCHN_DEPTH_DEFAULT),
          int_value(mc.MULTCHN_OPTION_1), Value(mc.MULTCHN_N_DEFAULT), Value(mc.MULTCHN_STEEP_VALUE),
          Value(mc.MULTCHN_STEEP_MAX), Value(mc.AVULSION_GRAIN_SIZE)});
    if (mc.MULTCHN_OPTION_1 <= 0) mc.MULTCHN_OPTION_1 = 1;
    if (mc.MULTCHN_STEEP_VALUE > STEEP_OPTION_MIN) {
        mc.STEEP_SLOPE_OPTION = 1;
        if (auto f = open_output_file(m, MULTSTEEP_UNIT, "MULTSTEEP.OUT"); f != Flow::go_on) return f;
    }
    set_avulsion_coefficients(mc);

    const auto n = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    for (Table<int>* t : {&mc.MULTCHN_NUMBER, &mc.MULTCHN_STEEP_CELL, &mc.MULTCHN_NEW_CELL, &mc.MULTCHN_BRANCH_CELL,
                          &mc.MULTCHN_AVULSION_NODE})
        t->assign(n, 0);
    mc.MULTCHN_LINK_CELL.assign(n, DIRECTIONS, 0);
    if (m.control.SWMM_SWITCH == 1) mc.GUTTER_FULL_DEPTH.assign(n, 0.0);
    return Flow::go_on;
}

// Gives the default rills to the cells that are not outflow nodes. The stored width is the total:
// 3 rills of 2.0 give 6.0. MULTCHN_FLAG stays MULTCHN_KIND_NONE, which leaves the cell open to the
// steep-slope option.
void mult_default_channels(Model& m) {
    auto& mc = m.multchn;
    if (!(mc.MULTCHN_OPTION_1 > 0 && mc.MULTCHN_WIDTH_DEFAULT > DEFAULT_WIDTH_MIN)) return;
    const float width = static_cast<float>(mc.MULTCHN_OPTION_1) * mc.MULTCHN_WIDTH_DEFAULT;
    for (int i = 1; i <= m.grid.GRID_ELEMENT_COUNT; ++i) {
        if (is_outflow_node(m, i)) continue;
        mc.MULTCHN_NUMBER(i) = mc.MULTCHN_OPTION_1;
        mc.MULTCHN_WIDTH(i) = width;
    }
}

// One gully record of a cell in the grid.
void apply_mult_record(Model& m, int c, double w, double d, int number, double n, const std::vector<char>& inflow) {
    auto& mc = m.multchn;
    // With a number of 0 the cell keeps its default number and total width, whatever width the
    // record gives. Otherwise the width is per gully: 3 gullies of 2.5 give 7.5.
    if (number > 0) {
        mc.MULTCHN_NUMBER(c) = number;
        if (w > RECORD_SIZE_MIN) mc.MULTCHN_WIDTH(c) = number * w;
    }
    if (d > RECORD_SIZE_MIN) {
        // The ground itself is lowered, so whatever reads the elevation after this sees the gully
        // bed, including the slopes of steep_slope_cell. Each record lowers it anew, so a cell
        // listed twice drops by both depths.
        m.grid.CELL_ELEV(c) -= d;
        mc.MULTCHN_BANKFULL_DEPTH(c) = static_cast<float>(d);
    }
    if (n > RECORD_N_MIN) mc.MULTCHN_N(c) = static_cast<float>(n);
    mc.MULTCHN_FLAG(c) = MULTCHN_KIND_GULLY;
    mc.MULTCHN_SOURCE(c) = MULTCHN_KIND_GULLY;
    // A cell that is almost wholly blocked loses the gully kind, but the width, n and lowered
    // ground set above stay. Where no free-area value is held, the cell counts as wholly free.
    if (at_or(m.floodplain.OVR_FREE_AREA_FRACTION, c, 1.0) < FREE_AREA_MIN) {
        mc.MULTCHN_FLAG(c) = MULTCHN_KIND_NONE;
        mc.MULTCHN_SOURCE(c) = MULTCHN_KIND_NONE;
    }
    if (inflow[static_cast<std::size_t>(c)] != 0) mc.MULTCHN_AVULSION_NODE(c) = 2;
}

Flow read_mult_records(Model& m, RecordFile& in) {
    const std::vector<char> inflow = inflow_node_cells(m);
    const bool drop_impervious = green_ampt(m);
    int slot = 1;
    for (;;) {
        const long line = in.next_line();
        int c = 0;
        int number = 0;
        double w = 0.0;
        double d = 0.0;
        double n = 0.0;
        const IoResult res = in.read({c, w, d, number, n});
        if (clean_end(res)) break;
        if (!res.ok()) return required_record(m, res, "a record of a gully cell");
        echo(m, MULT_BAC_UNIT, layout_mult_record(), {int_value(c), Value(w), Value(d), int_value(number), Value(n)});
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, c, "MULT.DAT", line, "100", f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        // The record is echoed but not applied: the ground is not lowered and no slot is taken. A
        // share of 0.20 is dropped, 0.25 is kept. Clearing the kind matters only when an earlier
        // record already made the cell a gully.
        if (drop_impervious && at_or(m.infil.INFIL_PERVIOUS_FRACTION, c, 1.0) < PERVIOUS_SHARE_MIN) {
            m.multchn.MULTCHN_FLAG(c) = MULTCHN_KIND_NONE;
            continue;
        }
        apply_mult_record(m, c, w, d, number, n, inflow);
        if (!keep_record(m, c, w, slot, line, "MULT.DAT", f)) return f;
    }
    return Flow::go_on;
}

// ---------------------------------------------------------------- "GUTTER.DAT"

Flow read_gutter_first_record(Model& m, RecordFile& in) {
    auto& mc = m.multchn;
    if (auto f = required_record(m, in.read({mc.MULTCHN_WIDTH_DEFAULT, mc.MULTCHN_DEPTH_DEFAULT, mc.MULTCHN_N_DEFAULT}),
                                 "the first record");
        f != Flow::go_on)
        return f;
    echo(m, MULT_BAC_UNIT, layout_gutter_first(),
         {Value(mc.MULTCHN_WIDTH_DEFAULT), Value(mc.MULTCHN_DEPTH_DEFAULT), Value(mc.MULTCHN_N_DEFAULT)});
    const auto n = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    mc.GUTTER_DIRECTION.assign(n, 0);
    mc.GUTTER_SIDE_IFACE.assign(n, DIRECTIONS, 0);
    for (Table<double>* t :
         {&mc.MULTCHN_GUTTER_VOLUME, &mc.GUTTER_FULL_VOLUME, &mc.GUTTER_FULL_DEPTH, &mc.MULTCHN_OVERFLOW_VOLUME})
        t->assign(n, 0.0);
    mc.GUTTER_SLOPE.assign(n, static_cast<double>(GUTTER_SLOPE_DEFAULT));
    mc.MULTCHN_COUNT = 0;
    mc.GUTTER_STRIP_WIDTH = m.units.metric() ? STRIP_WIDTH_M : STRIP_WIDTH_FT;
    return Flow::go_on;
}

// Gives every cell but the outflow nodes the default width and, with storm drains, the curb height
// of its inlet as full depth. The kind is not set, so only the cells listed in the file become
// gutters.
void gutter_default_channels(Model& m) {
    auto& mc = m.multchn;
    const bool drains = m.control.SWMM_SWITCH == 1;
    for (int i = 1; i <= m.grid.GRID_ELEMENT_COUNT; ++i) {
        if (is_outflow_node(m, i)) continue;
        mc.MULTCHN_WIDTH(i) = mc.MULTCHN_WIDTH_DEFAULT;
        if (drains) {
            const double curb = curb_height_of(m, i);
            if (curb > 0.0) mc.GUTTER_FULL_DEPTH(i) = curb;
        }
    }
}

void apply_gutter_record(Model& m, int c, double w, double d, double n) {
    auto& mc = m.multchn;
    if (n > RECORD_N_MIN) mc.MULTCHN_N(c) = static_cast<float>(n);
    if (d > RECORD_SIZE_MIN) mc.MULTCHN_BANKFULL_DEPTH(c) = static_cast<float>(d);
    // The full depth takes the record's depth even when that is too small to set the bankfull
    // depth. With SWMM_CURB_ON the curb of an inlet then overrides it: a depth of 0.5 with a curb
    // of 0.67 gives 0.67.
    mc.GUTTER_FULL_DEPTH(c) = d;
    if (m.stormdrain.SWMM_CURB_ON == 1) {
        const double curb = curb_height_of(m, c);
        if (curb > RECORD_N_MIN) mc.GUTTER_FULL_DEPTH(c) = curb;
    }
    mc.MULTCHN_WIDTH(c) = w;
    mc.MULTCHN_FLAG(c) = MULTCHN_KIND_GUTTER;
    mc.MULTCHN_SOURCE(c) = MULTCHN_KIND_GUTTER;
    m.floodplain.OVR_SHALLOWN(c) = GUTTER_SHALLOW_N;
    m.floodplain.OVR_MANNING_N_ORIG(c) = n;
    // The volume at which the triangular section against the curb reaches the
    // full depth, so that the two branches of the gutter relation meet there.
    mc.GUTTER_FULL_VOLUME(c) =
        floodplain::gutter_full_volume(m.grid.CELL_SIZE, mc.GUTTER_FULL_DEPTH(c), mc.GUTTER_SLOPE(c));
    // A gutter cell counts as wholly impervious under Green-Ampt. This overwrites the share held
    // for the cell, so it has to come after the infiltration input has been read.
    if (green_ampt(m) && m.infil.INFIL_PERVIOUS_FRACTION.holds(c)) m.infil.INFIL_PERVIOUS_FRACTION(c) = 0.0;
}

Flow read_gutter_records(Model& m, RecordFile& in) {
    auto& mc = m.multchn;
    // In feet, a cell of 20 with the strip of 4 leaves 16, so a record width of 18 is cut to 16.
    const double widest = static_cast<double>(m.grid.CELL_SIZE - mc.GUTTER_STRIP_WIDTH);
    int slot = 1;
    bool cell_checked = false;
    for (;;) {
        const long line = in.next_line();
        std::string tag;
        int c = 0;
        int side = 0;
        double w = 0.0;
        double d = 0.0;
        double n = 0.0;
        const IoResult res = in.read({records::text(tag, 1), c, w, d, n, side});
        if (clean_end(res)) break;
        if (!res.ok()) return required_record(m, res, "a record of a gutter cell");
        echo(m, MULT_BAC_UNIT, layout_gutter_record(),
             {Value(std::string_view(tag)), int_value(c), Value(w), Value(d), Value(n), int_value(side)});
        Flow f = Flow::go_on;
        // The test waits for the first record, so a gutter file without records passes even in a
        // grid of small cells, and the error can name a line.
        if (!cell_checked) {
            cell_checked = true;
            if (!(widest > 0.0)) {
                return record_error(m, "GUTTER.DAT", line,
                                    "THE CELL SIZE " + std::to_string(m.grid.CELL_SIZE) +
                                        " IS NOT ABOVE THE GUTTER STRIP WIDTH " +
                                        std::to_string(mc.GUTTER_STRIP_WIDTH) + ": NO ROOM FOR A GUTTER",
                                    "100");
            }
        }
        if (!cell_in_grid(m, c, "GUTTER.DAT", line, "100", f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        if (side < 1 || side > DIRECTIONS) {
            f = record_error(m, "GUTTER.DAT", line,
                             "GUTTER SIDE " + std::to_string(side) + " OF GRID ELEMENT " + std::to_string(c) +
                                 " IS NOT A DIRECTION 1 TO 8",
                             "100");
            if (f != Flow::go_on) return f;
            continue;
        }
        mc.GUTTER_DIRECTION(c) = side;
        // Cut before both calls below, so that the channel width and the kept input width agree.
        w = std::min(w, widest);
        apply_gutter_record(m, c, w, d, n);
        if (!keep_record(m, c, w, slot, line, "GUTTER.DAT", f)) return f;
    }
    return Flow::go_on;
}

// Cells that end without a gully or gutter keep their own roughness as their
// original n (the gutter file gives no n to them).
void own_n_where_no_channel(Model& m, bool keep_steep) {
    auto& fp = m.floodplain;
    const auto& mc = m.multchn;
    for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        if (mc.MULTCHN_FLAG(c) != MULTCHN_KIND_NONE) continue;
        // Steep-slope cells carry no kind either, but steep_slope_cell has set their original n to
        // that of the channel, and this must not be overwritten.
        if (keep_steep && at_or(mc.MULTCHN_STEEP_CELL, c, 0) == 1) continue;
        fp.OVR_MANNING_N_ORIG(c) = std::fabs(fp.OVR_MANNING_N(c));
    }
}

// ---------------------------------------------------------------- steep slopes

// The steepest lower neighbour of cell c whose slope lies in the option's band.
void steep_slope_cell(Model& m, int c) {
    auto& mc = m.multchn;
    const auto& g = m.grid;
    mc.MULTCHN_STEEP_CELL(c) = 0;
    if (mc.MULTCHN_FLAG(c) != MULTCHN_KIND_NONE) return;
    for (int d = 1; d <= DIRECTIONS; ++d) mc.MULTCHN_LINK_CELL(c, d) = 0;
    float s_max = STEEP_SLOPE_FLOOR;
    // No channel is made where its n would be above the cell's own roughness: with a default of
    // 0.05 a cell of 0.04 is left alone.
    if (mc.MULTCHN_N_DEFAULT > std::fabs(m.floodplain.OVR_MANNING_N(c))) return;
    for (int d = 1; d <= DIRECTIONS; ++d) {
        const int nb = g.NEIGHBOR(c, d);
        if (nb == 0 || g.CELL_ELEV(nb) > g.CELL_ELEV(c)) continue;
        // Directions 1 to 4 are the sides and 5 to 8 the diagonals: with a cell size of 100 the
        // distance is 100 or 141.421.
        const float distance = d <= 4 ? g.CELL_SIZE : DIAGONAL_FACTOR * g.CELL_SIZE;
        const auto s = static_cast<float>((g.CELL_ELEV(c) - g.CELL_ELEV(nb)) / static_cast<double>(distance));
        // Both limits are exclusive. With a band of 0.02 to 0.10 and slopes of 0.03, 0.12 and 0.05
        // in turn, 0.03 is taken, 0.12 is passed over and 0.05 replaces 0.03. On equal slopes the
        // lower direction number stays, as only a steeper one replaces it.
        if (!(s >= 0.0f && s > mc.MULTCHN_STEEP_VALUE && std::fabs(s) < mc.MULTCHN_STEEP_MAX && s > s_max)) continue;
        if (mc.MULTCHN_STEEP_CELL(c) == 0) ++mc.MULTCHN_STEEP_COUNT;
        mc.MULTCHN_STEEP_CELL(c) = 1;
        for (int k = 1; k <= DIRECTIONS; ++k) mc.MULTCHN_LINK_CELL(c, k) = 0;
        s_max = s;
        mc.MULTCHN_LINK_CELL(c, d) = nb;
        // Without a usable default width the default depth serves as the width of one channel.
        const float unit_width =
            mc.MULTCHN_WIDTH_DEFAULT > RECORD_SIZE_MIN ? mc.MULTCHN_WIDTH_DEFAULT : mc.MULTCHN_DEPTH_DEFAULT;
        mc.MULTCHN_WIDTH(c) = static_cast<float>(mc.MULTCHN_OPTION_1) * unit_width;
        mc.MULTCHN_BANKFULL_DEPTH(c) = mc.MULTCHN_DEPTH_DEFAULT;
        m.floodplain.OVR_MANNING_N_ORIG(c) = mc.MULTCHN_N_DEFAULT;
        mc.MULTCHN_N(c) = mc.MULTCHN_N_DEFAULT;
    }
}

// No gully where a channel bank, a street or a levee lies.
void remove_overlaps(Model& m) {
    const auto& c = m.control;
    auto& mc = m.multchn;
    auto& fp = m.floodplain;
    // The loop below may run in parallel because the pass for cell i reads and writes table
    // entries of that cell only.
    const int n = m.grid.GRID_ELEMENT_COUNT;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
        if (c.ICHANNEL == 1 && at_or(m.channel.CHAN_BANK_CELL_FLAG, i, 0) == 1) mc.MULTCHN_FLAG(i) = MULTCHN_KIND_NONE;
        if (c.STREET_SWITCH == 1 && at_or(m.street.STR_ELEMENT_OF_CELL, i, 0) > 0) mc.MULTCHN_FLAG(i) = MULTCHN_KIND_NONE;
        if (c.LEVEE_SWITCH == 1 && at_or(m.levee.LEVEE_OF_CELL, i, 0) > 0) mc.MULTCHN_FLAG(i) = MULTCHN_KIND_NONE;
        if (mc.MULTCHN_FLAG(i) == MULTCHN_KIND_NONE) fp.OVR_MANNING_N_ORIG(i) = std::fabs(fp.OVR_MANNING_N(i));
    }
}

}  // namespace

// Both forms go the same way: first record, common tables, default channels, records.
// GUTTER_SWITCH chooses the form, so one reading fills the tables with either gullies or gutters.
// The test point at the end gives errors collected on the way a chance to stop the reading.
Flow read_mult_file(Model& m) {
    auto& chk = m.input.check;
    const bool gutters = m.control.GUTTER_SWITCH == 1;
    const std::string_view file = gutters ? "GUTTER.DAT" : "MULT.DAT";
    chk.begin_file(file);
    auto& mc = m.multchn;
    mc.STEEP_SLOPE_OPTION = 0;
    mc.MULTCHN_FIRST_AVULSION = 0;
    RecordFile* in = m.files.file(MULT_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing: reported when the data files were opened
    if (auto f = gutters ? read_gutter_first_record(m, *in) : read_mult_first_record(m, *in); f != Flow::go_on)
        return f;
    allocate_common_tables(m);
    if (gutters) {
        gutter_default_channels(m);
        if (auto f = read_gutter_records(m, *in); f != Flow::go_on) return f;
        // The gutter form settles the original n here, since INPUTD does not run the steep-slope
        // step for it; the other form leaves this to steep_slope_mult_channels, which has to know
        // the steep cells first.
        own_n_where_no_channel(m, false);
    } else {
        mult_default_channels(m);
        if (auto f = read_mult_records(m, *in); f != Flow::go_on) return f;
    }
    return chk.test_point();
}

Flow steep_slope_mult_channels(Model& m) {
    auto& mc = m.multchn;
    if (mc.MULTCHN_FLAG.empty()) return Flow::go_on;  // the file could not be read (check mode)
    if (mc.STEEP_SLOPE_OPTION == 1) {
        mc.MULTCHN_STEEP_COUNT = 0;
        for (int c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) steep_slope_cell(m, c);
        if (auto* f = m.files.file(MULTSTEEP_UNIT)) f->write(layout_steep_count(), {int_value(mc.MULTCHN_STEEP_COUNT)});
    }
    if (mc.MULTCHN_COUNT > 0) {
        remove_overlaps(m);
    } else {
        own_n_where_no_channel(m, true);
    }
    return Flow::go_on;
}

}  // namespace rivula::input
