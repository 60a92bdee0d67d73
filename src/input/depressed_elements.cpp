// The depressed-element report "DEPRESSED_ELEMENTS.OUT": cells that lie in a
// pit, every neighbour higher by at least LEVEE_LOW_CREST_LIMIT. Outflow nodes
// are not examined. The file is written only when such a cell exists.
#include <algorithm>

#include "common/directions.h"
#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::OpenMode;
using records::Value;

constexpr int DEPRESSED_UNIT = 1598;
// Starting value for the running minimum. A cell with no neighbour inside the grid keeps it and is
// still reported; 10000000.000 exactly fills the F12.3 field.
constexpr float NO_NEIGHBOUR_DIFFERENCE = 10000000.0f;
constexpr double BLOCKED_AREA = 0.1;  // a surface area below it is a completely blocked cell

// Function-local statics build each layout once, on first use, so a run without depressed cells
// never builds them.
const Layout& header() {
    static const Layout l(
        R"(( 2X "THE FOLLOWING GRID ELEMENTS ARE DEPRESSED BY AT LEAST" 1X F4.1 1X "(FT OR M) BELOW ALL CONTIGUOUS NEIGHBORS: " / / 10X "GRID ELEMENT" 2X "X-COORDINATE" 4X "Y-COORDINATE" 4X "MINIMUM ELEVATION DIFFERENCE" / ))");
    return l;
}
const Layout& line_plain() { static const Layout l("( 11X I9 1X F15.3 1X F15.3 9X F12.3 )"); return l; }
const Layout& line_labelled() { static const Layout l("( 11X I9 1X F15.3 1X F15.3 9X F12.3 10X A )"); return l; }

}  // namespace

Flow depressed_elements(Model& m) {
    const auto& g = m.grid;
    const auto& fp = m.floodplain;
    const long n = g.GRID_ELEMENT_COUNT;
    const double limit = static_cast<double>(m.control.LEVEE_LOW_CREST_LIMIT);
    // Stays null until the first depressed cell, so the file and its header are produced once and
    // only when there is something to list.
    records::RecordFile* out = nullptr;
    for (long i = 1; i <= n; ++i) {
        if (fp.OVR_OUTFLOW_NODE(i) == 1) continue;
        float smallest = NO_NEIGHBOUR_DIFFERENCE;
        bool depressed = true;
        // Stops at the first neighbour that is too low. With a limit of 1.5, neighbours higher by
        // 2.0 and 1.5 leave the cell depressed with a smallest difference of 1.5, since equality
        // counts; one higher by 1.4 rules it out.
        for (int d = 1; d <= DIRECTION_COUNT && depressed; ++d) {
            const int j = g.NEIGHBOR(i, d);
            if (!in_grid(m, j)) continue;
            const double diff = g.CELL_ELEV(j) - g.CELL_ELEV(i);
            if (diff < limit) {
                depressed = false;
            } else {
                smallest = std::min(smallest, static_cast<float>(diff));
            }
        }
        if (!depressed) continue;
        if (out == nullptr) {
            if (auto f = open_output_file(m, DEPRESSED_UNIT, "DEPRESSED_ELEMENTS.OUT"); f != Flow::go_on) return f;
            out = m.files.file(DEPRESSED_UNIT);
            if (out == nullptr) return Flow::go_on;
            out->write(header(), {Value(m.control.LEVEE_LOW_CREST_LIMIT)});
        }
        // The first matching case wins: a blocked cell that is also a channel bank is labelled
        // only as blocked. Both lookups ask holds(i) before indexing, and the order of the &&
        // operands keeps it that way.
        std::string_view label;
        if (fp.OVR_SURFACE_AREA(i) < BLOCKED_AREA) {
            label = "COMPLETELY BLOCKED ELEMENT";
        } else if (m.control.HYDSTR_SWITCH == 1 && m.structures.HYDSTR_OF_CELL.holds(i) &&
                   m.structures.HYDSTR_OF_CELL(i) > 0) {
            label = "HYDRAULIC STRUCTURE INFLOW OR OUTFLOW NODE";
        } else if (m.control.ICHANNEL == 1 && m.channel.CHAN_BANK_CELL_FLAG.holds(i) &&
                   m.channel.CHAN_BANK_CELL_FLAG(i) == 1) {
            label = "CHANNEL BANK ELEMENT";
        }
        const Value cell(static_cast<long long>(i));
        // The labelled layout ends in a text field, so a cell without a label uses the layout that
        // has none.
        if (label.empty()) {
            out->write(line_plain(), {cell, Value(g.CELL_X(i)), Value(g.CELL_Y(i)), Value(smallest)});
        } else {
            out->write(line_labelled(), {cell, Value(g.CELL_X(i)), Value(g.CELL_Y(i)), Value(smallest), Value(label)});
        }
    }
    // The report is complete: hand it to the system.
    if (out != nullptr) m.files.close(DEPRESSED_UNIT);
    return Flow::go_on;
}

}  // namespace rivula::input
