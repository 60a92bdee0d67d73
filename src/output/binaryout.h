// The restart snapshot: the model state a later run needs to continue the
// simulation from the last output interval reached.
//
// Unformatted sequential files: every record is one write, framed by its
// payload length (4-byte little-endian) before and after; items follow each
// other without gaps (f64, f32, i32, little-endian). No header, count or
// version: which records exist follows from the project's switches and counts.
//
// "VOLUMEBINARY.OUT", in this order:
//   clock              TIME, DT, NEXT_OUTPUT_TIME (f64)
//   next time-dep.     TIMDEP_NEXT (f64)                       TIMDEP_SWITCH 1
//   volumes            STARTING_WS_VOLUME, OUTFLOW_FP_VOL, VOL_FP_STORAGE (f64)
//   mudflow volumes    INFLOW_VOL_BULKED, OUTFLOW_FP_VOL_BULKED,
//                      VOL_FP_OUTFLOW_STORAGE_MUD (f64)          MUD 1
//   rain               RAIN_CUMULATIVE, RAIN_VOLUME, RAIN_FRACTION_PREV, then
//                      RAIN_INTERCEPT_CUM of every cell (f64)    IRAIN 1
//   evaporation        EVAP_FP_VOLUME (f64)                      EVAP_SWITCH 1
//   infiltration       INFIL_CUM_VOLUME, INFIL_CUM (f64), one record per cell   INFIL 1
// "FPLAINBINARY.OUT", for each cell:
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
// The records of the channels, streets, cross sections, structures, multiple
// channels and sediment (and their files "CHANBINARY.OUT", "STREETBINARY.OUT",
// "CROSSBINARY.OUT", "HYSTRUCBINARY.OUT", "XSECSEDBINARY.OUT", "SEDBINARY.OUT")
// join with those components, at their places in this order.
//
// The writer and the restart reader go through the same list of records
// (snapshot_volume_records, snapshot_fplain_records), so they cannot drift
// apart. Every file is written under a temporary name and renamed over the
// previous snapshot once all files are complete, so an interrupted write keeps
// the previous snapshot whole; the description "SNAPSHOTSET.OUT" is renamed
// last, so that a stop between two renames is found by the restart check
// (output/snapshot_set.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr const char* VOLUMEBINARY_FILE = "VOLUMEBINARY.OUT";
inline constexpr const char* FPLAINBINARY_FILE = "FPLAINBINARY.OUT";
inline constexpr const char* CROSSBINARY_FILE = "CROSSBINARY.OUT";
inline constexpr const char* SNAPSHOT_TEMP_SUFFIX = ".new";

// One item of a record: the model value it holds, with its stored type.
using SnapshotItem = std::variant<double*, float*, std::int32_t*, std::span<double>>;

// Bytes an item takes in a record.
std::size_t snapshot_item_bytes(const SnapshotItem& item);

// Receives the records of a snapshot file in order (the writer writes them, the
// restart reader reads them into the items). `what` says which record it is and
// `cell` the cell it belongs to (0: none), for messages. False stops the file
// (the receiver keeps the reason).
class SnapshotRecords {
public:
    virtual ~SnapshotRecords() = default;
    virtual bool record(long cell, std::string_view what, std::initializer_list<SnapshotItem> items) = 0;
};

// "<what>" or "<what> of cell <cell>".
std::string snapshot_record_name(long cell, std::string_view what);

// A component whose snapshot records this build does not have yet, when the
// project switches it on; empty when the snapshot covers the project.
std::string snapshot_component_missing(const Model& m);

// Sizes the per-cell tables of the snapshot to the cell count (keeping their values).
void prepare_snapshot_tables(Model& m);

// The records of "VOLUMEBINARY.OUT" and of "FPLAINBINARY.OUT" for the model's
// switches and counts. `dt` and `timdep_next` are the step and the next
// time-dependent output time the records carry. False when `io` stopped.
bool snapshot_volume_records(Model& m, SnapshotRecords& io, double& dt, double& timdep_next);
bool snapshot_fplain_records(Model& m, SnapshotRecords& io);
// "CROSSBINARY.OUT" (floodplain cross sections): per section its maximum
// discharge (f64) and time (f32), then per cell of the section the cell's
// maximum discharge (f32) and time (f64) (cross_section_snapshot.cpp).
bool snapshot_cross_records(Model& m, SnapshotRecords& io);

// Writes the snapshot of the current state with the step `dt` and the next
// time-dependent output time `timdep_next`. A write failure keeps the previous
// snapshot, is kept in m.results.WRITE_FAILURE (the file and the cause; the
// time loop ends the run on it with status 2) and returns false.
bool BINARYOUT(Model& m, double dt, double timdep_next);
// Fault-injection seam for tests: as BINARYOUT, but the writer stops dead (as
// a killed process would) after `renames` of its renames into place.
bool BINARYOUT_stopped_after(Model& m, double dt, double timdep_next, int renames);

}  // namespace rivula::output
