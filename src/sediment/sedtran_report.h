// The transport-capacity report "SEDTRAN.OUT" of the report element (its
// heading and its rows, one per output interval) and the MPM-Woo warning
// line of "ERROR.CHK".
#pragma once

#include <array>
#include <string>

#include "platform/records/records.h"
#include "sediment/sedtran.h"

namespace rivula::sediment {

// The heading of "SEDTRAN.OUT" for report element `element`.
std::string sedtran_header(int element);

// One row: time (hours) and the eleven capacities (ft3/s or m3/s).
std::string sedtran_row(bool metric, double time_h, const std::array<float, SED_EQUATION_COUNT>& totals);

// The warning line for the first MPM-Woo concentration above its maximum:
// time (hours), grid element, the concentration and the maximum by volume.
const records::Layout& woo_warning_layout();
std::string woo_warning_line(double time_h, int element, double cv, double cv_max);

}  // namespace rivula::sediment
