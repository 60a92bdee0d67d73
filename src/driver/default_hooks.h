// The hooks of a real run: the routines of the subsystems that are built.
//
// Hooks not overridden here are those of subsystems still to come (their base
// behaviour in hooks.h). Binding a new subsystem means overriding its hook here.
#pragma once

#include "driver/hooks.h"

namespace rivula::driver {

class DefaultHooks : public Hooks {
public:
    int INPUTD(Model& m, std::string& message) override;
    bool read_control_record_1(Model& m, std::string& message) override;
    void GRIDGEO(Model& m) override;
    void OVR_PRISFLOW(Model& m) override;
    // The floodplain's sources and sinks (rain, inflow hydrographs and
    // withdrawals, evaporation, infiltration, outflow and time-stage nodes),
    // its routing with them, and the volume balance.
    void initial_state_components(Model& m) override;
    void RAIN(Model& m) override;
    void INFLOW(Model& m) override;
    void EVAPORATION(Model& m) override;
    void OVRLAND(Model& m) override;
    void cumulative_volumes(Model& m, bool floodplain_applied) override;
    void mudflow_update(Model& m) override;
    void OUTFLOW_NODE_DEPTH(Model& m) override;
    void outflow_node_maxima(Model& m) override;
    void depth_duration(Model& m) override;
    void moving_storm(Model& m) override;
    void volume_handover(Model& m) override;
    void VOLUME(Model& m) override;
    void inundated_areas(Model& m) override;
    void MAXVALU(Model& m) override;
    void interval_report(Model& m, ui::Ui& ui) override;
    void preprocessor_marker(Model& m) override;
    void continue_decision(Model& m, ui::Ui& ui) override;
    bool restart_reader(Model& m) override;
    void TTIME_TEP(Model& m) override;
    void preprocessor_end(Model& m, ui::Ui& ui) override;
    void preprocessor_cleanup(Model& m) override;
    // Floodplain cross sections and stage-storage cells.
    int FPXSEC_COUNT(const Model& m) const override;
    int STORAGE_SWITCH(const Model& m) const override;
    void stage_storage_adjustment(Model& m) override;
    void CROSS1(Model& m) override;
    // The end-of-run reports and the run summary.
    void OUTPUT(Model& m) override;
    void SUMMARYBOX(Model& m) override;
};

}  // namespace rivula::driver
