#include "platform/stormdrain_engine/hydraulics.h"

#include <algorithm>
#include <cmath>

#include "platform/stormdrain_engine/geometry.h"

namespace rivula::stormdrain {
namespace {

constexpr double kMinHeadDifference = 1e-3;  // ft: bounds the linearisation as the head difference vanishes
constexpr double kSolveTolerance = 1e-9;     // ft: largest preconditioned residual of the node system
constexpr int kMaxSolveIterations = 1000;
constexpr int kParallelLinks = 256;
constexpr double kSwingHead = 0.02;  // ft: a head that turns back by more than this swings (see update_heads)

// Volume under a piecewise-linear area curve from depth 0 to d.
double curve_volume(const Table& t, double d) {
    double v = 0.0, x0 = 0.0, a0 = t.y.front();
    for (std::size_t k = 0; k < t.x.size() && x0 < d; ++k) {
        if (t.x[k] <= x0) {
            a0 = t.y[k];
            continue;
        }
        const double x1 = std::min(t.x[k], d);
        const double a1 = t.at(x1);
        v += 0.5 * (a0 + a1) * (x1 - x0);
        x0 = x1;
        a0 = a1;
    }
    if (d > x0) v += a0 * (d - x0);
    return v;
}

}  // namespace

void Hydraulics::initialise(const Network& net, const std::vector<double>& above_rim_area) {
    net_ = &net;
    n_ = net.node_count();
    m_ = net.link_count();
    head_.assign(n_ + 1, 0.0);
    volume_.assign(n_ + 1, 0.0);
    v0_.assign(n_ + 1, 0.0);
    z1_.assign(m_ + 1, 0.0);
    z2_.assign(m_ + 1, 0.0);
    c_.assign(m_ + 1, 0.0);
    g_.assign(m_ + 1, 0.0);
    s_.assign(m_ + 1, 0.0);
    flow_.assign(m_ + 1, 0.0);
    for (auto* v : {&dq_from_, &dq_to_, &h_from0_, &h_to0_}) v->assign(m_ + 1, 0.0);
    fwd_ok_.assign(m_ + 1, 1);
    rev_ok_.assign(m_ + 1, 1);
    capped_.assign(n_ + 1, 0);
    move_.assign(n_ + 1, 0.0);
    cap_head_.assign(n_ + 1, std::nan(""));
    cap_volume_.assign(n_ + 1, 0.0);
    recheck_.assign(n_ + 1, 0);
    shape_.assign(n_ + 1, NodeShape{});
    for (int i = 1; i <= n_; ++i)
        shape_[i] = NodeShape{net.nodes[i].kind, net.nodes[i].invert, net.nodes[i].max_depth, above_rim_area[i]};
    from_.assign(m_ + 1, 0);
    to_.assign(m_ + 1, 0);
    xs_.assign(m_ + 1, XSection{});
    for (auto* v : {&length_, &barrels_, &conveyance_factor_, &loss_sum_}) v->assign(m_ + 1, 0.0);
    flap_.assign(m_ + 1, 0);
    std::vector<int> count(n_ + 2, 0);
    for (int l = 1; l <= m_; ++l) {
        const Link& k = net.links[l];
        z1_[l] = net.from_invert(k);
        z2_[l] = net.to_invert(k);
        flow_[l] = k.init_flow;
        from_[l] = k.from;
        to_[l] = k.to;
        xs_[l] = k.xs;
        length_[l] = k.length;
        barrels_[l] = k.xs.barrels;
        conveyance_factor_[l] = 1.486 / k.roughness * k.xs.barrels;
        loss_sum_[l] = k.k_entry + k.k_exit + k.k_avg;
        flap_[l] = k.flap ? 1 : 0;
        ++count[k.from];
        ++count[k.to];
    }
    end_start_.assign(n_ + 2, 0);
    for (int i = 1; i <= n_; ++i) end_start_[i + 1] = end_start_[i] + count[i];
    ends_.assign(end_start_[n_ + 1], End{0, 0, 0.0, 0.0, 0.0, SectionSizes{}});
    end_stop_.assign(end_start_.begin() + 1, end_start_.end());  // end_stop_[i] = end_start_[i + 1]
    std::vector<int> fill(end_start_.begin(), end_start_.end());
    for (int l = 1; l <= m_; ++l) {
        const Link& k = net.links[l];
        const double half = 0.5 * k.length * k.xs.barrels;
        ends_[fill[k.from]++] = End{l, k.to, 1.0, z1_[l], half, SectionSizes(k.xs)};
        ends_[fill[k.to]++] = End{l, k.from, -1.0, z2_[l], half, SectionSizes(k.xs)};
    }
    // Elimination order: a breadth-first search from the outfalls finds for
    // every node the node it drains to; each node comes after all nodes that
    // drain to it (children before their parent, subtree by subtree, so that
    // neighbouring rows are neighbouring nodes). The incomplete factor is then
    // exact on a tree; loops only add entries it leaves out.
    row_.assign(n_ + 1, -1);
    order_.clear();
    auto unknown = [&](int i) { return net.nodes[i].kind != NodeKind::outfall; };
    std::vector<int> level(n_ + 1, -1), via(n_ + 1, 0), queue;
    auto spread = [&](std::size_t from) {
        for (std::size_t q = from; q < queue.size(); ++q) {
            const int i = queue[q];
            for (int e = end_start_[i]; e < end_stop_[i]; ++e) {
                const int j = ends_[e].other;
                if (unknown(j) && level[j] < 0) {
                    level[j] = level[i] + 1;
                    via[j] = i;
                    queue.push_back(j);
                }
            }
        }
    };
    for (int i = 1; i <= n_; ++i) {
        if (!unknown(i) || level[i] >= 0) continue;
        bool at_outfall = false;
        for (int e = end_start_[i]; e < end_stop_[i]; ++e) at_outfall = at_outfall || !unknown(ends_[e].other);
        if (at_outfall) {
            level[i] = 0;
            queue.push_back(i);
        }
    }
    spread(0);
    for (int i = 1; i <= n_; ++i)  // parts of the network without an outfall
        if (unknown(i) && level[i] < 0) {
            const std::size_t from = queue.size();
            level[i] = 0;
            queue.push_back(i);
            spread(from);
        }
    std::vector<int> child_start(n_ + 2, 0), child(queue.size(), 0);
    for (const int j : queue) ++child_start[via[j] + 1];
    for (int i = 1; i <= n_ + 1; ++i) child_start[i] += child_start[i - 1];
    std::vector<int> next(child_start.begin(), child_start.end());
    for (const int j : queue)
        if (via[j] > 0) child[next[via[j]]++] = j;
    // Parts of the network joined by no conduit (nor through an outfall,
    // whose free head follows its conduit's flow) are solved apart: their
    // rows come one part after the other, and the iteration stops for a part
    // once its own heads have closed.
    std::vector<int> part = network_parts(net);
    std::vector<int> roots;
    for (const int root : queue)
        if (via[root] == 0) roots.push_back(root);
    std::stable_sort(roots.begin(), roots.end(), [&](int a, int b) { return part[a] < part[b]; });
    std::vector<std::pair<int, int>> path;  // node and its next child
    for (const int root : roots) {
        path.emplace_back(root, child_start[root]);
        while (!path.empty()) {
            auto& [i, c] = path.back();
            if (c < child_start[i + 1]) {
                const int j = child[c++];
                path.emplace_back(j, child_start[j]);
            } else {
                order_.push_back(i);
                path.pop_back();
            }
        }
    }
    for (std::size_t r = 0; r < order_.size(); ++r) row_[order_[r]] = static_cast<int>(r);
    lay_out_ends();
    // Lower entries per row, one per pair of neighbouring unknowns, sorted by
    // column, plus the fill of a complete factor when it stays small.
    const int rows = static_cast<int>(order_.size());
    std::vector<std::vector<int>> cols = factor_pattern(net, rows, exact_factor_);
    low_start_.assign(rows + 1, 0);
    low_col_.clear();
    for (int r = 0; r < rows; ++r) {
        std::sort(cols[r].begin(), cols[r].end());
        cols[r].erase(std::unique(cols[r].begin(), cols[r].end()), cols[r].end());
        low_col_.insert(low_col_.end(), cols[r].begin(), cols[r].end());
        low_start_[r + 1] = static_cast<int>(low_col_.size());
    }
    link_entry_.assign(m_ + 1, -1);
    for (int l = 1; l <= m_; ++l) {
        const int a = row_[net.links[l].from], b = row_[net.links[l].to];
        if (a < 0 || b < 0) continue;
        const int r = std::max(a, b), c = std::min(a, b);
        const auto first = low_col_.begin() + low_start_[r], last = low_col_.begin() + low_start_[r + 1];
        link_entry_[l] = static_cast<int>(std::lower_bound(first, last, c) - low_col_.begin());
    }
    for (auto* v : {&diag_, &rhs_, &ldiag_, &x_, &r_, &z_, &p_, &q_}) v->assign(rows, 0.0);
    off_.assign(low_col_.size(), 0.0);
    loff_.assign(low_col_.size(), 0.0);
    newton_ = exact_factor_;
    up_.assign(newton_ ? low_col_.size() : 0, 0.0);
    uoff_.assign(up_.size(), 0.0);
    lay_out_blocks(part);
}

// The connected part of each node, numbered by its smallest node (union of
// the two ends of every conduit).
std::vector<int> Hydraulics::network_parts(const Network& net) const {
    std::vector<int> up(n_ + 1);
    for (int i = 0; i <= n_; ++i) up[i] = i;
    auto root = [&](int i) {
        while (up[i] != i) i = up[i] = up[up[i]];
        return i;
    };
    for (int l = 1; l <= m_; ++l) {
        const int a = root(net.links[l].from), b = root(net.links[l].to);
        up[std::max(a, b)] = std::min(a, b);
    }
    for (int i = 1; i <= n_; ++i) up[i] = root(i);
    return up;
}

// The blocks of the iteration: with Newton steps one per part, numbered in
// row order (the rows of a part are one range), and one more for the links
// and outfalls of parts without rows (outfalls joined only to outfalls);
// otherwise one block of everything.
void Hydraulics::lay_out_blocks(const std::vector<int>& part) {
    const int rows = static_cast<int>(order_.size());
    std::vector<int> number(n_ + 1, -1);
    int parts = 0;
    for (int r = 0; r < rows; ++r) {
        int& k = number[part[order_[r]]];
        if (k < 0) k = parts++;
    }
    const bool apart = newton_ && parts > 1;
    auto block_of = [&](int node) {
        const int k = number[part[node]];
        return !apart ? 0 : k < 0 ? parts : k;
    };
    int count = apart ? parts : 1;
    for (int i = 1; i <= n_; ++i) count = std::max(count, block_of(i) + 1);
    blocks_.assign(count, Block{});
    for (Block& b : blocks_) b.first_row = b.last_row = rows;
    for (int r = rows - 1; r >= 0; --r) blocks_[block_of(order_[r])].first_row = r;
    for (int r = 0; r < rows; ++r) blocks_[block_of(order_[r])].last_row = r + 1;
    // links and outfalls of each block, in ascending order
    auto collect = [&](int n, auto owner, std::vector<int>& list, auto first, auto last) {
        std::vector<int> start(count + 1, 0);
        for (int k = 1; k < n; ++k) ++start[owner(k) + 1];
        for (int b = 0; b < count; ++b) start[b + 1] += start[b];
        list.assign(start[count], 0);
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int k = 1; k < n; ++k) list[fill[owner(k)]++] = k;
        for (int b = 0; b < count; ++b) {
            blocks_[b].*first = start[b];
            blocks_[b].*last = start[b + 1];
        }
    };
    collect(n_ + 1, block_of, block_nodes_, &Block::first_node, &Block::last_node);
    collect(m_ + 1, [&](int l) { return block_of(from_[l]); }, block_links_, &Block::first_link, &Block::last_link);
    const int outfalls = static_cast<int>(net_->outfalls.size());
    collect(outfalls, [&](int o) { return block_of(net_->outfalls[o].node); }, block_outfalls_, &Block::first_outfall,
            &Block::last_outfall);
    inner_parallel_ = count == 1;
}

