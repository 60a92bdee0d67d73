// The floodplain's records of the restart snapshot (common/snapshot_records.h):
// the state of every cell, the totals of the floodplain sources and the
// maxima of the floodplain cross sections.
//
// "FPLAINBINARY.OUT", for each cell (snapshot_fplain_records):
//   OVR_DEPTH, CELL_ELEV, OVR_MANNING_N, OVR_INFLOW_STEP_VOLUME (f64)
//   OVR_OUTFLOW_VELOCITY (f64), STEP_VEL_MAX (f64), STEP_VEL_DIR (i32),
//     MAX_VEL_DIR (i32), MAX_VEL_DEPTH (f32), MAX_VEL_TIME, MAX_DEPTH_VEL,
//     MAX_DEPTH, MAX_DEPTH_TIME, MAX_WSE (f64)
//   MAX_Q, MAX_Q_TIME (f32), MAX_Q_DIR (i32), MAX_Q_WSE, MAX_Q_DEPTH, MAX_Q_VEL,
//     MAX_QRES (f32), MAX_QRES_DIR (i32)
//   MAX_IMPACT, MAX_SPECIFIC_ENERGY, MAX_STATIC_PRESSURE (f32), TIME_TO_PEAK,
//     TIME_ONEFT, TIME_TWOFT (f64), TIME_ONE_FT_SET, TIME_TWOFT_FLAG (i32)
//   OVR_CV (f64)                                                 MUD 1
//   for each direction 1..8: OVR_V_DIR (f64); then MAX_Q_BYDIR, MAX_Q_BYDIR_TIME (f32)
//   OVR_WSE (f32), the water surface of the last floodplain update (a record of
//     our own: the exchanges after that update leave it behind the depth)
// The rill or gully record of a cell and the cell's sediment records (in their
// own file) join with the multiple channels and the sediment transport.
//
// In "VOLUMEBINARY.OUT", at their places after the balance volumes:
//   rain               RAIN_CUMULATIVE, RAIN_VOLUME, RAIN_FRACTION_PREV, then
//                      RAIN_INTERCEPT_CUM of every cell (f64)    IRAIN 1
//   evaporation        EVAP_FP_VOLUME (f64)                      EVAP_SWITCH 1
//   infiltration       INFIL_CUM_VOLUME, INFIL_CUM (f64), one record per cell   INFIL 1
//
// "CROSSBINARY.OUT" (floodplain cross sections, cross_section_snapshot.cpp):
// per section its maximum discharge (f64) and time (f32), then per cell of the
// section the cell's maximum discharge (f32) and time (f64).
//
// Each list returns false when the receiver stopped it.
#pragma once

#include "common/snapshot_records.h"

namespace rivula {

struct Model;

// Sizes the per-cell tables the floodplain's records read into to the cell
// count (keeping their values), so that a snapshot can be read back.
void prepare_snapshot_tables(Model& m);

bool snapshot_fplain_records(Model& m, SnapshotRecords& io);
bool snapshot_rain_records(Model& m, SnapshotRecords& io);
bool snapshot_evaporation_records(Model& m, SnapshotRecords& io);
bool snapshot_infiltration_records(Model& m, SnapshotRecords& io);
bool snapshot_cross_records(Model& m, SnapshotRecords& io);

}  // namespace rivula
