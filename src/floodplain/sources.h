// The sources and sinks of the floodplain within one routing step, bound to
// the model for the floodplain routing (OVRLAND).
//
// During the cell loop of a step attempt: the rain of each cell (OVR_RAIN) and
// the withdrawals (OVR_FLOWDIV). In the accepted-step update, in its order:
// the outflow-node discharges (before the new depths), then interception,
// infiltration and evaporation (after them), and last the time-stage cells.
#pragma once

#include "floodplain/multchn_routing.h"
#include "floodplain/rainfall.h"
#include "floodplain/routing_view.h"
#include "sediment/mudflow.h"

namespace rivula {

struct Model;

// Sizes the per-cell rain and infiltration tables once the control file is
// read (each with its switch; the interception capacity with either).
void size_floodplain_sources(Model& m);

// Sizes the per-cell and per-node tables the sources and sinks write, once
// before the time loop (their routines also size a missing table on first use).
void prepare_floodplain_sources(Model& m);

// Interception of the accepted step: RAIN_INTERCEPT_CUM grows by the step's
// interception while below the capacity, and never beyond it.
void update_interception(Model& m);

// Item 3 of the accepted-step update (update_step): interception, infiltration
// and evaporation, after the new depths. In gridded-rain runs the cells'
// rain depth of the step is cleared once the infiltration has used it.
void update_losses(Model& m);

// The routing hooks of the sources and sinks of this model: rain, withdrawals,
// outflow nodes, losses and time-stage cells. Built once before the time loop;
// bind() takes the model's tables and switches as they are at the start of a
// step attempt (no allocation), route_floodplain() binds and routes.
class FloodplainSources final : public floodplain::RoutingHooks {
public:
    explicit FloodplainSources(Model& m) : m_(m) {}

    // Sets the branches and the rain view of the attempt from the model.
    void bind();
    // The levee branches of the run (LEVEE_SWITCH 1), built by the levee
    // component; the sources forward those branches to them.
    void attach_levees(const floodplain::RoutingHooks* levees) { levees_ = levees; }
    // The structure branches of the run (HYDSTR_SWITCH 1), built by the structure
    // component: they follow the levee branches at each point they share.
    void attach_structures(floodplain::RoutingHooks* structures) { structures_ = structures; }

    void prepare_step() const override;
    void levee_structure(floodplain::InterfaceWork& w) const override;
    bool levees(floodplain::InterfaceWork& w) const override { return levees_->levees(w); }
    void after_discharge(floodplain::InterfaceWork& w) const override;
    void structure_nodes() const override { structures_->structure_nodes(); }

    // Mudflow runs: the rheology's velocity of an interface of concentration 0.2 or more.
    double mudflow_velocity(int k, double cv, float n, double D, double S, double& mud_n) const override;

    void rain(int cell) const override;
    void routing_depths(floodplain::InterfaceWork& w) const override;
    void multchn_interface(const floodplain::InterfaceWork& w, floodplain::MultchnQfpStage& s) const override;
    bool multchn_continuity(int cell, const double* q_dir, double dq, double floodplain_volume, double& new_volume,
                            bool& test) const override;
    void multchn_new_depths() const override;
    void cell_sources(int cell, double& qsum) const override;
    void update_outflow_nodes() const override;
    void update_losses() const override;
    void update_components() const override;

private:
    Model& m_;
    floodplain::OvrRainView rain_view_;
    floodplain::OvrRainParams rain_params_;
    bool seeded_ = false;  // the cell loop starts from the volume change the rain seeded
    const floodplain::RoutingHooks* levees_ = nullptr;  // the levee branches, when attached
    floodplain::MultchnCellsView multchn_view_;          // gully, gutter and steep-slope cells (MULTCHN_SWITCH 1)
    floodplain::RoutingHooks* structures_ = nullptr;    // the structure branches, when attached
    bool withdrawals_ = false;                          // the cell loop calls OVR_FLOWDIV
    sediment::MudflowRheology mud_;  // the rheology of a mudflow run (MUD 1)
};

}  // namespace rivula
