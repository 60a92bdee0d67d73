// State of the time-dependent result files and of the pre-processor's run
// protocol: the list of cells that get a time-dependent file of their own,
// the open HDF5 result files, and the number of the next depth snapshot.
//
// The HDF5 files are held behind a pointer to a type of the output library, so
// that the model does not depend on the HDF5 layer; the files close when the
// writers are released (at the run end, or when the model goes away).
#pragma once

#include <memory>
#include <string>

#include "common/table.h"

namespace rivula {

namespace output {
struct Hdf5Results;  // the open HDF5 result files (output/hdf5_results.h)
}

// Unit of the first per-cell time-dependent file; entry k of the list uses
// TIMDEPCELL_FIRST_UNIT + k - 1.
inline constexpr int TIMDEPCELL_FIRST_UNIT = 5212;

struct ResultFilesState {
    // ---- cells with a time-dependent file of their own ("TIMDEPCELL.DAT", TIMDEP_SWITCH 5)
    int TIMDEP_CELL_COUNT = 0;           // entries of the list
    Table<int> TIMDEPCELL_LIST;          // cell of each entry, in file order
    Table<int> TIMDEPCELL_UNIT;          // unit of the entry's file "TIMDEPCELL_<cell>.OUT"

    // ---- time-dependent output: work values of the last output
    Table<float> TIMDEP_VEL_MAG;         // resolved velocity magnitude written, 0 for a dry cell, ft/s or m/s
    Table<float> TIMDEP_VEL_X;           // its x component, 0 for a dry cell, ft/s or m/s
    Table<float> TIMDEP_VEL_Y;           // its y component, 0 for a dry cell, ft/s or m/s
    Table<float> TIMDEP_QNET_CUM;        // cumulative net volume written, acre-ft (English) or m3
    Table<float> TIMDEP_CHAN_WSE;        // water surface of each channel element, ft or m

    // ---- HDF5 result files ("TIMDEP.HDF5", "TIMDEPNC.HDF5"); empty until the first output
    std::shared_ptr<output::Hdf5Results> hdf5;

    // ---- result files written outside the unit table (HDF5 results, restart snapshot)
    std::string WRITE_FAILURE;           // first failure: the file and the cause (empty: none); ends the run

    // ---- restart snapshot
    int SNAPSHOT_WARNED = 0;             // 1 once a snapshot the version cannot write has been reported
    long SNAPSHOT_NUMBER = 0;            // number of the last snapshot written or read ("SNAPSHOTSET.OUT")

    // ---- pre-processor run protocol
    int QOX_SNAPSHOT_SEQ = 1;            // number of the next depth snapshot QOXRUN.nnnn
    int QOX_END_WAIT_TIMED_OUT = 0;      // 1 when the end wait gave up on the pre-processor's answer
};

// Keeps the first write failure of a result file (the file and the cause); the
// time loop ends the run on it with status 2.
inline void note_write_failure(ResultFilesState& r, std::string failure) {
    if (r.WRITE_FAILURE.empty()) r.WRITE_FAILURE = std::move(failure);
}

}  // namespace rivula