// Rows of the lower factor entries: the neighbouring unknowns of each row
// (columns before it), and the fill that eliminating the rows in order adds.
// On a tree the order leaves no fill; a relief pipe that closes a local loop
// adds an entry or two, and the factor is then exact, so that the conjugate
// gradients close in one iteration. When the fill would grow beyond a few
// entries per link (large meshes of pipes), the factor keeps only the
// entries of the network itself and the iteration does the rest.
std::vector<std::vector<int>> Hydraulics::factor_pattern(const Network& net, int rows, bool& complete) const {
    complete = false;
    std::vector<std::vector<int>> below(rows), later(rows);  // below[r]: columns < r; later[c]: rows > c
    for (int l = 1; l <= m_; ++l) {
        const int a = row_[net.links[l].from], b = row_[net.links[l].to];
        if (a < 0 || b < 0 || a == b) continue;
        below[std::max(a, b)].push_back(std::min(a, b));
        later[std::min(a, b)].push_back(std::max(a, b));
    }
    const std::size_t limit = 4 * static_cast<std::size_t>(m_) + 16;
    std::size_t entries = 0;
    for (int c = 0; c < rows; ++c) {
        std::vector<int>& col = later[c];
        std::sort(col.begin(), col.end());
        col.erase(std::unique(col.begin(), col.end()), col.end());
        entries += col.size();
        if (entries > limit) return below;
        if (col.empty()) continue;
        // the rows below the first later row join that row's column
        std::vector<int>& parent = later[col.front()];
        parent.insert(parent.end(), col.begin() + 1, col.end());
    }
    std::vector<std::vector<int>> filled(rows);
    for (int c = 0; c < rows; ++c)
        for (const int r : later[c]) filled[r].push_back(c);
    complete = true;
    return filled;
}

