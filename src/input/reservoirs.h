// Reservoir starting water surfaces (the last step of the reader before its end).
//
// Each "R" record of "INFLOW.DAT" puts water at its water-surface elevation W
// into its own cell and spreads it over the connected cells whose ground lies
// below W: across a side only when both sides are open (width above 0.001), the
// neighbour is no outflow node and has storage area, and no levee crest on the
// side stands at or above W. Each filled cell gets the depth W - ground (its
// ground first raised to RESERVOIR_LEVEE_ELEV), the reservoir's Manning n (its
// own cell keeps a larger n), and its water is added to STARTING_WS_VOLUME.
// A cell that already holds reservoir water takes the later reservoir's depth
// and books only the volume added; a cell whose ground, once raised, is not
// below W is left as it is. The spreading runs from a worklist of the filled
// cells not yet expanded; it fills the same cells, with the same depths and n,
// as sweeps over the grid in cell order.
//
// The kernel works on views so that it can be run on a grid built in code
// (the levee tables come with the levee component).
#pragma once

#include <span>

namespace rivula {
struct Model;
}

namespace rivula::input {

// Units of the two reservoir report copies of the topography and the n values.
inline constexpr int TOPO_RES_UNIT = 2901;
inline constexpr int MANNINGS_N_RES_UNIT = 2902;

struct ReservoirView {
    int GRID_ELEMENT_COUNT = 0;
    int UNITS_SWITCH = 0;
    int MUD = 0;
    float XCONC = 0.0f;
    double RESERVOIR_LEVEE_ELEV = 0.0;

    // reservoirs 1..n at [k - 1]
    std::span<const int> RESERVOIR_CELL;
    std::span<const double> RESERVOIR_WSE;
    std::span<const float> RESERVOIR_N;

    // cells at [c - 1]; (cell, direction) tables at [(c - 1) * 8 + d - 1]
    std::span<const int> NEIGHBOR;
    std::span<const int> OVR_OUTFLOW_NODE;        // empty: no outflow nodes
    std::span<const double> OVR_SURFACE_AREA;
    std::span<const double> OVR_FLOW_WIDTH_DIR;
    std::span<double> CELL_ELEV;
    std::span<double> OVR_DEPTH;
    std::span<double> OVR_MANNING_N;
    std::span<int> OVR_RESERVOIR_CELL;
    std::span<int> RESERVOIR_FILLED_FLAG;
    std::span<int> RESERVOIR_EXPANDED_FLAG;
    // flood-timing flags of the reservoir's own cell (empty: not kept)
    std::span<int> TIME_ONE_FT_SET, TIME_TWOFT_FLAG, FLOODTIME_FLAG, DEFLOOD_TIME_SET;
    // mudflow runs
    std::span<double> OVR_CV, OVR_SED_VOLUME;

    // levees (empty without levees): levee element of each cell, and per levee
    // element and direction at [(L - 1) * 8 + d - 1] its side mark and crest
    std::span<const int> LEVEE_OF_CELL;
    std::span<const int> LEVEE_SIDE;
    std::span<const float> LEVEE_CREST_ELEV;
};

struct ReservoirResult {
    double STARTING_WS_VOLUME = 0.0;   // in: the volume so far; out: with the reservoir water
    double INFLOW_VOL_BULKED = 0.0;    // mudflow runs: the bulked starting volume
    bool RESERVOIR_CELLS_FILLED = false;
};

// Fills the reservoirs of the view, in record order.
void fill_reservoirs(const ReservoirView& v, ReservoirResult& r);

}  // namespace rivula::input
