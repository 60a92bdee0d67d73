// The project input reader as the driver calls it.
//
// Start-up (the driver's part): open_control_files() connects "CONT.DAT" to
// unit 30 and "TOLER.DAT" to unit 9 (looked up case-insensitively, both must
// exist), read_control_record_1() reads the first record of "CONT.DAT". Then
// INPUTD() reads everything else and leaves INPUT_STATUS for the driver.
#pragma once

#include <optional>
#include <string>

#include "common/check_file.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::input {

inline constexpr int CONT_UNIT = 30;   // "CONT.DAT"
inline constexpr int TOLER_UNIT = 9;   // "TOLER.DAT"

// Exit statuses of the program (see the engineering guide).
inline constexpr int EXIT_COMPLETED = 0;
inline constexpr int EXIT_DATA_ERRORS = 1;
inline constexpr int EXIT_RUN_ERROR = 2;

// The reader ended the whole program instead of returning to the driver: an
// "end of program" of a check, a finished check-mode run, or a read error in
// the check mode. The caller ends with this status after printing the message.
struct ProgramEnd {
    int status = EXIT_DATA_ERRORS;
    std::string message;
};

// Opens "CONT.DAT" on unit 30 and "TOLER.DAT" on unit 9 of the project folder
// (m.files.project_dir()) as existing files. A failure names the file.
records::IoResult open_control_files(Model& m);

// Reads record 1 of "CONT.DAT": SIMUL, OUTPUT_INTERVAL (hours), LGPLOT,
// UNITS_SWITCH, IBACKUP, and sets the unit system. An end of file or a value
// that cannot be read is an error naming the line.
records::IoResult read_control_record_1(Model& m);

// Reads and checks every project file after record 1 of "CONT.DAT" (INPUT_STATUS
// must be 0 on entry). Returns nothing when it returns to the driver (the
// driver then acts on m.input.INPUT_STATUS), or the end of the program.
std::optional<ProgramEnd> INPUTD(Model& m);

// Pieces of the frame, for tests of the early steps and for callers that run
// steps themselves:
// Takes the exit a section asked for (read error, data error, status-1 end,
// end of program; nothing for go_on and return_now).
std::optional<ProgramEnd> take_exit(Model& m, Flow flow);
// Step 33 of INPUTD: the data-error exit when DATA_ERROR_FLAG is set, otherwise the
// closing line of "ERROR.CHK" and the input files closed.
std::optional<ProgramEnd> end_of_reading(Model& m);
// End of the check mode (step 31 of INPUTD): the overlap checker, the closing note, and the
// end of the program (status 1 when a data error was logged, else 0).
std::optional<ProgramEnd> end_of_check_mode(Model& m);

}  // namespace rivula::input
