// The surface side of the groundwater link: the name of the groundwater name
// file ("MODFLOW.DAT"), the surface-element-to-groundwater-cell conversion
// ("<name>.GEN"), the exchange tables, the volumes each exchange hands over and
// the link's listing files.
//
// Every check of the link files is a data error naming file, line and value;
// the set-up routines return false after writing it (the run then ends with
// the data-error exit).
#pragma once

#include <string>
#include <string_view>

namespace rivula {
struct Model;
}

namespace rivula::groundwater {

// Units of the link files in the project's unit table.
inline constexpr int MODFLOW_ERROR_UNIT = 1234;    // "MODFLOW_ERROR.CHK"
inline constexpr int MODFLOW_TRACE_UNIT = 1235;    // "moddllt.txt"
inline constexpr int FP_VOLUMES_UNIT = 1238;       // "MODFLOW FP INFILTRATION VOLUMES.OUT"
inline constexpr int FP_TOTALS_UNIT = 1239;        // "MODFLOW FP INFILTRATION TOTALS.OUT"
inline constexpr int CH_VOLUMES_UNIT = 1240;       // "MODFLOW CHANNEL INFILTRATION VOLUMES.OUT"
inline constexpr int CH_TOTALS_UNIT = 1241;        // "MODFLOW CHANNEL INFILTRATION TOTALS.OUT"
inline constexpr int FP_RETURN_UNIT = 1242;        // "RIVULA MODFLOW FP RETURN EXCHANGE.OUT"
inline constexpr int CH_RETURN_UNIT = 1243;        // "RIVULA MODFLOW CH RETURN EXCHANGE.OUT"
inline constexpr int FP_ELEV_UNIT = 1244;          // "FPMODFLOWELEV.OUT"
inline constexpr int CH_ELEV_UNIT = 1245;          // "CHMODFLOWELEV.OUT"
inline constexpr int INFIL_GRID_UNIT = 12476;      // "RIVULA MODFLOW INFILTRATION.OUT"
inline constexpr int RECHARGE_GRID_UNIT = 12477;   // "MODFLOW RIVULA RECHARGE.OUT"

// A message of the coupling: to "MODFLOW_ERROR.CHK" (when open) and to
// "ERROR.CHK", which also echoes it on standard error.
void coupling_message(rivula::Model& m, std::string_view text);

// Creates the link's listing files with their headers (the channel files only
// with channels). False (with a message) when one cannot be created.
bool open_link_files(rivula::Model& m);

// The set-up: READ_MODFLOW_FILE, ALLOCATE_MODFLOW_VARIABLES, READ_GRIDCONVERSION.
bool INIT_MODFLOW_LINK(rivula::Model& m, int element_count);
bool READ_MODFLOW_FILE(rivula::Model& m);
void ALLOCATE_MODFLOW_VARIABLES(rivula::Model& m, int element_count);
bool READ_GRIDCONVERSION(rivula::Model& m, int element_count);

// The conversion file's name: the name file's name followed by ".GEN".
std::string conversion_file_name(const rivula::Model& m);

// The volumes of one exchange: the channel elements' infiltration since the
// last exchange, then the floodplain cells' with the channel volumes folded in.
void COMPUTE_INFILTRATED_VOLUME_CHAN(rivula::Model& m);
void COMPUTE_INFILTRATED_VOLUME_FP(rivula::Model& m);

// At the run end: closes the link's listings, removing those that recorded no
// volume.
void close_link_files(rivula::Model& m);

}  // namespace rivula::groundwater
