// The channel part of an accepted step: the routing step's volume changes are
// committed (CHANUPDATE), time-stage boundaries raise their channel elements
// (CHANSTAGEUPDATE), the channel outflow nodes book what left the network, and
// the channel balance closes the step.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::channel {

// Sizes the tables of the accepted-step update (by channel element), all 0.
void size_update_tables(Model& m);

// Commits the accepted step for every channel element that is no outflow
// element: volume change, evaporation, bed infiltration, depth, mudflow
// concentration, interval sums, previous velocities; rain and evaporation
// volumes of the channels over the run. One parallel pass, no lock.
void CHANUPDATE(Model& m);

// Mudflow (MUD 1): the channel part of the concentration update after the
// exchange, in element order (elements of outflow cells and free outflow
// elements skipped); the sediment it clears is booked as deposited.
void channel_mudflow_concentrations(Model& m);

// The stage of time-stage node i at `time`: linear between the pairs around
// it (the first two pairs before the second time), the last pair's stage past
// the last pair, the only pair's stage for a node of one pair.
double channel_node_stage(const Model& m, int i, double time);

// Time-stage nodes on channel elements raise their element to the stage and
// book the added volume as channel inflow.
void CHANSTAGEUPDATE(Model& m);

// The channel part of the outflow nodes after the accepted step: withdrawals
// and outflow-node discharges booked as channel outflow; free outflow nodes
// take the depth of a stage on them or of their wet channel neighbours.
void channel_outflow_node_depths(Model& m);

// Channel inflow of the step: the inflow nodes' volumes and the water a free
// outflow node sent back into the network.
void channel_step_inflow(Model& m);

// The channel balance after VOLUME: overbank and return volumes of the step
// join the run totals, and CHAN_BALANCE_ERROR / CHAN_VOLUME_ERROR are formed.
void channel_balance(Model& m);

// Channel storage (every element that is no free outflow element, each
// counted once) and bed infiltration, ft3 or m3.
struct ChannelStorage {
    double storage = 0.0;
    double infiltration = 0.0;
};
ChannelStorage channel_storage(const Model& m);

}  // namespace rivula::channel
