// Maximum discharge and channel maxima reports of the end-of-run report.
//
// - "MAXQHYD.OUT", "MAXQBYDIR.OUT", "MAXQRESOLVED.OUT": headers here; one row
//   per grid element, formatted here and written by the element pass.
// - "OUTNQMAX.TMP": one record per floodplain outflow node (cell, largest
//   discharge, its time), read back by the outflow-node report.
// - "CROSSMAX.OUT": a block per floodplain cross section.
// - "CHANMAX.OUT" with "CHMAX2.TMP": a row per channel element, segment by
//   segment; the scratch file is read back by the channel hydrograph report.
//   This pass also copies the channel velocity keys of the ranked lists.
#pragma once

#include <string>

#include "output/end_of_run.h"

namespace rivula::output {

void maxq_headers(Model& m);
void outnqmax_records(Model& m, const EndOfRunContext& ctx);
void crossmax_report(Model& m, const EndOfRunContext& ctx);
void chanmax_report(Model& m, EndOfRunContext& ctx);

// The rows of element i of the three maximum-discharge reports, appended to
// the three texts.
void append_maxq_rows(const Model& m, int i, std::string& hyd, std::string& bydir, std::string& resolved);

}  // namespace rivula::output
