// Which interfaces of a project with rills, gullies and gutters take the
// general path: only those that touch a gully or gutter cell or join a
// steep-slope channel to its linked neighbour. Between two plain cells the
// multiple-channel rules are the plain rules, so those interfaces stay on the
// batched kernel.
#pragma once

#include <cstdint>
#include <span>

#include "model/model.h"

namespace rivula::floodplain {

// True when the interface from cell a (direction d) to cell b (e back) needs the
// multiple-channel rules. Spans are 1-based tables from their first entry;
// MULTCHN_LINK_CELL holds 8 entries per cell and may be empty.
bool multchn_interface_special(int a, int b, int d, int e, std::span<const int> MULTCHN_FLAG,
                               std::span<const int> MULTCHN_LINK_CELL);

// Sets or clears ROUTE_GENERAL of every interface by the kinds of its cells,
// keeping it where a reason fixed for the run holds (ROUTE_GENERAL_FIXED).
void class_multchn_interfaces(std::span<const int> cell_a, std::span<const int> cell_b,
                              std::span<const std::uint8_t> dir, std::span<std::uint8_t> cls,
                              std::span<const int> MULTCHN_FLAG, std::span<const int> MULTCHN_LINK_CELL);

// The model's interfaces classed again (MULTCHN_SWITCH 1 and the routing arrays
// prepared): at set-up, after a continued run restored the kinds, and after an
// accepted step in which a gully was cut or removed.
void reclass_multchn_interfaces(Model& m);

}  // namespace rivula::floodplain