// Lays the ends of the nodes out in elimination order (the outfalls last), so
// that the passes over the rows read them in sequence.
void Hydraulics::lay_out_ends() {
    std::vector<End> laid;
    laid.reserve(ends_.size());
    std::vector<int> start(n_ + 1, 0), stop(n_ + 1, 0);
    auto lay = [&](int i) {
        start[i] = static_cast<int>(laid.size());
        laid.insert(laid.end(), ends_.begin() + end_start_[i], ends_.begin() + end_stop_[i]);
        stop[i] = static_cast<int>(laid.size());
    };
    for (const int i : order_) lay(i);
    for (int i = 1; i <= n_; ++i)
        if (row_[i] < 0) lay(i);
    ends_.swap(laid);
    end_start_.swap(start);
    end_stop_.swap(stop);
    out_link_.resize(ends_.size());
    for (std::size_t e = 0; e < ends_.size(); ++e) out_link_[e] = ends_[e].sign > 0 ? ends_[e].link : -ends_[e].link;
}

double Hydraulics::highest_crown(int i) const {
    double top = net_->nodes[i].invert;
    for (int e = end_start_[i]; e < end_stop_[i]; ++e) {
        const int l = ends_[e].link;
        const double z = ends_[e].sign > 0 ? z1_[l] : z2_[l];
        top = std::max(top, z + net_->links[l].xs.depth);
    }
    return top;
}

// Volume and surface area of a node at head h: its own area (the minimum
// surface area, the storage curve, the ponded area above the rim) plus half
// of each connected conduit at that head, each cross-section looked up once.
template <bool exact_slope>
NodeStore Hydraulics::node_store(int i, double h) const {
    const NodeShape& node = shape_[i];
    const NodeKind kind = node.kind;
    const double max_depth = node.max_depth;
    const double min_area = net_->options.min_surface_area;
    const double d = std::max(h - node.invert, 0.0);
    const double below = std::min(d, max_depth), above = d - below;
    double own = 0.0, a = 0.0;
    if (kind == NodeKind::junction) {
        own = min_area * below;
        a = min_area;
    } else if (kind == NodeKind::storage) {
        const Storage& s = net_->storages[net_->nodes[i].index];
        own = s.tabular ? curve_volume(net_->curves[s.curve], below)
                        : s.a * std::pow(below, s.b + 1.0) / (s.b + 1.0) + s.c * below;
        a = s.tabular ? net_->curves[s.curve].at(d) : s.a * std::pow(d, s.b) + s.c;
    } else {
        a = min_area;
    }
    if (d > max_depth) a = node.above_rim_area;
    double conduits = 0.0;
    for (int e = end_start_[i]; e < end_stop_[i]; ++e) {
        const End& end = ends_[e];
        if (h <= end.z) continue;
        const AreaWidth f = area_width_at(end.xs, h - end.z, exact_slope);
        conduits += end.half * f.area;
        a += end.half * f.width;
    }
    NodeStore s;
    s.volume = kind == NodeKind::outfall ? 0.0 : own + node.above_rim_area * above + conduits;
    s.area = std::max(a, min_area);
    return s;
}

