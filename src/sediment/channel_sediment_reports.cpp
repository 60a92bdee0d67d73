// Channel sediment reports: the report element's line of "SEDTRAN.OUT" at
// each output interval when it is a channel element, the natural sections as
// the run leaves them ("XSEC.OUT") and the channel bed-material size
// distributions ("CHANSEDSIZE.OUT").
#include "sediment/channel_sediment_reports.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/model.h"
#include "platform/records/records.h"
#include "sediment/sedtran_report.h"

namespace rivula::sediment {

namespace {

using records::Layout;
using records::Value;

// These units are the keys under which m.files finds each report. Only unit 94 is opened in this
// code; the other two are looked up, and their reports are skipped if no file is there.
constexpr int SEDTRAN_REPORT_UNIT = 88;
constexpr int XSEC_OUT_UNIT = 94;
constexpr int CHANSEDSIZE_REPORT_UNIT = 140;
constexpr int NATURAL_SECTION_SHAPE = 3;

// The layout is a function-local static, so it is built once, on first use, and shared by later
// calls.
const Layout& xsec_heading_layout() {
    static const Layout l("( 1X 'X' 1X I7 2X A15 )");
    return l;
}
const Layout& xsec_point_layout() {
    static const Layout l("( F7.1 F9.2 )");
    return l;
}
// Each slash ends a line, and the double slash leaves a blank one, so the heading takes five
// lines. "FINAL" ends in column 59, where the last number of the rows below ends too
// (6+7+10+8+10+8+2+8 = 59).
const Layout& chansedsize_heading_layout() {
    static const Layout l(
        "( 1X 'CHANNEL ELEMENT BED MATERIAL SIZE FRACTION DISTRIBUTION' / "
        "1X 'FINAL SIZE DISTRIBUTION IS REPORTED FOR THE EXCHANGE LAYER' / / "
        "2X 'CHANNEL ELEMENT' 2X 'SEDIMENT DIAMETER (MM)' 3X 'PERCENT FINER' / 43X 'INITIAL' 4X 'FINAL' )");
    return l;
}
// The leading slash puts a blank line before each element's block.
const Layout& chansedsize_first_layout() {
    static const Layout l("( / 6X I7 10X F8.3 10X F8.3 2X F8.3 )");
    return l;
}
// The 23 blanks stand for the element number and its spacing in the first row (6+7+10), which
// keeps the size classes in line. Change both layouts together.
const Layout& chansedsize_class_layout() {
    static const Layout l("( 23X F8.3 10X F8.3 2X F8.3 )");
    return l;
}

}  // namespace

void channel_sedtran_line(Model& m) {
    const SedimentState& s = m.sediment;
    if (m.control.ISED != 1 || s.SED_REPORT_IN_CHANNEL != 1 || s.SED_REPORT_ELEMENT < 1) return;
    records::RecordFile* f = m.files.file(SEDTRAN_REPORT_UNIT);
    if (f == nullptr) return;
    // The capacities are passed by position, so their order must agree with the columns of
    // sedtran_row. A larger SED_EQUATION_COUNT would still compile and fill the extra places with
    // zero.
    const std::array<float, SED_EQUATION_COUNT> totals = {
        s.SED_CAP_ZELLER_FULLERTON, s.SED_CAP_YANG,   s.SED_CAP_ENGLUND_HANSEN, s.SED_CAP_ACKERS_WHITE,
        s.SED_CAP_LAURSEN,          s.SED_CAP_TOFFALETI, s.SED_CAP_MPM_WOO,     s.SED_CAP_MPM_SMART,
        s.SED_CAP_KARIM_KENNEDY,    s.SED_CAP_PARKER_KLINGEMAN_MCLEAN, s.SED_CAP_VAN_RIJN};
    f->write(sedtran_row(m.units.metric(), m.clock.TIME, totals));
}

void XSEC_OUT(Model& m) {
    const ChannelState& ch = m.channel;
    if (m.control.ISED != 1 || ch.CHAN_ELEMENT_COUNT < 1) return;
    // A file that is already open is kept, and the sections are written on from its current
    // position.
    if (!m.files.is_open(XSEC_OUT_UNIT)) m.files.open(XSEC_OUT_UNIT, "XSEC.OUT", records::OpenMode::unknown);
    records::RecordFile* f = m.files.file(XSEC_OUT_UNIT);
    if (f == nullptr) return;
    for (int k = 1; k <= ch.CHAN_ELEMENT_COUNT; ++k) {
        if (ch.CHAN_SHAPE(k) != NATURAL_SECTION_SHAPE || !ch.CHAN_XSEC_NUMBER.holds(k)) continue;
        const int n = ch.CHAN_XSEC_NUMBER(k);
        if (!ch.XSEC_POINT_COUNT.holds(n)) continue;
        // A section without a name entry still gets its heading, with the name left blank.
        const std::string name = ch.XSEC_NAME.holds(n) ? ch.XSEC_NAME(n) : std::string();
        f->write(xsec_heading_layout(), {Value(static_cast<long long>(n)), Value(name)});
        // Points are looked up by section number n, not by element k, so elements sharing a
        // section print the same points.
        for (int j = 1; j <= ch.XSEC_POINT_COUNT(n); ++j) {
            f->write(xsec_point_layout(), {Value(ch.XSEC_STATION(n, j)), Value(ch.XSEC_ELEV(n, j))});
        }
    }
    f->flush();
}

void channel_size_report(Model& m) {
    const SedimentState& s = m.sediment;
    const ChannelState& ch = m.channel;
    if (m.control.ICHANNEL < 1 || s.SED_SIZE_FRACTION_SWITCH != 1) return;
    records::RecordFile* f = m.files.file(CHANSEDSIZE_REPORT_UNIT);
    if (f == nullptr) return;
    // The heading goes out before the fraction count is tested, so a run with no fractions leaves
    // a report of headings only.
    f->write(chansedsize_heading_layout(), {});
    const int n = std::min(s.SED_FRACTION_COUNT, SED_FRACTION_SLOTS);
    if (n < 1) return;
    for (int k = 1; k <= ch.CHAN_ELEMENT_COUNT; ++k) {
        const int g = ch.CHAN_GRID_ELEMENT(k);
        // The depth tolerance belongs to the grid element under the channel. Without an entry it
        // is zero, and any positive maximum depth counts as wet.
        const double tol = m.floodplain.CELL_TOL.holds(g) ? m.floodplain.CELL_TOL(g) : 0.0;
        // The depth must exceed the tolerance: with a tolerance of 0.1, an element that reached
        // exactly 0.1 is left out.
        if (!ch.CHAN_MAX_DEPTH.holds(k) || !(ch.CHAN_MAX_DEPTH(k) > tol)) continue;
        if (s.CHAN_SED_DIAMETER.rows() < static_cast<std::size_t>(k)) continue;
        for (int c = 1; c <= n; ++c) {
            const Value d(s.CHAN_SED_DIAMETER(k, c));
            const Value initial(s.CHAN_SED_PERCENT_FINER_INIT(k, c));
            const Value final_share(s.CHAN_SED_PERCENT_FINER(k, c));
            if (c == 1) {
                // Only the first class shows a number, and it is the grid element g, not the
                // channel element k.
                f->write(chansedsize_first_layout(), {Value(static_cast<long long>(g)), d, initial, final_share});
            } else {
                f->write(chansedsize_class_layout(), {d, initial, final_share});
            }
        }
    }
    f->flush();
}

}  // namespace rivula::sediment
