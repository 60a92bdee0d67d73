// Per-element result files (the element pass) and the mass-balance sums.
#include "output/element_results.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "output/maximum_discharge.h"

namespace rivula::output {

namespace {

using records::Layout;
using records::OpenMode;

// The two backup files are opened by element_pass itself, in backup mode 2; the other units are
// only looked up and must have been opened before the pass.
constexpr int FPLAIN_BAC_UNIT = 41;
constexpr int TOPO_BAC_UNIT = 397;
constexpr double SECONDS_PER_HOUR = 3600.0;
// A block limits the text held in memory at one time. A full block of 65536 elements splits into
// 64 chunks of 1024, each with its own set of strings, so the formatting threads do not share any
// text.
constexpr int BLOCK_ELEMENTS = 1 << 16;   // elements formatted before their lines are written
constexpr int CHUNK_ELEMENTS = 1024;      // elements of one formatting task

// The files of the element pass, in the order an element's lines are written.
enum Slot : int {
    CHANWS, DEPFP, TIMETWOFT, TIMETOPEAK, TIMEONEFT, FLOODWAVETIME, DEPCH, DEPCHFINAL, VELCHFINAL, CHNBEDEL,
    FINALDEP, VELDIREC, FINALDIR, VELFP, VELRESMAX, IMPACT, STATICPRESS, SPECENERGY, FINALVEL, DEPTH, CVFPMAX,
    MAXWSELEV, MAXQHYD, MAXQBYDIR, MAXQRESOLVED, DEPTHTOL, INTERGWS, FLOODWAY, DEPTHDUR, DEPTHDUR2,
    FPINFILTRATION, INFIL_DEPTH, VELOC, MULTCHN, LEVEEDEFIC, FPREV_NEW, SEDFP, SEDCHAN, SEDCHAN_OR_FP,
    FPLAIN_BAC, TOPO_BAC, STREET_OUT, STVEL, STVELDIR, STRELEV, SLOT_COUNT
};

// Position links a unit to its slot: 93 belongs to CHANWS, 60 to DEPFP. A slot added to the enum
// needs its unit at the same place, because a shift would send lines to the wrong files and a list
// that is too short would be filled up with zeros without a compile error.
constexpr int SLOT_UNIT[SLOT_COUNT] = {
    93, 60, 190, 191, 192, 193, 61, 261, 262, 74, 62, 63, 83, 64, 641, 101, 102, 104, 81, 20, 1779, 124, 105,
    106, 107, 27, 92, 45, 28, 528, 111, 289, 24, 25, 161, 26, 17, 18, 1717, FPLAIN_BAC_UNIT, TOPO_BAC_UNIT,
    23, 73, 72, 75};

// The files compared with an earlier run's copy (display mode 3), in member order.
constexpr Slot COMPARED[7] = {DEPFP, DEPCH, DEPCHFINAL, FINALDEP, VELFP, DEPTH, VELOC};

using Texts = std::array<std::string, SLOT_COUNT>;

// Layout of most files: element, coordinates and one value with four decimals. A local static is
// initialised exactly once even when several formatting threads arrive together, so no lock is
// needed here or in layouts().
const Layout& l1() {
    static const Layout l("( I9 1X F15.2 1X F15.2 1X F15.4 )");
    return l;
}

struct Layouts {
    Layout floodwavetime{"( 1X I9 F15.3 1X F15.3 12X F10.2 13X F10.2 10X F10.2 10X F10.2 10X F10.2 )"};
    Layout velresmax{"( I9 1X F15.2 1X F15.2 1X 3F10.3 )"};
    Layout depthtol{"( 2F15.2 F10.2 )"};
    Layout infil_depth{"( I9 1X F15.3 1X F15.3 1X F12.2 1X F12.2 I6 )"};
    Layout multchn_widths{"( 4X I9 2X F10.0 1X F10.0 2X F10.0 )"};
    Layout multchn_orig{"( 1X 'ORIG' I9 2X F10.2 1X F10.2 2X F12.3 )"};
    Layout multchn_avulsion{"( 2X 'CHANNEL AVULSION NODE: ' 1X I9 )"};
    Layout multchn_new{"( 1X 'NEW' 1X I9 2X F10.2 1X F10.2 2X F12.3 )"};
    Layout leveedefic{"( I9 2F15.2 I5 )"};
    Layout fprev{"( I9 F9.2 )"};
    Layout sediment{"( I9 2F15.2 4F15.2 )"};
    Layout fplain_bac{"( 5I9 F8.3 F8.2 )"};
    Layout topo_bac{"( 2F15.3 F12.2 )"};
    // The three layouts with {E} are completed by for_element(e), so they must be asked for anew
    // with each element number before formatting.
    ElementI7Layout two_i7{"( {E} I7 )"};
    ElementI7Layout element_elev{"( 2X {E} 2X F10.2 )"};
    ElementI7Layout element_wse{"( {E} F10.2 )"};
};

const Layouts& layouts() {
    static const Layouts l;
    return l;
}

// The inputs of the pass: switches, gates and the tables, read once.
struct Pass {
    Model& m;
    EndOfRunContext& ctx;
    // A null entry is the one sign that a file is off. It covers both a closed switch and a unit
    // without an open file, so the formatting code asks on() and never looks at the switches of a
    // file again.
    std::array<records::RecordFile*, SLOT_COUNT> file{};
    int chan_count = 0;
    bool own_channels = false;   // ICHANNEL 1 with channel elements
    bool streets = false;
    bool multchn = false;
    bool sediment_channels = false;
    bool depth_duration = false;

    Pass(Model& model, EndOfRunContext& context) : m(model), ctx(context) {}

