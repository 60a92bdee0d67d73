// The hydrograph reports of the floodplain cross sections, written at the end
// of the run from the scratch files that the cross-section accounting appended
// at every output interval.
//
// CROSSQ: "CROSSQ.OUT", for every cell of every section the discharge across
// the section at that cell at every output interval ("CROSSQ.TMP"). The
// scratch file is read once, as far as the record bound of the run reaches,
// and its records are grouped by cell: a cell lists its records in file order,
// under every section that names it.
// HYCROSS: "HYCROSS.OUT", for every section its maximum discharge, the volume
// that crossed it and the table of interval means ("HYCROSS.TMP"); with
// streets also "HYSTREET.OUT" for the sections with street cells
// ("HYSTREET.TMP").
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr int CROSSQ_OUT_UNIT = 79;
inline constexpr int HYCROSS_OUT_UNIT = 96;
inline constexpr int HYSTREET_OUT_UNIT = 123;

void CROSSQ(Model& m);
void HYCROSS(Model& m);

}  // namespace rivula::output
