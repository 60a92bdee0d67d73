// Bridge records of the structure file ("B" records of structures whose
// ICURVTABLE is 3): the calls the structure-file reader makes for them.
#pragma once

#include "common/check_file.h"
#include "model/model.h"

namespace rivula::structures {

// Counting pass: called for every record tagged "B"; finds and opens the bridge
// section and coefficient files the first time (and counts NBRIDGES).
Flow count_bridge_record(Model& m);
// Second pass: called after the "S" record of a structure whose ICURVTABLE is 3;
// reads that bridge's two "B" records from the structure-file unit, echoes them,
// derives its values and hands the bridge to the bridge set-up routines.
Flow read_bridge_records(Model& m, int structure);

}  // namespace rivula::structures
