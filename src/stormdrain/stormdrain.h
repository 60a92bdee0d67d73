// Storm-drain coupling: the wrapper of the storm-drain engine and the check
// file the storm-drain component writes to.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "model/model.h"

namespace rivula::stormdrain {

inline constexpr int STORMDRAIN_CHK_UNIT = 1571;  // "STORMDRAIN_ERROR.CHK"
inline constexpr std::string_view STORMDRAIN_CHK_FILE = "STORMDRAIN_ERROR.CHK";

// A node name as its fixed-length field (inlets 50, outfalls 40 characters):
// blank-padded, so that a layout field shorter than it shows its first characters.
std::string name_field(const std::string& name, std::size_t length);

// Writes lines to "STORMDRAIN_ERROR.CHK" (when open) and to standard error.
void sd_write(Model& m, const records::Layout& layout, std::initializer_list<records::Value> values = {});

// The engine wrapper: one call of the storm-drain engine in the mode
// SWMM_MODE (1 start, 2 step, 3 end) with the exchange buffers converted to
// the engine's English units and back. The start call names the engine's
// slots (inlet names in inlet order, outfall names in outfall order), checks
// the engine's build and start-up values and keeps its node elevations. An
// engine error is reported in "STORMDRAIN_ERROR.CHK" and, outside the check
// mode, sets INPUT_STATUS 99. Returns false when the program must end at once
// (engine build differs, outside the check mode). SWMM_EXCHANGE is 0 on return.
bool SWMMFL(Model& m);

// The results of a step call that carried the exchange (project units):
// inlet return volumes, states, flags and surcharge marks with the manhole
// pop-off reports, and outfall volumes, states, stages and discharges.
void apply_exchange_results(Model& m, EngineBuffers& b);

// The value of the engine's step argument for a surface step of dt seconds.
double surface_step_for_engine(double dt);

}  // namespace rivula::stormdrain
