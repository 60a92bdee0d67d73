// The check mode: a data-checking run that a grid-editing tool asks for by
// leaving "QGISDEBUG.DAT" in the project folder. Every check also writes a coded
// record to the debug log, data errors do not stop the reading, the simulation
// time is cut to 0.1 hours, and the program ends after the reader.
//
// In both modes this step also deletes the revised-roughness and evacuation
// files of an earlier run.
#include <filesystem>
#include <system_error>

#include "input/sections.h"

namespace rivula::input {

namespace {

// Deletes a file of the project folder when it exists (any letter case).
void delete_if_present(const Model& m, std::string_view name) {
    const auto found = records::find_file(m.files.project_dir(), name);
    if (found.status != records::Lookup::found) return;
    std::error_code ec;
    std::filesystem::remove(found.path, ec);
}

}  // namespace

Flow start_check_mode(Model& m) {
    auto& chk = m.input.check;
    chk.DEBUG_LOG_SWITCH = 0;
    const auto marker = records::find_file(m.files.project_dir(), "QGISDEBUG.DAT");
    if (marker.status == records::Lookup::found) {
        static const records::Layout note(
            R"(( / 2X " QGIS DEBUG Option is ON, if this is not intented please delete QGISDEBUG.DAT File " / ))");
        chk.write(note);
        std::error_code ec;
        std::filesystem::remove(marker.path, ec);
        const auto r = chk.open_debug_log(m.files.project_dir(), debug_log_name(m.input.DATE_TIME_VALUES),
                                          m.input.BUILD_NO_TEXT);
        if (!r.ok()) {
            // Without its log a check run cannot report: stop as after a read error.
            return chk.read_error(r);
        }
    }

    if (records::file_exists(m.files.project_dir(), "ROUGH.OUT")) {
        delete_if_present(m, "ROUGH.OUT");
        delete_if_present(m, "FPLAIN.RGH");
        delete_if_present(m, "MANNINGS_N.RGH");
    }
    delete_if_present(m, "EVACUATEDCHAN.OUT");
    delete_if_present(m, "EVACUATEDFP.OUT");
    return Flow::go_on;
}

}  // namespace rivula::input
