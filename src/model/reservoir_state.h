// The reservoir fill of the input reader: the starting water surfaces of the
// "R" records of "INFLOW.DAT" spread over the connected low ground (the
// reservoir tables themselves are in the inflow state).
#pragma once

namespace rivula {

struct ReservoirFillState {
    int STARTING_WS = 0;                  // 1 once the reservoir step ran (reservoir records exist)
    bool RESERVOIR_CELLS_FILLED = false;  // true once a cell was filled from a reservoir
    double RESERVOIR_LEVEE_ELEV = 0.0;    // lowest ground of a filled cell, ft or m: set by the levee reader
                                          // when a reservoir record asks for it, 0 otherwise
};

}  // namespace rivula
