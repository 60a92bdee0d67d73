// Sediment transport and mudflow state held per grid element (sediment or
// mudflow runs only).
#pragma once

#include <array>

#include "common/table.h"

namespace rivula {

// Fixed slot counts of the sediment file's tables: fraction slots per size
// group, supply record or element.
inline constexpr int SED_FRACTION_SLOTS = 20;

struct SedimentState {
    // ---- "SED.DAT": mudflow rheology (M record)
    float MUD_VISC_COEF = 0.0f;          // viscosity coefficient
    float MUD_VISC_EXP = 0.0f;           // viscosity exponent
    float MUD_YIELD_COEF = 0.0f;         // yield-stress coefficient
    float MUD_YIELD_EXP = 0.0f;          // yield-stress exponent
    float MUD_LAMINAR_K = 0.0f;          // laminar flow resistance K
    float SED_SPECIFIC_GRAVITY = 0.0f;   // sediment specific gravity (M or C record)

    // ---- "SED.DAT": sediment transport control (C record)
    int SED_EQUATION = 0;                // transport equation 1..11 of the floodplain and streets
    float SED_D50 = 0.0f;                // median diameter, mm
    float SED_GRADATION = 0.0f;          // gradation coefficient
    double SED_DRY_WEIGHT = 0.0;         // dry specific weight of the bed, lb/ft3 (metric input converted)
    float SED_COEF_CONC = 0.0f;          // concentration v of the Woo parameter (C or Z record)
    int SED_INFLOW_BED_SWITCH = 0;       // inflow-bed switch
    int SED_REPORT_ELEMENT = 0;          // grid element of "SEDTRAN.OUT" (0 none)
    int SED_REPORT_IN_CHANNEL = 0;       // 1 = the report element is a channel element
    double OVR_SED_COEF = 0.0;           // Woo concentration parameter 2.7 v / (1 - 1.7 v) of the floodplain
    double STR_SED_COEF = 0.0;           // the same of the streets
    float SED_FALL_VELOCITY = 0.0f;      // fall velocity of SED_D50, ft/s
    int DEBRIS_BASIN_CELL = 0;           // inflow node of the debris basin (D record)
    float DEBRIS_BASIN_CAPACITY = 0.0f;  // storage capacity of the debris basin, ft3 or m3

    // ---- "SED.DAT": counts
    int SED_GROUP_COUNT = 0;             // size groups (Z records)
    int SED_FRACTION_COUNT = 0;          // size fractions of every group (at most 20)
    int SED_RIGID_COUNT = 0;             // rigid-bed records (R)
    int SED_SUPPLY_COUNT = 0;            // sediment supply records (S)

    // ---- size groups 1..SED_GROUP_COUNT (rows and fractions 1..20)
    Table<int> SED_GROUP_EQUATION;            // transport equation of the group
    Table<float> SED_GROUP_LAYER_DEPTH;       // bed layer depth, ft or m
    Table<float> SED_GROUP_COEF;              // Woo concentration parameter of the group
    Table2<float> SED_GROUP_SIZE;             // (group, row) size of a P row, mm
    Table2<float> SED_GROUP_PERCENT_FINER;    // (group, row) cumulative fraction finer of a P row
    Table2<float> SED_GROUP_FRACTION;         // (group, fraction) share of the fraction in the group's bed

    // ---- supply records 1..SED_SUPPLY_COUNT: Qs = a Q^b
    Table<int> SED_SUPPLY_CELL;               // grid element of the supply
    Table<int> SED_SUPPLY_CHANNEL;            // 1 = a channel element, 0 = a floodplain inflow node
    Table<double> SED_SUPPLY_COEF;            // coefficient a, converted to a volume rate of the bed
    Table<double> SED_SUPPLY_EXP;             // exponent b
    Table2<float> SED_SUPPLY_SIZE;            // (record, row) size of an N row, mm
    Table2<float> SED_SUPPLY_FINER;           // (record, row) cumulative fraction finer of an N row
    Table2<float> SED_SUPPLY_DIAMETER;        // (record, fraction) fraction diameter, mm
    Table2<float> SED_SUPPLY_PERCENT_FINER;   // (record, fraction) share of the fraction