template NodeStore Hydraulics::node_store<false>(int, double) const;
template NodeStore Hydraulics::node_store<true>(int, double) const;

double Hydraulics::node_volume(int i, double h) const { return node_store(i, h).volume; }

// The volume of node i at its cap, kept while the cap stays.
double Hydraulics::volume_at_cap(int i, double cap) {
    if (cap_head_[i] != cap) {
        cap_head_[i] = cap;
        cap_volume_[i] = node_volume(i, cap);
    }
    return cap_volume_[i];
}

double Hydraulics::node_area(int i, double h) const { return node_store(i, h).area; }

double Hydraulics::total_volume() const {
    double v = 0.0;
    for (int i = 1; i <= n_; ++i) v += volume_[i];
    return v;
}

void Hydraulics::set_initial_state() {
    for (int i = 1; i <= n_; ++i) {
        const Node& n = net_->nodes[i];
        head_[i] = n.invert + (n.kind == NodeKind::outfall ? 0.0 : n.init_depth);
        volume_[i] = node_volume(i, head_[i]);
    }
}

void Hydraulics::resize(StepDrive& drive, StepResult& out) const {
    drive.inflow.assign(n_ + 1, 0.0);
    drive.cap.assign(n_ + 1, kNoCap);
    drive.stage.assign(n_ + 1, -kNoCap);
    drive.fixed_head.assign(n_ + 1, std::nan(""));
    drive.flap.assign(n_ + 1, 0);
    out.excess.assign(n_ + 1, 0.0);
    out.link_flow.assign(m_ + 1, 0.0);
    out.outfall_q.assign(n_ + 1, 0.0);
    out.peak_head.assign(n_ + 1, 0.0);
}


// Boundary heads of the outfalls from their rules and the surface water.
void Hydraulics::outfall_heads(StepDrive& drive, const Block& b) {
    for (int k = b.first_outfall; k < b.last_outfall; ++k) {
        const Outfall& of = net_->outfalls[block_outfalls_[k]];
        const int i = of.node;
        double h = net_->nodes[i].invert;
        if (!std::isnan(drive.fixed_head[i])) {
            h = drive.fixed_head[i];
        } else if (end_start_[i] < end_stop_[i]) {
            const End& e = ends_[end_start_[i]];
            const Link& l = net_->links[e.link];
            const double z = e.sign > 0 ? z1_[e.link] : z2_[e.link];
            const double zo = e.sign > 0 ? z2_[e.link] : z1_[e.link];
            const double q = std::abs(flow_[e.link]);
            const double slope = (zo - z) / l.length;
            double y = 0.0;
            if (q > 0.0) {
                const double yn = slope > 0.0 ? normal_depth(l.xs, l.roughness, slope, q) : l.xs.depth;
                y = of.rule == OutfallRule::normal ? yn : std::min(yn, critical_depth(l.xs, q));
            }
            h = std::max(h, z + y);
        }
        head_[i] = std::max(h, drive.stage[i]);
    }
}

void Hydraulics::linearise(const Block& b) {
    if (newton_) {
        linearise_newton(b);
        return;
    }
    const std::vector<double>& h = head_;
#pragma omp parallel for schedule(static) if (inner_parallel_ && b.last_link - b.first_link > kParallelLinks)
    for (int k = b.first_link; k < b.last_link; ++k) {
        const int l = block_links_[k];
        const XSection& xs = xs_[l];
        const double h1 = end_head(l, true, h), h2 = end_head(l, false, h);
        const double ym = 0.5 * (std::min(h1 - z1_[l], xs.depth) + std::min(h2 - z2_[l], xs.depth));
        const AreaFactor f = area_factor_at(xs, ym);
        const double area = barrels_[l] * f.area;
        const double conv = conveyance_factor_[l] * f.factor;
        const double dh = h1 - h2;
        double c = 0.0, g = 0.0;
        if (conv > 0.0 && ((dh >= 0.0 && fwd_ok_[l]) || (dh < 0.0 && rev_ok_[l]))) {
            const double losses = loss_sum_[l] > 0.0 ? loss_sum_[l] / (2.0 * kG * area * area) : 0.0;
            const double resistance = length_[l] / (conv * conv) + losses;
            c = 1.0 / std::sqrt(resistance * std::max(std::abs(dh), kMinHeadDifference));
            // A full conduit's flow grows with the root of the head
            // difference alone: its tangent, half the secant, closes the
            // iteration fast. A part-full conduit's conveyance also grows
            // with the depth, which the secant stands in for.
            const bool full = h1 - z1_[l] >= xs.depth && h2 - z2_[l] >= xs.depth;
            g = full && std::abs(dh) > kMinHeadDifference ? 0.5 * c : c;
        }
        c_[l] = c;
        flow_[l] = c * dh;
        g_[l] = g;
        s_[l] = (c - g) * dh;
    }
}

