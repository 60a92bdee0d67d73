// The outflow-node check of the initial state.
#include "common/check_file.h"
#include "driver/initial_state.h"
#include "platform/records/records.h"

namespace rivula::driver {

namespace {

using records::Layout;
using records::Value;

// Each neighbour's elevation is compared with the running lowest, so a neighbour at or above this
// height is never picked as the lowest.
inline constexpr float LOWEST_START = 1000000.0f;     // running lowest elevation at the start, ft or m
inline constexpr float DROP_ENGLISH = 0.1f;           // an outflow cell ends this far below its neighbour, ft
inline constexpr float DROP_METRIC = 0.03f;           // m
inline constexpr int CHANNEL_MESSAGE_LINES = 5;       // the message replaces the last five records

const Layout& channel_into_node_layout() {
    static const Layout layout(
        R"~(( / / 5X "THE CHANNEL EXTENDS INTO OUTFLOW NODE: " I7 / / 5X "REMOVE THE OUTFLOW NODE IN THE OUTFLOW.DAT FILE" ))~");
    return layout;
}

const Layout& no_feed_header_layout() {
    static const Layout layout(
        R"~(( 5X "THE FOLLOWING OUTFLOW NODES HAVE NO UPSTREAM NEIGHBOR FLOODPLAIN ELEMENTS THAT ARE NOT OUTFLOW NODES." / )~"
        R"~(5X "DELETE THE DOUBLE ROWS OF OUTFLOW NODES." / ))~");
    return layout;
}

const Layout& no_feed_node_layout() {
    static const Layout layout("( 10X I7 )");
    return layout;
}

// A missing table, or an index outside it, reads as 0. The callers therefore need no null tests
// for components the run lacks, and an element number of 0 stands for no channel element.
int at(const Table<int>* t, long i) { return (t != nullptr && t->holds(i)) ? (*t)(i) : 0; }

}  // namespace

OutflowCheck check_outflow_nodes(const OutflowCheckView& v, CheckFile& check) {
    if (v.node_cells.empty() || v.NEIGHBOR == nullptr || v.CELL_ELEV == nullptr || v.OVR_OUTFLOW_NODE == nullptr) {
        return OutflowCheck::ok;
    }
    const Table2<int>& N = *v.NEIGHBOR;
    Table<double>& z = *v.CELL_ELEV;
    Table<int>& outflow = *v.OVR_OUTFLOW_NODE;
    const long n_cells = static_cast<long>(z.size());
    // The limits of CELL_ELEV, OVR_OUTFLOW_NODE and the NEIGHBOR rows are tested together, so a
    // cell number that passes can index all three tables.
    auto cell_ok = [&](long c) { return c >= 1 && c <= n_cells && outflow.holds(c) && static_cast<std::size_t>(c) <= N.rows(); };
    auto neighbour = [&](long c, int d) -> long {
        if (!cell_ok(c) || N.cols() < 8) return 0;
        const long n = N(c, d);
        return cell_ok(n) ? n : 0;
    };
    auto bank_cell = [&](long c) { return at(v.CHAN_LEFT_OF_RIGHT, c) > 0 || at(v.CHAN_RIGHT_OF_LEFT, c) > 0; };

    // First pass: channel outflow cells and channels running into an outflow node.
    for (const int c : v.node_cells) {
        if (!cell_ok(c)) continue;
        const double n_value = (v.OVR_MANNING_N != nullptr && v.OVR_MANNING_N->holds(c)) ? (*v.OVR_MANNING_N)(c) : 0.0;
        // Only a cell with a negative OVR_MANNING_N gets past this test; a missing table gives 0.0
        // and the cell is skipped.
        if (v.chan_elements <= 0 || n_value >= 0.0) continue;
        const int e = at(v.CHAN_ELEMENT_OF_CELL, c);
        if (e > 0) {
            // A flag other than 0 or 1 leaves the mark as it stands. The second pass reads the
            // marks of neighbours as well as of the cell itself, so all nodes must be re-marked
            // before it starts.
            const int flag = at(v.CHAN_OUTFLOW_FLAG, e);
            if (flag == 1) outflow(c) = 1;
            if (flag == 0) outflow(c) = 0;
        }
        // The first such cell ends the check before any elevation is changed; marks already
        // rewritten stay.
        if (at(v.CHAN_INTERIOR_CELL, c) > 0 || (e > 0 && c == at(v.CHAN_RIGHT_BANK_CELL, e))) {
            check.step_back(CHANNEL_MESSAGE_LINES);
            check.write(channel_into_node_layout(), {Value(static_cast<long long>(c))});
            return OutflowCheck::channel_into_node;
        }
    }

    // Second pass: feeding neighbours, and the lowering of cells above them.
    bool header_written = false;
    for (const int c : v.node_cells) {
        if (!cell_ok(c)) continue;
        if (outflow(c) == 1 && at(v.OVR_STAGE_NODE, c) == 1) continue;  // time-stage cell
        if (v.ICHANNEL == 1 && bank_cell(c)) continue;

        int eligible = 0;
        long lowest = 0;
        int lowest_dir = 0;
        float zmin = LOWEST_START;
        for (int d = 1; d <= 8; ++d) {
            const long n = neighbour(c, d);
            if (n == 0) continue;
            if (outflow(n) == 1 && at(v.OVR_STAGE_NODE, n) == 0) continue;  // another outflow cell cannot feed
            if (v.ICHANNEL == 1 && bank_cell(n)) continue;
            // Counted whatever its height: a node whose neighbours all stand higher has a feed, so
            // it is neither reported nor lowered.
            ++eligible;
            if (z(n) < z(c) && z(n) < static_cast<double>(zmin)) {
                zmin = static_cast<float>(z(n));
                lowest = n;
                lowest_dir = d;
            }
        }

        float rise = 0.0f;
        if (lowest != 0) {
            // Going on in the same direction gives the cell behind the lowest neighbour, seen from
            // c. Its height above that neighbour is the ground's fall towards c; with no such
            // cell, rise stays 0.
            const long beyond = neighbour(lowest, lowest_dir);
            if (beyond != 0) rise = static_cast<float>(z(beyond) - z(lowest));
        }

        if (eligible == 0) {
            if (!header_written) {
                check.CURRENT_DATA_FILE = "OUTFLOW.DAT";
                check.step_back(1);
                check.write(no_feed_header_layout());
                header_written = true;
            }
            check.write(no_feed_node_layout(), {Value(static_cast<long long>(c))});
        }

        if (lowest != 0 && z(c) >= static_cast<double>(zmin)) {
            // A positive fall is carried on by one more cell: with the lowest neighbour at 100.0
            // and the cell behind it at 100.5, c becomes 99.5. Level or opposite ground gives no
            // fall to carry on, so the fixed drop applies: 99.9 in feet, 99.97 in metres.
            if (rise > 0.0f) {
                z(c) = z(lowest) - static_cast<double>(rise);
            } else {
                z(c) = static_cast<double>(zmin - (v.metric ? DROP_METRIC : DROP_ENGLISH));
            }
        }
    }
    return header_written ? OutflowCheck::nodes_without_feed : OutflowCheck::ok;
}

}  // namespace rivula::driver
