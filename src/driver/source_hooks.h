// The driver hooks of the floodplain's sources and sinks and of the volume
// balance: rain, inflow hydrographs and withdrawals, evaporation, the
// floodplain routing with its rain, withdrawals, outflow nodes, losses and
// time-stage cells, the accepted-step bookkeeping and VOLUME.
//
// SourceSinkHooks<Base> overrides those hooks of Base (Hooks, or DefaultHooks
// for a project read from its files) and leaves every other hook to Base.
#pragma once

#include "driver/hooks.h"
#include "driver/step_bookkeeping.h"
#include "driver/time_loop.h"
#include "driver/volume_balance.h"
#include "floodplain/evaporation.h"
#include "floodplain/floodplain.h"
#include "floodplain/inflow.h"
#include "floodplain/outflow_nodes.h"
#include "floodplain/rainfall.h"
#include "floodplain/sources.h"
#include "model/model.h"

namespace rivula::driver {

template <class Base>
class SourceSinkHooks : public Base {
public:
    void initial_state_components(Model& m) override {
        Base::initial_state_components(m);
        prepare_floodplain_sources(m);
    }
    void RAIN(Model& m) override { rivula::RAIN(m); }
    void INFLOW(Model& m) override { rivula::INFLOW(m); }
    void EVAPORATION(Model& m) override {
        const EvapClock e = evaporation_clock(m.evap.EVAP_START_HOUR, m.evap.EVAP_START_DAY, m.clock.TIME);
        m.evap.EVAP_DAY = e.day;
        m.evap.EVAP_HOUR = e.hour;
        m.evap.EVAP_STEP_DEPTH = 0.0;
        rivula::EVAPORATION(m);
    }
    void OVRLAND(Model& m) override { rivula::OVRLAND(m, source_sink_hooks(m)); }
    void cumulative_volumes(Model& m, bool floodplain_applied) override {
        rivula::cumulative_volumes(m, floodplain_applied);
    }
    void mudflow_update(Model& m) override { rivula::mudflow_update(m); }
    void OUTFLOW_NODE_DEPTH(Model& m) override { rivula::OUTFLOW_NODE_DEPTH(m); }
    void outflow_node_maxima(Model& m) override { rivula::outflow_node_maxima(m); }
    void depth_duration(Model& m) override { rivula::depth_duration(m); }
    void moving_storm(Model& m) override { rivula::moving_storm(m); }
    void volume_handover(Model& m) override { rivula::volume_handover(m); }
    void VOLUME(Model& m) override { rivula::VOLUME(m); }
    void inundated_areas(Model& m) override { rivula::inundated_areas(m); }
};

}  // namespace rivula::driver
