// Routing of the pipe network over one time step: implicit Euler in the node
// heads, zero-inertia conduits linearised by Picard iteration, the symmetric
// node system solved by conjugate gradients with an incomplete Cholesky
// preconditioner. Node volumes follow from the conduit flows, so every step
// keeps continuity to round-off.
#pragma once

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/stormdrain_engine/geometry.h"
#include "platform/stormdrain_engine/network.h"

namespace rivula::stormdrain {

inline constexpr double kNoCap = std::numeric_limits<double>::infinity();

// What the step needs besides the network. Per-node tables are 1-based.
struct StepDrive {
    double dt = 0.0;
    std::vector<double> inflow;      // external rate into each node, cfs
    std::vector<double> cap;         // highest head of each node; kNoCap for none
    std::vector<double> stage;       // outfalls: lowest boundary head (surface water), -inf for none
    std::vector<double> fixed_head;  // outfalls: head of a fixed or series rule; NaN for free and normal
    std::vector<char> flap;          // outfalls: flow into the network blocked
};

// What the step produced.
struct StepResult {
    std::vector<double> excess;      // volume above the cap taken out of each node, ft3
    std::vector<double> link_flow;   // cfs, from node to node positive
    std::vector<double> outfall_q;   // discharge leaving the network at each outfall node, cfs
    std::vector<double> peak_head;   // head of each node before its cap
    bool closed = true;              // the Picard iteration met the head tolerance
};

struct NodeStore {
    double volume = 0.0;  // ft3
    double area = 0.0;    // ft2, the change of volume with head
};

class Hydraulics {
public:
    // Builds the incidence, the node ordering and the work tables; no
    // allocation happens in step().
    void initialise(const Network& net, const std::vector<double>& pond_area_above_rim);
    std::vector<double>& head() { return head_; }
    const std::vector<double>& head() const { return head_; }
    const std::vector<double>& volume() const { return volume_; }
    double total_volume() const;
    double node_volume(int i, double h) const;
    double node_area(int i, double h) const;
    // With exact_slope the area is the exact derivative of the volume (what
    // Newton's method on the volume needs); otherwise the surface area of the
    // node and its conduits.
    template <bool exact_slope = false>
    NodeStore node_store(int i, double h) const;
    // Sets every node to its initial depth (outfalls to their inverts).
    void set_initial_state();
    void step(StepDrive& drive, StepResult& out);
    void resize(StepDrive& drive, StepResult& out) const;
    // Highest crown of the conduits at a node (its invert when none).
    double highest_crown(int i) const;

private:
    struct End {  // one conduit end seen from a node
        int link;
        int other;
        double sign;  // +1 when the node is the conduit's from node
        double z;     // invert of this end, ft
        double half;  // half the length of all barrels, ft: the share of the conduit's volume
        SectionSizes xs;  // the conduit's section, beside the node's other ends for its storage
    };
    const Network* net_ = nullptr;
    int n_ = 0, m_ = 0;
    // What the time step reads of the network, in contiguous tables: per node
    // its kind, invert and maximum depth; per link its ends, section and the
    // constant parts of its resistance.
    struct NodeShape {
        NodeKind kind = NodeKind::junction;
        double invert = 0.0;          // ft
        double max_depth = 0.0;       // ft
        double above_rim_area = 0.0;  // ft2, the surface area above the rim
    };
    std::vector<NodeShape> shape_;
    std::vector<int> from_, to_;
    std::vector<XSection> xs_;
    std::vector<double> length_, barrels_;
    std::vector<double> conveyance_factor_;  // 1.486 / n times the barrels
    std::vector<double> loss_sum_;           // entry, exit and average loss coefficients
    std::vector<char> flap_;                 // the conduit has a flap gate
    bool exact_factor_ = false;              // the factor keeps all of its fill
    // With a complete factor each trial is a Newton step: the flow of each
    // conduit linearised in both end heads, its conveyance's change with the
    // depth included, and the unsymmetric node system solved by its exact LU
    // factor. Otherwise a Picard step with the symmetric system above.
    bool newton_ = false;
    std::vector<double> head_, volume_, v0_;
    std::vector<int> end_start_, end_stop_;  // the ends of each node, the nodes in elimination order
    std::vector<End> ends_;
    // The conduit of each end, as +link when the node is its from node and
    // -link otherwise: what the sums of a node's outflows read, four bytes an
    // end instead of the whole end.
    std::vector<int> out_link_;
    std::vector<double> z1_, z2_, inv_;  // end inverts of conduits
    std::vector<double> c_, flow_;      // secant conductance and flow per link at the iterate
    std::vector<double> g_, s_;         // linearisation per link: q = g (h1 - h2) + s
    std::vector<char> fwd_ok_, rev_ok_;
    // Newton linearisation per link: q = q0 + dq_from (h_from - h_from0) + dq_to (h_to - h_to0)
    std::vector<double> dq_from_, dq_to_, h_from0_, h_to0_;
    // node system in elimination order
    std::vector<int> order_, row_;  // row_[node] = row or -1 for outfalls
    std::vector<int> low_start_, low_col_;
    std::vector<int> link_entry_;  // link -> lower entry, -1 when not between two unknowns
    std::vector<double> diag_, off_, rhs_, ldiag_, loff_, x_, r_, z_, p_, q_;
    std::vector<double> up_, uoff_;  // unsymmetric system: the entries above the diagonal and their factor
    // Blocks iterated apart: with Newton steps each part of the network that
    // no conduit joins to another (nor an outfall, whose free head follows
    // its conduit's flow) is one block, iterated on its own until its heads
    // close, while its tables stay in the cache; the Picard iteration, whose
    // conjugate gradients run over the whole network, has one block. A block
    // holds a range of rows and ranges of block_nodes_ (ascending, outfalls
    // too), block_links_ and block_outfalls_.
    struct Block {
        int first_row = 0, last_row = 0;
        int first_node = 0, last_node = 0;
        int first_link = 0, last_link = 0;
        int first_outfall = 0, last_outfall = 0;
    };
    std::vector<Block> blocks_;
    std::vector<int> block_nodes_, block_links_, block_outfalls_;
    bool inner_parallel_ = true;  // one block: its passes over links and rows run in parallel
    std::vector<char> capped_;
    std::vector<double> move_;  // last change of each head in the Picard iteration
    std::vector<double> cap_head_, cap_volume_;  // the cap of each node and the volume there
    std::vector<char> recheck_;  // nodes whose outflows are to be checked against their water

