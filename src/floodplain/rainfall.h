// Rainfall: the rain depth of every cell in a step, interception, and the
// rain volumes that the cells, channel elements and street elements receive.
//
// RAIN runs once per step attempt (before the inflow hydrographs); it works
// out the rain depth of the step for every cell, in input units (inches or
// mm) and in model units after interception. Two modes: a uniform storm (a
// storm total spread in time by a cumulative-fraction curve and in space by
// a per-cell reduction factor) and gridded rain (a depth per cell and fixed
// interval). OVR_RAIN puts one cell's rain into its volume change inside the
// floodplain cell loop; CHAN_RAIN and STR_RAIN do the same for channel and
// street elements. A repeated step recomputes its rain from the unchanged
// fraction of the last accepted step.
//
// Kernels take spans over 1-based tables (entry c at index c - 1); empty
// spans stand for tables of switched-off components.
#pragma once

#include <span>

namespace rivula {
struct Model;
}

namespace rivula::floodplain {

// Interception of one cell: with capacity cap and depth cum intercepted so
// far, takes what the cell can still hold from the rain depth r of the step.
// `step` receives the depth intercepted in the step; `depth` is r on entry and
// the depth that reaches the cell on return. A capacity of 0 or less leaves
// both unchanged.
void intercept(double cap, double cum, double& step, double& depth);

// Cumulative fraction of the storm at `time` from the rows of the distribution
// (time in hours, fraction), `npts` rows of two values each. A time within
// 1e-7 hours of a tabulated time takes that row's fraction; a time outside the
// table (or a table of one row) keeps `previous`.
double rain_fraction_at(std::span<const double> distrib, int npts, double time, double previous);

// Gridded-rain interval of `time`: the smallest k in 1..count with
// time <= k x interval (the ends formed by repeated addition), 0 past the last.
int raincell_interval(double time, double interval_hours, int count);

struct RainParams {
    double TIME = 0.0;             // hours
    double DT = 1.0;               // s
    int UNITS_SWITCH = 0;          // 0 English (inches to feet), 1 metric (mm to m)
    double RTT = 0.0;              // storm total, inches or mm
    int RAIN_DISTRIB_NPTS = 0;
    int IRAINARF = 0;              // 1: multiply the cell's rain by RAINARF
    int INFMETHOD = 0;             // 4 (Horton): the rain marks HORTON_T0
    int ICHANNEL = 0;
    int OUTFLOW_NODE_COUNT = 0;
    int RAINCELL_SWITCH = 0;       // 1: gridded rain
    double RAINCELL_INTERVAL = 0.0;  // hours
    int RAINCELL_COUNT = 0;
};

struct RainView {
    std::span<const double> RAIN_DISTRIB;       // rows of (time, fraction)
    std::span<const double> RAINCELL_DEPTH;     // (cell, interval), RAINCELL_COUNT per cell
    std::span<const int> OVR_OUTFLOW_NODE, OVR_STAGE_NODE;
    std::span<const int> CHAN_INTERIOR_CELL, CHAN_TERMINUS_CELL;  // channels on
    std::span<const double> RAINARF, RAIN_INTERCEPT_CAP, RAIN_INTERCEPT_CUM;
    std::span<double> RAIN_STEP_DEPTH_IN, RAIN_STEP_DEPTH, RAIN_INTERCEPT_STEP;
    std::span<double> HORTON_T0;                // infiltration on
};

// Scalars of the uniform mode: the fraction of the last accepted step in,
// the fraction and the point rainfall of this step out.
struct RainScalars {
    double RAIN_FRACTION_PREV = 0.0;
    double RAIN_FRACTION = 0.0;
    double RAIN_STEP_TOTAL = 0.0;   // inches or mm
};

// RAIN for the cells: the rain depths of the step of every cell that takes rain.
void rain_cells(const RainView& v, const RainParams& p, RainScalars& s);

// Rain depth of the step of channel elements (their grid element's input-unit
// depth, without interception) and of street elements, in ft or m.
void channel_rain_depths(std::span<const double> RAIN_STEP_DEPTH_IN, std::span<const int> CHAN_GRID_ELEMENT,
                         std::span<const int> CHAN_OUTFLOW_FLAG, int units_switch,
                         std::span<double> CHAN_RAIN_STEP_DEPTH);
void street_rain_depths(std::span<const double> RAIN_STEP_DEPTH_IN, std::span<const int> IGRIDN, int units_switch,
                        std::span<double> STR_RAIN_STEP_DEPTH);

// CHAN_RAIN: CHAN_VOLUME_CHANGE += CHAN_RAIN_STEP_DEPTH x CHAN_SURFACE_AREA of every
// channel element that is not an outflow element.
void CHAN_RAIN(std::span<const double> CHAN_RAIN_STEP_DEPTH, std::span<const double> CHAN_SURFACE_AREA,
               std::span<const int> CHAN_OUTFLOW_FLAG, std::span<double> CHAN_VOLUME_CHANGE);
// STR_RAIN: STR_DEPTH_CHANGE += STR_RAIN_STEP_DEPTH x STR_SURFACE_AREA of every street element.
void STR_RAIN(std::span<const double> STR_RAIN_STEP_DEPTH, std::span<const double> STR_SURFACE_AREA,
              std::span<double> STR_DEPTH_CHANGE);

// What OVR_RAIN of one cell reads and writes.
struct OvrRainView {
    std::span<const double> RAIN_STEP_DEPTH, OVR_RAIN_AREA;
    std::span<double> OVR_VOLUME_CHANGE;
    // streets on: street element of each cell and surface area of each street element
    std::span<const int> STR_ELEMENT_OF_CELL;
    std::span<const double> STR_SURFACE_AREA;
    // multiple channels on
    std::span<const int> MULTCHN_FLAG;
    std::span<const double> MULTCHN_SURFACE_AREA, MULTCHN_WIDTH;
    std::span<double> MULTCHN_VOLUME_CHANGE;
};

struct OvrRainParams {
    int STREET_ELEMENT_COUNT = 0;
    int MULTCHN_SWITCH = 0;
    float CELL_SIZE = 0.0f;
    float GUTTER_STRIP_WIDTH = 4.0f;   // ft (1.22 m metric)
};

// OVR_RAIN for cell c (1-based): adds the cell's rain volume of the step to its
// floodplain (and multiple-channel) volume change. A rill or gully cell without
// channel surface takes no floodplain rain here.
void OVR_RAIN(int c, const OvrRainView& v, const OvrRainParams& p);

}  // namespace rivula::floodplain

namespace rivula {

// RAIN on the model: the cells' rain depths of the step (uniform or gridded),
// RAIN_FRACTION and RAIN_STEP_TOTAL, and the channel and street rain depths
// when their tables exist.
void RAIN(Model& m);

// The bindings of OVR_RAIN to the model (for the floodplain cell loop).
floodplain::OvrRainView ovr_rain_view(Model& m);
floodplain::OvrRainParams ovr_rain_params(const Model& m);

}  // namespace rivula
