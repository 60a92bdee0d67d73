// The maximum water-surface node tables of "BASE.OUT".
#include "output/node_tables.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace rivula::output {

namespace {

using records::Layout;
using records::Value;

// Elements side by side in one group. The repeat count 10 written in the node row and value row
// layouts has to agree with it, and it sizes the value array of a group.
constexpr int GROUP = 10;

// Built on the first call and then shared, also by the threads that format groups in parallel; C++
// makes the initialisation of a local static thread-safe. The columns line up with the value rows:
// here the first number ends at 5 + 4 + 4 + 9 = 22, there at 2 + 9 + 3 + 8 = 22, and both then
// advance by 11.
const Layout& node_row() {
    static const Layout l("( / 5X 'NODE' 4X 10( I9 2X ) )");
    return l;
}

// A row of ten values under its nine-character label.
Layout value_row(const char* label) { return Layout(std::string("( 2X '") + label + "' 10( 3X F8.2 ) )"); }

void flush(records::RecordFile* f, std::string& text) {
    if (!text.empty()) f->write(text);
    text.clear();
}

// One group of up to ten elements: the node row, then each quantity's row.
// The values of a row stay on the stack and the rows are appended to the text,
// so a group costs no allocation of its own.
template <class Node>
void write_group(std::string& text, Node node,
                 const std::vector<std::pair<const Layout*, std::function<double(int)>>>& rows, int first, int last) {
    // Reused by every row of the group, so a group may span at most GROUP elements: last - first
    // has to stay below 10.
    std::array<Value, GROUP> v;
    // A short last group passes only its own values: first 21 and last 23 give n = 3, and the
    // seven unused places of the array are never printed.
    const std::size_t n = static_cast<std::size_t>(last - first + 1);
    for (int k = first; k <= last; ++k) v[static_cast<std::size_t>(k - first)] = I(node(k));
    node_row().format_to(text, std::span<const Value>(v.data(), n));
    for (const auto& [layout, value] : rows) {
        for (int k = first; k <= last; ++k) v[static_cast<std::size_t>(k - first)] = D(value(k));
        layout->format_to(text, std::span<const Value>(v.data(), n));
    }
}

}  // namespace

