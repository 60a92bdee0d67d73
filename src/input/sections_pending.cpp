// Sections of the reader whose components are not built yet.
//
// Each does nothing when its component is off or its file is absent (the frame
// tests the switches), and otherwise reports a data error naming the component
// that this version does not support (stop after the checks), so that a
// project that needs it is never run without it. Each section is one function
// between its own markers; the file of a built section replaces its block here.
// The markers carry the step numbers of INPUTD's step table (inputd.cpp).
#include "input/sections.h"
#include "input/structure_checks.h"
#include "input/stormdrain_input.h"

namespace rivula::input {

namespace {

using records::Value;

// A component of the project that this version cannot read yet.
Flow not_supported(Model& m, std::string_view file, std::string_view component, std::string_view code) {
    static const records::Layout layout(
        R"(( / 2X "THIS VERSION OF RIVULA DOES NOT SUPPORT " A " YET: THE PROJECT CANNOT BE READ" ))");
    auto& chk = m.input.check;
    chk.begin_file(file);
    const std::string text = "General Error. Not supported yet: " + std::string(component);
    return chk.error(Severity::stop_after_checks, layout, {Value(component)}, DebugNote{1, code, text, true});
}

}  // namespace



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