    // ---- size fractions 1..SED_FRACTION_COUNT
    std::array<float, SED_FRACTION_SLOTS> SED_FRACTION_DIAMETER{};       // mm
    std::array<float, SED_FRACTION_SLOTS> SED_FRACTION_FALL_VELOCITY{};  // ft/s

    // ---- per grid element, sediment transport (sized at the C record)
    Table<int> SED_CELL_GROUP;           // size group of the cell (reader table)
    Table<double> OVR_SCOURDEP;          // largest scour depth, ft or m (0 no scour)
    Table<double> OVR_SED_EXCH_VOLUME;   // bed exchange-layer volume, ft3 or m3
    Table<double> OVR_SED_NET;           // net sediment volume of the step, ft3 or m3 (also mudflow)
    Table<double> MUD_DENSITY;           // mudflow density
    Table<float> OVR_SED_LAYER_DEPTH;    // bed layer depth, ft or m
    Table2<int> OVR_SED_IFACE_DONE;      // (cell, dir) 1 = the side's transport is computed

    // ---- per grid element and fraction, size fractions on
    Table2<double> OVR_SED_EXCH_FRACTION_VOLUME;  // exchange-layer volume by fraction, ft3 or m3
    Table2<float> OVR_SED_PERCENT_FINER;          // share of the fraction in the cell's bed
    Table2<float> OVR_SED_PERCENT_FINER_INIT;     // the same at the start of the run
    Table2<double> OVR_SED_VOL_FRAC_CUM;          // cumulative net volume by fraction, ft3 or m3
    Table2<float> OVR_SED_SIZE_DIST;              // cumulative fraction finer of the cell's group
    Table<double> OVR_SED_NET_Q_FRACTION;         // net discharge of a fraction, cfs or m3/s
    Table3<double> OVR_SED_FRACTION_Q;            // (cell, dir, fraction) discharge by side, cfs or m3/s

    // ---- per street element, size fractions on and streets on
    Table<float> STR_SED_EXCH_VOLUME;             // exchange-layer volume, ft3 or m3
    Table2<double> STR_SED_EXCH_FRACTION_VOLUME;  // exchange-layer volume by fraction, ft3 or m3
    Table2<double> STR_SED_FRACTION_VOLUME;       // net volume by fraction, ft3 or m3
    Table2<float> STR_SED_PERCENT_FINER;          // share of the fraction in the street bed
    Table3<float> STR_SED_FRACTION_Q;             // (street element, dir, fraction) discharge, cfs or m3/s

    // ---- per channel element, sediment transport
    Table<double> CHAN_SED_COEF;                  // Woo concentration parameter of the element
    Table<int> CHAN_RIGID_BED;                    // 1 = rigid bed
    Table<int> CHAN_ISEDN;                        // transport equation of the element's size group
    // size fractions on: (element, fraction)
    Table2<float> CHAN_SED_BED_FRACTION_VOLUME;   // bed volume by fraction, ft3 or m3
    Table2<float> CHAN_SED_DIAMETER;              // fraction diameter, mm
    Table2<float> CHAN_SED_PERCENT_FINER;         // share of the fraction in the bed
    Table2<float> CHAN_SED_PERCENT_FINER_INIT;    // the same at the start of the run
    Table2<float> CHAN_SED_FALL_VELOCITY;         // ft/s
    Table2<double> CHAN_SED_FRACTION_VOLUME;      // net volume by fraction, ft3 or m3
    Table<double> CHAN_SED_BED_VOLUME;            // bed volume, ft3 or m3
    Table3<double> CHAN_SED_FRACTION_Q;           // (element, dir, fraction) discharge, cfs or m3/s
    Table2<double> CHAN_SED_EXCH_FRACTION_VOLUME;       // exchange-layer volume by fraction, ft3 or m3
    Table2<double> CHAN_SED_EXCH_FRACTION_VOLUME_INIT;  // the same at the start of the run
    Table2<float> CHAN_SED_EXCH_PERCENT;          // share of the fraction in the exchange layer
    Table<float> CHAN_SED_EXCH_THICKNESS;         // exchange-layer thickness, ft or m
    Table<float> CHAN_SED_EXCH_VOLUME;            // exchange-layer volume, ft3 or m3
    Table<float> CHAN_SED_EXCH_VOLUME_INIT;       // the same at the start of the run
    Table2<int> CHAN_SED_FRACTION_BLOCKED;        // 1 = the fraction is depleted in the bed