// The flow of each conduit at the heads h and its change with each end's
// node head. The flow is Q = sign(dh) sqrt(|dh| / R(y)), dh the difference
// of the end heads, R the resistance at the mean end depth y. Its change with
// dh is taken as the tangent Q / (2 dh) for a full conduit and as the secant
// Q / dh for a part-full one (the secant keeps a node that swings between dry
// and full from overshooting); its change with y, -Q R' / (2 R), is added for
// each end that is part full, as y moves with half of that end's depth. An
// end whose node stands below its invert (free fall) does not feel that node.
// The depth term is kept within the head term, so that a conduit never draws
// its downstream node's diagonal below zero: the node system stays an
// M-matrix (its columns sum to the storage terms), whose LU factor needs no
// pivoting.
void Hydraulics::linearise_newton(const Block& b) {
    const std::vector<double>& h = head_;
#pragma omp parallel for schedule(static) if (inner_parallel_ && b.last_link - b.first_link > kParallelLinks)
    for (int k = b.first_link; k < b.last_link; ++k) {
        const int l = block_links_[k];
        const XSection& xs = xs_[l];
        const double h1 = end_head(l, true, h), h2 = end_head(l, false, h);
        const double y1 = std::min(h1 - z1_[l], xs.depth), y2 = std::min(h2 - z2_[l], xs.depth);
        const AreaFactorSlope f = area_factor_slope_at(xs, 0.5 * (y1 + y2));
        const double conv = conveyance_factor_[l] * f.factor;
        const double dh = h1 - h2;
        double q = 0.0, d_from = 0.0, d_to = 0.0;
        if (conv > 0.0 && ((dh >= 0.0 && fwd_ok_[l]) || (dh < 0.0 && rev_ok_[l]))) {
            const double area = barrels_[l] * f.area;
            const double friction = length_[l] / (conv * conv);
            const double losses = loss_sum_[l] > 0.0 ? loss_sum_[l] / (2.0 * kG * area * area) : 0.0;
            const double resistance = friction + losses;
            const double c = 1.0 / std::sqrt(resistance * std::max(std::abs(dh), kMinHeadDifference));
            q = c * dh;
            const bool full = h1 - z1_[l] >= xs.depth && h2 - z2_[l] >= xs.depth;
            const double dq_dh = full && std::abs(dh) > kMinHeadDifference ? 0.5 * c : c;
            double resistance_slope = -2.0 * friction * f.factor_slope / f.factor;
            if (losses > 0.0) resistance_slope -= 2.0 * losses * barrels_[l] * f.area_slope / area;
            const double dq_dend = std::clamp(-0.25 * q * resistance_slope / resistance, -dq_dh, dq_dh);
            if (h[from_[l]] >= z1_[l]) d_from = dq_dh + (y1 < xs.depth ? dq_dend : 0.0);
            if (h[to_[l]] >= z2_[l]) d_to = -dq_dh + (y2 < xs.depth ? dq_dend : 0.0);
        }
        flow_[l] = q;
        dq_from_[l] = d_from;
        dq_to_[l] = d_to;
        h_from0_[l] = h[from_[l]];
        h_to0_[l] = h[to_[l]];
    }
}

// Flow of a link at the heads head_ by its linearisation at the last iterate.
double Hydraulics::linear_flow(int l) const {
    if (newton_)
        return flow_[l] + dq_from_[l] * (head_[from_[l]] - h_from0_[l]) + dq_to_[l] * (head_[to_[l]] - h_to0_[l]);
    return g_[l] * (end_head(l, true, head_) - end_head(l, false, head_)) + s_[l];
}

// The storage terms of row r of the node system at the iterate head_: its
// diagonal and right-hand side before the conduits add theirs. False for a
// capped node, whose row then holds its head at the cap.
bool Hydraulics::start_row(const StepDrive& drive, int r, double& d, double& b) {
    const int i = order_[r];
    if (capped_[i]) {
        diag_[r] = 1.0;
        rhs_[r] = drive.cap[i];
        return false;
    }
    const NodeStore st = node_store(i, head_[i]);
    const double a = st.area;
    d = a;
    b = a * head_[i] - (st.volume - v0_[i]) + drive.dt * drive.inflow[i];
    return true;
}

// Fills the node system of the implicit step around the iterate head_.
void Hydraulics::assemble(const StepDrive& drive, const Block& blk) {
    if (newton_) {
        assemble_newton(drive, blk);
        return;
    }
    const double dt = drive.dt;
#pragma omp parallel for schedule(static) if (inner_parallel_ && blk.last_row - blk.first_row > kParallelLinks)
    for (int r = blk.first_row; r < blk.last_row; ++r) {
        const int i = order_[r];
        double d = 0.0, b = 0.0;
        if (!start_row(drive, r, d, b)) continue;
        for (int e = end_start_[i]; e < end_stop_[i]; ++e) {
            const End& end = ends_[e];
            const int l = end.link, j = end.other;
            const double c = dt * c_[l], g = dt * g_[l];
            const double zi = end.sign > 0 ? z1_[l] : z2_[l], zj = end.sign > 0 ? z2_[l] : z1_[l];
            const bool j_known = row_[j] < 0 || capped_[j] || head_[j] < zj;
            const double hj = std::max(head_[j], zj);
            if (head_[i] < zi) {
                b += c * (hj - zi);  // free fall at this end: the inflow is taken from the iterate
            } else {
                // outflow to j, linearised at the iterate: g (hi - hj) + sign s
                d += g;
                b -= end.sign * dt * s_[l];
                if (j_known) b += g * hj;
            }
        }
        diag_[r] = d;
        rhs_[r] = b;
    }
    std::fill(off_.begin() + low_start_[blk.first_row], off_.begin() + low_start_[blk.last_row], 0.0);
    for (int k = blk.first_link; k < blk.last_link; ++k) {
        const int l = block_links_[k];
        const int e = link_entry_[l];
        if (e < 0) continue;
        const int i = from_[l], j = to_[l];
        const bool free1 = !capped_[i] && head_[i] >= z1_[l];
        const bool free2 = !capped_[j] && head_[j] >= z2_[l];
        if (free1 && free2) off_[e] -= dt * g_[l];
    }
}

