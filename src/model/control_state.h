// Control and tolerance values of the project ("CONT.DAT", "TOLER.DAT").
#pragma once

namespace rivula {

struct ControlState {
    int LGPLOT = 0;   // display mode
    int IBACKUP = 0;  // backup switch: 1 echo copies and restart snapshots
};

}  // namespace rivula
