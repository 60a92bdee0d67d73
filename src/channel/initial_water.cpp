// The channel water at the start of the run. A segment header with a positive
// initial depth fills every element of the segment to that depth (channel
// outflow nodes stay dry); a negative depth is followed, after the last
// element record, by two water-surface records, between which the water
// surface is a straight line along the channel. CHAN_INITIAL_VOLUME sums the
// water put in.
#include <algorithm>
#include <string>

#include "channel/channel_reader.h"
#include "channel/element_setup.h"
#include "channel/geometry.h"
#include "common/record_checks.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Value;

constexpr float DEPTH_TOLERANCE = 0.0001f;

const Layout& surface_echo_layout() {
    static const Layout l("( I9 F12.2 )");
    return l;
}

struct SurfaceRecord {
    int cell = 0;
    float elevation = 0.0f;
    int element = 0;  // channel element of the cell
    bool ok = false;
};

bool is_outflow_node(const Model& m, int cell) {
    const OutflowState& o = m.outflow;
    const int n = std::min<int>(o.CHAN_OUTFLOW_COUNT, static_cast<int>(o.KOUT.size()));
    for (int i = 1; i <= n; ++i) {
        if (o.KOUT(i) == cell) return true;
    }
    return false;
}

void fill(ChannelState& ch, int k, double depth) {
    ch.CHAN_DEPTH(k) = depth;
    ch.CHAN_VOLUME(k) = initial_water_volume(ch, k, depth);
    ch.CHAN_INITIAL_VOLUME += ch.CHAN_VOLUME(k);
}

// One water-surface record: a grid element that carries a channel element and
// its water-surface elevation. A missing, unreadable or cut record, or a cell
// without a channel element, is a data error naming the line.
SurfaceRecord read_surface(Model& m, records::RecordFile& in) {
    SurfaceRecord r;
    const long line = in.next_line();
    const records::IoResult res = in.read({r.cell, r.elevation});
    if (!res.ok()) {
        const std::string what = res.eof() ? "THE WATER-SURFACE RECORD OF A SEGMENT WITH A NEGATIVE INITIAL DEPTH IS MISSING"
                                           : "THE WATER-SURFACE RECORD CANNOT BE READ";
        channel_record_error(m, CHAN_FILE, line, what);
        return r;
    }
    echo(m, CHAN_BAC_UNIT, surface_echo_layout(), {int_value(r.cell), Value(r.elevation)});
    const ChannelState& ch = m.channel;
    if (ch.CHAN_ELEMENT_OF_CELL.holds(r.cell)) r.element = ch.CHAN_ELEMENT_OF_CELL(r.cell);
    if (r.element < 1) {
        channel_record_error(m, CHAN_FILE, line,
                             "GRID ELEMENT " + std::to_string(r.cell) + " OF THE WATER-SURFACE RECORD CARRIES NO CHANNEL ELEMENT");
        return r;
    }
    r.ok = true;
    return r;
}

// The straight water surface from the upstream end of element e1 to the
// downstream end of element e2, taken at each element's downstream end. A
// surface below an element's bed leaves the element dry.
void interpolate(ChannelState& ch, const SurfaceRecord& up, const SurfaceRecord& down) {
    const int e1 = up.element;
    const int e2 = down.element;
    if (e2 < e1) return;
    float total = 0.0f;
    for (int k = e1; k <= e2; ++k) total += ch.CHAN_LENGTH(k);
    const float slope = total > 0.0f ? (up.elevation - down.elevation) / total : 0.0f;
    float run = 0.0f;
    for (int k = e1; k <= e2; ++k) {
        run += ch.CHAN_LENGTH(k);
        const float surface = down.elevation + slope * (total - run);
        const float depth = surface - ch.CHAN_BED_ELEV(k);
        fill(ch, k, depth > 0.0f ? static_cast<double>(depth) : 0.0);
    }
}

}  // namespace

void initial_channel_water(Model& m) {
    ChannelState& ch = m.channel;
    bool any = false;
    for (int s = 1; s <= ch.ICHNSEG; ++s) {
        const float d = ch.CHAN_SEG_INITIAL_DEPTH(s);
        any = any || d > DEPTH_TOLERANCE || d < -DEPTH_TOLERANCE;
    }
    if (!any) return;
    records::RecordFile* in = m.files.file(CHAN_DAT_UNIT);
    int first = 1;
    for (int s = 1; s <= ch.ICHNSEG; ++s) {
        const int last = std::min(first + ch.CHAN_SEG_ELEMENT_COUNT(s) - 1, ch.CHAN_ELEMENT_COUNT);
        const float d = ch.CHAN_SEG_INITIAL_DEPTH(s);
        if (d >= DEPTH_TOLERANCE) {
            for (int k = first; k <= last; ++k) {
                if (!is_outflow_node(m, ch.CHAN_GRID_ELEMENT(k))) fill(ch, k, d);
            }
        } else if (d < 0.0f && in != nullptr) {
            const SurfaceRecord up = read_surface(m, *in);
            const SurfaceRecord down = read_surface(m, *in);
            ch.CHAN_SEG_WSE_FIRST_CELL(s) = up.cell;
            ch.CHAN_SEG_WSE_FIRST(s) = up.elevation;
            ch.CHAN_SEG_WSE_LAST_CELL(s) = down.cell;
            ch.CHAN_SEG_WSE_LAST(s) = down.elevation;
            if (up.ok && down.ok) interpolate(ch, up, down);
        }
        first = last + 1;
    }
}

}  // namespace rivula::channel
