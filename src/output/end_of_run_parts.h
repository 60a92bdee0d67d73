// What the end-of-run report takes from the components that keep their own
// tables (channels, streets, multiple channels, levees, structures, sediment, storm drain, groundwater) and the report
// writers of other subsystems it calls.
//
// Each component hands the report a view of its tables: pointers to its
// 1-based tables (nullptr where the component does not have one) and its
// scalars. A view left as its default describes a component that is off or
// not built: the report then writes none of its rows. Tables the report
// changes in place (the revised n of channels and streets, the channel
// concentration, the component totals converted to report units) are taken
// through non-const pointers.
//
// EndOfRunParts gathers the views and the routines of other subsystems that
// the report calls at fixed places of its sequence. Its base class does
// nothing and hands default views, which is what a run does while those
// subsystems are not built.
#pragma once

#include <string_view>

#include "common/table.h"

namespace rivula {
struct Model;
}

namespace rivula::output {

// Channel elements 1..CHAN_ELEMENT_COUNT (tables by channel element unless
// said otherwise); the per-cell tables CHAN_ELEMENT_OF_CELL,
// CHAN_INTERIOR_CELL, CHAN_LEFT_OF_RIGHT and CHAN_DT_DECREASE_COUNT are the
// model's.
struct ChannelReportView {
    int CHAN_ELEMENT_COUNT = 0;
    int ICHNSEG = 0;                                       // channel segments
    const Table<int>* CHAN_SEG_ELEMENT_COUNT = nullptr;    // elements of each segment, in segment order
    const Table<int>* CHAN_GRID_ELEMENT = nullptr;         // grid element of each channel element
    const Table<int>* CHAN_OUTFLOW_FLAG = nullptr;         // 1 = channel outflow element

    // maxima: interval averages kept by the driver, step maxima, with times in hours
    const Table<double>* CHAN_MAX_Q = nullptr;             // cfs or m3/s, signed
    const Table<double>* MAX_CHAN_Q_TIME = nullptr;
    const Table<double>* MAX_CHAN_STAGE = nullptr;         // ft or m
    const Table<double>* MAX_CHAN_STAGE_TIME = nullptr;
    const Table<double>* CHAN_MAX_WSE = nullptr;           // ft or m
    const Table<double>* CHAN_MAX_DEPTH = nullptr;         // ft or m
    const Table<double>* CHAN_MAX_DEPTH_TIME = nullptr;
    const Table<double>* CHAN_MAX_VELOCITY = nullptr;      // ft/s or m/s
    const Table<double>* MAX_CHAN_VEL_TIME = nullptr;
    const Table<double>* CHAN_MAX_SED_CONC = nullptr;      // by volume (mudflow)
    const Table<double>* CHAN_MAX_SED_CONC_TIME = nullptr;
    const Table<double>* CHAN_MAX_FROUDE = nullptr;
    const Table<double>* CHAN_MAX_FROUDE_DEPTH = nullptr;  // ft or m
    const Table<double>* CHAN_MAX_FROUDE_TIME = nullptr;
    const Table<int>* CHAN_SUPERCRITICAL_STEPS = nullptr;
    int CHAN_SUPERCRITICAL_FLAG = 0;                       // 1 once a channel element was supercritical

    // flood timing, hours
    const Table<double>* CHAN_TIME_TO_THRESHOLD = nullptr;
    const Table<double>* CHAN_TIME_TO_PEAK = nullptr;

    // final state
    const Table<double>* CHAN_DEPTH = nullptr;             // ft or m
    const Table<double>* CHAN_VELOCITY = nullptr;          // ft/s or m/s
    const Table<float>* CHAN_BED_ELEV = nullptr;           // ft or m
    const Table<double>* CHAN_VOLUME = nullptr;            // ft3 or m3
    Table<double>* CHAN_SED_CONC = nullptr;                // by volume; a value of 1 or more becomes 0
    const Table<double>* CHAN_INFIL_VOLUME_CUM = nullptr;  // ft3 or m3

    // roughness
    const Table<double>* CHAN_MANNING_N_MAX = nullptr;
    const Table<double>* CHAN_MANNING_N_ORIG = nullptr;
    const Table<double>* CHAN_MANNING_N_MAX_TIME = nullptr;
    Table<double>* CHAN_MANNING_N_RGH = nullptr;           // n for the revised channel file

    // stability
    const Table<int>* CHAN_DEPTH_FAILS = nullptr;
    const Table<int>* CHAN_COURANT_FAILS = nullptr;
    const Table<int>* CHAN_EVACUATIONS = nullptr;
    int CHAN_EVACUATED_FLAG = 0;

    // sediment transport, ft or m and ft3 or m3
    const Table<double>* CHAN_SED_MAX_DEPOSIT = nullptr;
    const Table<double>* CHAN_SED_MAX_SCOUR = nullptr;
    const Table<double>* CHAN_SED_BED_CHANGE = nullptr;
    const Table<double>* CHAN_SED_VOLUME = nullptr;

