// Puts the echo copy of the control or tolerance file in place of the file.
#pragma once

#include <string_view>
#include <vector>

#include "common/check_file.h"
#include "input/echo_check.h"
#include "model/model.h"

namespace rivula::input {

// Closes the input file (unit input_unit) and its echo copy (unit copy_unit),
// reads the copy back (check_echo) and, when every value survived its layout,
// renames the copy over the input file under the name the file was found
// under, in one step. Otherwise, or when the rename fails, the copy is deleted,
// the input file stays as it was, a warning goes to "ERROR.CHK" (debug code
// `code` in the check mode, INPUT_STATUS 26 outside it) and the run goes on
// with the values read.
Flow rewrite_input_file(Model& m, int input_unit, int copy_unit, std::string_view name,
                        const std::vector<EchoLine>& lines, std::string_view code);

}  // namespace rivula::input
