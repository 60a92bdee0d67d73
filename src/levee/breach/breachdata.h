// The data file of the erosion breach model, "BREACH.DAT" (unit 250, opened by
// the levee reader), with its echo "BREACH.BAC" (unit 260, IBACKUP 1).
//
// Records: B1 (transport equation, width-to-depth ratio, weir coefficient,
// failure duration), optional global records G1 to G4 (embankment, core,
// shell, grass and surface layer) that apply to every levee side that can
// fail, breach locations (B2: grid element and direction) each with its own D1
// to D4 records, and fragility curves (F records: code, abscissa, height).
//
// Bad data are data errors in "ERROR.CHK" naming the file, the line and the
// value: an empty file, a record cut short or not numeric (read errors), a
// location that is no levee side, a porosity outside [0, 1), a unit weight
// not above 0, a fragility curve whose abscissae do not ascend.
#pragma once

#include "common/check_file.h"

namespace rivula {
struct Model;
}

namespace rivula::levee::breach {

inline constexpr int BREACH_DAT_UNIT = 250;
inline constexpr int BREACH_BAC_UNIT = 260;

// Reads the file into the breach tables (Model::levee.breach), which it sizes.
Flow BREACHDATA(Model& m);

}  // namespace rivula::levee::breach
