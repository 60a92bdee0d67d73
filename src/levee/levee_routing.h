// The levee branches of the floodplain routing step.
//
// An interface whose side carries a standing levee passes weir flow over the
// crest instead of ordinary flow (levee_weir.h); a drowned levee passes
// ordinary flow, computed from the actual water surfaces with the depth of
// the wet side (and the shallow-flow n of the cell the water leaves), and the
// discharge is booked as overtopping of the levee side. After the discharge
// the overtopping is limited to the head volume of the higher cell, booked per
// levee side (LEVEE_OVERTOP_Q_DIR, positive into the levee element) and put
// on the interface; the side of the first cell is marked overtopped.
//
// Threads: every branch runs inside the parallel interface pass and writes
// only its interface's entries and the levee sides that interface crosses;
// the element's weir coefficient is only read during the pass (partly
// submerged weirs keep theirs per interface), and the coefficients of an
// accepted step become the elements' coefficients in its update, in interface
// order (those of a rejected attempt are dropped with it).
// The element sums LEVEE_OVERTOP_Q are formed after the accepted step
// (LEVEE_DAM_FAILURE), side by side in direction order.
//
// Interfaces without a levee side are left to the structure coupling of the
// floodplain structures (the hand-over point in levee_structure).
#pragma once

#include <vector>

#include "floodplain/routing_view.h"

namespace rivula {
struct Model;
}

namespace rivula::levee {

class LeveeRouting final : public floodplain::RoutingHooks {
public:
    // Built once before the time loop, after the routing interfaces are set up:
    // lists the interfaces that touch a levee cell.
    explicit LeveeRouting(Model& m);

    void prepare_step() const override;
    void levee_structure(floodplain::InterfaceWork& w) const override;
    bool levees(floodplain::InterfaceWork& w) const override;
    void after_discharge(floodplain::InterfaceWork& w) const override;
    void update_components() const override;

    // The levee side on interface (a, d, b, e): its levee element (0: none), direction, and
    // whether it stands on the second cell's side.
    struct Side {
        int element = 0;
        int dir = 0;
        int cell = 0;
        bool on_neighbour = false;
    };
    Side levee_side(int a, int d, int b, int e) const;

private:
    Model& m_;
    std::vector<int> interfaces_;  // interfaces touching a levee cell, ascending
};

}  // namespace rivula::levee