    bool on(Slot s) const { return file[s] != nullptr; }
};

// The gates of the files: a file takes lines only when it is open and its switch is on.
void open_gates(Pass& p) {
    const Model& m = p.m;
    const ControlState& c = m.control;
    // The counts come from the end-of-run context and serve later as upper limits for channel and
    // street numbers read from the cell tables.
    p.chan_count = p.ctx.CHAN_ELEMENT_COUNT;
    p.own_channels = c.ICHANNEL == 1 && p.chan_count >= 1;
    p.streets = c.STREET_SWITCH == 1 && p.ctx.STREET_ELEMENT_COUNT >= 1;
    p.multchn = c.MULTCHN_SWITCH == 1 && !p.m.multchn.MULTCHN_FLAG.empty();
    p.depth_duration = c.DEPTH_DURATION > THRESHOLD_0_01;
    p.sediment_channels = c.ISED == 1 && p.chan_count >= 1;
    const bool green_ampt = m.infil.INFMETHOD == 1 || m.infil.INFMETHOD == 3;
    bool gate[SLOT_COUNT];
    // Gates start open and are narrowed below. A slot that is not named there, such as DEPFP or
    // DEPTH, depends only on its unit being open.
    std::fill(std::begin(gate), std::end(gate), true);
    gate[CHANWS] = p.own_channels;
    // These four depend on the number of channel elements alone, while CHANWS and VELOC also look
    // at ICHANNEL, VELOC without needing an element.
    gate[DEPCH] = gate[DEPCHFINAL] = gate[VELCHFINAL] = gate[CHNBEDEL] = p.chan_count >= 1;
    gate[CVFPMAX] = c.MUD == 1;
    // Here the sense is reversed: the lines are written while the switch is 0.
    gate[FLOODWAY] = c.FLOODWAY_SWITCH == 0;
    gate[DEPTHDUR] = gate[DEPTHDUR2] = p.depth_duration;
    gate[FPINFILTRATION] = c.INFIL == 1;
    gate[INFIL_DEPTH] = c.INFIL == 1 && green_ampt;
    gate[VELOC] = c.ICHANNEL == 1;
    gate[MULTCHN] = p.multchn;
    gate[LEVEEDEFIC] = c.LEVEE_SWITCH == 1;
    gate[FPREV_NEW] = gate[SEDFP] = c.ISED == 1;
    gate[SEDCHAN] = gate[SEDCHAN_OR_FP] = p.sediment_channels;
    gate[FPLAIN_BAC] = gate[TOPO_BAC] = c.BACKUP_MODE == 2;
    gate[STREET_OUT] = gate[STVEL] = gate[STVELDIR] = gate[STRELEV] = c.STREET_SWITCH == 1;
    for (int s = 0; s < SLOT_COUNT; ++s) {
        if (gate[s]) p.file[s] = p.m.files.file(SLOT_UNIT[s]);
    }
}

// The channel maxima of one channel element, for the element's combinations.
struct ChannelMaxima {
    double depth = 0.0;
    double velocity = 0.0;
    double wse = 0.0;
};

ChannelMaxima channel_maxima(const ChannelState& c, int k) {
    return {at(c.CHAN_MAX_DEPTH, k), at(c.CHAN_MAX_VELOCITY, k), at(c.CHAN_MAX_WSE, k)};
}

// Flood time of an element with its own channel: the channel time when the
// floodplain time is not recorded, otherwise the earlier of the two.
double combined_time(double fp, double chan, bool strictly_below) {
    // The flag decides only the case of a time equal to the limit: it counts as unrecorded when
    // the flag is false and as recorded when it is true. A floodplain time of 0 with a channel
    // time of 1.5 gives 1.5; times of 2.0 and 1.5 also give 1.5.
    const double limit = static_cast<double>(THRESHOLD_0_0001);
    const bool unrecorded = strictly_below ? fp < limit : fp <= limit;
    return unrecorded ? chan : std::min(fp, chan);
}

// The lines of element i, appended to the texts; the element's table changes.
// Returns whether the element's floodplain velocity exceeded 0.01.
bool process_element(const Pass& p, int i, Texts& out) {
    // Table values assigned in this function belong to cell i alone, which is what lets
    // element_pass run it for many cells at once; an assignment to a channel or street entry would
    // break that, since cells may share one. It must run once per cell, because durations are
    // converted and depths and velocities replaced in place.
    Model& m = p.m;
    EndOfRunContext& ctx = p.ctx;
    const ControlState& ctl = m.control;
    const GridState& g = m.grid;
    FloodplainState& fp = m.floodplain;
    OutputState& o = m.output;
    const ChannelState& ch = m.channel;
    const Layouts& L = layouts();

    const long long e = i;
    const double x = at(g.CELL_X, i);
    const double y = at(g.CELL_Y, i);
    const double tol = at(fp.CELL_TOL, i);
    // Depth and velocity are taken before steps 4 and 6 overwrite their tables, so the values of
    // step 1 describe the floodplain alone.
    const double max_depth_in = at(o.MAX_DEPTH, i);
    const double ovr_vel = at(fp.OVR_OUTFLOW_VELOCITY, i);

    // 1. Start values, the ranked-list key and the velocity flag.
    double Dfp = max_depth_in;
    double Dmax = max_depth_in;
    double Dfin = at(fp.OVR_DEPTH, i);
    double WSEmax = at(o.MAX_WSE, i);
    double Vch = 0.0;
    double Dch = 0.0;
    double chan_depth = 0.0;
    double chan_velocity = 0.0;
    double chan_bed = 0.0;
    // Water surface of a wet cell: with a tolerance of 0.1, a depth of 2 on ground at 100 gives
    // 102, while a depth of 0.05 gives 0.
    double WSEwet = max_depth_in > tol ? max_depth_in + at(g.CELL_ELEV, i) : 0.0;
    // The key for ranking must be saved here, because step 6 replaces the table value by the
    // combined channel and floodplain velocity.
    if (ctx.fp_velocity_key.holds(i)) ctx.fp_velocity_key(i) = ovr_vel;
    const bool fast = ovr_vel > static_cast<double>(THRESHOLD_0_01);
    const int mc_flag = p.multchn ? at(m.multchn.MULTCHN_FLAG, i) : 0;
    // In a cell with a multiple channel the final depth is the larger of the channel's and the
    // floodplain's.
    if (mc_flag >= 1) Dfin = std::max(at(m.multchn.MULTCHN_DEPTH, i), at(fp.OVR_DEPTH, i));
    int s = 0;
    if (ctl.STREET_SWITCH == 1) {
        s = at(m.street.STR_ELEMENT_OF_CELL, i);
        // A street number outside 1 to the street count is treated as no street, written as 0.
        if (s < 1 || s > ctx.STREET_ELEMENT_COUNT) s = 0;
    }

    // 2. Final velocity and direction: the largest outflow side, lower side on ties.
    double final_velocity = 0.0;
    int final_direction = 0;
    for (int d = 1; d <= 8; ++d) {
        const double v = at(&fp.OVR_V_DIR, i, d);
        // Outflow is negative, and the strict comparison keeps the first of equal sides. Sides 2
        // and 5 at -1.5 and side 7 at +3 give a velocity of 1.5 in direction 2; without any
        // outflow both results stay 0.
        if (v < 0.0 && -v > final_velocity) {
            final_velocity = -v;
            final_direction = d;
        }
    }

    // 3. The element's own channel element.
    int c = 0;
    if (p.own_channels) {
        c = at(m.channel.CHAN_ELEMENT_OF_CELL, i);
        if (c < 1 || c > p.chan_count) c = 0;
    }
    if (c != 0) {
        const ChannelMaxima cm = channel_maxima(ch, c);
        chan_depth = at(ch.CHAN_DEPTH, c);
        chan_velocity = at(ch.CHAN_VELOCITY, c);
        chan_bed = static_cast<double>(at(ch.CHAN_BED_ELEV, c));
        Dmax = std::max(cm.depth, max_depth_in);
        Dch = std::max(cm.depth, 0.0);
        Vch = cm.velocity;
        WSEmax = std::max(cm.wse, at(o.MAX_WSE, i));
        // The wet surface follows the channel only if the cell's own floodplain was wet. The test
        // in step 4 asks for the depth of the channel instead.
        if (WSEmax > WSEwet && max_depth_in > tol) WSEwet = WSEmax;
        // CHANWS has lines only for cells with their own channel element, so its rows do not run
        // one per cell.
        if (p.on(CHANWS)) l1().format_to(out[CHANWS], {I(e), D(x), D(y), D(cm.wse)});
    }

    // 4. A channel between its banks or beside it.
    int sed_channel = c;  // channel element of the channel sediment values
    if (p.chan_count >= 1) {
        auto channel_of = [&](const Table<int>& marker) {
            // The marker names another cell, and the channel element is found through that cell.
            // The result is 0 without a marker or when the number falls outside 1 to chan_count.
            const int left = at(marker, i);
            if (left < 1) return 0;
            const int k = at(m.channel.CHAN_ELEMENT_OF_CELL, left);
            return k >= 1 && k <= p.chan_count ? k : 0;
        };
        // Maxima are merged with what is already there, so a cell that has its own channel and
        // also lies beside one keeps the larger value of each kind.
        auto combine = [&](int k) {
            const ChannelMaxima cm = channel_maxima(ch, k);
            Dmax = std::max(Dmax, cm.depth);
            Dch = std::max(Dch, cm.depth);
            WSEmax = std::max(WSEmax, cm.wse);
            Vch = std::max(Vch, cm.velocity);
            if (WSEmax > WSEwet && cm.depth > tol) WSEwet = WSEmax;
        };
        if (const int k = channel_of(m.channel.CHAN_INTERIOR_CELL); k != 0) {
            combine(k);
            // Inside a channel the floodplain results are set to 0, in the table too. Dmax was
            // filled earlier and keeps the floodplain maximum if that is the larger one.
            Dfin = 0.0;
            Dfp = 0.0;
            if (o.MAX_DEPTH.holds(i)) o.MAX_DEPTH(i) = 0.0;
            if (fp.OVR_OUTFLOW_VELOCITY.holds(i)) fp.OVR_OUTFLOW_VELOCITY(i) = 0.0;
            sed_channel = k;
        }
        // This comes after the interior test, so if both markers are set its channel supplies the
        // sediment values. The cell keeps its floodplain depth and velocity.
        if (const int k = channel_of(m.channel.CHAN_LEFT_OF_RIGHT); k != 0) {
            combine(k);
            sed_channel = k;
        }
    }

    // 5. Flood times, combined with the own channel's.
    double Tone = at(o.TIME_ONEFT, i);
    double Tflood = at(o.FLOODTIME, i);
    double Tpeak = at(o.TIME_TO_PEAK, i);
    double Tdef = at(o.DEFLOOD_TIME, i);
    // Only an own channel changes the times; the channels found in step 4 do not. Two channel
    // times are stored by channel element c and two by cell i, so the indexes must not be
    // exchanged.
    if (c != 0) {
        Tone = combined_time(Tone, at(ch.CHAN_TIME_TO_THRESHOLD, c), false);
        Tflood = combined_time(Tflood, at(o.FLOODTIME_CHAN, i), false);
        Tpeak = combined_time(Tpeak, at(ch.CHAN_TIME_TO_PEAK, c), true);
        Tdef = combined_time(Tdef, at(o.DEFLOOD_TIME_CHAN, i), false);
    }

    // 6. Combined velocity.
    double Vmax = at(fp.OVR_OUTFLOW_VELOCITY, i);
    if (p.chan_count >= 1) {
        Vmax = std::max(Vch, Vmax);
        if (fp.OVR_OUTFLOW_VELOCITY.holds(i)) fp.OVR_OUTFLOW_VELOCITY(i) = Vmax;
    }
    // An interior cell has depth 0 by now, so with a tolerance of 0 or more it gets no line in
    // INTERGWS and FLOODWAY.
    const double max_depth = at(o.MAX_DEPTH, i);  // as step 4 leaves it

    // 7. The lines.
    auto line = [&](Slot slot, double value) {
        // Writes exactly one line per call when the file is on. The seven compared files all use
        // it once per element, and compare_block relies on that.
        if (p.on(slot)) l1().format_to(out[slot], {I(e), D(x), D(y), D(value)});
    };
    line(DEPFP, Dfp);
    line(TIMETWOFT, at(o.TIME_TWOFT, i));
    line(TIMETOPEAK, Tpeak);
    line(TIMEONEFT, Tone);
    if (p.on(FLOODWAVETIME)) {
        L.floodwavetime.format_to(out[FLOODWAVETIME], {I(e), D(x), D(y), D(Tone), D(Tflood), D(Tpeak), D(Tdef), D(WSEwet)});
    }
    line(DEPCH, Dch);
    line(DEPCHFINAL, chan_depth);
    line(VELCHFINAL, chan_velocity);
    if (p.on(CHNBEDEL)) L.element_elev.for_element(e).format_to(out[CHNBEDEL], {I(e), D(chan_bed)});
    line(FINALDEP, Dfin);
    if (p.on(VELDIREC)) L.two_i7.for_element(e).format_to(out[VELDIREC], {I(e), I(at(o.MAX_VEL_DIR, i))});
    if (p.on(FINALDIR)) L.two_i7.for_element(e).format_to(out[FINALDIR], {I(e), I(final_direction)});
    line(VELFP, Vmax);
    if (p.on(VELRESMAX)) {
        L.velresmax.format_to(out[VELRESMAX], {I(e), D(x), D(y), D(at(o.MAX_RESOLVED_VEL, i)),
                                              D(at(o.MAX_RESOLVED_VX, i)), D(at(o.MAX_RESOLVED_VY, i))});
    }
    if (p.on(IMPACT)) l1().format_to(out[IMPACT], {I(e), D(x), D(y), F(at(o.MAX_IMPACT, i))});
    if (p.on(STATICPRESS)) l1().format_to(out[STATICPRESS], {I(e), D(x), D(y), F(at(o.MAX_STATIC_PRESSURE, i))});
    if (p.on(SPECENERGY)) l1().format_to(out[SPECENERGY], {I(e), D(x), D(y), F(at(o.MAX_SPECIFIC_ENERGY, i))});
    line(FINALVEL, final_velocity);
    line(DEPTH, Dmax);
    line(CVFPMAX, at(m.sediment.MAX_CONC, i));
    line(MAXWSELEV, WSEmax);
    if (p.on(MAXQHYD) || p.on(MAXQBYDIR) || p.on(MAXQRESOLVED)) {
        std::string off_hyd, off_bydir, off_resolved;  // the rows of a file that is off, dropped
        append_maxq_rows(m, i, p.on(MAXQHYD) ? out[MAXQHYD] : off_hyd, p.on(MAXQBYDIR) ? out[MAXQBYDIR] : off_bydir,
                         p.on(MAXQRESOLVED) ? out[MAXQRESOLVED] : off_resolved);
    }
    if (p.on(DEPTHTOL)) {
        if (tol >= Dmax) L.depthtol.format_to(out[DEPTHTOL], {D(x), D(y), D(0.0)});
        L.depthtol.format_to(out[DEPTHTOL], {D(x), D(y), D(Dmax)});
    }
    if (max_depth > tol) {
        if (p.on(INTERGWS)) L.element_wse.for_element(e).format_to(out[INTERGWS], {I(e), D(WSEwet)});
        if (p.on(FLOODWAY)) L.element_wse.for_element(e).format_to(out[FLOODWAY], {I(e), D(WSEwet)});
    }
    if (p.depth_duration) {
        // The durations were summed in seconds; they stay in hours from here on.
        float t1 = 0.0f;
        float t2 = 0.0f;
        if (o.DEPTH_DURATION_TIME.holds(i)) {
            // The conversion is made in the table whether or not the two files are on: 7200
            // seconds become 2 hours. A second run over the same cell would divide again.
            o.DEPTH_DURATION_TIME(i) = static_cast<float>(o.DEPTH_DURATION_TIME(i) / SECONDS_PER_HOUR);
            t1 = o.DEPTH_DURATION_TIME(i);
        }
        if (o.DEPTH_DURATION_2FT.holds(i)) {
            o.DEPTH_DURATION_2FT(i) = static_cast<float>(o.DEPTH_DURATION_2FT(i) / SECONDS_PER_HOUR);
            t2 = o.DEPTH_DURATION_2FT(i);
        }
        if (p.on(DEPTHDUR)) l1().format_to(out[DEPTHDUR], {I(e), D(x), D(y), F(t1)});
        if (p.on(DEPTHDUR2)) l1().format_to(out[DEPTHDUR2], {I(e), D(x), D(y), F(t2)});
    }
    line(FPINFILTRATION, at(m.infil.INFIL_CUM, i));
    if (p.on(INFIL_DEPTH)) {
        L.infil_depth.format_to(out[INFIL_DEPTH], {I(e), D(x), D(y), F(at(m.infil.SOIL_DEPTH, i)),
                                                  D(at(m.infil.INFIL_DEPTH, i)), I(at(m.infil.INFIL_STOP, i))});
    }
    line(VELOC, Vch);
    // Only flag 1 gives lines here. With AVULSION_SWITCH 0 a cell is listed if its widest width
    // exceeded the original; with 1 a cell that is both source and new cell gets an ORIG row and a
    // NEW row.
    if (p.on(MULTCHN) && mc_flag == 1) {
        const MultichannelState& mc = m.multchn;
        std::string& t = out[MULTCHN];
        if (mc.AVULSION_SWITCH == 0) {
            if (at(mc.MULTCHN_MAX_WIDTH, i) > at(mc.MULTCHN_ORIG_WIDTH, i)) {
                L.multchn_widths.format_to(t, {I(e), D(at(mc.MULTCHN_MAX_WIDTH, i)), D(at(mc.MULTCHN_WIDTH, i)),
                                              D(at(mc.MULTCHN_ORIG_WIDTH, i))});
            }
        } else if (mc.AVULSION_SWITCH == 1) {
            const std::initializer_list<records::Value> values = {
                I(e), D(at(mc.MULTCHN_WIDTH, i)), D(at(mc.MULTCHN_BANKFULL_DEPTH, i)), D(at(mc.MULTCHN_MAX_Q, i))};
            if (at(mc.MULTCHN_SOURCE, i) == 1) {
                L.multchn_orig.format_to(t, values);
                if (at(mc.MULTCHN_AVULSION_NODE, i) == 1) L.multchn_avulsion.format_to(t, {I(e)});
            }
            if (at(mc.MULTCHN_NEW_CELL, i) == 1) L.multchn_new.format_to(t, values);
        }
    }
    if (p.on(LEVEEDEFIC)) {
        L.leveedefic.format_to(out[LEVEEDEFIC], {I(e), D(x), D(y), I(at(m.levee.LEVEE_DEFICIT_CLASS, i))});
    }
    if (p.on(FPREV_NEW)) L.fprev.format_to(out[FPREV_NEW], {I(e), D(at(g.CELL_ELEV, i))});
    if (ctl.ISED == 1) {
        SedimentState& sed = m.sediment;
        if (p.on(SEDFP)) {
            L.sediment.format_to(out[SEDFP], {I(e), D(x), D(y), D(at(sed.OVR_SED_MAX_DEPOSIT, i)),
                                             D(at(sed.OVR_SED_MAX_SCOUR, i)), D(at(sed.OVR_SED_BED_CHANGE, i)),
                                             D(WSEmax)});
        }
        if (p.sediment_channels) {
            // The channel is the cell's own unless step 4 found one, and 0 when there is none.
            const int k = sed_channel;
            const double deposit = at(ch.CHAN_SED_MAX_DEPOSIT, k);
            const double scour = at(ch.CHAN_SED_MAX_SCOUR, k);
            const double change = at(ch.CHAN_SED_BED_CHANGE, k);
            const double wse = at(ch.CHAN_MAX_WSE, k);
            if (p.on(SEDCHAN)) {
                L.sediment.format_to(out[SEDCHAN], {I(e), D(x), D(y), D(deposit), D(scour), D(change), D(wse)});
            }
            // The combined channel-or-floodplain values replace the floodplain ones.
            const double c_deposit = std::max(deposit, at(sed.OVR_SED_MAX_DEPOSIT, i));
            const double c_scour = std::min(scour, at(sed.OVR_SED_MAX_SCOUR, i));
            const double c_change = std::max(change, at(sed.OVR_SED_BED_CHANGE, i));
            if (sed.OVR_SED_MAX_DEPOSIT.holds(i)) sed.OVR_SED_MAX_DEPOSIT(i) = c_deposit;
            if (sed.OVR_SED_MAX_SCOUR.holds(i)) sed.OVR_SED_MAX_SCOUR(i) = c_scour;
            if (sed.OVR_SED_BED_CHANGE.holds(i)) sed.OVR_SED_BED_CHANGE(i) = c_change;
            if (p.on(SEDCHAN_OR_FP)) {
                L.sediment.format_to(out[SEDCHAN_OR_FP], 
                    {I(e), D(x), D(y), D(c_deposit), D(c_scour), D(c_change), D(std::max(wse, WSEmax))});
            }
        }
    }
    if (p.on(FPLAIN_BAC)) {
        L.fplain_bac.format_to(out[FPLAIN_BAC], {I(e), I(at(&g.NEIGHBOR, i, 1)), I(at(&g.NEIGHBOR, i, 2)),
                                                I(at(&g.NEIGHBOR, i, 3)), I(at(&g.NEIGHBOR, i, 4)),
                                                D(at(fp.OVR_N_MAX_VALUE, i)), D(at(g.CELL_ELEV, i))});
    }
    if (p.on(TOPO_BAC)) L.topo_bac.format_to(out[TOPO_BAC], {D(x), D(y), D(at(g.CELL_ELEV, i))});
    if (ctl.STREET_SWITCH == 1) {
        const StreetState& st = m.street;
        // With streets switched on each cell gets its line in the open street files, including
        // cells without a street, for which s is 0.
        line(STREET_OUT, at(st.STR_MAX_DEPTH, s));
        line(STVEL, at(st.STR_MAX_VELOCITY, s));
        if (p.on(STVELDIR)) L.two_i7.for_element(e).format_to(out[STVELDIR], {I(e), I(at(st.STR_MAX_VELOCITY_DIR, s))});
        if (p.on(STRELEV)) {
            L.element_elev.for_element(e).format_to(out[STRELEV], {I(e), F(at(st.STR_ELEV, s))});
        }
    }
    return fast;
}

// The copies into channel and street tables (serial: one channel or street
// element may be reached from more than one cell).
void revised_n_and_street_keys(Pass& p) {
    // Puts the highest roughness reached into the working roughness tables and the maximum street
    // velocities into the ranking key. Each value depends only on the channel or street number, so
    // a number met again through another cell just receives the same value.
    Model& m = p.m;
    EndOfRunContext& ctx = p.ctx;
    const int cells = m.grid.GRID_ELEMENT_COUNT;
    if (p.own_channels && !m.channel.CHAN_MANNING_N_RGH.empty()) {
        for (int i = 1; i <= cells; ++i) {
            const int c = at(m.channel.CHAN_ELEMENT_OF_CELL, i);
            if (c >= 1 && c <= p.chan_count && m.channel.CHAN_MANNING_N_RGH.holds(c)) {
                m.channel.CHAN_MANNING_N_RGH(c) = at(m.channel.CHAN_MANNING_N_MAX, c);
            }
        }
    }
    if (m.control.STREET_SWITCH == 1) {
        StreetState& st = m.street;
        for (int i = 1; i <= cells; ++i) {
            const int s = at(m.street.STR_ELEMENT_OF_CELL, i);
            if (s < 1 || s > ctx.STREET_ELEMENT_COUNT) continue;
            if (ctx.street_velocity_key.holds(s)) ctx.street_velocity_key(s) = at(st.STR_MAX_VELOCITY, s);
            if (st.STR_MANNING_N_RGH.holds(s)) st.STR_MANNING_N_RGH(s) = at(st.STR_MANNING_N_MAX, s);
        }
    }
}

// Hands the lines of the compared files to the comparison, element by element.
void compare_block(const Pass& p, int first, int count, const std::array<std::string, 7>& texts) {
    // Keeps one reading position per member and takes one line per element from each text, so line
    // k + 1 of a text is taken as element first + k. A compared file that left out an element
    // would shift all later ones in the block.
    std::array<std::size_t, 7> pos{};
    for (int k = 0; k < count; ++k) {
        for (int member = 0; member < 7; ++member) {
            // A file that is off has no text, and its member is not reported to the comparison.
            if (!p.on(COMPARED[member])) continue;
            const std::string& t = texts[static_cast<std::size_t>(member)];
            std::size_t& at_pos = pos[static_cast<std::size_t>(member)];
            if (at_pos >= t.size()) continue;
            std::size_t end = t.find('\n', at_pos);
            // A last line without a line break runs to the end of the text; the position then lies
            // past the end and the member is finished.
            if (end == std::string::npos) end = t.size();
            // Members are numbered from 1 in the comparison but from 0 here. The view points into
            // the block's texts and copies nothing.
            p.ctx.parts->compare_element_line(p.m, member + 1, first + k,
                                              std::string_view(t).substr(at_pos, end - at_pos));
            at_pos = end + 1;
        }
    }
}

}  // namespace

void infil_depth_header(Model& m) {
    static const Layout header(
        "( 5X 'NODE' 7X 'X-COORD' 9X 'Y-COORD' 6X 'SOIL_DEPTH' 2X 'INFIL_DEPTH' 2X 'STOP' )");
    if (auto* f = report_file(m, UNIT_INFIL_DEPTH)) f->write(header.format({}));
}

void multchn_header(Model& m, const EndOfRunContext& /*ctx*/) {
    static const Layout widths("( 2X 'MULTIPLE CHANNEL WIDTH REVISIONS' / 6X 'NODE' 5X 'MAX WIDTH' 2X 'FINAL WIDTH' "
                               "2X 'ORIG WIDTH' )");
    static const Layout avulsion("( 2X 'MULTIPLE CHANNEL AVULSION - NEW CHANNEL CREATION' / 9X 'NODE' 7X 'WIDTH' "
                                 "6X 'DEPTH' 9X 'MAX Q' )");
    records::RecordFile* f = report_file(m, UNIT_MULTCHN);
    if (f == nullptr) return;
    // The two headings match the two branches of the MULTCHN lines in process_element; another
    // switch value gets neither heading nor lines.
    if (m.multchn.AVULSION_SWITCH == 0) f->write(widths.format({}));
    if (m.multchn.AVULSION_SWITCH == 1) f->write(avulsion.format({}));
}

void depthdur_header(Model& m) {
    static const Layout line("( F6.2 )");
    // The file opens with the depth whose duration it reports; with its unit closed nothing is
    // written.
    if (auto* f = report_file(m, UNIT_DEPTHDUR)) f->write(line.format({F(m.control.DEPTH_DURATION)}));
}

void element_pass(Model& m, EndOfRunContext& ctx) {
    const int cells = m.grid.GRID_ELEMENT_COUNT;
    if (cells < 1) return;
    // The backup files must be open before open_gates runs, because the gates record which units
    // have a file at that moment.
    if (m.control.BACKUP_MODE == 2) {
        m.files.open(FPLAIN_BAC_UNIT, "FPLAIN.BAC", OpenMode::replace);
        m.files.open(TOPO_BAC_UNIT, "TOPO.BAC", OpenMode::replace);
    }
    Pass p(m, ctx);
    open_gates(p);
    // This runs ahead of the parallel loop, as it writes to channel and street entries that
    // several cells may share.
    revised_n_and_street_keys(p);

    static const Layout floodwave_header(
        "( 6X 'NODE' 6X 'X-COORD' 9X 'Y-COORD' 7X 'FLOODWAVE ARRIVAL TIME (HRS)' 4X 'FLOODTIME (HRS)' "
        "2X 'TIME TO PEAK (HRS)' 2X 'DEFLOOD TIME (HRS)' 2X 'MAX WSEL (FT OR M)' )");
    // The heading goes to the file directly, before the first block is written, so it stands above
    // the element lines.
    if (p.on(FLOODWAVETIME)) p.file[FLOODWAVETIME]->write(floodwave_header.format({}));

    const bool compare = m.control.LGPLOT == 3 && ctx.parts != nullptr;
    int seen = 0;
    // The texts of a block keep their room for the next block.
    std::vector<Texts> texts(static_cast<std::size_t>((std::min(BLOCK_ELEMENTS, cells) + CHUNK_ELEMENTS - 1) /
                                                      CHUNK_ELEMENTS));
    // One flag per chunk, each set by one thread. The element type is int because vector<bool>
    // packs flags into shared words, which threads cannot write at the same time.
    std::vector<int> fast(texts.size(), 0);
    for (int first = 1; first <= cells; first += BLOCK_ELEMENTS) {
        const int count = std::min(BLOCK_ELEMENTS, cells - first + 1);
        const int chunks = (count + CHUNK_ELEMENTS - 1) / CHUNK_ELEMENTS;
        std::fill(fast.begin(), fast.end(), 0);
#pragma omp parallel for schedule(static)
        for (int k = 0; k < chunks; ++k) {
            // Both ends are inclusive. With 70000 cells, chunk 4 of the second block starts at
            // 65537 + 4096 = 69633 and is cut off at 70000.
            const int from = first + k * CHUNK_ELEMENTS;
            const int to = std::min(first + count - 1, from + CHUNK_ELEMENTS - 1);
            Texts& t = texts[static_cast<std::size_t>(k)];
            int any = 0;
            for (int i = from; i <= to; ++i) {
                if (process_element(p, i, t)) any = 1;
            }
            fast[static_cast<std::size_t>(k)] = any;
        }
        for (int k = 0; k < chunks; ++k) seen |= fast[static_cast<std::size_t>(k)];
        std::array<std::string, 7> compared;
        if (compare) {
            for (int member = 0; member < 7; ++member) {
                for (int k = 0; k < chunks; ++k) {
                    // The compared texts are copied, in chunk order, before the write loop below
                    // clears them.
                    compared[static_cast<std::size_t>(member)] +=
                        texts[static_cast<std::size_t>(k)][static_cast<std::size_t>(COMPARED[member])];
                }
            }
        }
        // Each file takes its texts in element order; the files are written side by side.
#pragma omp parallel for schedule(static, 1)
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            const bool on = p.on(static_cast<Slot>(slot));
            for (int k = 0; k < chunks; ++k) {
                std::string& t = texts[static_cast<std::size_t>(k)][static_cast<std::size_t>(slot)];
                if (on && !t.empty()) p.file[slot]->write(t);
                // Cleared for files that are off as well, so that nothing is carried over into the
                // next block.
                t.clear();
            }
        }
        if (compare) compare_block(p, first, count, compared);
    }
    // The flag is only ever raised here; a pass without a fast element leaves its earlier value.
    if (seen != 0) m.report.FP_VELOCITY_SEEN = 1;
}

