// The sediment-transport and mudflow records of the restart snapshot
// (common/snapshot_records.h).
//
// In "VOLUMEBINARY.OUT":
//   sediment volumes   the run's supplied volume, its outflow (channel,
//                      floodplain and street outflow as one total; a continued
//                      run counts its own floodplain and street outflow from
//                      0 on top of it) and the starting bed-layer volume of the
//                      floodplain (f64 each)                     ISED 1
//                      (after the mudflow volumes, before the channel exchange)
//   after the last record of the file:
//   debris basin       DEBRIS_BASIN_VOLUME, DEBRIS_BASIN_SED_VOLUME (f64)
//                                                          DEBRIS_BASIN_SWITCH 1
//   mudflow sediment   MUD_SED_INFLOW_VOLUME, MUD_SED_OUTFLOW_VOLUME,
//                      MUD_SED_DEPOSITED_VOLUME (f64)            MUD 1
//   network outflow    MUD_SED_CHAN_OUTFLOW_VOLUME,
//                      MUD_SED_STREET_OUTFLOW_VOLUME (f64)  MUD 1 with channels or streets
//   cell sediment      OVR_SED_VOLUME (f64), one record per cell: the sediment
//                      the cell's mixture carries                MUD 1
//   channel sediment   CHAN_SED_VOLUME (f64), one record per channel element
//                                                          MUD 1 with channels
//   street sediment    STR_SED_VOLUME (f64), one record per street element
//                                                          MUD 1 with streets
//
// "SEDBINARY.OUT" (ISED 1), three sections one after the other:
//   each cell          OVR_SED_VOLUME (f64), OVR_RIGID_BED (i32),
//                      OVR_SED_MAX_SCOUR, OVR_SED_MAX_DEPOSIT,
//                      OVR_SED_BED_CHANGE (f64)
//     then each size fraction k of the cell (size fractions on):
//                      OVR_SED_EXCH_FRACTION_VOLUME (f64), OVR_SED_PERCENT_FINER (f32)
//   each channel element: the channel sediment section (ICHANNEL 1), which
//                      joins with the channel sediment transport
//   each street element (STREET_SWITCH 1): STR_SED_VOLUME (f64)
//     then each size fraction k of the element (size fractions on):
//                      STR_SED_EXCH_FRACTION_VOLUME (f64), STR_SED_PERCENT_FINER (f32)
//
// The bed elevation itself travels in "FPLAINBINARY.OUT". After a continued
// run has read the snapshot, each cell's exchange-layer volume is the sum of
// its restored fraction volumes (sediment_restored).
#pragma once

#include "common/snapshot_records.h"

namespace rivula {
struct Model;
}

namespace rivula::sediment {

inline constexpr const char* SEDBINARY_FILE = "SEDBINARY.OUT";

// True when the project's snapshot holds "SEDBINARY.OUT" (ISED 1).
bool snapshot_has_sediment_file(const Model& m);

// The sediment volumes of "VOLUMEBINARY.OUT" (ISED 1).
bool snapshot_sediment_volume_records(Model& m, SnapshotRecords& io);

// The records after the last record of "VOLUMEBINARY.OUT": the debris basin,
// the sediment account of a mudflow run and the sediment its cells carry.
bool snapshot_basin_and_mudflow_records(Model& m, SnapshotRecords& io);

// The records of "SEDBINARY.OUT", in file order.
bool snapshot_sediment_records(Model& m, SnapshotRecords& io);

// After a continued run has read its snapshot: each cell's exchange-layer
// volume from its restored fraction volumes (size fractions on).
void sediment_restored(Model& m);

}  // namespace rivula::sediment