    // ---- run state of the transport routine
    int SED_WOO_WARNING_COUNT = 0;       // MPM-Woo excesses capped so far (the first only)
    // capacities of the report element, ft3/s or m3/s, equations 1..11
    float SED_CAP_ZELLER_FULLERTON = 0.0f;
    float SED_CAP_YANG = 0.0f;
    float SED_CAP_ENGLUND_HANSEN = 0.0f;
    float SED_CAP_ACKERS_WHITE = 0.0f;
    float SED_CAP_LAURSEN = 0.0f;
    float SED_CAP_TOFFALETI = 0.0f;
    float SED_CAP_MPM_WOO = 0.0f;
    float SED_CAP_MPM_SMART = 0.0f;
    float SED_CAP_KARIM_KENNEDY = 0.0f;
    float SED_CAP_PARKER_KLINGEMAN_MCLEAN = 0.0f;
    float SED_CAP_VAN_RIJN = 0.0f;

    // ---- mudflow or sediment transport
    Table<double> OVR_CV;                // sediment concentration by volume
    Table<double> MAX_CONC;              // largest concentration
    Table<double> OVR_SED_VOLUME;        // sediment volume carried in the flow, ft3 or m3
    Table<double> OVR_SED_VOL_CUM;       // cumulative net sediment volume, ft3 or m3
    Table<double> OVR_OUTFLOW_SED_Q;     // sediment discharge entering an outflow-node cell in the step, cfs or m3/s
    Table2<double> OVR_SED_Q_DIR;        // (cell, dir) sediment discharge through each side, cfs or m3/s

    // ---- mudflow
    Table<double> OVR_MUD_CV;            // concentration used for the infiltrating depth
    Table<double> OVR_MUD_WATER_VOLUME;  // water-sediment volume that divides the sediment volume, ft3 or m3

    // ---- sediment transport
    Table<double> OVR_SED_BED_CHANGE;    // cumulative bed elevation change, ft or m
    Table<double> CELL_ELEV_INITIAL;     // ground elevation at the start of the run, ft or m
    Table<double> OVR_SED_MAX_DEPOSIT;   // largest cumulative bed rise, ft or m
    Table<double> OVR_SED_MAX_SCOUR;     // most negative cumulative bed change, ft or m
    Table<int> OVR_RIGID_BED;            // 1 = the bed does not scour
    Table<int> OVR_SED_BANK_CELL;        // 1 = bank cell of a channel element with a movable bed
    Table<int> SED_CELL_BED_STATE;       // 1 = rigid-bed record of the sediment file

    // ---- run totals of the sediment transport, ft3 or m3
    double SED_INFLOW_VOLUME = 0.0;
    double SED_OUTFLOW_VOLUME = 0.0;
    double SED_OUTFLOW_FP_VOLUME = 0.0;
    double SED_OUTFLOW_STREET_VOLUME = 0.0;
    double SED_POROSITY = 0.0;
    float SED_FP_BED_VOLUME = 0.0f;
    float SED_CHAN_BED_VOLUME = 0.0f;
    int SED_SIZE_FRACTION_SWITCH = 0;

