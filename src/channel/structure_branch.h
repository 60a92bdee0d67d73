// The structure branch of the channel routing: the structures whose nodes are
// channel elements. The channel library does not depend on the structure
// library, so the driver hands the routing an object of this kind, built once
// before the time loop; the routing calls it on the main thread, without
// allocating. The base class is the branch of a run without structures.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::channel {

class StructureBranch {
public:
    StructureBranch() = default;
    StructureBranch(const StructureBranch&) = delete;
    StructureBranch& operator=(const StructureBranch&) = delete;
    virtual ~StructureBranch() = default;

    // Discharges of the structures with a channel inflow node, once per step
    // before the link loop.
    virtual void discharges(Model&) const {}
    // The link from cell g1 (direction dir) to cell g2 when g1 is a
    // channel-to-channel structure node: returns true with the structure's
    // discharge q (positive from g1 to g2) and velocity, or false when the link
    // is routed as channel flow (bypassed structure, no structure link).
    virtual bool link(Model&, int /*g1*/, int /*g2*/, int /*dir*/, int /*opposite*/, double& /*q*/,
                      double& /*velocity*/) const {
        return false;
    }
    // A link routed as channel flow between the nodes of a bypassed structure:
    // the structure records carry the link's discharge and velocity.
    virtual void bypassed_link(Model&, int /*g1*/, int /*g2*/, double /*q*/, double /*velocity*/) const {}
    // Structure terms of element e at grid element g in the continuity:
    // withdrawals of channel-to-floodplain structures lower the link volume
    // `volume` (ft3 or m3 of the step); long-culvert node flags; bridge inflow.
    virtual void element_terms(Model&, int /*g*/, int /*e*/, double& /*volume*/) const {}
};

// The branch of a run without structures at channel elements.
inline const StructureBranch& no_structure_branch() {
    static const StructureBranch none;
    return none;
}

}  // namespace rivula::channel
