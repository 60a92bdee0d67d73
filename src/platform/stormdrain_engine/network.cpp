/*
 * Builds the empty 1-based tables, looks up values in piecewise-linear tables and turns a link's
 * offsets into end elevations.
 */
#include "platform/stormdrain_engine/network.h"

#include <algorithm>

namespace rivula::stormdrain {

// Entry 0 is a placeholder in each table, so index 0 can mean none.
Network::Network() : nodes(1), links(1), storages(1), outfalls(1), curves(1), series(1) {}

double Table::at(double v) const {
    if (x.empty()) return 0.0;
    if (v <= x.front()) return y.front();
    if (v >= x.back()) return y.back();
    // Here v lies strictly inside the table, so x[k-1] <= v < x[k] and the divisor is positive.
    const auto it = std::upper_bound(x.begin(), x.end(), v);
    const std::size_t k = static_cast<std::size_t>(it - x.begin());
    const double w = (v - x[k - 1]) / (x[k] - x[k - 1]);
    return y[k - 1] + w * (y[k] - y[k - 1]);
}

double Network::from_invert(const Link& l) const {
    return options.offsets_as_elevation ? std::max(l.in_offset, nodes[l.from].invert) : nodes[l.from].invert + l.in_offset;
}

double Network::to_invert(const Link& l) const {
    return options.offsets_as_elevation ? std::max(l.out_offset, nodes[l.to].invert) : nodes[l.to].invert + l.out_offset;
}

}  // namespace rivula::stormdrain