    // ---- the debris basin (DEBRIS_BASIN_SWITCH 1)
    double DEBRIS_BASIN_VOLUME = 0.0;       // water and mud in the debris basin, ft3 or m3
    double DEBRIS_BASIN_SED_VOLUME = 0.0;   // its sediment part, ft3 or m3
    double DEBRIS_BASIN_STEP_VOL = 0.0;     // volume the basin trapped in the step attempt, ft3 or m3
    double DEBRIS_BASIN_STEP_SED = 0.0;     // its sediment part (mudflow runs), ft3 or m3

    // ---- sediment account of a mudflow run (MUD 1), run totals in ft3 or m3
    double MUD_SED_INFLOW_VOLUME = 0.0;     // brought by the inflow hydrographs (the basin's part included)
    double MUD_SED_OUTFLOW_VOLUME = 0.0;    // left the grid at floodplain outflow nodes
    double MUD_SED_DEPOSITED_VOLUME = 0.0;  // dropped out of the flow by the concentration rules
    Table<double> OVR_MUD_SED_CLEARED;      // per cell: sediment dropped in the step, ft3 or m3

    // ---- floodplain sediment reports
    double SED_CONSERV_RATIO = 0.0;         // ratio of the last "SEDCONSERV.OUT" line that computed one

    // ---- channel bed change (channel sediment transport, ISED 1 with channels)
    Table<int> CHAN_FILLED;                    // by channel element: 1 once the bed reached the top of bank
    Table<float> CHAN_OVERFILL_DEPTH;          // deposit depth on a filled channel not yet passed to the bank, ft or m
    Table<double> CHAN_XSEC_SED_VOLUME;        // natural section: sediment volume not yet spread, ft3 or m3
    Table<float> XSEC_BED_CHANGE_SINCE_RATING; // natural section: bed change since its depth table was built, ft or m
    Table<int> SED_CELL_FREEBOARD;             // by grid element: 2 = channel bed within the freeboard of its bank top, else 0
    int XSEC_RATING_NLEVELS = 0;               // levels of the depth table built last

    // ---- mudflow with channels and streets (MUD 1): the channel and street
    // terms of the sediment account, run totals in ft3 or m3 (channel inflow
    // sediment joins MUD_SED_INFLOW_VOLUME, what the channel and street
    // concentration rules clear joins MUD_SED_DEPOSITED_VOLUME)
    double MUD_SED_CHAN_OUTFLOW_VOLUME = 0.0;    // left the network through channel outflow nodes
    double MUD_SED_STREET_OUTFLOW_VOLUME = 0.0;  // entered the streets of floodplain outflow nodes

    // ---- run-time dialog of the channel size fractions (ISED 1 with channels and size fractions)
    int SED_DIALOG_CLOSED = 0;        // above 0: the user closed the dialog, it is no longer filled
    int SED_DIALOG_ELEMENT = 0;       // grid element whose channel element the dialog shows
    int SED_DIALOG_DUE = 0;           // 1 = a bed update of this step filled the dialog
    int SED_DIALOG_CHANNEL = 0;       // channel element filled (0: the named grid element has none)
    double SED_DIALOG_VOLUME = 0.0;   // its CHAN_SED_VOLUME when it was filled, ft3 or m3

    // ---- supply rating curves of floodplain inflow nodes (ISED 1, SED_INFLOW_BED_SWITCH 1)
    double SED_SUPPLY_STEP_VOL = 0.0;  // supplied in the step attempt, ft3 or m3 (booked when the bed pass runs)

    // ---- floodplain bed pass (ISED 1): the cells whose sediment enters the run
    // totals (outflow nodes, fixed-bed inflow cells), in cell order; built by
    // the first pass for OVR_SED_TOTAL_CELLS_GRID cells (0: not built)
    Table<int> OVR_SED_TOTAL_CELLS;
    int OVR_SED_TOTAL_CELLS_GRID = 0;
};

}  // namespace rivula
