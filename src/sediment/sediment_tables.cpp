#include "sediment/sediment_tables.h"

#include "common/table_sizing.h"
#include "model/model.h"

namespace rivula::sediment {

void size_sediment_tables(Model& m) {
    const std::size_t n = cell_count(m.grid.GRID_ELEMENT_COUNT);
    const ControlState& c = m.control;
    SedimentState& sed = m.sediment;
    const bool sediment_or_mud = c.MUD == 1 || c.ISED == 1;
    size_if(sediment_or_mud, sed.OVR_CV, n);
    size_if(sediment_or_mud, sed.MAX_CONC, n);
    size_if(sediment_or_mud, sed.OVR_SED_VOLUME, n);
    size_if(sediment_or_mud, sed.OVR_SED_VOL_CUM, n);
    size_if(sediment_or_mud, sed.OVR_OUTFLOW_SED_Q, n);
    size_if(sediment_or_mud, sed.OVR_SED_Q_DIR, n, 8);

    const bool mudflow = c.MUD == 1;
    size_if(mudflow, sed.OVR_MUD_CV, n);
    size_if(mudflow, sed.OVR_MUD_WATER_VOLUME, n);
    size_if(mudflow, sed.OVR_MUD_SED_CLEARED, n);

    const bool sediment = c.ISED == 1;
    size_if(sediment, sed.OVR_SED_BED_CHANGE, n);
    size_if(sediment, sed.CELL_ELEV_INITIAL, n);
    size_if(sediment, sed.OVR_SED_MAX_DEPOSIT, n);
    size_if(sediment, sed.OVR_SED_MAX_SCOUR, n);
    size_if(sediment, sed.OVR_RIGID_BED, n);
    size_if(sediment, sed.OVR_SED_BANK_CELL, n);
}

void start_sediment_run(Model& m) {
    if (m.control.ISED != 1) return;
    SedimentState& sed = m.sediment;
    // The run's sediment totals and the MPM-Woo count start at zero.
    sed.SED_INFLOW_VOLUME = 0.0;
    sed.SED_OUTFLOW_VOLUME = 0.0;
    sed.SED_WOO_WARNING_COUNT = 0;
    sed.OVR_SED_BED_CHANGE.fill(0.0);
    sed.OVR_SED_MAX_DEPOSIT.fill(0.0);
    sed.OVR_SED_MAX_SCOUR.fill(0.0);
    sed.CELL_ELEV_INITIAL = m.grid.CELL_ELEV;
}

void zero_step_tables(Model& m) {
    if (m.control.MUD == 1 || m.control.ISED == 1) m.sediment.OVR_SED_VOL_CUM.fill(0.0);
    if (m.control.ISED == 1) m.sediment.OVR_SED_VOL_FRAC_CUM.fill(0.0);
}

}  // namespace rivula::sediment
