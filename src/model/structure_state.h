// Hydraulic structure state held in per-cell sized tables (structures on only).
#pragma once

#include <string>

#include "common/table.h"

namespace rivula {

struct StructureState {
    // ---- the structure list (empty until the structure file is read)
    int HYDSTR_COUNT = 0;                // hydraulic structures
    Table<int> IFPORCHAN;                // by structure: 0 floodplain, 1 channel to channel, 2 channel to floodplain, 3 floodplain to channel
    Table<int> HYDSTR_INFLOW_NODE;       // by structure: inflow grid element
    Table<int> HYDSTR_OUTFLOW_NODE;      // by structure: outflow grid element

    Table<int> HYDSTR_OF_CELL;           // structure whose inflow or outflow node is the cell (0 none)
    Table<int> HYDSTR_CELL_KIND;         // structure node kind of the cell (0 none)
    Table2<double> HYDSTR_Q;             // (structure, 1..2) discharge at the inflow and outflow node, cfs or m3/s
    Table<double> HYDSTR_BRIDGE_Q_PREV;  // bridge outflow-node discharge of the last accepted step, by structure
    Table2<double> HYDSTR_V;             // (structure, 1..2) velocity through the structure at both nodes, ft/s or m/s
    Table<int> HYDSTR_CELL_ACTIVE;       // 1 = node of a structure handled in the step

    // ---- the first long-culvert structure: whether it routes through the floodplain
    //      (IFPORCHAN 0, 2 or 3) and the volume it passed, in report units
    bool long_culvert_on_floodplain = false;
    double HYDSTR_OUT_VOLUME = 0.0;

    // ---- read by the overlap checker of the check mode (filled by the structure reader)
    Table<std::string> HYDSTR_NAME;      // name, 30 characters blank-padded
};

}  // namespace rivula
