// The whole state of one run.
//
// Every table of the model lives here, in one state struct per subsystem.
// Routines take the Model (orchestration code) or the parts of it they touch
// (kernels). Two Models can live side by side: nothing is global.
#pragma once

#include "common/clock.h"
#include "common/units.h"
#include "model/control_state.h"
#include "model/grid_state.h"
#include "model/floodplain_state.h"
#include "model/output_state.h"
#include "model/display_state.h"
#include "model/channel_state.h"
#include "model/multichannel_state.h"
#include "model/street_state.h"
#include "model/structure_state.h"
#include "model/levee_state.h"
#include "model/sediment_state.h"
#include "model/infil_state.h"
#include "model/rain_state.h"
#include "model/evap_state.h"
#include "model/inflow_state.h"
#include "model/outflow_state.h"
#include "model/groundwater_state.h"
#include "model/stormdrain_state.h"
#include "model/input_state.h"
#include "model/driver_state.h"
#include "model/balance_state.h"
#include "model/result_files_state.h"
#include "model/fpxsec_state.h"
#include "model/storage_state.h"
#include "model/reservoir_state.h"
#include "model/report_state.h"
#include "model/bridge_state.h"
#include "platform/records/records.h"

namespace rivula {

struct Model {
    records::UnitTable files;  // open files of the run by unit number
    Clock clock;
    UnitSystem units;
    ControlState control;
    GridState grid;
    FloodplainState floodplain;
    OutputState output;
    DisplayState display;
    ChannelState channel;
    StreetState street;
    MultichannelState multchn;  // multiple channels
    StructureState structures;
    LeveeState levee;
    SedimentState sediment;
    InfilState infil;
    RainState rain;
    EvapState evap;
    InflowState inflow;
    OutflowState outflow;
    GroundwaterState groundwater;
    StormDrainState stormdrain;  // storm-drain exchange totals
    InputState input;  // reader status, "ERROR.CHK" and the debug log
    DriverState driver;  // time step and its control, run counters, driver totals
    BalanceState balance;  // totals of the volume balance
    ResultFilesState results;  // time-dependent cell list, HDF5 result files, pre-processor snapshots
    FpxsecState fpxsec;  // floodplain cross sections
    StorageState storage;  // stage-storage tables of cells
    ReservoirFillState reservoir;  // reservoir fill of the reader
    ReportState report;  // values of the end-of-run report read after it (run summary)
    BridgeState bridge;  // bridge definitions, sections, coefficient tables
};

}  // namespace rivula
