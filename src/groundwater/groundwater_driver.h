// The groundwater model driven by the surface clock: one operation with four
// modes (1 initialise, 2 begin a stress period, 21 one groundwater step,
// 3 finish) around the groundwater model of src/platform/groundwater_model,
// with the surface-exchange package in the "RCH" slot.
//
// The operands of the call are the coupling state: the name file
// (MFL_FILENAME), the stress period (kper_rivula), the groundwater step
// (MODFLOW_STEP), the step length in hours (the driver's MODFLOW_STEP_LENGTH)
// and, returned by mode 1, the time unit and the period table
// (ITMUNI, PERLEN, NSTP, TSMULT and the driver's NUMBER_OF_STRESS_PERIODS).
//
// No stop of the groundwater model ends the program: every failure is a
// returned status, with its message in "MODFLOW_ERROR.CHK" and "ERROR.CHK".
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "groundwater/exchange_package.h"
#include "platform/groundwater_model/groundwater_model.h"

namespace rivula {
struct Model;
}

namespace rivula::groundwater {

inline constexpr int MODE_INITIALISE = 1;
inline constexpr int MODE_BEGIN_PERIOD = 2;
inline constexpr int MODE_STEP = 21;
inline constexpr int MODE_FINISH = 3;
inline constexpr int COUPLED_MXITER = 100;  // outer iterations of a coupled groundwater step

class CoupledModel {
public:
    Model model;
    ExchangeLink link;
    std::chrono::system_clock::time_point start{};
    bool finished = false;
};

// Groundwater time units per hour for ITMUNI 1 to 5 (0 for any other code).
float units_per_hour(int itmuni);
// Hours per groundwater time unit for ITMUNI 1 to 5 (0 for any other code).
float hours_per_unit(int itmuni);

// The name of an existing name file: the first word of `name`, or that word
// with ".nam" appended; empty when neither exists in `dir`.
std::string GETNAMFIL(const std::filesystem::path& dir, const std::string& name);

// The run's end date and time on the listing.
void GLO1BAS6ET(Listing& listing, std::chrono::system_clock::time_point start);

// One call of the groundwater driver. Status ok, data_error (set-up or input
// error, reported) or not_converged (a step stopped the simulation; the model
// is finished).
Status MODFLOW2005_DLL(rivula::Model& m, int IRIVULASTEP);

}  // namespace rivula::groundwater
