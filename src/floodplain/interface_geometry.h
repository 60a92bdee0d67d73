// Fixed geometry of the floodplain interfaces and their routing set-up.
//
// OVR_PRISFLOW gives every interface its flow length (and marks uneven ground);
// OUTPUT_NODE turns an interface round for a step so that an outflow node is
// computed as its second cell. prepare_routing_interfaces builds, once before
// the time loop, the per-interface arrays the routing step reads: the cells in
// the orientation the step computes them, the cell upstream of the first cell,
// the fixed class of each interface (interfaces that can never carry flow,
// reservoir pairs, interfaces that need the general path) and the flow width.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace rivula::floodplain {

// OVR_PRISFLOW over spans: interface k (0-based) joins cells[2k] and cells[2k+1]
// (1-based cell numbers) in direction dir[k]; NEIGHBOR has 8 entries per cell.
void prisflow(std::span<const int> iface_cells, std::span<const int> iface_dir, std::span<const int> NEIGHBOR,
              std::span<const double> CELL_ELEV, float CELL_SIZE, int SMALL_GRID_MODE,
              std::span<double> OVR_IFACE_LENGTH, std::span<int> OVR_IFACE_UNEVEN);

// OUTPUT_NODE: reverses the caller's view of interface k for this step.
// On return a is the interface's second cell, b its first, e the incoming d and
// d the opposite of the incoming d.
void OUTPUT_NODE(int& a, int k, int& d, int& b, int& e, std::span<const int> iface_cells);

// Tables of other components that decide an interface's class; empty when off.
struct RoutingClassInputs {
    int OUTFLOW_NODE_COUNT = 0;
    int CHAN_ELEMENT_COUNT = 0;
    int RESERVOIR_COUNT = 0;
    int LEVEE_SWITCH = 0;
    int HYDSTR_SWITCH = 0;
    bool all_general = false;  // a switch that needs the general path for every interface
    std::span<const int> OVR_OUTFLOW_NODE, OVR_STAGE_NODE, OVR_INFLOW_KIND, OVR_RESERVOIR_CELL;
    std::span<const int> CHAN_INTERIOR_CELL, CHAN_BANK_SIDE;  // channels
    std::span<const int> LEVEE_OF_CELL;                       // levees
    std::span<const int> LEVEE_SIDE;  // levees: (levee element, direction) at [(L - 1) x 8 + d - 1]; empty: every
                                      // interface of a levee cell is taken as crossing a levee
    std::span<const int> HYDSTR_CELL_KIND;                    // structures
};

// The routing arrays of the interfaces (OVR_IFACE_COUNT entries each) and the
// side slots that no interface books.
struct RoutingArrays {
    std::span<int> cell_a, cell_b, upstream;
    std::span<std::uint8_t> dir, cls;
    std::span<double> width;  // OVR_IFACE_WIDTH
};

// Fills the routing arrays; returns the side slots ((cell - 1) x 8 + dir - 1)
// of sides that no interface books.
std::vector<int> prepare_routing_interfaces(std::span<const int> iface_cells, std::span<const int> iface_dir,
                                            std::span<const int> NEIGHBOR,
                                            std::span<const double> OVR_FLOW_WIDTH_DIR,
                                            const RoutingClassInputs& in, const RoutingArrays& out);

}  // namespace rivula::floodplain
