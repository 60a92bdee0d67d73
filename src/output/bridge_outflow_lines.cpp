/*
 * Overwrites each line's bridge flag from the structure kind of its cell, so channel_report_lines
 * calls it only after its outflow list is filled.
 */
#include "output/bridge_outflow_lines.h"

#include "model/model.h"

namespace rivula::output {

namespace {

constexpr int CHANNEL_TO_CHANNEL_NODE = 2;

}  // namespace

void mark_bridge_outflow_lines(const Model& m, std::span<ChannelOutflowLine> outflow) {
    const auto& kind = m.structures.HYDSTR_CELL_KIND;
    const bool structures = m.control.HYDSTR_SWITCH == 1;
    for (ChannelOutflowLine& line : outflow) {
        // Testing holds first keeps a cell outside the table from being looked up.
        line.bridge = structures && kind.holds(line.cell) && kind(line.cell) == CHANNEL_TO_CHANNEL_NODE;
    }
}

}  // namespace rivula::output
