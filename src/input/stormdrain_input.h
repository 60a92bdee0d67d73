// Storm-drain sections of the input reader: the link files (inlets, outfalls,
// clogging, type-4 rating tables), the scan of the engine input and the
// engine's start call, the elevation checks against the surface and the
// conflicts of inlets and outfalls with other components.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/sections.h"

namespace rivula::input {

// A name or line of the storm-drain files without its trailing blanks.
inline std::string trimmed(const std::string& s) { return std::string(records::trim_right(s)); }

inline constexpr std::string_view SWMM_INLET_FILE = "SWMMRIVULA.DAT";
inline constexpr std::string_view SWMM_OUTFALL_FILE = "SWMMOUTF.DAT";
inline constexpr std::string_view SWMM_CODE = "4000";
inline constexpr int SWMM_INLET_UNIT = 1557;
inline constexpr std::size_t SWMM_INLET_NAME_LENGTH = 50;
inline constexpr std::size_t SWMM_OUTFALL_NAME_LENGTH = 40;

// Inlets (or outfalls) of every grid element, each list in file order.
using StormDrainNodesOfCell = std::unordered_map<int, std::vector<int>>;
StormDrainNodesOfCell stormdrain_nodes_of_cells(const Table<int>& cells, int count);

// Writes one storm-drain conflict line per inlet, then per outfall, in the
// grid element `cell` ("THERE IS AN <what> AND A STORM DRAIN INLET ..."); in
// the check mode each with its debug record. Returns the number of lines.
int stormdrain_cell_conflicts(Model& m, const StormDrainNodesOfCell& inlets, const StormDrainNodesOfCell& outfalls,
                              int cell, std::string_view what, std::string_view inlet_debug,
                              std::string_view outfall_debug);

// What the engine input is checked against from the link files: the D record of
// every inlet as written (for the reordered copy) with its line number, and the
// line number of every outfall record, in inlet and outfall order.
struct LinkFileRecords {
    std::vector<std::string> inlet_text;
    std::vector<long> inlet_line;
    std::vector<long> outfall_line;
};

// The scan of "SWMM.INP", "SWMMRIVULA.NEW", the engine paths, "swmm.rain" and
// the engine's start call (after the link files are read).
Flow start_stormdrain_engine(Model& m, const LinkFileRecords& records);

// Sums of the differences between inlet rims and the surface of their cells
// (single precision, inlet order) and the count of feature-1 inlets.
struct RimSums {
    float FP = 0.0f;  // rims against floodplain cells
    float CH = 0.0f;  // rims against channel beds
    float ST = 0.0f;  // rims against street elevations
    int F1 = 0;       // inlets with feature switch 1
};
RimSums stormdrain_rim_sums(const Model& m);
// Buried outfalls, rim and swale revisions, the revised grid files.
Flow stormdrain_elevation_checks(Model& m);
// Three-decimal cut of an elevation, towards zero.
float three_decimal_cut(double value);

// Outfalls of `outfalls` in the channel interior cell `cell` (inside the
// per-cell side pass): listed, stop after the checks.
void stormdrain_outfalls_in_channel_interior(Model& m, const StormDrainNodesOfCell& outfalls, int cell,
                                             bool& heading_written);
// Storm-drain inlets and outfalls on levees, blocked cells and structure nodes.
Flow stormdrain_conflicts(Model& m);
// The invert note of outfalls below their surface (with channels).
void stormdrain_outfall_invert_note(Model& m);

}  // namespace rivula::input
