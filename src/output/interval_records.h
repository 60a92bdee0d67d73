// The interval records of the scratch and progress files that the end-of-run
// reports read back.
//
// "OUTNQ.TMP" (unit 12), after the header record of the start of the run: one
// record per floodplain outflow node per output interval, at the nominal end
// of the interval (NEXT_OUTPUT_TIME before it moves on, not TIME), whatever
// NOPRTFP is; in sediment and mudflow projects with the node's concentration.
//
// The records of the channels ("HYCHAN.TMP", "WSTIME.OUT"), the storm drain,
// the structures and bridges, the levees and breaches, the sediment report and
// the pre-processor's depth snapshot come with their components (the hooks of
// interval_report.h).
#pragma once

#include <span>

#include "platform/records/records.h"

namespace rivula::output {

// One "OUTNQ.TMP" record per node: cell, NEXT_OUTPUT_TIME and discharge, and
// with `with_conc` the concentration.
void outflow_node_records(records::RecordFile* out, std::span<const int> cells, std::span<const double> q,
                          std::span<const double> conc, double NEXT_OUTPUT_TIME, bool with_conc);

}  // namespace rivula::output
