// The structure branches of the floodplain routing step: the discharges of
// the floodplain-inflow structures before the interfaces, the coupling of an
// interface joining two neighbouring nodes, the bypass hand-over after the
// interface discharge, the node pass after the interface pass and the node
// terms of the cell pass (structure_flow.h).
//
// Threads: the interface branches run inside the parallel interface pass.
// The node states they decide (both nodes active or inactive) are kept per
// structure -- only the one interface joining a structure's two nodes writes
// them -- and entered in the node pass in interface order.
#pragma once

#include <utility>
#include <vector>

#include "floodplain/routing_view.h"

namespace rivula {
struct Model;
}

namespace rivula::structures {

class StructureRouting final : public floodplain::RoutingHooks {
public:
    // Built once before the time loop (HYDSTR_SWITCH 1): sizes its work lists.
    explicit StructureRouting(Model& m);

    void prepare_step() const override;
    void levee_structure(floodplain::InterfaceWork& w) const override;
    void after_discharge(floodplain::InterfaceWork& w) const override;
    void structure_nodes() const override;
    void cell_sources(int cell, double& qsum) const override;

private:
    Model& m_;
    mutable bool seeded_ = false;  // the cells' volume change holds the inflow and rain of the step
    mutable std::vector<int> mark_;        // by structure - 1: +1 nodes active, -1 inactive, 0 none
    mutable std::vector<int> mark_iface_;  // by structure - 1: the interface that decided it
    mutable std::vector<std::pair<int, int>> order_;  // (interface, structure) of the marks
};

}  // namespace rivula::structures