// The floodplain table goes straight to the file, while its closing separator and the whole
// channel table collect in a text that is written at the end. That keeps the file order, because
// the text is flushed only after the floodplain groups are out.
void node_tables(Model& m, const EndOfRunContext& ctx) {
    if (m.control.NOPRTFP == 2) return;
    records::RecordFile* base = report_file(m, UNIT_BASE);
    if (base == nullptr) return;
    // Labels are padded with blanks to nine characters; a shorter or longer one would shift its
    // row against the node numbers above it.
    static const Layout elevation = value_row("ELEVATION");
    static const Layout max_depth = value_row("MAX DEPTH");
    static const Layout velocity = value_row("VELOCITY ");
    static const Layout time = value_row("TIME     ");
    static const Layout max_vel = value_row("MAX VEL  ");
    static const Layout depth = value_row("DEPTH    ");
    static const Layout st_depth = value_row("ST. DEPTH");
    static const Layout max_stvel = value_row("MAX STVEL");
    static const Layout fp_title("( / 10X 'MAXIMUM WATER SURFACE VALUES FOR FLOODPLAIN' / )");
    static const Layout chan_title("( / 10X 'MAXIMUM WATER SURFACE VALUES FOR CHANNEL' / )");
    static const Layout separator("( / '" + std::string(130, '=') + "' / )");

    const int chan_count = ctx.CHAN_ELEMENT_COUNT;
    // With channel elements present and CHANNEL_ON not 1, the floodplain table is left out and
    // only the channel table is written.
    const bool floodplain = m.control.CHANNEL_ON == 1 || chan_count == 0;
    std::string text;
    if (floodplain) {
        const OutputState& o = m.output;
        const FloodplainState& fp = m.floodplain;
        const StreetState& st = m.street;
        // Maps a cell to its street element, or to 0 when the stored number lies outside 1 to the
        // count of the context, so such a number is not used as an index.
        auto street = [&](int i) {
            const int s = at(m.street.STR_ELEMENT_OF_CELL, i);
            return s >= 1 && s <= ctx.STREET_ELEMENT_COUNT ? s : 0;
        };
        // The order of the entries is the order of the printed rows. The time layout serves twice:
        // the first belongs to the largest depth, the second to the largest velocity. The
        // functions hold references to the model's tables and run on several threads at once, so
        // they may only read.
        std::vector<std::pair<const Layout*, std::function<double(int)>>> rows = {
            {&elevation, [&](int i) { return at(o.MAX_WSE, i); }},
            {&max_depth, [&](int i) { return at(o.MAX_DEPTH, i); }},
            {&velocity, [&](int i) { return at(o.MAX_DEPTH_VEL, i); }},
            {&time, [&](int i) { return at(o.MAX_DEPTH_TIME, i); }},
            {&max_vel, [&](int i) { return at(fp.OVR_OUTFLOW_VELOCITY, i); }},
            {&depth, [&](int i) { return static_cast<double>(at(o.MAX_VEL_DEPTH, i)); }},
            {&time, [&](int i) { return at(o.MAX_VEL_TIME, i); }},
        };
        if (ctx.STREET_ELEMENT_COUNT >= 1) {
            rows.push_back({&st_depth, [&](int i) { return at(st.STR_MAX_DEPTH, street(i)); }});
            rows.push_back({&max_stvel, [&](int i) { return at(st.STR_MAX_VELOCITY, street(i)); }});
            rows.push_back({&time, [&](int i) { return at(st.STR_MAX_DEPTH_TIME, street(i)); }});
        }
        base->write(fp_title.format({}));
        // The groups are formatted in parallel, each into its own text, and written in order.
        const int cells = m.grid.GRID_ELEMENT_COUNT;
        // Rounds up so that a partial group counts: 23 cells give (23 + 9) / 10 = 3 groups.
        const int groups = (cells + GROUP - 1) / GROUP;
        write_elements(base, groups, [&](int g, std::string& out) {
            // Groups count from 1. With 23 cells, group 3 starts at (3 - 1) * 10 + 1 = 21 and ends
            // at min(23, 30) = 23.
            const int first = (g - 1) * GROUP + 1;
            const int last = std::min(cells, first + GROUP - 1);
            // One cell with a depth above zero is enough to print all ten, dry neighbours
            // included. A group without one returns with its text empty and leaves no trace in the
            // table.
            bool wet = false;
            for (int i = first; i <= last && !wet; ++i) wet = at(o.MAX_DEPTH, i) > 0.0;
            if (!wet) return;
            write_group(out, [](int i) { return static_cast<long long>(i); }, rows, first, last);
        });
        separator.format_to(text, {});
    }
    if (chan_count >= 1) {
        const ChannelState& ch = m.channel;
        // These functions take a channel element number, not a cell number as in the floodplain
        // rows.
        const std::vector<std::pair<const Layout*, std::function<double(int)>>> rows = {
            {&elevation, [&](int k) { return at(ch.CHAN_MAX_WSE, k); }},
            {&max_depth, [&](int k) { return at(ch.CHAN_MAX_DEPTH, k); }},
            {&time, [&](int k) { return at(ch.CHAN_MAX_DEPTH_TIME, k); }},
            {&max_vel, [&](int k) { return at(ch.CHAN_MAX_VELOCITY, k); }},
            {&time, [&](int k) { return at(ch.MAX_CHAN_VEL_TIME, k); }},
        };
        // Appended before any group is tested, so the title appears even when no channel element
        // was ever wet.
        chan_title.format_to(text, {});
        for (int first = 1; first <= chan_count; first += GROUP) {
            const int last = std::min(chan_count, first + GROUP - 1);
            bool wet = false;
            for (int k = first; k <= last && !wet; ++k) wet = at(ch.CHAN_MAX_DEPTH, k) > 0.0;
            if (!wet) continue;
            // The node row shows the grid cell of each channel element, while the values below it
            // are looked up by the element number k.
            write_group(text, [&](int k) { return static_cast<long long>(at(ch.CHAN_GRID_ELEMENT, k)); }, rows, first,
                        last);
        }
    }
    flush(base, text);
}

}  // namespace rivula::output
