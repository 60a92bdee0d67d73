/*
 * Connects the structure functions to the steps of the floodplain routing. prepare_step clears the
 * marks and evaluates the discharges, levee_structure records which interface claimed which
 * structure, and structure_nodes turns those marks into cell and interface flags before it runs
 * the node pass. The marks live for one step.
 */
#include "structures/structure_routing.h"

#include <algorithm>

#include "model/model.h"
#include "structures/structure_flow.h"

namespace rivula::structures {

StructureRouting::StructureRouting(Model& m) : m_(m) {
    on.prepare_step = true;
    on.levee_structure = true;
    on.after_discharge = true;
    on.structure_nodes = true;
    on.cell_sources = true;
    // The arrays are sized here once, so the structure count must be known before construction.
    const auto n = static_cast<std::size_t>(std::max(m.structures.HYDSTR_COUNT, 0));
    mark_.assign(n, 0);
    mark_iface_.assign(n, 0);
    order_.reserve(n);
}

void StructureRouting::prepare_step() const {
    std::fill(mark_.begin(), mark_.end(), 0);
    // The routing seeds the cells' volume change with the inflow volume when the rain runs.
    const auto cells = static_cast<std::size_t>(std::max(m_.grid.GRID_ELEMENT_COUNT, 0));
    // The size checks ensure that the volume change counts as seeded only when the rain arrays
    // cover all cells.
    seeded_ = m_.control.IRAIN == 1 && m_.rain.RAIN_STEP_DEPTH.size() >= cells &&
              m_.floodplain.OVR_RAIN_AREA.size() >= cells && m_.floodplain.OVR_VOLUME_CHANGE.size() >= cells;
    floodplain_structure_discharges(m_);
}

void StructureRouting::levee_structure(floodplain::InterfaceWork& w) const {
    int marked = 0;
    int mark = 0;
    structure_interface(m_, w, marked, mark);
    // Structure numbers start at 1 and 0 means no match, hence the shift by one.
    if (marked > 0 && static_cast<std::size_t>(marked) <= mark_.size()) {
        mark_[static_cast<std::size_t>(marked - 1)] = mark;
        mark_iface_[static_cast<std::size_t>(marked - 1)] = w.k;
    }
}

void StructureRouting::after_discharge(floodplain::InterfaceWork& w) const { bypass_interface_flow(m_, w); }

void StructureRouting::structure_nodes() const {
    auto& hs = m_.structures;
    order_.clear();
    for (std::size_t i = 0; i < mark_.size(); ++i) {
        if (mark_[i] != 0) order_.emplace_back(mark_iface_[i], static_cast<int>(i + 1));
    }
    // Sorting by interface, then structure, fixes which value a shared node cell ends with: the
    // last one written.
    std::sort(order_.begin(), order_.end());
    for (const auto& [k, s] : order_) {
        const int value = mark_[static_cast<std::size_t>(s - 1)] > 0 ? 1 : 0;
        hs.HYDSTR_CELL_ACTIVE(hs.HYDSTR_INFLOW_NODE(s)) = value;
        hs.HYDSTR_CELL_ACTIVE(hs.HYDSTR_OUTFLOW_NODE(s)) = value;
    }
    for (std::size_t i = 0; i < mark_.size(); ++i) {
        // A bypassed structure has mark -1 and gets 0 here; OVR_HYDFLOW recognises it by its
        // bypass flag instead.
        if (hs.HYDSTR_ON_INTERFACE.holds(static_cast<int>(i + 1)))
            hs.HYDSTR_ON_INTERFACE(static_cast<int>(i + 1)) = mark_[i] > 0 ? 1 : 0;
    }
    OVR_HYDFLOW(m_, seeded_);
}

void StructureRouting::cell_sources(int cell, double& qsum) const { structure_cell_term(m_, cell, qsum); }

}  // namespace rivula::structures