// The Newton system around the iterate head_: per node, storage times the
// head change plus the linearised outflows over the step equals the inflow
// less the volume already gained. Heads of outfalls and capped nodes are
// known and leave their columns.
void Hydraulics::assemble_newton(const StepDrive& drive, const Block& blk) {
    const double dt = drive.dt;
    auto unknown = [&](int j) { return row_[j] >= 0 && !capped_[j]; };
#pragma omp parallel for schedule(static) if (inner_parallel_ && blk.last_row - blk.first_row > kParallelLinks)
    for (int r = blk.first_row; r < blk.last_row; ++r) {
        const int i = order_[r];
        double d = 0.0, b = 0.0;
        if (!start_row(drive, r, d, b)) continue;
        for (int e = end_start_[i]; e < end_stop_[i]; ++e) {
            const End& end = ends_[e];
            const int l = end.link, j = end.other;
            const double d_self = end.sign > 0 ? dq_from_[l] : dq_to_[l];
            const double d_other = end.sign > 0 ? dq_to_[l] : dq_from_[l];
            d += dt * end.sign * d_self;
            const double known = flow_[l] - d_self * head_[i] - (unknown(j) ? d_other * head_[j] : 0.0);
            b -= dt * end.sign * known;
        }
        diag_[r] = d;
        rhs_[r] = b;
    }
    const int first = low_start_[blk.first_row], last = low_start_[blk.last_row];
    std::fill(off_.begin() + first, off_.begin() + last, 0.0);
    std::fill(up_.begin() + first, up_.begin() + last, 0.0);
    for (int k = blk.first_link; k < blk.last_link; ++k) {
        const int l = block_links_[k];
        const int e = link_entry_[l];
        if (e < 0 || !unknown(from_[l]) || !unknown(to_[l])) continue;
        // row from: + dt dq_to in column to; row to: - dt dq_from in column from
        const double from_to = dt * dq_to_[l], to_from = -dt * dq_from_[l];
        if (row_[from_[l]] > row_[to_[l]]) {
            off_[e] += from_to;
            up_[e] += to_from;
        } else {
            off_[e] += to_from;
            up_[e] += from_to;
        }
    }
}

// LU factor of the Newton system on the complete pattern, in elimination
// order: per row r the entries of L left of the diagonal and of U above it
// in column r (both on the pattern of row r), then U's diagonal.
void Hydraulics::factor_lu(int first, int last) {
    for (int r = first; r < last; ++r) {
        double s = diag_[r];
        for (int e = low_start_[r]; e < low_start_[r + 1]; ++e) {
            const int j = low_col_[e];
            double lower = off_[e], upper = up_[e];
            int a = low_start_[r], b = low_start_[j];
            while (a < e && b < low_start_[j + 1]) {
                if (low_col_[a] == low_col_[b]) {
                    lower -= loff_[a] * uoff_[b];
                    upper -= loff_[b] * uoff_[a];
                    ++a;
                    ++b;
                } else if (low_col_[a] < low_col_[b]) {
                    ++a;
                } else {
                    ++b;
                }
            }
            loff_[e] = lower / ldiag_[j];
            uoff_[e] = upper;
            s -= loff_[e] * uoff_[e];
        }
        ldiag_[r] = s;
    }
}

// Solves the factored system of rows [first, last) for x_.
void Hydraulics::solve_lu(int first, int last) {
    for (int k = first; k < last; ++k) {
        double v = rhs_[k];
        for (int e = low_start_[k]; e < low_start_[k + 1]; ++e) v -= loff_[e] * x_[low_col_[e]];
        x_[k] = v;
    }
    for (int k = last - 1; k >= first; --k) {
        x_[k] /= ldiag_[k];
        for (int e = low_start_[k]; e < low_start_[k + 1]; ++e) x_[low_col_[e]] -= uoff_[e] * x_[k];
    }
}

// Incomplete Cholesky factor on the pattern of factor_pattern, in
// elimination order. False when a pivot was not positive and was replaced.
bool Hydraulics::factor() {
    const int rows = static_cast<int>(order_.size());
    bool sound = true;
    for (int r = 0; r < rows; ++r) {
        double s = diag_[r];
        for (int e = low_start_[r]; e < low_start_[r + 1]; ++e) {
            const int j = low_col_[e];
            double v = off_[e];
            // entries of rows r and j in common columns below j
            int a = low_start_[r], b = low_start_[j];
            while (a < e && b < low_start_[j + 1]) {
                if (low_col_[a] == low_col_[b]) v -= loff_[a++] * loff_[b++];
                else if (low_col_[a] < low_col_[b]) ++a;
                else ++b;
            }
            loff_[e] = v / ldiag_[j];
            s -= loff_[e] * loff_[e];
        }
        sound = sound && s > 1e-12 * diag_[r];
        ldiag_[r] = s > 1e-12 * diag_[r] ? std::sqrt(s) : std::sqrt(diag_[r]);
    }
    return sound;
}

void Hydraulics::precondition(const std::vector<double>& r, std::vector<double>& z) {
    const int rows = static_cast<int>(order_.size());
    for (int k = 0; k < rows; ++k) {
        double v = r[k];
        for (int e = low_start_[k]; e < low_start_[k + 1]; ++e) v -= loff_[e] * z[low_col_[e]];
        z[k] = v / ldiag_[k];
    }
    for (int k = rows - 1; k >= 0; --k) {
        z[k] /= ldiag_[k];
        for (int e = low_start_[k]; e < low_start_[k + 1]; ++e) z[low_col_[e]] -= loff_[e] * z[k];
    }
}

