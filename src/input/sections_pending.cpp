// Sections of the reader whose components are not built yet.
//
// Each does nothing when its component is off or its file is absent (the frame
// tests the switches), and otherwise reports a data error naming the component
// that this version does not support (stop after the checks), so that a
// project that needs it is never run without it. Each section is one function
// between its own markers; the file of a built section replaces its block here.
// The markers carry the step numbers of INPUTD's step table (inputd.cpp).
#include "input/sections.h"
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

// ==================================================================== step 13: streets
Flow read_street_file(Model& m) {
    return not_supported(m, "STREET.DAT", "THE STREET COMPONENT (STREET_SWITCH = 1)", "3000");
}
// ==================================================================== end step 13

// ==================================================================== step 21: structures and bridges
Flow read_structure_files(Model& m) {
    return not_supported(m, "HYSTRUC.DAT", "HYDRAULIC STRUCTURES (HYDSTR_SWITCH = 1)", "2000");
}
// ==================================================================== end step 21

// ==================================================================== step 24: levees
Flow read_levee_files(Model& m) {
    return not_supported(m, "LEVEE.DAT", "THE LEVEE COMPONENT (LEVEE_SWITCH = 1)", "100");
}
// ==================================================================== end step 24

// ==================================================================== step 28: multiple channels
Flow read_mult_file(Model& m) {
    return not_supported(m, "MULT.DAT", "MULTIPLE CHANNELS (MULTCHN_SWITCH = 1)", "100");
}
// ==================================================================== end step 28

// ==================================================================== step 30: steep-slope multiple channels
// Runs only with multiple channels, which step 28 reports.
Flow steep_slope_mult_channels(Model&) { return Flow::go_on; }
// ==================================================================== end step 30 (steep slope)

// ==================================================================== step 30: conflict checks
// Storm-drain conflicts (stormdrain_conflicts.cpp); the structure checks need
// the component reported in step 21.
Flow conflict_checks(Model& m) { return stormdrain_conflicts(m); }
// ==================================================================== end step 30 (conflicts)

// ==================================================================== groundwater coupling
// "MODFLOW.DAT", its grid conversion file and the groundwater model's files are
// read by the groundwater set-up after the initial state (the driver).
Flow read_groundwater_files(Model&) { return Flow::go_on; }
// ==================================================================== end groundwater coupling

// ==================================================================== step 31: overlap checker of the check mode
// Not built yet: the check mode ends after the reader.
Flow overlap_checker(Model&) { return Flow::go_on; }
// ==================================================================== end step 31 (overlap checker)

}  // namespace rivula::input
