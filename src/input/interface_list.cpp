// The floodplain interface list: the two cells and the direction of every
// interface, in the order in which the per-cell initialisation numbered them,
// and the per-interface tables of the routing.
#include "grid/interfaces.h"
#include "input/sections.h"

namespace rivula::input {

Flow build_interface_list(Model& m) {
    auto& fp = m.floodplain;
    const auto& c = m.control;

    // 1. Per-interface tables of the routing.
    allocate_interface_routing_tables(fp, c.LEVEE_SWITCH == 1, c.MUD == 1);

    // 2. No side is part of an interface yet.
    OVR_IFACE_SIDE_CLEAR_LOOP(fp.OVR_IFACE_SIDE_SET);

    // 3. The walk of the numbering pass, recording each interface.
    const int walked = fill_interface_list(m.grid.NEIGHBOR, fp.OVR_IFACE_SIDE_SET, fp.OVR_IFACE_CELLS, fp.OVR_IFACE_DIR);
    if (walked != fp.OVR_IFACE_COUNT) {
        // The neighbour table changed between the two passes: no interface
        // list can be trusted then.
        m.input.check.CURRENT_DATA_FILE = "NEIGHBORS.DAT";
        return m.input.check.read_error(records::IoResult{records::Status::error, 0, 0, {},
                                                          "the interface list does not match the interface numbering"});
    }
    return Flow::go_on;
}

}  // namespace rivula::input
