// Structures whose inflow node is a channel element: CHAN_HYDSTR evaluates
// them once per channel step before the link loop, and CHAN_DISHYDST hands a
// channel-to-channel structure's discharge to the channel link joining its two
// nodes, so that the channel continuity moves the water.
//
// Main thread only. The channel routing reaches these through the structure
// branch it is given (the channel library does not depend on this one).
#pragma once

#include "channel/structure_branch.h"
#include "model/model.h"

namespace rivula::structures {

// Discharges of the structures with IFPORCHAN 1 or 3, in structure order.
void CHAN_HYDSTR(Model& m);

// Discharge and velocity of the link from cell c1 (direction k) to cell c2:
// the sum of the discharges of every channel-to-channel structure joining the
// two cells (either way), `q` positive from c1 to c2, with the velocity of the
// largest. Returns false when no structure joins them or every one that does
// is bypassed: the caller routes the link as channel flow.
bool CHAN_DISHYDST(Model& m, int c1, int c2, int k, int k_back, double& q, double& velocity);

// A link between the nodes of a bypassed structure routed as channel flow
// (discharge q positive from g1 to g2): the structure records carry it.
void bypassed_structure_link(Model& m, int g1, int g2, double q, double velocity);

// Structure terms of channel element e at grid element g in the channel
// continuity: every channel-to-floodplain structure whose inflow node is g
// withdraws its discharge from `volume` (the link volume of the step), the
// long culverts with a node at g are flagged, and a channel bridge whose
// inflow node is g takes the element's inflow as its bridge inflow.
void channel_element_structure_terms(Model& m, int g, int e, double& volume);

// The structure branch of the channel routing, built once before the time loop.
class ChannelStructures final : public channel::StructureBranch {
public:
    void discharges(Model& m) const override { CHAN_HYDSTR(m); }
    bool link(Model& m, int g1, int g2, int dir, int opposite, double& q, double& velocity) const override {
        return CHAN_DISHYDST(m, g1, g2, dir, opposite, q, velocity);
    }
    void bypassed_link(Model& m, int g1, int g2, double q, double velocity) const override {
        bypassed_structure_link(m, g1, g2, q, velocity);
    }
    void element_terms(Model& m, int g, int e, double& volume) const override {
        channel_element_structure_terms(m, g, e, volume);
    }
};

}  // namespace rivula::structures
