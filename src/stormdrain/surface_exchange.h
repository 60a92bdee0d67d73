// The storm drain's side of each accepted step: how much each inlet takes
// (inlet capacity by type), the engine's step calls and the movement of the
// exchanged water between the drains and the floodplain cells, streets and
// channels, with the storm-drain terms of the volume balance; the engine's end
// call; the interval records of the two scratch files and the two hydrograph
// reports written from them at the end of the run.
#pragma once

#include "model/model.h"

namespace rivula::stormdrain {

inline constexpr int QIN_OUT_UNIT = 1560;     // "SWMMQIN.OUT"
inline constexpr int QIN_TMP_UNIT = 1561;     // "SWMMQIN.TMP"
inline constexpr int OUTFIN_OUT_UNIT = 1565;  // "SWMMOUTFIN.OUT"
inline constexpr int OUTFIN_TMP_UNIT = 1566;  // "SWMMOUTFIN.TMP"

// Culvert inlet-control discharge of culvert record k for head h (project
// units in and out; evaluated in metres and cubic metres per second in single
// precision).
double TYPE4SD(const StormDrainState& sd, bool english, int k, double h);

// Discharge of a type-4 rating table at depth y (table k).
double rating_table_discharge(const StormDrainState& sd, int k, double y);

// Inflow depth, head, discharge and step volume of every inlet.
void SWMM_DISCHARGE(Model& m);

// The storm-drain step after an accepted surface step. Leaves INPUT_STATUS 99
// after an engine error (the surface is then unchanged).
void SWMM_STARTIF(Model& m);

// The engine's end call at the normal end of the run. The outfall volumes of
// the last exchange were applied in their step, so nothing is applied here.
// An engine error sets SWMM_END_CALL_ERROR.
void SWMM_FINAL(Model& m);

// The records of one output interval in "SWMMQIN.TMP" and "SWMMOUTFIN.TMP".
void storm_drain_records(Model& m);

// "SWMMQIN.OUT" and "SWMMOUTFIN.OUT" from the scratch files.
void SWMMOUT(Model& m);

}  // namespace rivula::stormdrain
