// Storm-drain inlets and outfalls against the other components of their grid
// element: inflow and outflow nodes, channel interior cells, levees,
// completely blocked cells and hydraulic structure nodes. Every finding goes
// to "STORMDRAIN_ERROR.CHK" with the element; the lookups go through maps of
// the nodes of each cell, and the lines keep the order of the nodes.
#include <string>
#include <utility>
#include <vector>

#include "common/record_values.h"
#include "input/record_checks.h"
#include "input/stormdrain_input.h"
#include "stormdrain/stormdrain.h"

namespace rivula::input {

namespace {

using records::Layout;
using records::Value;
using stormdrain::sd_write;

using record_values::I;

// The first A takes the caller's component name, the second INLET or OUTFALL, so one layout serves
// each pairing. The static is built on the first call and reused afterwards.
const Layout& node_conflict() {
    static const Layout l(R"(( / 2X " THERE IS AN " A " AND A STORM DRAIN " A " ASSIGNED TO GRID CELL: " I9 / ))");
    return l;
}
const Layout& interior_heading() {
    static const Layout l(
        R"(( / 2X "THE FOLLOWING STORM DRAIN OUTFALL NODES ARE IN CHANNEL INTERIOR ELEMENTS, RE-ASSIGN TO THE CHANNEL ELEMENTS IN CHAN.DAT" / ))");
    return l;
}
const Layout& conflict_cell_line() { static const Layout l("( 10X I9 )"); return l; }
// The kind number ties the layouts to the loops of stormdrain_conflicts: 0 and 1 are a levee with
// an inlet or an outfall, 2 is a blocked cell for both node types, and 3 and 4 are a structure
// with an inlet or an outfall. Renumbering a case means changing the callers too.
const Layout& component_conflict(int kind) {
    static const Layout levee_inlet(
        R"(( / 2X " THERE IS A LEVEE AND A STORM DRAIN INLET ASSIGNED TO GRID CELL: " I9 / ))");
    static const Layout levee_outfall(
        R"(( / 2X " THERE IS A LEVEE AND A STORM DRAIN OUTFALL ASSIGNED TO GRID CELL: " I9 / ))");
    static const Layout blocked(
        R"(( / 2X " THERE IS A STORM DRAIN INLET OR OUTFALL ASSIGNED TO COMPLETELY BLOCKED GRID CELL: " I9 / ))");
    static const Layout structure_inlet(
        R"(( / 2X " THERE IS A HYDRAULIC STRUCTURE AND A STORM DRAIN INLET ASSIGNED TO GRID CELL: " I9 / ))");
    static const Layout structure_outfall(
        R"(( / 2X " THERE IS A HYDRAULIC STRUCTURE AND A STORM DRAIN OUTFALL ASSIGNED TO GRID CELL: " I9 / ))");
    switch (kind) {
        case 0: return levee_inlet;
        case 1: return levee_outfall;
        case 2: return blocked;
        case 3: return structure_inlet;
        default: return structure_outfall;
    }
}

// A warning line with its debug record in the check mode.
void warn(Model& m, const Layout& layout, int cell, std::string_view debug) {
    sd_write(m, layout, {I(cell)});
    m.input.check.debug_record(DebugNote{cell, SWMM_CODE, debug, true}, false);
}

}  // namespace

// Writes one line per storm-drain node on the cell and returns the number of lines: two inlets and
// one outfall on the same cell give 3. The result is 0 when the storm drain is off, the cell
// number is below 1, or neither map has the cell.
int stormdrain_cell_conflicts(Model& m, const StormDrainNodesOfCell& inlets, const StormDrainNodesOfCell& outfalls,
                              int cell, std::string_view what, std::string_view inlet_debug,
                              std::string_view outfall_debug) {
    if (m.control.SWMM_SWITCH != 1 || cell < 1) return 0;
    int lines = 0;
    // Inlets are reported before outfalls, each group in the order its map holds the nodes.
    for (const bool inlet : {true, false}) {
        const StormDrainNodesOfCell& nodes = inlet ? inlets : outfalls;
        const auto it = nodes.find(cell);
        if (it == nodes.end()) continue;
        for (std::size_t k = 0; k < it->second.size(); ++k) {
            ++lines;
            sd_write(m, node_conflict(), {Value(what), Value(std::string_view(inlet ? "INLET" : "OUTFALL")), I(cell)});
            m.input.check.debug_record(DebugNote{cell, SWMM_CODE, inlet ? inlet_debug : outfall_debug, true});
        }
    }
    return lines;
}

// Called once per channel interior cell by cell_side_widths, which keeps heading_written across
// its whole cell loop so that the heading can be shared by several cells.
void stormdrain_outfalls_in_channel_interior(Model& m, const StormDrainNodesOfCell& outfalls, int cell,
                                             bool& heading_written) {
    const auto it = outfalls.find(cell);
    if (it == outfalls.end()) return;
    auto& chk = m.input.check;
    for (std::size_t k = 0; k < it->second.size(); ++k) {
        // Outside the check mode the flag is set below after the first line, so the heading
        // appears once. In the check mode it is left alone, so each cell line gets its own
        // heading.
        if (!heading_written) sd_write(m, interior_heading());
        sd_write(m, conflict_cell_line(), {I(cell)});
        if (chk.check_mode()) {
            chk.debug_record(DebugNote{cell, SWMM_CODE,
                                       "Storm drain outfall nodes are in channel interior elements. Re-assign to the "
                                       "channel elements in CHAN.DAT",
                                       true});
        } else {
            // Only this branch raises the data error flag; the check mode leaves a debug record
            // instead.
            chk.DATA_ERROR_FLAG = 1;
            heading_written = true;
        }
    }
}

// Each finding here is a warning: the data error flag is not touched and the result is go_on in
// every case.
Flow stormdrain_conflicts(Model& m) {
    const auto& c = m.control;
    const auto& sd = m.stormdrain;
    if (c.SWMM_SWITCH != 1) return Flow::go_on;
    struct Nodes {
        const Table<int>& cells;
        int count;
    };
    // Index 0 is the inlets and 1 the outfalls, and the same index picks the message below. The
    // tables are held by reference, so nothing is copied.
    const Nodes kinds[2] = {{sd.SWMM_INLET_CELL, sd.SWMM_NINLETS}, {sd.SWMM_OUTFALL_CELL, sd.SWMM_NOUTFALLS}};
    if (c.LEVEE_SWITCH == 1) {
        for (int kind = 0; kind < 2; ++kind) {
            for (int k = 1; k <= kinds[kind].count; ++k) {
                const int cell = kinds[kind].cells(k);
                // The order matters: the cell must be in the grid and held by the levee table
                // before its entry is read.
                if (!in_grid(m, cell) || !m.levee.LEVEE_OF_CELL.holds(cell) || m.levee.LEVEE_OF_CELL(cell) <= 0)
                    continue;
                warn(m, component_conflict(kind), cell,
                     kind == 0 ? "There is a levee and a storm drain inlet assigned to grid cell"
                               : "There is a levee and a storm drain outfall assigned to grid cell");
            }
        }
    }
    if (c.ARF_SWITCH == 1) {
        for (int kind = 0; kind < 2; ++kind) {
            for (int k = 1; k <= kinds[kind].count; ++k) {
                const int cell = kinds[kind].cells(k);
                // Blocked is judged by the surface area alone, which cell_side_widths also sets to
                // 0 for channel interior cells.
                if (!in_grid(m, cell) || m.floodplain.OVR_SURFACE_AREA(cell) > 0.0) continue;
                warn(m, component_conflict(2), cell,
                     kind == 0 ? "There is a storm drain inlet assigned to completely blocked grid cell"
                               : "There is a storm drain outfall assigned to completely blocked grid cell");
            }
        }
    }
    if (c.HYDSTR_SWITCH == 1) {
        // The structure nodes of each cell in structure order, inflow node first.
        const auto& st = m.structures;
        StormDrainNodesOfCell nodes;
        // The loop ends at the first structure the inflow table does not hold.
        for (int s = 1; s <= st.HYDSTR_COUNT && st.HYDSTR_INFLOW_NODE.holds(s); ++s) {
            nodes[st.HYDSTR_INFLOW_NODE(s)].push_back(s);
            // A structure with both nodes on one cell enters that cell twice.
            if (st.HYDSTR_OUTFLOW_NODE.holds(s)) nodes[st.HYDSTR_OUTFLOW_NODE(s)].push_back(s);
        }
        for (int kind = 0; kind < 2; ++kind) {
            for (int k = 1; k <= kinds[kind].count; ++k) {
                const int cell = kinds[kind].cells(k);
                const auto it = nodes.find(cell);
                // The map may have a key below 1 if a structure node is unset, so such cell
                // numbers are turned away even when found.
                if (cell < 1 || it == nodes.end()) continue;
                // One warning per pairing of storm-drain node and structure node: a cell with one
                // inlet, the inflow node of structure 1 and the outflow node of structure 2 gets
                // two lines. Only the list's length is used, not the structure numbers.
                for (std::size_t n = 0; n < it->second.size(); ++n) {
                    warn(m, component_conflict(3 + kind), cell,
                         kind == 0 ? "There is a hydraulic structure and a storm drain inlet assigned to grid cell"
                                   : "There is a hydraulic structure and a storm drain outfall assigned to grid cell");
                }
            }
        }
    }
    return Flow::go_on;
}

}  // namespace rivula::input
