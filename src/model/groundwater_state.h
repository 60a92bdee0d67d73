// Groundwater coupling state: the last-exchange tables sized with the cells
// (infiltration and groundwater coupling on only), and the surface side of the
// link set up before the run (the conversion of surface elements to
// groundwater cells, the volumes waiting for the next groundwater step) with
// the stepped groundwater model itself.
#pragma once

#include <memory>
#include <string>

#include "common/table.h"

namespace rivula {

namespace groundwater {
class CoupledModel;  // the groundwater model driven by the surface clock (src/groundwater)
}  // namespace groundwater

struct GroundwaterState {
    Table<double> MODFLOW_FP_INFIL_LAST;  // cumulative floodplain infiltration volume at the last exchange, ft3 or m3
    Table<double> MODFLOW_CH_INFIL_LAST;  // the same for channel elements, indexed by channel element (sized by cells)

    // ---- exchange totals of the run, ft3 or m3 (the end-of-run report converts them in place)
    double MODFLOW_FP_INFIL_TOTAL = 0.0;
    double MODFLOW_CH_INFIL_TOTAL = 0.0;
    double MODFLOW_FP_RETURN_TOTAL = 0.0;
    double MODFLOW_CH_RETURN_TOTAL = 0.0;
    double MODFLOW_CH_INFIL_SUM = 0.0;    // channel volume handed over, for the channel balance of the interval report

    // ---- the link, set up once before the run ("MODFLOW.DAT" and the grid conversion file)
    std::string MFL_FILENAME;                // the groundwater name file as "MODFLOW.DAT" gives it (trailing blanks removed)
    Table<int> MODFLOW_COLUMN;               // per surface element: groundwater column under it (0: none)
    Table<int> MODFLOW_ROW;                  // per surface element: groundwater row under it (0: none)
    Table<float> MODFLOW_EXCH_VOLUME;        // per surface element: volume waiting for the groundwater model, ft3 or m3
    Table<float> MODFLOW_STEP_INFIL_VOLUME;  // per surface element: the volumes of the current groundwater step
    Table<float> MODFLOW_STEP_RETURN_FLOW;   // per surface element: return flow of the step (nothing fills it: 0)
    Table<float> MODFLOW_GW_LEVEL;           // per surface element: groundwater level under it (nothing fills it: 0)
    Table<float> MODFLOW_CH_EXCH_VOLUME;     // per channel element: volume since the last exchange, waiting for its cell
    // Surface elements over each groundwater cell, grouped by cell (row by row,
    // columns inner): the elements of cell c are MODFLOW_CELL_ELEMENT(k) for
    // MODFLOW_CELL_FIRST(c) <= k < MODFLOW_CELL_FIRST(c + 1), in element order.
    Table<int> MODFLOW_CELL_FIRST;           // ncol x nrow + 1 entries
    Table<int> MODFLOW_CELL_ELEMENT;         // one entry per mapped surface element

    // ---- the groundwater model and its clock
    // (shared: its deleter is bound where the model is built, so the surface
    // state needs no complete type)
    std::shared_ptr<groundwater::CoupledModel> model;
    int ITMUNI = 0;                          // groundwater time unit: 1 s, 2 min, 3 h, 4 days, 5 years
    float MODFLOW_UNITS_PER_HOUR = 0.0f;     // groundwater time units per hour
    Table<float> PERLEN;                     // per stress period: length, groundwater time units
    Table<int> NSTP;                         // per stress period: number of groundwater steps
    Table<float> TSMULT;                     // per stress period: step-length multiplier
    int MODFLOW_STEP = 0;                    // groundwater step within the current stress period
    int kper_rivula = 0;                     // current stress period
    bool late_step_reported = false;         // the line of a groundwater step ending after SIMUL is written
};

}  // namespace rivula
