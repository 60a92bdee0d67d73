// The floodplain reports of a sediment-transport run (ISED 1).
//
// "SEDCONSERV.OUT", one line per output interval (its heading is written at
// start-up): the sediment supplied so far, the sediment carried into the beds
// of the floodplain cells (outflow nodes left out), the channel and street
// sediment volumes, the outflow, and the conservation total = inflow - storage
// - outflow; every volume porosity-adjusted (x 1 / (1 - porosity), taken in
// single precision). The outflow counts the channel, floodplain and street
// outflow. The ratio |total| / adjusted inflow is computed while the inflow
// exceeds 0.01; otherwise the last computed ratio is written again (0 before
// the first).
//   ( 5X F8.2 9X F15.2 3X F15.2 5X F15.2 2X F15.2 1X F15.2 4X F15.2 10X F12.6 )
//
// "SEDTRAN.OUT", the floodplain line: at the end of an output interval, in the
// cell pass, the capacities of the report element when it is a floodplain
// element with a roughness above 0; afterwards the capacities start again from 0.
//
// "FPSEDSIZE.OUT" (size fractions on), the floodplain half of the bed-material
// size reports, written in the closing sediment block: a heading, then for
// every cell that became wetter than its tolerance its initial and final
// share of each size fraction. The channel half ("CHANSEDSIZE.OUT") is a
// report of its own.
#pragma once

#include <span>

namespace rivula {
struct Model;
}

namespace rivula::records {
class RecordFile;
}

namespace rivula::output {

inline constexpr int SEDCONSERV_UNIT = 77;
inline constexpr int SEDTRAN_UNIT = 88;
inline constexpr int FPSEDSIZE_UNIT = 139;
inline constexpr int CHANSEDSIZE_UNIT = 140;

// The "SEDCONSERV.OUT" line of the output interval.
void sediment_conservation_line(Model& m);

// The floodplain "SEDTRAN.OUT" line, when `cell` is the floodplain report element.
void floodplain_sediment_line(Model& m, int cell);

// "FPSEDSIZE.OUT".
void floodplain_sediment_size_report(Model& m);

// The rows of one element in a bed-material size report (the floodplain's and
// the channels'): the first size class with the element number after an empty
// line, each further class below it; per class its diameter (mm) and its
// initial and final share.
//   ( / 6X I7 10X F8.3 10X F8.3 2X F8.3 ), then ( 23X F8.3 10X F8.3 2X F8.3 )
void sediment_size_rows(records::RecordFile& out, long element, std::span<const float> diameter,
                        std::span<const float> initial, std::span<const float> final_share);

}  // namespace rivula::output