    // Head at one end of a link: the node head, or the end invert when the
    // node stands below it (free fall).
    double end_head(int link, bool from_end, const std::vector<double>& h) const {
        return from_end ? std::max(h[from_[link]], z1_[link]) : std::max(h[to_[link]], z2_[link]);
    }
    // Flow of end e out of its node, cfs.
    double outflow(int e) const {
        const int l = out_link_[e];
        return l > 0 ? flow_[l] : -flow_[-l];
    }
    void outfall_heads(StepDrive& drive, const Block& b);
    void linearise(const Block& b);
    void linearise_newton(const Block& b);
    double linear_flow(int l) const;
    bool start_row(const StepDrive& drive, int r, double& d, double& b);
    void assemble(const StepDrive& drive, const Block& b);
    void assemble_newton(const StepDrive& drive, const Block& b);
    void factor_lu(int first, int last);
    void solve_lu(int first, int last);
    bool update_heads(const StepDrive& drive, const Block& b);
    bool iterate(StepDrive& drive, const Block& b);
    void lay_out_ends();
    std::vector<int> network_parts(const Network& net) const;
    void lay_out_blocks(const std::vector<int>& part);
    std::vector<std::vector<int>> factor_pattern(const Network& net, int rows, bool& complete) const;
    bool factor();
    void precondition(const std::vector<double>& r, std::vector<double>& z);
    void multiply(const std::vector<double>& x, std::vector<double>& y) const;
    void solve(const Block& b);
    void final_flows(const Block& b);
    void limit_outflows(const StepDrive& drive, const Block& b);
    void settle(const StepDrive& drive, StepResult& out, const Block& b);
    bool step_block(StepDrive& drive, StepResult& out, const Block& b);
    double volume_at_cap(int i, double cap);
    double depth_for_volume(int i, double v, double guess, NodeStore& st) const;
};

}  // namespace rivula::stormdrain
