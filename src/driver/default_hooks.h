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
    void OVRLAND(Model& m) override;
    void MAXVALU(Model& m) override;
    void interval_report(Model& m, ui::Ui& ui) override;
    void preprocessor_marker(Model& m) override;
    void continue_decision(Model& m, ui::Ui& ui) override;
    bool restart_reader(Model& m) override;
    void TTIME_TEP(Model& m) override;
    void preprocessor_end(Model& m, ui::Ui& ui) override;
    void preprocessor_cleanup(Model& m) override;
};

}  // namespace rivula::driver
