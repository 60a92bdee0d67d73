// The bridge outflow line of the "BASE.OUT" interval report: a channel outflow
// node that is a node of a channel-to-channel structure is reported a second
// time as a bridge outflow, whatever the channel print switch says.
#pragma once

#include <span>

#include "output/base_out.h"

namespace rivula {
struct Model;
}

namespace rivula::output {

// Marks the channel outflow lines whose cell is a channel-to-channel structure
// node (HYDSTR_CELL_KIND 2) of a structure project; the others stay unmarked.
void mark_bridge_outflow_lines(const Model& m, std::span<ChannelOutflowLine> outflow);

}  // namespace rivula::output