void Hydraulics::multiply(const std::vector<double>& x, std::vector<double>& y) const {
    const int rows = static_cast<int>(order_.size());
    for (int k = 0; k < rows; ++k) y[k] = diag_[k] * x[k];
    for (int k = 0; k < rows; ++k)
        for (int e = low_start_[k]; e < low_start_[k + 1]; ++e) {
            y[k] += off_[e] * x[low_col_[e]];
            y[low_col_[e]] += off_[e] * x[k];
        }
}

// Conjugate gradients from the iterate, in fixed order (no reductions across
// threads). A complete factor (a tree, or loops whose fill stays small) solves
// the system at once, without the iteration.
void Hydraulics::solve(const Block& b) {
    if (newton_) {
        factor_lu(b.first_row, b.last_row);
        solve_lu(b.first_row, b.last_row);
        return;
    }
    const int rows = static_cast<int>(order_.size());
    if (rows == 0) return;
    if (factor() && exact_factor_) {
        precondition(rhs_, x_);
        return;
    }
    for (int k = 0; k < rows; ++k) x_[k] = head_[order_[k]];
    multiply(x_, q_);
    for (int k = 0; k < rows; ++k) r_[k] = rhs_[k] - q_[k];
    precondition(r_, z_);
    p_ = z_;
    double rz = 0.0;
    for (int k = 0; k < rows; ++k) rz += r_[k] * z_[k];
    for (int it = 0; it < kMaxSolveIterations; ++it) {
        double zmax = 0.0;
        for (int k = 0; k < rows; ++k) zmax = std::max(zmax, std::abs(z_[k]));
        if (zmax <= kSolveTolerance || rz <= 0.0) break;
        multiply(p_, q_);
        double pq = 0.0;
        for (int k = 0; k < rows; ++k) pq += p_[k] * q_[k];
        if (pq <= 0.0) break;
        const double alpha = rz / pq;
        for (int k = 0; k < rows; ++k) {
            x_[k] += alpha * p_[k];
            r_[k] -= alpha * q_[k];
        }
        precondition(r_, z_);
        double rz_new = 0.0;
        for (int k = 0; k < rows; ++k) rz_new += r_[k] * z_[k];
        const double beta = rz_new / rz;
        rz = rz_new;
        for (int k = 0; k < rows; ++k) p_[k] = z_[k] + beta * p_[k];
    }
}

void Hydraulics::final_flows(const Block& b) {
    for (int k = b.first_link; k < b.last_link; ++k) {
        const int l = block_links_[k];
        double q = linear_flow(l);
        if ((q > 0.0 && !fwd_ok_[l]) || (q < 0.0 && !rev_ok_[l])) q = 0.0;
        flow_[l] = q;
    }
}

// No node gives more than it holds: the outflows of a node that would run
// dry are scaled down to what it has, until no node does. A node is checked
// again only when one of its conduits' flows has changed since its last check
// (otherwise its check gives what it gave).
void Hydraulics::limit_outflows(const StepDrive& drive, const Block& b) {
    for (int k = b.first_node; k < b.last_node; ++k) recheck_[block_nodes_[k]] = row_[block_nodes_[k]] >= 0;
    for (int pass = 0; pass < 100; ++pass) {
        bool changed = false;
        for (int k = b.first_node; k < b.last_node; ++k) {
            const int i = block_nodes_[k];
            if (!recheck_[i]) continue;
            recheck_[i] = 0;
            double give = 0.0, have = v0_[i] + drive.dt * drive.inflow[i];
            for (int e = end_start_[i]; e < end_stop_[i]; ++e) {
                const double q = outflow(e);  // out of node i when positive
                (q > 0.0 ? give : have) += drive.dt * std::abs(q);
            }
            if (give <= have * (1.0 + 1e-12) || give <= 0.0) continue;
            const double f = std::max(have, 0.0) / give;
            for (int e = end_start_[i]; e < end_stop_[i]; ++e)
                if (outflow(e) > 0.0) {
                    flow_[ends_[e].link] *= f;
                    const int j = ends_[e].other;
                    recheck_[j] = row_[j] >= 0;
                }
            recheck_[i] = 1;
            changed = true;
        }
        if (!changed) break;
    }
}

// Head at which node i holds volume v, by Newton's method from the guess
// (the head of the last iterate, close to the answer), kept inside the
// bracket of heads already seen to hold too little and too much. The slope
// of the volume is its exact derivative, so that the iteration closes in a
// few steps; the store at the head found (with that slope as its area) comes
// back in st.
double Hydraulics::depth_for_volume(int i, double v, double guess, NodeStore& st) const {
    const double invert = shape_[i].invert;
    if (v <= 0.0) {
        st = node_store(i, invert);
        return invert;
    }
    double lo = invert, hi = kNoCap;
    double h = std::max(guess, invert);
    for (int it = 0; it < 100; ++it) {
        st = node_store<true>(i, h);
        const double f = st.volume - v;
        if (std::abs(f) <= 1e-13 * v) break;
        // the head that holds v lies within the round-off of h (a node
        // holding a round-off residue of water stands at its invert)
        const double newton_step = f / st.area;
        if (std::abs(newton_step) <= 1e-14 * std::max(1.0, std::abs(h))) break;
        (f > 0.0 ? hi : lo) = h;
        double next = h - newton_step;
        // outside the bracket: halve it, or, with no upper bound yet, double the depth
        if (!(next > lo && next < hi)) next = hi < kNoCap ? 0.5 * (lo + hi) : invert + 2.0 * (h - invert) + 1.0;
        if (std::abs(next - h) <= 1e-14 * std::max(1.0, std::abs(h))) break;
        h = next;
    }
    return h;
}

