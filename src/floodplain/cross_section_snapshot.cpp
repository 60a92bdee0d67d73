// The records of the floodplain cross sections in the restart snapshot
// ("CROSSBINARY.OUT").
#include <algorithm>
#include <string>

#include "floodplain/floodplain_snapshot.h"
#include "model/model.h"

namespace rivula {

// Hands over each section's peak and its time, then those of its cells, in a fixed order that sets
// the record sequence. The first failing record ends the walk with false, so later sections are
// not visited.
bool snapshot_cross_records(Model& m, SnapshotRecords& io) {
    FpxsecState& x = m.fpxsec;
    const long cols = static_cast<long>(x.FPXSEC_NODE_QMAX.cols());
    for (int j = 1; j <= x.FPXSEC_COUNT; ++j) {
        const std::string section = "cross section " + std::to_string(j);
        if (!io.record(0, "the maximum discharge of " + section, {&x.FPXSEC_QMAX(j), &x.FPXSEC_QMAX_TIME(j)})) {
            return false;
        }
        // Bounds the cell count by the table's columns; a negative count becomes 0, and 12 cells
        // with 10 columns give 10.
        const long cells = std::min<long>(std::max(x.FPXSEC_NCELLS(j), 0), cols);
        for (long c = 1; c <= cells; ++c) {
            if (!io.record(0, "the maximum discharge of position " + std::to_string(c) + " of " + section,
                           {&x.FPXSEC_NODE_QMAX(j, c), &x.FPXSEC_NODE_QMAX_TIME(j, c)})) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace rivula
