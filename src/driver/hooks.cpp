// What a run does while a subsystem is not built: nothing, or no elements.
#include "driver/hooks.h"

#include <algorithm>

#include "model/model.h"

namespace rivula::driver {

int Hooks::INPUTD(Model&, std::string&) { return -1; }
bool Hooks::read_control_record_1(Model&, std::string&) { return true; }
void Hooks::GRIDGEO(Model&) {}
void Hooks::OVR_PRISFLOW(Model&) {}
void Hooks::WINDOW(Model&) {}
void Hooks::WINHYD(Model&) {}
void Hooks::close_hydrograph_window(Model&) {}
void Hooks::preprocessor_marker(Model&) {}
void Hooks::continue_decision(Model&, ui::Ui&) {}
void Hooks::preprocessor_window_close(Model&) {}
void Hooks::stage_storage_adjustment(Model&) {}
bool Hooks::restart_reader(Model&) { return true; }

// The project reader refuses the components that are not built (with a data
// error naming them); a test or a reduced build may name one here.
std::string Hooks::unsupported_component(const Model&) { return {}; }

int Hooks::CHAN_ELEMENT_COUNT(const Model&) const { return 0; }
int Hooks::INFLOW_FP_NODE_COUNT(const Model& m) const { return m.inflow.INFLOW_FP_NODE_COUNT; }
int Hooks::OUTFLOW_NODE_COUNT(const Model& m) const { return m.outflow.OUTFLOW_NODE_COUNT; }
int Hooks::STAGE_BC_COUNT(const Model& m) const { return m.outflow.STAGE_BC_COUNT; }
int Hooks::FPXSEC_COUNT(const Model&) const { return 0; }
int Hooks::HYDSTR_COUNT(const Model&) const { return 0; }
int Hooks::STORAGE_SWITCH(const Model&) const { return 0; }
int Hooks::RESERVOIR_SWITCH(const Model& m) const { return m.inflow.RESERVOIR_SWITCH; }

void Hooks::initial_state_components(Model&) {}
std::span<const int> Hooks::outflow_node_cells(const Model& m) const {
    const auto& cells = m.outflow.OUTFLOW_NODE_CELL;
    const std::size_t n = static_cast<std::size_t>(std::max(0, m.outflow.OUTFLOW_NODE_COUNT));
    return cells.span().first(std::min(n, cells.size()));
}

void Hooks::zero_step_tables(Model&) {}
void Hooks::RAIN(Model&) {}
void Hooks::INFLOW(Model&) {}
void Hooks::EVAPORATION(Model&) {}
void Hooks::CHAN(Model&) {}
void Hooks::STREET(Model&) {}
void Hooks::OVRLAND(Model&) {}

void Hooks::ZOOMCONT(Model&) {}
void Hooks::close_zoom_window(Model&) {}
void Hooks::DEPPLT(Model&) {}
void Hooks::ZOOMIT(Model&) {}
void Hooks::HYDPLOT(Model&) {}

void Hooks::structure_handover(Model&) {}
void Hooks::cumulative_volumes(Model&, bool) {}
void Hooks::CHANUPDATE(Model&) {}
void Hooks::INTER(Model&, int) {}
void Hooks::mudflow_update(Model&) {}
void Hooks::CHANSTAGEUPDATE(Model&) {}
void Hooks::OUTFLOW_NODE_DEPTH(Model&) {}
void Hooks::LEVEE_DAM_FAILURE(Model&) {}
void Hooks::MAXVALU(Model&) {}
void Hooks::outflow_node_maxima(Model&) {}
void Hooks::depth_duration(Model&) {}
void Hooks::moving_storm(Model&) {}
void Hooks::TTIME_TEP(Model&) {}
void Hooks::volume_handover(Model&) {}
void Hooks::long_culvert_volumes(Model&) {}
void Hooks::SWMM_STARTIF(Model&) {}
void Hooks::CHAN_FLOW_DEPTH_UPDATE(Model&) {}
void Hooks::VOLUME(Model&) {}
void Hooks::channel_balance(Model&) {}
void Hooks::CROSS1(Model&) {}
void Hooks::inundated_areas(Model&) {}

void Hooks::interval_report(Model&, ui::Ui&) {}

void Hooks::SWMM_FINAL(Model&) {}
void Hooks::OUTPUT(Model&) {}
void Hooks::structure_report(Model&) {}
void Hooks::SUMMARYBOX(Model&) {}
void Hooks::preprocessor_end(Model&, ui::Ui&) {}
void Hooks::preprocessor_cleanup(Model&) {}

}  // namespace rivula::driver