// New heads of the rows of block b from the solution x_; true when the
// block has closed (no head moved by more than the tolerance and no node
// reached or left its cap).
bool Hydraulics::update_heads(const StepDrive& drive, const Block& b) {
    double change = 0.0;
    bool set_changed = false;
    for (int k = b.first_row; k < b.last_row; ++k) {
        const int i = order_[k];
        // a node whose head turns back against its last move by more than
        // kSwingHead takes a half step: this damps the swing between a dry
        // and a full node (the tangent area of a dry node is small). Smaller
        // turns are the usual approach of the iteration from both sides and
        // take the whole step.
        const double step = x_[k] - head_[i];
        const double turn = step * move_[i] < 0.0 && std::abs(step) > kSwingHead ? 0.5 : 1.0;
        double h = std::max(head_[i] + turn * step, shape_[i].invert);
        if (!capped_[i] && h > drive.cap[i]) {
            capped_[i] = 1;
            set_changed = true;
            h = drive.cap[i];
        }
        change = std::max(change, std::abs(h - head_[i]));
        move_[i] = h - head_[i];
        head_[i] = h;
    }
    // release capped nodes that now draw down
    for (int k = b.first_row; k < b.last_row; ++k) {
        const int i = order_[k];
        if (!capped_[i]) continue;
        double net = drive.inflow[i] - (volume_at_cap(i, head_[i]) - v0_[i]) / drive.dt;
        for (int e = end_start_[i]; e < end_stop_[i]; ++e) {
            const int l = ends_[e].link;
            net -= ends_[e].sign * linear_flow(l);
        }
        if (net < 0.0) {
            capped_[i] = 0;
            set_changed = true;
        }
    }
    return !set_changed && change <= net_->options.head_tolerance;
}

// Trials of block b until its heads close; false when they did not within
// the trials allowed (the last iterate stands).
bool Hydraulics::iterate(StepDrive& drive, const Block& b) {
    for (int trial = 0; trial < net_->options.max_trials; ++trial) {
        outfall_heads(drive, b);
        linearise(b);
        assemble(drive, b);
        solve(b);
        if (update_heads(drive, b)) return true;
    }
    return false;
}

void Hydraulics::step(StepDrive& drive, StepResult& out) {
    // the blocks share no node, link or table entry: each is stepped by one
    // thread, in the same arithmetic for any number of threads (a small
    // network is not worth a parallel region)
    const int blocks = static_cast<int>(blocks_.size());
    int open = 0;
#pragma omp parallel for schedule(dynamic) reduction(+ : open) if (!inner_parallel_ && n_ > kParallelLinks)
    for (int b = 0; b < blocks; ++b) open += step_block(drive, out, blocks_[b]) ? 0 : 1;
    out.closed = open == 0;
}

// The step of one block: its iteration, its conduit flows, the new volumes
// and heads of its nodes. True when its iteration closed.
bool Hydraulics::step_block(StepDrive& drive, StepResult& out, const Block& b) {
    for (int k = b.first_node; k < b.last_node; ++k) {
        const int i = block_nodes_[k];
        v0_[i] = volume_[i];
        capped_[i] = 0;
        move_[i] = 0.0;
        if (row_[i] >= 0 && head_[i] > drive.cap[i]) head_[i] = drive.cap[i];
    }
    for (int k = b.first_link; k < b.last_link; ++k) {
        const int l = block_links_[k];
        const int i = from_[l], j = to_[l];
        fwd_ok_[l] = !(row_[i] < 0 && drive.flap[i]);
        rev_ok_[l] = !flap_[l] && !(row_[j] < 0 && drive.flap[j]);
    }
    const bool closed = iterate(drive, b);
    final_flows(b);
    limit_outflows(drive, b);
    settle(drive, out, b);
    for (int k = b.first_link; k < b.last_link; ++k) out.link_flow[block_links_[k]] = flow_[block_links_[k]];
    return closed;
}

// Volumes of the nodes of block b from their flows over the step, the
// volume above a cap taken out, and the heads that hold the volumes.
void Hydraulics::settle(const StepDrive& drive, StepResult& out, const Block& b) {
    for (int k = b.first_outfall; k < b.last_outfall; ++k) {
        const int i = net_->outfalls[block_outfalls_[k]].node;
        double q_out = 0.0;
        for (int e = end_start_[i]; e < end_stop_[i]; ++e) q_out += outflow(e);
        out.excess[i] = 0.0;
        out.outfall_q[i] = -q_out;  // inflow to the outfall node leaves the network
        out.peak_head[i] = head_[i];
    }
    // the nodes in row order, which is the order of their ends
    const double dt = drive.dt;
#pragma omp parallel for schedule(static) if (inner_parallel_ && b.last_row - b.first_row > kParallelLinks)
    for (int r = b.first_row; r < b.last_row; ++r) {
        const int i = order_[r];
        double q_out = 0.0;
        for (int e = end_start_[i]; e < end_stop_[i]; ++e) q_out += outflow(e);
        out.excess[i] = 0.0;
        double v = v0_[i] + dt * (drive.inflow[i] - q_out);
        const double guess = head_[i];
        if (drive.cap[i] < kNoCap) {
            const double v_cap = volume_at_cap(i, drive.cap[i]);
            if (v > v_cap) {
                out.excess[i] = v - v_cap;
                v = v_cap;
            }
        }
        volume_[i] = v;
        NodeStore st;
        if (out.excess[i] > 0.0) {
            head_[i] = drive.cap[i];
            st = node_store(i, head_[i]);
        } else {
            head_[i] = depth_for_volume(i, v, guess, st);
        }
        out.peak_head[i] = head_[i] + out.excess[i] / st.area;
    }
}

}  // namespace rivula::stormdrain
