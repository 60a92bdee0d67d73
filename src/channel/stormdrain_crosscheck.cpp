// Storm-drain cross-check: storm-drain inlets must not sit on channel bank
// cells, and outfalls on channel elements or right banks are listed. Four
// scans, each over the channel elements in order and, for each element, over
// the nodes of the scan's kind in their file order; the first match of a scan
// writes its heading. The lines go to standard output and to "ERROR.CHK" (a
// run started unattended shows standard output to nobody); they set no flag.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "channel/channel_reader.h"
#include "model/model.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Value;

constexpr std::size_t NAME_COLUMNS = 40;

const Layout& heading(int scan) {
    static const Layout h1(
        R"(( / 2X "ERROR:  THE FOLLOWING STORM DRAIN INLET NODES ARE CHANNEL LEFT BANK ELEMENTS IN CHAN.DAT, PLEASE REVISE THE STORM DRAIN INLET NODE LOCATION" / ))");
    static const Layout h2(
        R"(( / 2X "ERROR:  THE FOLLOWING STORM DRAIN OUTFALL NODES ARE CHANNEL RIGHT BANK ELEMENTS IN CHANBANK.DAT, PLEASE REVISE THE STORM DRAIN INLET NODE LOCATION" / ))");
    static const Layout h3(
        R"(( / 2X "WARNING:  THE FOLLOWING STORM DRAIN OUTFALL NODES ARE CHANNEL ELEMENTS IN CHAN.DAT, IF THIS IS NOT INTENDED PLEASE REVISE THE STORM DRAIN OUTFALL NODE" / ))");
    static const Layout h4(
        R"(( / 2X "ERROR:  THE FOLLOWING STORM DRAIN OUTFALL NODES ARE CHANNEL RIGHT BANK ELEMENTS IN CHANBANK.DAT, PLEASE REVISE THE STORM DRAIN OUTFALL NODE TO THE LEFT BANK ELEMENT" / ))");
    switch (scan) {
        case 1: return h1;
        case 2: return h2;
        case 3: return h3;
        default: return h4;
    }
}

const Layout& node_line() { static const Layout l("( 10X I9 5X A40 )"); return l; }
const Layout& closing() { static const Layout l("( / )"); return l; }

// Nodes by grid element, each list in file order.
using NodesOfCell = std::unordered_map<int, std::vector<int>>;

NodesOfCell nodes_of_cells(const Table<int>& cells, int count) {
    NodesOfCell map;
    for (int k = 1; k <= count && cells.holds(k); ++k) map[cells(k)].push_back(k);
    return map;
}

void put(Model& m, const Layout& layout, std::initializer_list<Value> values) {
    std::fputs(layout.format(values).c_str(), stdout);
    m.input.check.write(layout, values);
}

}  // namespace

void check_stormdrain_nodes(Model& m) {
    if (m.control.SWMM_SWITCH != 1) return;
    const ChannelState& ch = m.channel;
    const StormDrainState& sd = m.stormdrain;
    const NodesOfCell inlets = nodes_of_cells(sd.SWMM_INLET_CELL, sd.SWMM_NINLETS);
    const NodesOfCell outfalls = nodes_of_cells(sd.SWMM_OUTFALL_CELL, sd.SWMM_NOUTFALLS);
    struct Scan {
        const Table<int>& element_cell;
        const NodesOfCell& nodes;
        const Table<int>& node_cell;
        const Table<std::string>& node_name;
    };
    const Scan scans[4] = {
        {ch.CHAN_LEFT_BANK_CELL, inlets, sd.SWMM_INLET_CELL, sd.SWMM_INLET_NAME},
        {ch.CHAN_RIGHT_BANK_CELL, inlets, sd.SWMM_INLET_CELL, sd.SWMM_INLET_NAME},
        {ch.CHAN_GRID_ELEMENT, outfalls, sd.SWMM_OUTFALL_CELL, sd.SWMM_OUTFALL_NAME},
        {ch.CHAN_RIGHT_BANK_CELL, outfalls, sd.SWMM_OUTFALL_CELL, sd.SWMM_OUTFALL_NAME},
    };
    bool any = false;
    for (int s = 0; s < 4; ++s) {
        const Scan& scan = scans[s];
        bool headed = false;
        for (long e = 1; e <= ch.CHAN_ELEMENT_COUNT && scan.element_cell.holds(e); ++e) {
            const int cell = scan.element_cell(e);
            if (cell < 1) continue;  // no bank cell there
            const auto it = scan.nodes.find(cell);
            if (it == scan.nodes.end()) continue;
            for (const int k : it->second) {
                if (!headed) put(m, heading(s + 1), {});
                headed = any = true;
                // The first 40 characters of the name field (blank-padded).
                std::string name = scan.node_name(k);
                name.resize(NAME_COLUMNS, ' ');
                put(m, node_line(), {Value(static_cast<long long>(scan.node_cell(k))), Value(std::string_view(name))});
            }
        }
    }
    if (any) put(m, closing(), {});
}

}  // namespace rivula::channel
