// The sections of the project input reader, in the order INPUTD runs them.
//
// Every section takes the Model and returns a Flow (common/check_file.h):
// go_on, or the exit the reader frame takes at once (read-error exit,
// data-error exit, status-1 end, immediate return, end of program). A section
// reports through m.input.check: begin_file() before it reads a file, error()
// for each check, read_error() for a failed free-format read, missing_file()
// for a data file that a switch asks for and that does not exist.
//
// The step numbers below are those of INPUTD's step table (inputd.cpp).
// The frame tests the switch conditions of the step table and the
// test points of DATA_ERROR_FLAG; a section whose step runs "when the file
// exists" looks the file up itself and returns go_on when it is absent.
//
// Sections of components that are not built yet live in sections_pending.cpp:
// each does nothing when its component is off or its file absent, and
// otherwise stops with a data error naming the component that is not supported.
#pragma once

#include <string_view>

#include "common/check_file.h"
#include "common/record_checks.h"
#include "model/model.h"

namespace rivula::input {

// ---- helpers for the sections

// Opens a file on a unit and remembers it as a file of the reading (an input
// file or its echo copy), closed at the end of reading. With OpenMode::existing
// the name is looked up case-insensitively.
records::IoResult open_reader_file(Model& m, int unit, std::string_view name, records::OpenMode mode);

// Opens an input data file that a switch asks for (existing, case-insensitive
// lookup, closed at the end of reading). When it is missing (or its name exists
// in several letter cases) this is a data error naming the file, stop after the
// checks; in the check mode its debug record (code `code`) and the reading goes
// on. The unit then stays closed: the file's section must test
// m.files.is_open(unit) and read nothing when it is not.
Flow open_data_file(Model& m, int unit, std::string_view name, std::string_view code = "100");

// Opens an output file (report, scratch or check file) that stays open for the
// run: created, or written over from its start. A failure is a data error
// naming the file (stop after the checks).
Flow open_output_file(Model& m, int unit, std::string_view name);


// ---- the sections

// ---- steps 1 to 5: frame, check mode, control, tolerance, data files
Flow open_check_file(Model& m);        // step 1: "ERROR.CHK" and its header; counters cleared
Flow start_check_mode(Model& m);       // step 2: "QGISDEBUG.DAT", debug log, stale files
Flow read_control_file(Model& m);      // step 3: "CONT.DAT" records 2..9, "CONT.BAC", rewrite
Flow read_tolerance_file(Model& m);    // step 4: "TOLER.DAT", "TOLER.BAC", rewrite
Flow open_data_files(Model& m);        // step 5: component files by switch, echo copies

// ---- step 6: grid files, ALLOC, neighbour table, grid written back; depth-duration files (always)
Flow read_grid_files(Model& m);
// ---- step 7: spatial tolerance and shallow-n files, large-grid graphics, gutter file
//      (each file when it exists)
Flow read_spatial_files(Model& m);
// ---- step 8: time-dependent output cells "TIMDEPCELL.DAT" (TIMDEP_SWITCH 5)
Flow read_timdep_cells(Model& m);
// ---- step 9: storm-drain link, outfall, clogging, real-time files, engine input scan,
//      first engine call (SWMM_SWITCH 1); the frame returns when INPUT_STATUS is 99
Flow read_stormdrain_files(Model& m);
// ---- step 10: storage tables of cells "outRC.DAT" (when the file exists)
Flow read_storage_tables(Model& m);
// ---- step 11: per-cell initial values, roughness range check, interface numbering (always)
Flow init_cells(Model& m);
// ---- step 12: per-interface tables and the interface list (always)
Flow build_interface_list(Model& m);
// ---- step 13: street file and ALLOCSTR (STREET_SWITCH 1); after a test point
Flow read_street_file(Model& m);
// ---- step 14: rainfall files (IRAIN 1)
Flow read_rain_files(Model& m);
// ---- step 15: evaporation file (EVAP_SWITCH 1); after a test point
Flow read_evaporation_file(Model& m);
// ---- step 16: infiltration file (INFIL 1); a test point follows
Flow read_infiltration_file(Model& m);
// ---- step 17: limiting Froude numbers "FPFROUDE.DAT" (when the file exists)
Flow read_froude_file(Model& m);
// ---- step 18: inflow hydrographs and reservoirs "INFLOW.DAT" (when the file exists); a test point follows
Flow read_inflow_file(Model& m);
// ---- step 19: outflow nodes "OUTFLOW.DAT" (when the file exists)
Flow read_outflow_file(Model& m);
// ---- step 20: floodplain cross sections "FPXSEC.DAT" (when the file exists)
Flow read_fpxsec_file(Model& m);
// ---- step 21: hydraulic structures and bridges (HYDSTR_SWITCH 1); a test point follows
Flow read_structure_files(Model& m);
// ---- step 22: floodway set-up from the previous run (FLOODWAY_SWITCH 1)
Flow setup_floodway(Model& m);
// ---- step 23: area reduction factors (ARF_SWITCH not 0); building collapse (file when it exists)
Flow read_arf_files(Model& m);
// ---- step 24: levee reader (LEVEE_SWITCH 1); the frame returns when INPUT_STATUS is 99
Flow read_levee_files(Model& m);
// ---- step 25: channel reader and channel cross checks (ICHANNEL not 0; without
//      channels only the count and NOPRTC); the section returns return_now when the
//      channel reader left INPUT_STATUS 1
Flow read_channel_files(Model& m);
// ---- step 26: channel-bed infiltration, starting channel volumes, storm-drain outfall
//      invert note (with channels); sizing of the outflow-node tables (always)
Flow channel_infiltration_and_volumes(Model& m);
// ---- step 27: four more outflow tables (with outflow nodes); storm-drain outfall,
//      inlet rim and swale elevation checks (SWMM_SWITCH 1)
Flow outflow_tables_and_stormdrain_checks(Model& m);
// ---- step 28: multiple channels "MULT.DAT" (MULTCHN_SWITCH 1)
Flow read_mult_file(Model& m);
// ---- step 29: sediment and mudflow data "SED.DAT" (ISED 1 or MUD 1); test points before and after
Flow read_sediment_file(Model& m);
// ---- step 30: steep-slope multiple channels and overlap removal (MULTCHN_SWITCH 1, GUTTER_SWITCH 0)
Flow steep_slope_mult_channels(Model& m);
//      per-cell side widths, channel interior list, channel infiltration records (always)
Flow cell_side_widths(Model& m);
//      storm-drain and structure conflict checks (each by its switch, with its test points)
Flow conflict_checks(Model& m);
//      the groundwater coupling "MODFLOW.DAT" (IMODFLOW 1), set up by the driver after the reader
Flow read_groundwater_files(Model& m);
// ---- step 31: depressed-element report (always); then the end of the check mode (frame)
Flow depressed_elements(Model& m);
//      the overlap checker of the check mode (DEBUG)
Flow overlap_checker(Model& m);
// ---- step 32: reservoir starting water surface (when reservoir records were read)
Flow reservoir_starting_ws(Model& m);

}  // namespace rivula::input
