// Sediment transport in the channel network (ISED 1 with channels).
//
// The link transport moves bed material along a channel link with the water,
// at the transport capacity of the link's flow, within the rules for rigid
// beds, channels filled close to their bank tops and the exchange layer of the
// element that supplies it. After an accepted step CHANSED turns an element's
// net sediment volume into a change of its bed: the exchange and bed layers by
// size fraction, then the bed of a prismatic channel (raised or lowered over
// its width at the bed level, filled up to the bank top and further deposit
// passed to the bank cells), or, for a natural section, the collected volume
// spread over the section's wet points (XSECSED) with its depth table rebuilt
// (XSECRATING) once the bed has moved enough.
//
// Elements are 1-based channel element numbers; grid elements are cells.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::sediment {

// SED_CELL_FREEBOARD of a grid element whose channel bed lies within the
// freeboard of its bank top: no sediment enters that channel.
inline constexpr int SED_FREEBOARD_STATE = 2;

// The flow of one channel link as the link discharge left it.
struct ChannelLinkFlow {
    double q = 0.0;         // discharge, + from the upstream element U to D
    double velocity = 0.0;  // + from U to D
    double n = 0.0;         // Manning n of the link
    double width = 0.0;     // flow width of the link
    double depth = 0.0;     // link flow depth
    float ws_slope = -1.0f; // average water-surface slope of U (not positive: no transport)
};

// The movable bed: a channel element whose segment has a transport group.
bool channel_bed_movable(const Model& m, int e);

// Transport equation of channel element e: that of its size group, the
// project's for a movable bed without size groups, else 0 (no transport).
int channel_transport_equation(const Model& m, int e);

// The sediment branch of the link transport of link U -> D in direction k
// (grid elements g1 of U and g2 of D): stores the link's sediment discharge
// at (U, k), per size fraction at both ends. The routing copies the total to
// (D, opposite of k).
void channel_link_transport(Model& m, int g1, int g2, int U, int D, int k, const ChannelLinkFlow& f);

// The size-fraction half of an element's net volume of the step: each
// fraction's eight side discharges times DT.
void channel_fraction_net_volume(Model& m, int e);

// The start of a channel step attempt: the fraction discharges and net
// fraction volumes of the attempt start at zero.
void clear_channel_fraction_step(Model& m);

// The bed change of channel element E (grid element G) after an accepted step.
void CHANSED(Model& m, int G, int E);

// The accepted step's channel sediment: CHANSED for every movable element in
// element order; an element without a movable bed keeps what reached it.
void channel_sediment_update(Model& m);

// Natural sections: spreads CHAN_XSEC_SED_VOLUME(E) over the wet points of
// the element's section and moves its thalweg, bank-full depth and volume.
void XSECSED(Model& m, int E);

// Depth table of element E from section s between its tops of bank, with
// thalweg elevation f.
void XSECRATING(Model& m, int s, double f, int E);

// Sizes the channel bed-change tables and sets the start of a sediment run:
// the initial beds, no filling, no collected volume.
void start_channel_sediment(Model& m);

// The sediment supply of channel inflow node n at channel element e with
// inflow discharge q (kind-0 nodes with SED_INFLOW_BED_SWITCH 1).
void channel_sediment_supply(Model& m, int g, int e, double q);

}  // namespace rivula::sediment
