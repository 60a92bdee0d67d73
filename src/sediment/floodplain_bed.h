// The floodplain bed of a sediment-transport run: what a cell does with the
// sediment its sides carried in an accepted step.
//
// RIGIDBED keeps a rigid-bed cell from losing material: every side that would
// carry sediment out of it carries nothing, and the neighbour's side across
// the interface likewise. OVR_SEDTOTVOL sums a cell's eight sides into its net
// sediment discharge and adds the step's net volume (in total and per size
// fraction). The bed change turns the net volume into a change of the ground
// elevation within the cell's scour limit, keeps the extremes and the rigid
// flag, and updates the exchange layer's size fractions.
//
// Sides: 8 per cell, cell c at [(c - 1) * 8 + d - 1]; per-fraction sides: F
// per side, at [((c - 1) * 8 + d - 1) * F + k - 1]; per-cell fractions at
// [(c - 1) * F + k - 1]. Cells are 1-based.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "sediment/sedtran.h"

namespace rivula::sediment {

// Stores v in x unless x already holds exactly those bits: most of the grid
// keeps its values from step to step, and a table entry that is only read
// costs the pass far less than one that is written.
template <class T>
inline void store_changed(T& x, T v) {
    if constexpr (sizeof(T) == 8) {
        if (std::bit_cast<std::uint64_t>(x) != std::bit_cast<std::uint64_t>(v)) x = v;
    } else if constexpr (sizeof(T) == 4) {
        if (std::bit_cast<std::uint32_t>(x) != std::bit_cast<std::uint32_t>(v)) x = v;
    } else {
        x = v;
    }
}

// The sides of the step (OVR_SED_Q_DIR, and OVR_SED_FRACTION_Q with size fractions).
struct SedSidesView {
    std::span<const int> NEIGHBOR;
    std::span<double> OVR_SED_Q_DIR;
    std::span<double> OVR_SED_FRACTION_Q;  // empty without size fractions
    int fractions = 0;                     // F: SED_FRACTION_COUNT with size fractions, else 0
    int cell_slots = 0;                    // stride of the per-cell fraction tables (0: F)
};

// RIGIDBED(c): the sides of c with sediment leaving it (negative), and their
// counterparts, become 0; with size fractions each fraction of such a side
// that is 0 or negative, and its counterpart, becomes 0.
void RIGIDBED(int c, const SedSidesView& v);

// OVR_SEDTOTVOL(c): OVR_SED_NET(c) = the eight sides added in direction order;
// OVR_SED_VOL_CUM(c) += DT x that; per fraction OVR_SED_VOL_FRAC_CUM(c, k) +=
// DT x the sum of the fraction's sides.
void OVR_SEDTOTVOL(int c, const SedSidesView& v, double DT, std::span<double> OVR_SED_NET,
                   std::span<double> OVR_SED_VOL_CUM, std::span<double> OVR_SED_VOL_FRAC_CUM);

// What the transport across one floodplain interface reads.
struct SedInterfaceView {
    std::span<const double> OVR_V_DIR;            // 8 per cell, + into the cell
    std::span<const double> OVR_DEPTH, OVR_QFP_WSE;
    std::span<const double> OVR_SURFACE_AREA;     // of c: the bed a call may take up in a step
    std::span<const float> OVR_DIR_N;             // 8 per cell
    std::span<const double> OVR_SED_FLOW_WIDTH_DIR;  // 8 per cell
    std::span<const int> OVR_SED_BANK_CELL;       // empty without channels
    std::span<const double> CELL_ELEV, CELL_ELEV_INITIAL;
};

struct SedInterfaceParams {
    SedProject project;
    int SED_EQUATION = 0;
    double OVR_SED_COEF = 0.0;   // Woo concentration parameter of the floodplain
    float SED_GRADATION = 0.0f;
    float CELL_SIZE = 0.0f;
    bool woo_cap = true;         // no MPM-Woo excess capped yet in the run
    int report_element = 0;      // floodplain report element (0 none): its interfaces evaluate all equations
};

// OVR_SEDTRANSPORT(c, d, o, m): the capacity of the flow across side (c, d)
// (neighbour m, o the opposite direction), by the depth and side velocity of
// c: signed + when the water flows from m into c, stored at (c, d) and
// oppositely at (m, o), per fraction likewise. A unit discharge |V| x depth of
// 0.01 ft2/s (0.00305 m2/s) or less carries nothing. An interface with a
// scoured bank cell (a bank cell below its initial bed) carries no total, and
// no fraction that would leave c. `sizes` is null without size fractions.
// Returns the transport call's result (capacity 0 when no call was made), for
// the caller's bookkeeping of the report element and the MPM-Woo cap.
SedResult OVR_SEDTRANSPORT(int c, int d, int o, int m, const SedInterfaceView& v, const SedSidesView& sides,
                           const SedInterfaceParams& p, const SedSizeView* sizes);

// Per-cell tables of the bed change.
struct BedCellView {
    std::span<const double> OVR_SURFACE_AREA, CELL_ELEV_INITIAL, OVR_SCOURDEP, OVR_SED_VOL_CUM;
    std::span<const int> SED_CELL_BED_STATE;  // 1 = rigid-bed record (R)
    std::span<double> CELL_ELEV, OVR_SED_BED_CHANGE, OVR_SED_MAX_DEPOSIT, OVR_SED_MAX_SCOUR, OVR_SED_VOLUME;
    std::span<int> OVR_RIGID_BED;
    // size fractions (F = fractions; empty without them)
    std::span<const double> OVR_SED_VOL_FRAC_CUM;
    std::span<double> OVR_SED_EXCH_FRACTION_VOLUME, OVR_SED_EXCH_VOLUME;
    std::span<float> OVR_SED_PERCENT_FINER;
    int fractions = 0;
    int cell_slots = 0;  // stride of the per-cell fraction tables (0: fractions)
};

struct BedParams {
    double SED_POROSITY = 0.0;
    int SED_RIGID_COUNT = 0;
};

// The bed change of cell c from its net volume of the step: dz = volume /
// area / (1 - porosity) (0 on an area of 0.0001 or less, or a porosity of 1 or
// more); the scour limit makes the cell rigid once it has scoured deeper than
// OVR_SCOURDEP below its initial bed (0: no limit) and frees it when it is back
// within the limit; a cell of a rigid-bed record never becomes free. The full
// change is applied. With size fractions the exchange layer takes the step's
// fraction volumes and gives the fraction shares.
void bed_change(int c, const BedCellView& v, const BedParams& p);

}  // namespace rivula::sediment