    // run totals, ft3 or m3 (converted to report units in place)
    double* CHAN_EVAP_VOLUME = nullptr;
    double* CHAN_INFLOW_VOL_BULKED = nullptr;
};

// Street elements 1..STREET_ELEMENT_COUNT; STR_ELEMENT_OF_CELL and
// STR_DT_DECREASE_COUNT (by grid element) are the model's.
struct StreetReportView {
    int STREET_ELEMENT_COUNT = 0;
    const Table<int>* IGRIDN = nullptr;                    // grid element of each street element
    const Table<double>* STR_MAX_DEPTH = nullptr;          // ft or m
    const Table<double>* STR_MAX_DEPTH_TIME = nullptr;     // hours
    const Table<double>* STR_MAX_VELOCITY = nullptr;       // ft/s or m/s
    const Table<double>* STR_MAX_VELOCITY_TIME = nullptr;  // hours
    const Table<int>* STR_MAX_VELOCITY_DIR = nullptr;
    const Table<float>* STR_ELEV = nullptr;                // ft or m
    const Table<double>* STR_MANNING_N_MAX = nullptr;
    const Table<double>* STR_MANNING_N_ORIG = nullptr;
    const Table<double>* STR_MANNING_N_MAX_TIME = nullptr;
    Table<double>* STR_MANNING_N_RGH = nullptr;            // n for the revised street file
    const Table<int>* STR_DEPTH_FAILS = nullptr;
    const Table<int>* STR_COURANT_FAILS = nullptr;
    const Table<double>* STR_DEPTH = nullptr;              // final depth, ft or m
    const Table<double>* STR_SURFACE_AREA = nullptr;       // ft2 or m2
    const Table<float>* STR_SED_CONC = nullptr;            // by volume (mudflow)
    const Table<double>* STR_SED_VOLUME = nullptr;         // ft3 or m3
};

// Multiple channels (rills, gullies, street gutters), by grid element.
struct MultichannelReportView {
    const Table<int>* MULTCHN_FLAG = nullptr;              // 0 none, 1 multiple channel, 2 street gutter
    const Table<double>* MULTCHN_DEPTH = nullptr;          // ft or m
    const Table<double>* MULTCHN_WIDTH = nullptr;          // final width, ft or m
    const Table<double>* MULTCHN_MAX_WIDTH = nullptr;
    const Table<double>* MULTCHN_ORIG_WIDTH = nullptr;
    const Table<double>* MULTCHN_INPUT_WIDTH = nullptr;    // width of the data record
    const Table<double>* MULTCHN_BANKFULL_DEPTH = nullptr;
    const Table<double>* MULTCHN_MAX_Q = nullptr;          // cfs or m3/s
    const Table<int>* MULTCHN_SOURCE = nullptr;            // 1 = cell of the multiple-channel data file
    const Table<int>* MULTCHN_NEW_CELL = nullptr;          // 1 = made by an avulsion
    const Table<int>* MULTCHN_AVULSION_NODE = nullptr;
    const Table<int>* MULTCHN_STEEP_CELL = nullptr;
    const Table<int>* MULTCHN_NUMBER = nullptr;
    const Table<double>* MULTCHN_N = nullptr;
    const Table<double>* MULTCHN_SURFACE_AREA = nullptr;   // ft2 or m2
    const Table<double>* MULTCHN_GUTTER_VOLUME = nullptr;  // ft3 or m3
    const Table<double>* INFIL_CUM_VOLUME_MC = nullptr;    // ft3 or m3
    int AVULSION_SWITCH = 0;
    int STEEP_SLOPE_OPTION = 0;                            // MULTCHN_OPTIONS[3]
    // the data file: its first record and the cell of each record in file order
    float MULTCHN_WIDTH_INCR = 0.0f;
    float MULTCHN_WIDTH_DEFAULT = 0.0f;
    float MULTCHN_DEPTH_DEFAULT = 0.0f;
    int MULTCHN_OPTION_1 = 0;                              // MULTCHN_OPTIONS[1]
    float MULTCHN_N_DEFAULT = 0.0f;
    float MULTCHN_STEEP_VALUE = 0.0f;
    float MULTCHN_STEEP_MAX = 0.0f;
    float AVULSION_GRAIN_SIZE = 0.0f;
    int MULTCHN_COUNT = 0;
    const Table<int>* MULTCHN_RECORD_CELL = nullptr;
};

// Storm-drain exchange totals, ft3 or m3 (converted to report units in place).
struct StormDrainTotals {
    double SWMM_RETURN_SURFACE_VOLUME = 0.0;
    double SWMM_VOL_INLETS = 0.0;
    double SWMM_VOL_OUTFALL_IN = 0.0;
    double SWMM_VOL_OUTFALL_OUT = 0.0;
    double SWMM_VOL_RETURN = 0.0;
    double SWMM_RPT_DIRECT_INFLOW = 0.0;
    double SWMM_RPT_EXT_INFLOW = 0.0;
    double SWMM_RPT_OUTFLOW = 0.0;
    double SWMM_RPT_STORAGE = 0.0;
    double SWMM_RPT_WET_INFLOW = 0.0;
    double SWMM_RPT_EXT_OUTFLOW = 0.0;
    double SWMM_RPT_RETURN = 0.0;
    double SWMM_RPT_CONTINUITY_ERROR = 0.0;  // percent
    int SWMM_OUTFALLS_ALL_SURFACE = 0;
};

// Groundwater exchange totals, ft3 or m3 (converted to report units in place).
struct GroundwaterTotals {
    double MODFLOW_FP_INFIL_TOTAL = 0.0;
    double MODFLOW_CH_INFIL_TOTAL = 0.0;
    double MODFLOW_FP_RETURN_TOTAL = 0.0;
    double MODFLOW_CH_RETURN_TOTAL = 0.0;
};

// Run totals of the sediment transport, ft3 or m3.
struct SedimentTotals {
    double SED_INFLOW_VOLUME = 0.0;
    double SED_OUTFLOW_VOLUME = 0.0;
    double SED_OUTFLOW_FP_VOLUME = 0.0;
    double SED_OUTFLOW_STREET_VOLUME = 0.0;
    double SED_POROSITY = 0.0;
    float SED_FP_BED_VOLUME = 0.0f;
    float SED_CHAN_BED_VOLUME = 0.0f;
    int SED_SIZE_FRACTION_SWITCH = 0;
};

// Totals of components whose state is not in the model, with their switches.
struct ComponentTotals {
    int STARTING_WS = 0;                    // 1: the inflow line names the starting water too
    double DEBRIS_BASIN_VOLUME = 0.0;       // water and mud in the debris basin, ft3 or m3
    float DEBRIS_BASIN_SED_VOLUME = 0.0f;   // its sediment part, ft3 or m3
    // The first long-culvert structure: whether it routes through the floodplain
    // (IFPORCHAN 0, 2 or 3) and the volume it passed, already in report units.
    bool long_culvert_on_floodplain = false;
    double HYDSTR_OUT_VOLUME = 0.0;
    const Table<int>* LEVEE_DEFICIT_CLASS = nullptr;  // by grid element (levees on)
};

class EndOfRunParts {
public:
    virtual ~EndOfRunParts() = default;

