// The element set-up of the channel reader: after each element record the
// channel surface, the cells the channel occupies, the floodplain surface left
// beside it, the bank and cell elevations, the flow areas and volumes at bank
// full and at the shallow reference depth; after the segment pass the
// end-of-network checks, the revised ground file, the sediment bed slopes and
// the initial channel water.
#pragma once

#include "common/check_file.h"

namespace rivula {
struct Model;
}

namespace rivula::channel {

inline constexpr int CHANNEL_CHK_UNIT = 56;     // "CHANNEL.CHK"
inline constexpr int CHANBANKEL_CHK_UNIT = 86;  // "CHANBANKEL.CHK"
inline constexpr int FPREV_UNIT = 26;           // "FPREV.NEW"

// Sets up element k in grid element c. Returns true when a repeated element
// ends the reader at once (outside the check mode).
bool setup_element(Model& m, int k, int c);

// Bank, bed and cell elevations of element k in grid element c, with the
// lines of "CHANBANKEL.CHK".
void bank_elevations(Model& m, int k, int c);
// "FPREV.NEW": every cell with its ground elevation after the channel set-up.
void write_revised_ground(Model& m);

// The extension elements standing higher or lower than their channel element
// ("CHANNEL.CHK"), and the count of element records taken by the segment pass.
void higher_floodplain_list(Model& m);
void element_count_check(Model& m);

// Segment numbers, segment bed slopes and the bed slope to the next element (ISED 1).
void sediment_bed_slopes(Model& m);

// Depths and volumes of the channel water at the start of the run, with the
// water-surface records of "CHAN.DAT"; CHAN_INITIAL_VOLUME is their sum.
void initial_channel_water(Model& m);

}  // namespace rivula::channel
