// Channel lines of the output interval.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::output {

inline constexpr int CHVOLUME_UNIT = 66;  // "CHVOLUME.OUT"

// One line of "CHVOLUME.OUT": the channel balance terms of the run so far in
// balance units (acre-ft or m3) and the channel balance error. Nothing after a
// coupled groundwater model finished early (IMODFLOW 2).
void channel_volume_line(Model& m);

}  // namespace rivula::output
