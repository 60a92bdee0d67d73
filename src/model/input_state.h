// State of the project input reader that the driver and the later sections see.
//
// The check-file conventions (CURRENT_DATA_FILE, DATA_ERROR_FLAG and
// DEBUG_LOG_SWITCH, the file "ERROR.CHK" and the debug log) live in `check`.
#pragma once

#include <string>
#include <vector>

#include "common/check_file.h"
#include "platform/ui/ui.h"

namespace rivula {

// Values of INPUT_STATUS after the reader.
inline constexpr int INPUT_OK = 0;
inline constexpr int INPUT_DATA_ERROR = 1;        // the run does not start
inline constexpr int INPUT_FATAL = 99;            // storm-drain engine or levee reader failed
inline constexpr int INPUT_REVIEW_WARNINGS = 26;  // review "ERROR.CHK" for warnings

struct InputState {
    CheckFile check;   // "ERROR.CHK", the debug log, CURRENT_DATA_FILE, DATA_ERROR_FLAG, DEBUG_LOG_SWITCH

    int INPUT_STATUS = 0;          // status for the driver: 0, 1, 7, 8, 11, 12, 25, 26, 99
    bool STREET_DATA_ERROR = false; // a street-file error: the reading ends at the street file's end
    int END_OF_PROGRAM_STATUS = 1;  // exit status of an end of program: 1 for bad data, 2 where the fault
                                    // lies outside the data (a storm-drain engine of another build)
    int GRAPHICS_OFF = 0;          // 1: run-time graphics turned off for a large grid

    // Set by the driver before the reader.
    std::string BUILD_NO_TEXT = "20.07.22";  // build number text, 8 characters
    ui::DateTimeValues DATE_TIME_VALUES;     // date and time at start-up
    int CONTINUE_SIMULATION = 0;             // 0 new run, 1 continued run

    // Flags the reader sets for components whose state is not built yet.
    double MODFLOW_RETURN_VOLUME = 0.0;  // groundwater return volume, set 0 with IMODFLOW 1
    int TIMDEP_HDF5_OPEN = 0;            // "TIMDEP.HDF5" opened
    int TIMDEPNC_HDF5_OPEN = 0;          // "TIMDEPNC.HDF5" opened

    // Bookkeeping of the reader.
    std::vector<int> reading_units;   // units of the input files and echo copies, closed at the end of reading
    std::string read_error_hint;      // extra line of the read-error exit (records 3 and 4 of "CONT.DAT")

    // Sets a warning state (7 .. 26) unless an error state (1, 99) is set: a
    // warning never lowers an error status. Among warnings the later one stands.
    void warn(int state) {
        if (INPUT_STATUS != INPUT_DATA_ERROR && INPUT_STATUS != INPUT_FATAL) INPUT_STATUS = state;
    }
};

}  // namespace rivula
