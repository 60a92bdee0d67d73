// The structure reports: at each output interval the interval averages and
// maxima of the structure discharges, the records of "HYDROSTRUCT.TMP" and the
// rows of the bridge reports; at the end of the run the structure hydrographs
// of "HYDROSTRUCT.OUT" and the revised rating tables.
#pragma once

#include "model/bridge_state.h"

namespace rivula {
struct Model;
}

namespace rivula::structures {

inline constexpr int HYDROSTRUCT_OUT_UNIT = 70;
inline constexpr int HYDROSTRUCT_TMP_UNIT = 71;
inline constexpr int REVISED_RATING_UNIT = 321;
// The bridge reports are opened by the bridge records of the structure file.
inline constexpr int BRIDGE_DISCHARGE_REPORT_UNIT = BRIDGE_DISCHARGE_UNIT;
inline constexpr int BRIDGE_COEFFICIENTS_REPORT_UNIT = BRIDGE_COEFFICIENTS_UNIT;

// The report sums become interval averages. They are never reset: the value of
// the interval before counts as one more sample beside the steps of this one.
// The maxima follow the smaller of the inflow and outflow magnitudes.
void structure_averages(Model& m);

// One "HYDROSTRUCT.TMP" record per structure, and the bridge report rows.
void structure_records(Model& m);

// "HYDROSTRUCT.OUT" (the maxima and each structure's hydrograph from
// "HYDROSTRUCT.TMP", read once), "REVISED_RATING_TABLES.OUT" and its notes.
void structure_report(Model& m);

}  // namespace rivula::structures
