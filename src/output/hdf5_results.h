// The HDF5 result files of the time-dependent output.
//
// "TIMDEP.HDF5" (WRITE_HDF5_TIMDEP_RESULTS_ORI): group "TIMDEP NETCDF OUTPUT
// RESULTS", compression -1; scalar datasets "FLOW DEPTH", "Velocity MAG",
// "Floodplain Water Surface Elevation" (OVR_WSE) and, with channel elements,
// "Channel Water Surface Elevation"; then the vector dataset "Velocity"
// (resolved vx, vy) in "fps or mps".
// "TIMDEPNC.HDF5" (WRITE_HDF5_TIMDEP_NETCDF): group "TIMDEP OUTPUT RESULTS",
// compression 9; "X-Coordinate" and "Y-Coordinate" (one time step, written by
// the first call), then "FLOW DEPTH", "MAX Q RESOLVED", "MAX Q RES DIRECTION",
// "MAX VEL", "MAX VEL LOC", "CUMULATIVE FLOW QNET", "SURFACE EXCHANGE",
// "WATER SURFACE ELEVATION".
// (The group names are as the result readers expect them, crossed as they look.)
// Every scalar dataset has the units "ft or m", every dataset the time units
// "Hours"; each call appends one time step at TIME to every dataset.
//
// Each writer creates its file (replacing an older one, so a continued run
// starts it again), its group and datasets on its first call; the open flag
// (TIMDEP_HDF5_OPEN, TIMDEPNC_HDF5_OPEN) is set before the attempt, so a
// failed creation is not tried again. The file is flushed after every call,
// so it can be read while the run goes on, and closed at the first call at or
// after SIMUL, or by close_hdf5_results at any run end. A failure to create or
// write a file closes it and is kept in m.results.WRITE_FAILURE (the file and
// the cause): the time loop ends the run on it with status 2, since a result
// file cut short must not pass for a complete one.
#pragma once

#include <vector>

#include "platform/hdf5/xmdf.h"

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr const char* HDF5_TIME_UNITS = "Hours";
inline constexpr const char* HDF5_LENGTH_UNITS = "ft or m";
inline constexpr const char* HDF5_VELOCITY_UNITS = "fps or mps";
inline constexpr int TIMDEP_HDF5_COMPRESSION = hdf5::NO_COMPRESSION;  // "TIMDEP.HDF5"
inline constexpr int TIMDEPNC_HDF5_COMPRESSION = 9;                  // "TIMDEPNC.HDF5"

// One result file: the file, its group and its datasets in creation order.
struct Hdf5ResultFile {
    hdf5::File file;
    hdf5::Group group;
    std::vector<hdf5::Dataset> datasets;
    bool active = false;  // created and not given up or closed
};

// The open result files of a run (held by the model: m.results.hdf5).
struct Hdf5Results {
    Hdf5ResultFile timdep;    // "TIMDEP.HDF5"
    Hdf5ResultFile timdepnc;  // "TIMDEPNC.HDF5"
    std::vector<float> work;  // values of one time step
    Hdf5ResultFile levee;     // "LEVEE.HDF5"
};

void WRITE_HDF5_TIMDEP_RESULTS_ORI(Model& m);
void WRITE_HDF5_TIMDEP_NETCDF(Model& m);

// "LEVEE.HDF5" (prescribed levee failure): group "LEVEE HDF5 BINARY OUTPUT
// RESULTS", compression -1, six scalar datasets of 8 values (the directions of
// a levee element): "Grid Element" ("ID"), "Water Surface Elevation" and
// "Breach Elevation" ("ft or m"), "Failure Width" ("ft or me"), "Discharge" and
// "Total Q" ("fps or mps", the units as the result readers expect them). Each
// call appends, for every levee element with a reported side, one time step at
// TIME; directions without a value hold -999. Flushed after each call, closed
// at the first call at or after SIMUL or by close_hdf5_results.
void WRITE_HDF5_LEVEEOUT_RESULTS(Model& m);

// Closes every HDF5 result file still open (any run end, early ends included).
void close_hdf5_results(Model& m);

}  // namespace rivula::output
