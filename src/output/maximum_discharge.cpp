// Maximum discharge and channel maxima reports.
#include "output/maximum_discharge.h"

#include <cmath>

namespace rivula::output {

namespace {

using records::Layout;

// Column order of the direction columns: N, NE, E, SE, S, SW, W, NW.
constexpr int SIDE_COLUMNS[8] = {1, 5, 2, 6, 3, 7, 4, 8};

// The layouts in these functions are built on the first call and then reused, which spares
// building them again for each element row.
const Layout& maxqhyd_header() {
    static const Layout l(
        "( 2X 'GRID ELEMENT MAXIMUM DISCHARGE AND THE ASSOCIATED HYDRAULICS' / / 2X 'GRID ELEMENT' 4X 'TIME' "
        "4X 'MAXIMUM DISCHARGE' 2X 'DIRECTION' 2X 'WATER SURFACE' 4X 'DEPTH' 6X 'VELOCITY' 7X 'COMBINED MAXQ' "
        "3X 'DIRECTION' / 29X '(CFS OR CMS)' 30X '(FT OR M)' 2X '(FPS OR MPS)' 6X '(CFS OR CMS)' )");
    return l;
}

const Layout& maxqbydir_header() {
    static const Layout l(
        "( 2X 'MAXIMUM DISCHARGE (CFS OR CMS) BY GRID ELEMENT DIRECTION AND TIME' / / 4X 'NODE' 13X 'NORTH' "
        "21X 'NE' 21X 'EAST' 21X 'SE' 20X 'SOUTH' 21X 'SW' 21X 'WEST' 21X 'NW' / 17X 'QMAX' 6X 'TIME' "
        "10X 'QMAX' 6X 'TIME' 10X 'QMAX' 6X 'TIME' 10X 'QMAX' 6X 'TIME' 10X 'QMAX' 6X 'TIME' "
        "10X 'QMAX' 6X 'TIME' 10X 'QMAX' 6X 'TIME' 10X 'QMAX' 6X 'TIME' )");
    return l;
}

const Layout& maxqresolved_header() {
    static const Layout l(
        "( 2X 'MAXIMUM RESOLVED DISCHARGE (CFS OR CMS) BY GRID ELEMENT DIRECTION' / 4X 'NODE' 6X 'NORTH' 10X 'NE' "
        "8X 'EAST' 10X 'SE' 7X 'SOUTH' 10X 'SW' 8X 'WEST' 10X 'NW' )");
    return l;
}

// The nine fields must stay in step with the nine values that append_maxq_rows passes: the element
// number, then time before discharge.
const ElementI7Layout& maxqhyd_row() {
    static const ElementI7Layout l("( 4X {E} 3X F8.2 4X F12.2 8X I5 6X F10.2 3X F8.2 5X F8.2 6X F12.2 6X I5 )");
    return l;
}

// There are seventeen fields: the element number, then a discharge and a time for each of the
// eight directions. A change here needs the same change to the value array in append_maxq_rows.
const ElementI7Layout& maxqbydir_row() {
    static const ElementI7Layout l(
        "( {E} 2X F12.2 2X F8.2 2X F12.2 2X F8.2 2X F12.2 2X F8.2 2X F12.2 2X F8.2 2X F12.2 2X F8.2 "
        "2X F12.2 2X F8.2 2X F12.2 2X F8.2 2X F12.2 2X F8.2 )");
    return l;
}

const Layout& maxqresolved_row() {
    static const Layout l("( I9 8F12.2 )");
    return l;
}

const Layout& outnqmax_record() {
    static const Layout l("( 5X I9 3X 2F10.2 )");
    return l;
}

// The texts differ in more than the unit: the metric one has no two blanks before the discharge,
// so its figures stand two columns further left.
const Layout& crossmax_section(bool metric) {
    static const Layout english(
        "( / / 2X 'THE MAXIMUM DISCHARGE FROM CROSS SECTION ' I4 ' IS:' 2X F10.2 ' CFS AT TIME:' 2X F10.2 "
        "' HOURS' )");
    static const Layout metric_(
        "( / / 2X 'THE MAXIMUM DISCHARGE FROM CROSS SECTION ' I4 ' IS:' F10.2 ' CMS AT TIME:' 2X F10.2 ' HOURS' )");
    return metric ? metric_ : english;
}

const Layout& crossmax_note() {
    static const Layout l(
        "( / 2X 'NOTE: THE MAXIMUM DISCHARGE FROM THIS CROSS SECTION INCLUDES THE CHANNEL DISCHARGE' / )");
    return l;
}

// The metric volume field is five columns wider because an acre-foot is about 1,233 cubic metres,
// so the same volume needs more digits.
const Layout& crossmax_cell(bool metric) {
    static const Layout english(
        "( / 1X 'THE MAXIMUM DISCHARGE FROM NODE ' I9 ' IS: ' F10.2 ' CFS AT TIME' F9.2 ' HOURS' "
        "' WITH A MAXIMUM FLOODPLAIN DEPTH OF: ' F8.2 ' FEET' 2X 'AND A MAXIMUM VOLUME OF: ' F12.2 ' AF' )");
    static const Layout metric_(
        "( / 1X 'THE MAXIMUM DISCHARGE FROM NODE ' I9 ' IS: ' F10.2 ' CMS AT TIME' F9.2 ' HOURS' "
        "' WITH A MAXIMUM FLOODPLAIN DEPTH OF: ' F8.2 ' METERS' 2X 'AND A MAXIMUM VOLUME OF: ' F17.2 ' CM' )");
    return metric ? metric_ : english;
}

// For a MUD value other than 0 or 1 there is no heading and the result is null, which the caller
// has to test.
const Layout* chanmax_header(bool metric, int mud) {
    static const Layout english_water(
        "( / / 4X 'NODE' 5X 'MAXIMUM' 6X 'TIME' 4X 'MAXIMUM' 6X 'TIME' / 12X 'DISCHARGE' 4X '(HRS)' 5X 'STAGE' "
        "6X '(HRS)' / 14X '(CFS)' / )");
    static const Layout english_mud(
        "( / / 4X 'NODE' 5X 'MAXIMUM' 6X 'TIME' 4X 'MAXIMUM' 6X 'TIME' 3X 'MAXIMUM SEDIMENT' 5X 'TIME' / "
        "12X 'DISCHARGE' 4X '(HRS)' 5X 'STAGE' 6X '(HRS)' 5X 'CONCENTRATION' 5X '(HRS)' / 14X '(CFS)' 39X "
        "'BY VOLUME' / )");
    static const Layout metric_water(
        "( / / 4X 'NODE' 5X 'MAXIMUM' 6X 'TIME' 4X 'MAXIMUM' 6X 'TIME' / 12X 'DISCHARGE' 4X '(HRS)' 5X 'STAGE' "
        "6X '(HRS)' / 14X '(CMS)' / )");
    static const Layout metric_mud(
        "( / / 4X 'NODE' 5X 'MAXIMUM' 4X 'TIME' 6X 'MAXIMUM' 6X 'TIME' 3X 'MAXIMUM SEDIMENT' 5X 'TIME' / "
        "12X 'DISCHARGE' 4X '(HRS)' 5X 'STAGE' 6X '(HRS)' 5X 'CONCENTRATION' 5X '(HRS)' / 14X '(CMS)' 39X "
        "'BY VOLUME' / )");
    if (mud == 0) return metric ? &metric_water : &english_water;
    if (mud == 1) return metric ? &metric_mud : &english_mud;
    return nullptr;
}

}  // namespace

// Each report is tested on its own, so one that is absent does not keep the others from getting
// their headings. The headings must be written before any rows.
void maxq_headers(Model& m) {
    if (auto* f = report_file(m, UNIT_MAXQHYD)) f->write(maxqhyd_header().format({}));
    if (auto* f = report_file(m, UNIT_MAXQBYDIR)) f->write(maxqbydir_header().format({}));
    if (auto* f = report_file(m, UNIT_MAXQRESOLVED)) f->write(maxqresolved_header().format({}));
}

// Adds one row for cell i to the end of each of the three texts and writes no file itself, so the
// caller can gather many cells before writing.
void append_maxq_rows(const Model& m, int i, std::string& hyd, std::string& bydir, std::string& resolved) {
    const OutputState& o = m.output;
    const long long e = i;
    maxqhyd_row().for_element(e).format_to(hyd, {I(e), F(at(o.MAX_Q_TIME, i)), F(at(o.MAX_Q, i)),
                                                 I(at(o.MAX_Q_DIR, i)), F(at(o.MAX_Q_WSE, i)),
                                                 F(at(o.MAX_Q_DEPTH, i)), F(at(o.MAX_Q_VEL, i)),
                                                 F(at(o.MAX_QRES, i)), I(at(o.MAX_QRES_DIR, i))});
    records::Value by[17];
    records::Value res[9];
    by[0] = I(e);
    res[0] = I(e);
    for (int k = 0; k < 8; ++k) {
        // The loop runs in printed order and this looks up the stored direction. For k = 1, the NE
        // column, d is 5, and the values go to by[3], by[4] and res[2]; k = 7 fills by[15] and
        // by[16], the last places.
        const int d = SIDE_COLUMNS[k];
        by[1 + 2 * k] = F(at(&o.MAX_Q_BYDIR, i, d));
        by[2 + 2 * k] = F(at(&o.MAX_Q_BYDIR_TIME, i, d));
        res[1 + k] = F(at(&o.MAX_QRES_BYDIR, i, d));
    }
    maxqbydir_row().for_element(e).format_to(bydir, std::span<const records::Value>(by, 17));
    maxqresolved_row().format_to(resolved, std::span<const records::Value>(res, 9));
}

void outnqmax_records(Model& m, const EndOfRunContext& ctx) {
    records::RecordFile* f = report_file(m, UNIT_OUTNQMAX);
    if (f == nullptr || ctx.OUTFLOW_NODE_COUNT < 1) return;
    const OutflowState& o = m.outflow;
    std::string text;
    for (int k = 1; k <= ctx.OUTFLOW_NODE_COUNT; ++k) {
        // k is the position in the list of outflow nodes, while the record shows the number of the
        // grid cell found there.
        outnqmax_record().format_to(text,
            {I(at(o.OUTFLOW_NODE_CELL, k)), F(at(o.MAX_OUTFLOW_Q, k)), D(at(o.MAX_OUTFLOW_Q_TIME, k))});
    }
    f->write(text);
}

void crossmax_report(Model& m, const EndOfRunContext& ctx) {
    const FpxsecState& x = m.fpxsec;
    if (ctx.FPXSEC_COUNT < 1) return;
    records::RecordFile* f = report_file(m, UNIT_CROSSMAX);
    if (f == nullptr) return;
    std::string text;
    for (int j = 1; j <= ctx.FPXSEC_COUNT; ++j) {
        crossmax_section(ctx.metric).format_to(text, {I(j), D(at(x.FPXSEC_QMAX, j)), F(at(x.FPXSEC_QMAX_TIME, j))});
        // The note needs both the channel switch of the project and the channel mark of this
        // section.
        if (m.control.ICHANNEL == 1 && at(x.FPXSEC_HAS_CHANNEL, j) == 1) crossmax_note().format_to(text, {});
        const int ncells = at(x.FPXSEC_NCELLS, j);
        for (int k = 1; k <= ncells; ++k) {
            // Discharge, time and volume are stored by section and position, but MAX_DEPTH is
            // stored by grid cell, so the cell number has to be looked up first.
            const int cell = at(&x.FPXSEC_CELLS, j, k);
            double volume = at(&x.FPXSEC_NODE_MAX_VOLUME, j, k);
            // A local copy is converted, so the stored volume keeps its units: 87,120 cubic feet
            // are printed as 2.00.
            if (!ctx.metric) volume /= CUBIC_FEET_PER_ACRE_FOOT;
            text += crossmax_cell(ctx.metric)
                        .format({I(cell), F(at(&x.FPXSEC_NODE_QMAX, j, k)), D(at(&x.FPXSEC_NODE_QMAX_TIME, j, k)),
                                 D(at(m.output.MAX_DEPTH, cell)), D(volume)});
        }
    }
    f->write(text);
}

void chanmax_report(Model& m, EndOfRunContext& ctx) {
    const ChannelState& c = m.channel;
    const int count = ctx.CHAN_ELEMENT_COUNT;
    if (count < 1) return;
    // Either file may be absent without ending the function, because the loop also fills
    // ctx.chan_velocity_key.
    records::RecordFile* chanmax = report_file(m, UNIT_CHANMAX);
    records::RecordFile* chmax2 = report_file(m, UNIT_CHMAX2);
    const int mud = m.control.MUD;
    static const Layout segment_line("( / 10X 'CHANNEL SEGMENT NO: ' I4 )");
    static const Layout row_water("( 1X I9 1X F10.2 2X F8.2 2X F9.2 2X F8.2 )");
    static const Layout record_water("( 1X I9 1X F10.2 2X F8.2 )");
    static const Layout row_mud("( 1X I7 2X F10.2 2X F8.2 2X F9.2 2X F8.2 6X F9.2 5X F8.2 )");
    static const Layout record_mud("( 1X I7 2X F10.2 2X F8.2 2X F9.2 2X F8.2 )");
    static const Layout record_stage("( 1X F10.2 2X F8.2 )");

    // The headed table for one file and the bare records for the other are gathered in the same
    // pass and written at the end.
    std::string rows;
    std::string records;
    if (const Layout* header = chanmax_header(ctx.metric, mud)) rows += header->format({});
    int k = 0;
    // k counts on across the segments, as their elements lie one after another in
    // CHAN_GRID_ELEMENT: segments of 3 and 2 elements use 1 to 3 and 4 to 5. The test against
    // count stops the loops if the segment sizes add up to more.
    for (int s = 1; s <= c.ICHNSEG && k < count; ++s) {
        if (c.ICHNSEG >= 2) segment_line.format_to(rows, {I(s)});
        const int elements = at(c.CHAN_SEG_ELEMENT_COUNT, s);
        for (int n = 1; n <= elements && k < count; ++n) {
            ++k;
            const int node = at(c.CHAN_GRID_ELEMENT, k);
            // The maxima are read at the index stored for the grid cell, not at the running
            // position k, and the two need not be equal.
            const int e = at(m.channel.CHAN_ELEMENT_OF_CELL, node);
            const double q = at(c.CHAN_MAX_Q, e);
            const double q_time = at(c.MAX_CHAN_Q_TIME, e);
            // Water runs print the size of the discharge without its sign, while mud runs keep the
            // sign. The stage column also has another source with mud: CHAN_MAX_WSE in place of
            // MAX_CHAN_STAGE.
            if (mud == 0) {
                row_water.format_to(rows, {I(node), D(std::fabs(q)), D(q_time), D(at(c.MAX_CHAN_STAGE, e)),
                                          D(at(c.MAX_CHAN_STAGE_TIME, e))});
                record_water.format_to(records, {I(node), D(std::fabs(q)), D(q_time)});
            } else if (mud == 1) {
                row_mud.format_to(rows, {I(node), D(q), D(q_time), D(at(c.CHAN_MAX_WSE, e)),
                                        D(at(c.CHAN_MAX_DEPTH_TIME, e)), D(at(c.CHAN_MAX_SED_CONC, e)),
                                        D(at(c.CHAN_MAX_SED_CONC_TIME, e))});
                record_mud.format_to(records, {I(node), D(q), D(q_time), D(at(c.CHAN_MAX_SED_CONC, e)),
                                              D(at(c.CHAN_MAX_SED_CONC_TIME, e))});
            }
            // This second record follows the element's first one in water and mud runs alike, so a
            // reader of the records must take them in pairs.
            record_stage.format_to(records, {D(at(c.MAX_CHAN_STAGE, e)), D(at(c.MAX_CHAN_STAGE_TIME, e))});
            // The holds test keeps the write within the key's range; elements outside it are
            // passed over.
            if (ctx.chan_velocity_key.holds(e)) ctx.chan_velocity_key(e) = at(c.CHAN_MAX_VELOCITY, e);
        }
    }
    if (chanmax != nullptr && !rows.empty()) chanmax->write(rows);
    if (chmax2 != nullptr && !records.empty()) chmax2->write(records);
}

}  // namespace rivula::output
