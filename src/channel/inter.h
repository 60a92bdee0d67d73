// Exchange between the conveyances and the floodplain after an accepted step.
// INTER mode 0 exchanges every channel element with its floodplain cells: the
// water a channel holds above its banks spills onto the cells beside it, water
// standing on those cells above the channel's surface returns to it. The
// position rules are shared with the street exchange (exchange_positions.h).
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::channel {

inline constexpr int EXCHANGE_CHANNELS = 0;
inline constexpr int EXCHANGE_STREETS = 1;
inline constexpr int OVERBANK_UNIT = 87;  // "OVERBANK.OUT"

// Exchange of the channel network (mode EXCHANGE_CHANNELS) once per accepted
// step; other modes belong to their own conveyance and do nothing here.
void INTER(Model& m, int mode);

// The channel-floodplain exchange of channel element e (one element of the
// mode-0 pass; elements that exchange nothing return at once).
void exchange_channel_element(Model& m, int e);

}  // namespace rivula::channel
