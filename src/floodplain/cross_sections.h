// Floodplain cross sections: the discharge across lines of grid cells.
//
// After every accepted step CROSS1 sums, for each section, the discharge of its
// cells in the section direction (with the two neighbouring directions unless
// the section takes its direction alone), its flow width, the mean depth and
// water surface of the cells that carry flow, its velocity and (mudflow runs)
// its concentration, into interval sums; and keeps the run maxima per section
// (of a 20-step moving mean) and per cell, and the volumes that crossed. At
// every output interval CROSS2 turns the sums into interval means, appends
// them to the scratch files "CROSSQ.TMP", "HYCROSS.TMP" (and "HYSTREET.TMP"
// with streets) that the end-of-run reports read back, and clears them.
//
// Sides summed per section direction, with the neighbour cell whose own
// main-direction discharge is added in three-side mode:
//   N: N + NE, NW     E: E + NE, SE     S: S + SE, SW     W: W + SW, NW
//   NE: NE + N, E, south neighbour      SE: SE + E, S, west neighbour
//   SW: SW + S, W, east neighbour       NW: NW + W, N, south neighbour
#pragma once

#include <span>

#include "model/fpxsec_state.h"
#include "platform/records/records.h"

namespace rivula {
struct Model;
}

namespace rivula::floodplain {

// The cell tables CROSS1 reads (cell c at [c - 1], side (c, d) at [(c - 1) * 8 + d - 1]).
// Tables of components that are off stay empty.
struct CrossSectionCells {
    std::span<const double> OVR_Q_DIR;          // + = into the cell, cfs or m3/s
    std::span<const double> OVR_FLOW_WIDTH_DIR; // ft or m
    std::span<const int> NEIGHBOR;
    std::span<const double> OVR_DEPTH;
    std::span<const double> CELL_ELEV;
    std::span<const double> OVR_CV;             // mudflow runs
    // multiple channels (MULTCHN_SWITCH 1)
    std::span<const int> MULTCHN_FLAG;
    std::span<const double> MULTCHN_DEPTH, MULTCHN_WIDTH;
    // channels (ICHANNEL 1): the channel element of each cell and its discharge
    std::span<const int> CHAN_ELEMENT_OF_CELL;
    std::span<const double> CHAN_DISCHARGE;
    // streets (STREET_SWITCH 1): the street element of each cell, its side discharges and concentration
    std::span<const int> STR_ELEMENT_OF_CELL;
    std::span<const double> STR_Q_DIR;
    std::span<const double> STR_SED_CONC;
};

struct CrossSectionParams {
    double TIME = 0.0;   // hours
    double DT = 0.0;     // s
    int UNITS_SWITCH = 0;
    int MUD = 0;
    int MULTCHN_SWITCH = 0;
    int ICHANNEL = 0;
    int STREET_SWITCH = 0;
};

// The sides (1..8) summed for a section direction d (1..8): main, the two
// adjacent sides, and the direction from the cell to the neighbour whose
// main-direction discharge is added (0 for none).
struct SectionSides {
    int main = 0;
    int adjacent1 = 0;
    int adjacent2 = 0;
    int neighbour = 0;
};
SectionSides section_sides(int d);

// CROSS1 on the sections of x.
void CROSS1(FpxsecState& x, const CrossSectionCells& cells, const CrossSectionParams& p);

// CROSS2 on the sections of x at output time t: the records go to the files
// given (a null file gets nothing). street_cells(s) says whether section s has
// street cells (empty: none has).
void CROSS2(FpxsecState& x, const CrossSectionParams& p, double t, records::RecordFile* crossq,
            records::RecordFile* hycross, records::RecordFile* hystreet, std::span<const int> street_cells);

}  // namespace rivula::floodplain

namespace rivula {

// CROSS1 and CROSS2 on the model (CROSS2 at NEXT_OUTPUT_TIME), when it has cross sections.
void CROSS1(Model& m);
void CROSS2(Model& m);

}  // namespace rivula
