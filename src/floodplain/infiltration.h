// Infiltration of the floodplain cells after an accepted step.
//
// INFILT gives the loss of one element for one step by the method INFMETHOD:
// 1 Green-Ampt, 2 SCS curve number, 3 both (the losses add), 4 Horton. INFILOV
// decides for one cell whether and with which available depth it infiltrates;
// infiltrate_cells is the infiltration step of the accepted-step update: it
// takes each cell's loss off its depth and books exactly the volume removed.
//
// Green-Ampt in one step (no iteration): with cumulative infiltration F,
// conductivity K, suction and moisture deficit, the loss L solves
// L^2 + (2F - K dt) L - 2 K dt ((h + suction) deficit + F) = 0, the step of the
// Green-Ampt rate K (1 + (h + suction) deficit / F) taken at the step's
// mid-point F + L / 2.
#pragma once

#include <span>

namespace rivula {
struct Model;
}

namespace rivula::floodplain {

// The Green-Ampt loss of a step of dt seconds (ft or m) before any cap.
double green_ampt_loss(double K, double dt, double h, double suction, double deficit, double F);

// The SCS factor 1 - F / S (0 when S is 0.001 ft or less); the SCS loss of a
// step is factor^2 x the rain depth of the step when the factor exceeds 1e-4.
double scs_ratio(double S, double F);

// The Horton rate (inches per hour) with initial rate f0, final rate fc and
// decay coefficient k (per second): fc + (f0 - fc) x E, E = exp(-3600 k (time -
// t0)), times in hours.
double horton_rate(double f0, double fc, double k, double time, double t0);

struct InfilParams {
    int INFMETHOD = 1;
    double TOL = 0.0;             // ft or m: a Green-Ampt cell not deeper than this does not infiltrate
    double TIME = 0.0;            // hours
    double DT = 1.0;              // s
    int UNITS_SWITCH = 0;
    int MUD = 0;
    int RAINCELL_SWITCH = 0;      // 1: method 3 nets the cell's gridded rain so far off its depth
    int INFIL_DEPTH_SWITCH = 0;   // 1: a cell stops infiltrating when its soil column is full
    int OUTFLOW_NODE_COUNT = 0;
};

// Per-cell tables of the infiltration (cell c at index c - 1). Tables of a
// method that is not used may be empty.
struct InfilView {
    std::span<double> OVR_DEPTH;
    std::span<float> OVR_WSE;
    std::span<const double> CELL_ELEV, OVR_SURFACE_AREA;
    std::span<const int> OVR_OUTFLOW_NODE, OVR_NO_INFIL;
    std::span<const double> INFIL_AREA, INFIL_PERVIOUS_FRACTION;
    // Green-Ampt
    std::span<const double> INFIL_K, INFIL_SUCTION, INFIL_MOISTURE_DEFICIT;
    std::span<const float> SOIL_DEPTH;
    std::span<int> INFIL_STOP;
    std::span<double> INFIL_DEPTH;
    // SCS
    std::span<const double> INFIL_RAIN_CUM;        // potential retention S, ft
    std::span<double> INFIL_SCS_RATIO;
    std::span<const double> RAIN_STEP_DEPTH, RAIN_STEP_DEPTH_IN;
    std::span<const double> RAINCELL_CUM_DEPTH;    // inches or mm (gridded rain)
    // Horton
    std::span<const double> HORTON_F0, HORTON_FC, HORTON_DECAY, HORTON_T0;
    // results and totals of each cell
    std::span<double> INFIL_CUM, INFIL_CUM_VOLUME;
    std::span<double> INFIL_FP_STEP_LOSS;          // loss of the step (the depth actually removed)
    std::span<double> INFIL_STEP_LOSS;             // loss before the cap by the available depth
    // mudflow runs
    std::span<const double> OVR_MUD_CV;
    std::span<double> OVR_CV;
    // multiple channels (MULTCHN_SWITCH 1): the channel part of gully cells
    std::span<const int> MULTCHN_FLAG;
    std::span<const double> MULTCHN_SURFACE_AREA;
    std::span<double> MULTCHN_DEPTH, INFIL_CUM_MC, INFIL_CUM_VOLUME_MC, INFIL_STEP_LOSS_MC;
};

// INFILT for the floodplain part of cell index i (0-based) with available depth
// h (ft or m): the loss of the step capped by h (never negative). Writes
// INFIL_SCS_RATIO (methods 2 and 3) and INFIL_STEP_LOSS. `h_used` receives the
// depth the loss was capped by.
double INFILT(std::size_t i, double h, const InfilView& v, const InfilParams& p, double& h_used);

// INFILOV for cell index i: the loss of its floodplain part, 0 when the cell does
// not infiltrate in this step.
double INFILOV(std::size_t i, const InfilView& v, const InfilParams& p);

// The infiltration step of the accepted-step update for every cell (parallel
// over cells): the loss off the depth, the booking of the volume removed in
// INFIL_CUM_VOLUME (and the depth in INFIL_CUM), the soil-column stop and the
// water surface.
void infiltrate_cells(const InfilView& v, const InfilParams& p);

// The parameters of INFILT for the accepted step of the model.
InfilParams infil_params(const Model& m);

// INFILT for channel-bed element e on grid element c with depth h (ft or m):
// the capped loss of the step. The bed's conductivity (decaying once its
// wetting front reached its limit), no suction, the channels' moisture deficit
// and the element's own cumulative depth; the SCS and Horton parts (methods 3
// and 4) take the rain and soil values of grid element c.
double channel_bed_infiltration(const Model& m, int e, int c, double h);

}  // namespace rivula::floodplain

namespace rivula {

// The infiltration of the accepted floodplain step on the model (in item 3 of
// the accepted-step update, update_step).
void infiltrate_floodplain(Model& m);

}  // namespace rivula
