// The levee overtopping records and reports.
//
// At each output interval the levee elements chosen for it (a negative grid
// element in "LEVEE.DAT") add one record to the scratch file "LEVOVERTOP.TMP"
// (unit 159: grid element, time, the element's overtopping discharge and the
// discharges through its eight sides, N to NW; positive into the element).
// At the end of the run "LEVOVERTOPMAX.OUT" lists the largest overtopping
// discharge of every levee element with its time, and "LEVOVERTOP.OUT" the
// overtopping hydrograph of each chosen element with a line for its peak. The
// scratch file is read once and its records taken element by element.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::levee {

// The levee part of the interval records (LEVEE_SWITCH 1).
void levee_records(Model& m);

// The levee reports of the end of the run (LEVEE_SWITCH 1).
void levee_reports(Model& m);

}  // namespace rivula::levee
