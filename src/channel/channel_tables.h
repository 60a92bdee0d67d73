// The life of the channel and street tables (streets and multiple channels
// live with the channels): sized once the control file is read, with the
// bank-pool and step-decrease tables in every run and the per-cell channel and
// street tables when their switch is on. The channel, street and
// multiple-channel routing, their initial state, step zeroing and snapshot
// records join this folder with the components.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::channel {

// The per-cell channel tables: bank pools and step decreases in every run,
// the element and bank tables with ICHANNEL 1.
void size_channel_tables(Model& m);

// The per-cell street tables: step decreases and street interface elevations
// in every run, STR_ELEMENT_OF_CELL with STREET_SWITCH 1.
void size_street_tables(Model& m);

}  // namespace rivula::channel