    // ---- views of the components' tables (the defaults: component off)
    virtual ChannelReportView channels(Model&) { return {}; }
    virtual StreetReportView streets(Model&) { return {}; }
    virtual MultichannelReportView multichannels(Model&) { return {}; }
    virtual ComponentTotals component_totals(Model&) { return {}; }
    // nullptr: the component is off or not built
    virtual StormDrainTotals* storm_drain_totals(Model&) { return nullptr; }
    virtual GroundwaterTotals* groundwater_totals(Model&) { return nullptr; }
    virtual SedimentTotals* sediment_totals(Model&) { return nullptr; }

    // ---- report writers of other subsystems, called in the report's order
    virtual void DEPPLT(Model&) {}      // the map of maxima (display mode 2)
    virtual void OUTNQ(Model&) {}       // "OUTNQ.OUT" and the downstream grid files
    virtual void levee_reports(Model&) {}  // "BREACH.OUT", "LEVOVERTOP.OUT", "LEVOVERTOPMAX.OUT"
    virtual void XSEC_OUT(Model&) {}    // "XSEC.OUT" (channels, sediment transport)
    virtual void WRTOCHAN(Model&) {}    // "CHAN.RGH"
    virtual void HYCHAN(Model&) {}      // "HYCHAN.OUT"
    virtual void CROSSQ(Model&) {}      // "CROSSQ.OUT"
    virtual void HYCROSS(Model&) {}     // "HYCROSS.OUT"
    virtual void SWMMOUT(Model&) {}     // storm-drain hydrograph reports
    virtual void WRTOSTRT(Model&) {}    // "STREET.RGH"
    virtual void sediment_size_reports(Model&) {}  // "FPSEDSIZE.OUT", "CHANSEDSIZE.OUT"

    // ---- comparison with an earlier run's results (display mode 3)
    // After the line of element `element` was written to compared file
    // `member` (1 "DEPFP.OUT", 2 "DEPCH.OUT", 3 "DEPCHFINAL.OUT", 4
    // "FINALDEP.OUT", 5 "VELFP.OUT", 6 "DEPTH.OUT", 7 "VELOC.OUT"), with the line
    // as written (without its line end). Called in element order.
    virtual void compare_element_line(Model&, int /*member*/, int /*element*/, std::string_view /*line*/) {}
    // After the element pass, once every line of the compared files is written.
    virtual void compare_element_files(Model&) {}
    // After a ranked list is complete: 8 "VELTIMEFP.OUT", 9 "VELTIMEC.OUT".
    virtual void compare_ranked_list(Model&, int /*member*/) {}
    // The summary lines of "BATCH.CHK".
    virtual void comparison_summary(Model&) {}
};

}  // namespace rivula::output
