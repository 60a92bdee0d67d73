// The reader's conflict checks between components, run once every component's
// file is read. The markers carry the step numbers of INPUTD's step table
// (inputd.cpp).
#include "input/sections.h"
#include "input/structure_checks.h"
#include "input/stormdrain_input.h"

namespace rivula::input {

// ==================================================================== step 30: conflict checks
// The storm-drain conflicts (stormdrain_conflicts.cpp), then the structure
// conflicts with their closing test (structure_checks.cpp).
Flow conflict_checks(Model& m) {
    if (const Flow f = stormdrain_conflicts(m); f != Flow::go_on) return f;
    return structure_conflict_checks(m);
}
// ==================================================================== end step 30 (conflicts)

// ==================================================================== groundwater coupling
// "MODFLOW.DAT", its grid conversion file and the groundwater model's files are
// read by the groundwater set-up after the initial state (the driver).
Flow read_groundwater_files(Model&) { return Flow::go_on; }
// ==================================================================== end groundwater coupling

}  // namespace rivula::input
