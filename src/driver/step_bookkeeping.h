// The driver's bookkeeping after an accepted step: the running totals of
// inflow, rain and evaporation, the mudflow concentrations of the cells, the
// outflow-node maxima, the depth durations, the moving-storm shift and the
// inundated area. Each of them runs at its place in the accepted-step sequence
// (time_loop.cpp).
#pragma once

#include <span>

#include "driver/volume_balance.h"
#include "output/maxvalu.h"

namespace rivula {
struct Model;
}

namespace rivula::driver {

// The moving storm: the storm travels speed x dt (single precision); once its
// travel exceeds one cell size, every cell takes the reduction factor of its
// neighbour in `direction` (0 without one) and the travel starts again from 0,
// whatever it was beyond the cell size. Returns true when the pattern moved.
// `shift` is work space of the size of `rainarf`.
bool moving_storm_shift(float& travel, float speed, double dt, float cell_size, int direction,
                        std::span<const int> NEIGHBOR, std::span<double> rainarf, std::span<double> shift);

// The inundated floodplain area: the surface area of the cells deeper than
// `min_depth`, summed in single precision in fixed blocks of cells added in
// block order (the same for any thread count).
// With multiple channels (the two tables given) a cell of kind above 0 counts its
// MULTCHN_SURFACE_AREA in place of its OVR_SURFACE_AREA.
float inundated_area(std::span<const double> OVR_DEPTH, std::span<const double> OVR_SURFACE_AREA, float min_depth,
                     std::span<const int> MULTCHN_FLAG = {}, std::span<const double> MULTCHN_SURFACE_AREA = {});

// The mudflow concentration of the cells after an accepted step (outflow nodes
// and blocked cells skipped): the water volume of the cell, and the
// concentration of its sediment volume, cleared where the water or the
// sediment is negligible or the concentration exceeds 1. `cleared`, when
// given, receives per cell the sediment volume so cleared (booked as deposited).
void mudflow_cells(std::span<const double> OVR_DEPTH, std::span<const double> OVR_SURFACE_AREA,
                   std::span<const int> OVR_OUTFLOW_NODE, std::span<double> OVR_SED_VOLUME, std::span<double> OVR_CV,
                   std::span<double> MAX_CONC, std::span<double> CELL_VOLUME, std::span<double> cleared = {});

}  // namespace rivula::driver

namespace rivula {

// Cumulative inflow, rain and evaporation of the accepted step (item 2 of the
// accepted-step sequence). When the floodplain update of the step did not run
// (a stability outcome after a failed attempt), nothing of the step's inflow,
// rain or evaporation reached the cells: nothing is booked, and the step's rain
// is cleared so that the balance does not count it.
void cumulative_volumes(Model& m, bool floodplain_applied);

// The mudflow concentration update (item 6, MUD = 1; the cells' part).
void mudflow_update(Model& m);

// Largest discharge of every floodplain outflow node and its time (item 12).
void outflow_node_maxima(Model& m);

// Time each cell stays at or above DEPTH_DURATION and two feet (0.61 m) (item 13).
void depth_duration(Model& m);

// The moving-storm shift (item 14, IRAIN = 1; does nothing unless MOVING_STORM = 1).
void moving_storm(Model& m);

// The floodplain's inundated area of the step (FP_INUNDATED_AREA).
float floodplain_inundated_area(const Model& m);

// The inundated areas of the step (item 23); with `fp_area`, the floodplain's
// area formed already by floodplain_inundated_area after the same step.
void inundated_areas(Model& m, const float* fp_area = nullptr);

// The sums of an accepted step that one thread of the step maxima's team forms
// while the others take the cells (output::PassSideJob): the volume balance's
// cell sums (balance_cell_sums) and the floodplain's inundated area, for
// VOLUME and inundated_areas to take. Only where nothing between the maxima
// and those two changes a depth or reads the step rain the sums clear.
class StepSumsBeside final : public output::PassSideJob {
public:
    explicit StepSumsBeside(Model& m) : m_(m) {}
    void run() override;
    driver::BalanceCellSums balance;
    float fp_area = 0.0f;

private:
    Model& m_;
};

}  // namespace rivula
