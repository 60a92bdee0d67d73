// The levee reader: "LEVEE.DAT" (unit 57) with its echo "LEVEE.BAC" (unit 58,
// IBACKUP 1), then the levee checks.
//
// The file holds a first record (crest raise, failure switch), the levee block
// (an L record per levee element, a D record per levee side with its crest)
// and, for prescribed failure (switch 1), F records naming a levee element (a
// negative number: every levee side) each followed by W records with the
// failure data of one direction. Tags are upper-case letters.
//
// Bad data are data errors in "ERROR.CHK" naming the file, the line and the
// value: elements outside the grid, directions outside 1 to 8, a D record
// before any L record, L records after the levee block, F elements that are no
// levee element, lower-case tags of the file's records. A record cut short or
// a value that cannot be read is a read error naming the file and line.
// The breach erosion model (switch 2) is refused as not supported yet.
#pragma once

#include "common/check_file.h"

namespace rivula {
struct Model;
}

namespace rivula::levee {

// Reads the file, sizes and fills the levee tables (Model::levee) and runs the
// checks; leaves INPUT_STATUS by the checks' rules (99, 1 or 26 by LGPLOT).
Flow LEVREAD(Model& m);

// The checks after reading: the per-grid state is cleared, then low crests
// ("LOW_LEVEE_CREST_ELEVATIONS.OUT"), opposite levees (the later side is
// removed), prescribed failure elevations below the ground (raised), ground at
// or above a crest, ground differences across a prescribed-failure levee.
void check_levees(Model& m);

}  // namespace rivula::levee