// Adds up storage and losses over the cells. The sums in ctx.mb are increased without being reset,
// apart from the loss depth, so they must start at 0; the balance totals are cleared below. It
// belongs after the element pass, whose changed bed table is taken into account.
void gather_mass_balance_sums(Model& m, EndOfRunContext& ctx) {
    const ControlState& c = m.control;
    const FloodplainState& fp = m.floodplain;
    BalanceState& b = m.balance;
    MassBalanceSums& mb = ctx.mb;
    const MultichannelState& mc = m.multchn;
    const ChannelState& ch = m.channel;
    const StreetState& st = m.street;
    const bool english = !ctx.metric;
    const int cells = m.grid.GRID_ELEMENT_COUNT;
    const int chan_count = ctx.CHAN_ELEMENT_COUNT;
    const bool multchn = c.MULTCHN_SWITCH == 1;
    const bool streets = c.STREET_SWITCH == 1;
    // Volumes in cubic feet become acre-feet, so 43560 gives 1; metric volumes stay as they are.
    auto to_report = [english](double v) { return english ? v / CUBIC_FEET_PER_ACRE_FOOT : v; };

    b.VOL_STREET_STORAGE = 0.0;
    b.VOL_STREET_STORAGE_MUD = 0.0;
    b.VOL_CHAN_TOTAL = 0.0;
    b.VOL_CHAN_TOTAL_MUD = 0.0;
    if (c.INFIL == 1 && multchn) b.VOL_MULTCHN_INFIL = 0.0f;

    for (int i = 1; i <= cells; ++i) {
        const int own = c.ICHANNEL == 1 ? at(m.channel.CHAN_ELEMENT_OF_CELL, i) : 0;
        const int flag = multchn ? at(mc.MULTCHN_FLAG, i) : 0;
        int s = streets ? at(m.street.STR_ELEMENT_OF_CELL, i) : 0;
        if (s > ctx.STREET_ELEMENT_COUNT) s = 0;
        const bool outflow_node = at(fp.OVR_OUTFLOW_NODE, i) != 0;

        // Sediment left on the bed and in the flow.
        if (c.ISED == 1) {
            // Sediment is counted ahead of the skips in steps 1 and 2, so channel-interior cells
            // and cells without surface area still contribute.
            const double a = multchn && flag >= 1 ? at(mc.MULTCHN_SURFACE_AREA, i) : at(fp.OVR_SURFACE_AREA, i);
            // Bed volumes include the pores; the channel and street accounts hold
            // sediment, bulked here by the porosity so that the sum adds like to like.
            const double P = m.sediment.SED_POROSITY < 1.0 ? 1.0 / (1.0 - m.sediment.SED_POROSITY) : 1.0;
            if (!outflow_node) {
                // The cell's own bed change (the element pass replaces the table's
                // value of a channel cell by the combined channel-or-floodplain one).
                const SedimentState& sed = m.sediment;
                const double own_change = sed.CELL_ELEV_INITIAL.holds(i) && m.grid.CELL_ELEV.holds(i)
                                              ? m.grid.CELL_ELEV(i) - sed.CELL_ELEV_INITIAL(i)
                                              : at(sed.OVR_SED_BED_CHANGE, i);
                const double bed = own_change * a;
                mb.MB_SED_FP += bed;
                mb.MB_SED_STORED += bed;
                if (own >= 1) {
                    // The channel account takes the plain sediment volume, while the stored total
                    // takes the bulked one.
                    mb.MB_SED_CHAN += at(ch.CHAN_SED_VOLUME, own);
                    mb.MB_SED_STORED += at(ch.CHAN_SED_VOLUME, own) * P;
                }
            }
            // Outside the outflow test above, so the street sediment of an outflow node is still
            // included.
            if (streets && s >= 1) mb.MB_SED_STORED += at(st.STR_SED_VOLUME, s) * P;
        }

        // 1. Storage area.
        const double surface = at(fp.OVR_SURFACE_AREA, i);
        double area = surface;
        // With the switch at 0 a cell with practically no surface is left out of all following
        // steps. Otherwise a blocked cell counts with its full square, 2500 for a cell size of 50.
        if (m.rain.BLOCKED_CELL_RAIN_SWITCH == 0) {
            if (surface <= static_cast<double>(THRESHOLD_0_00001)) continue;
        } else if (surface <= 0.0) {
            area = static_cast<double>(m.grid.CELL_SIZE * m.grid.CELL_SIZE);
        }
        // 2. Outflow nodes that are not stage nodes, and channel-interior elements.
        if (ctx.OUTFLOW_NODE_COUNT >= 1 && outflow_node && at(fp.OVR_STAGE_NODE, i) == 0) continue;
        if (chan_count >= 1 && at(m.channel.CHAN_INTERIOR_CELL, i) >= 1) continue;
        // 3. Interception.
        if (c.IRAIN == 1 && at(m.rain.RAIN_INTERCEPT_CAP, i) > 0.0) {
            // The area is gathered only without infiltration, so the interception part of the loss
            // depth further down appears only then. The volume is gathered in both cases.
            if (c.INFIL == 0) mb.MB_INTERCEPT_AREA += area;
            double rain_area = at(fp.OVR_RAIN_AREA, i);
            // The street part of the rain area is taken off before the intercepted depth is turned
            // into a volume.
            if (s >= 1 && ctx.STREET_ELEMENT_COUNT > 0) rain_area -= at(st.STR_SURFACE_AREA, s);
            mb.MB_INTERCEPT_VOLUME += at(m.rain.RAIN_INTERCEPT_CUM, i) * rain_area;
        }
        // 4. Storage of the element: its floodplain part and its multiple-channel or gutter part.
        double part_fp = to_report(area * at(fp.OVR_DEPTH, i));
        double part_mc = 0.0;
        // Flag 1 stores depth times surface in the multiple channel, flag 2 a gutter volume; other
        // flags leave this part at 0.
        if (multchn && flag == 1) part_mc = to_report(at(mc.MULTCHN_DEPTH, i) * at(mc.MULTCHN_SURFACE_AREA, i));
        if (multchn && flag == 2) part_mc = to_report(at(mc.MULTCHN_GUTTER_VOLUME, i));
        // 5. Infiltration.
        if (c.INFIL == 1) {
            if (surface > static_cast<double>(THRESHOLD_0_001)) {
                mb.MB_INFIL_AREA += at(fp.OVR_RAIN_AREA, i);
                // Depth times surface is summed here so that dividing by the summed area after the
                // loop yields a mean depth weighted by area.
                mb.MB_INFIL_DEPTH_AREA += surface * at(m.infil.INFIL_CUM, i);
                mb.MB_INFIL_VOLUME += at(m.infil.INFIL_CUM_VOLUME, i);
            }
            if (multchn && flag == 1) {
                b.VOL_MULTCHN_INFIL += static_cast<float>(at(mc.INFIL_CUM_VOLUME_MC, i));
            }
            if (own >= 1 && m.infil.CHAN_INFIL_SWITCH > 0) mb.MB_CHAN_INFIL += at(ch.CHAN_INFIL_VOLUME_CUM, own);
        }
        // 6-7. Mudflow: the bulked storage, then the water part.
        if (c.MUD == 1) {
            // The mud total has to be taken before the parts are divided. With cv 0.2 the factor
            // is 1.25, so a storage of 10 enters the mud sum as 10 and the water sum as 8.
            mb.MB_FP_STORAGE_MUD += part_fp + part_mc;
            const double cv = at(m.sediment.OVR_CV, i);
            const double bulking = 1.0 / (1.0 - cv);  // infinite at cv 1: no water left
            part_fp /= bulking;
            part_mc /= bulking;
        }
        mb.MB_FP_STORAGE += part_fp + part_mc;
        // 8. Streets.
        if (streets && s >= 1) {
            double w = to_report(at(st.STR_DEPTH, s) * at(st.STR_SURFACE_AREA, s));
            if (c.MUD == 1) {
                // The street total is booked in full for mud first, then reduced to its water
                // share.
                b.VOL_STREET_STORAGE_MUD += w;
                w *= static_cast<double>(1.0f - at(st.STR_SED_CONC, s));
            }
            b.VOL_STREET_STORAGE += w;
        }
        // 9. Channels.
        if (chan_count >= 1) {
            const int k = at(m.channel.CHAN_ELEMENT_OF_CELL, i);
            // A channel element with outflow flag 1 is left out of the stored channel volume.
            if (k >= 1 && k <= chan_count && at(ch.CHAN_OUTFLOW_FLAG, k) != 1) {
                const double volume = at(ch.CHAN_VOLUME, k);
                b.VOL_CHAN_TOTAL += volume;
                if (c.MUD == 1) {
                    b.VOL_CHAN_TOTAL_MUD = b.VOL_CHAN_TOTAL;
                    double conc = at(ch.CHAN_SED_CONC, k);
                    if (conc >= 1.0) {
                        conc = 0.0;
                        if (m.channel.CHAN_SED_CONC.holds(k)) m.channel.CHAN_SED_CONC(k) = 0.0;
                    }
                    mb.MB_CHAN_WATER += volume * (1.0 - conc);
                }
            }
        }
    }

    // After the pass: the long-culvert volume, the channel water part, the loss depth.
    if (c.HYDSTR_SWITCH == 1 && m.structures.long_culvert_on_floodplain) {
        if (c.MUD == 0) mb.MB_FP_STORAGE += m.structures.HYDSTR_OUT_VOLUME;
        if (c.MUD == 1) mb.MB_FP_STORAGE_MUD += m.structures.HYDSTR_OUT_VOLUME;
    }
    // For mudflow the total is narrowed to its water part only now, after the loop has copied the
    // full volume to VOL_CHAN_TOTAL_MUD.
    if (c.MUD == 1 && chan_count >= 1) b.VOL_CHAN_TOTAL = mb.MB_CHAN_WATER;
    // Turns feet into inches or metres into millimetres.
    const double depth_factor = english ? 12.0 : 1000.0;
    mb.MB_LOSS_DEPTH = 0.0;
    // The area test keeps the division away from zero. An intercepted volume of 500 over an area
    // of 10000 is 0.05 feet, or 0.6 inches.
    if (c.IRAIN == 1 && mb.MB_INTERCEPT_AREA > 1.0) {
        mb.MB_LOSS_DEPTH = mb.MB_INTERCEPT_VOLUME * depth_factor / mb.MB_INTERCEPT_AREA;
    }
    if (c.INFIL == 1 && mb.MB_INFIL_AREA > 0.0) {
        // The sum is scaled in place and keeps the new unit afterwards. The mean infiltration
        // depth is then added to any interception depth found above.
        mb.MB_INFIL_DEPTH_AREA *= depth_factor;
        mb.MB_LOSS_DEPTH += mb.MB_INFIL_DEPTH_AREA / mb.MB_INFIL_AREA;
    }
}

}  // namespace rivula::output
