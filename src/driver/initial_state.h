// The initial state of a run: unit-dependent thresholds, the clock and the
// three time-step values, the first values of counters, flags and totals, the
// per-cell tables that start at zero or at a copy of another table, the
// start-of-run records of the report files, the cell surface areas with the
// gutter set-up, and the outflow-node check with its data-error exit.
//
// The pieces that work on tables alone (the outflow-node check, the surface-area
// pass, the gutter sides, the stage-storage adjustment) take views of those
// tables, so they can be tested on a small grid built in code. A table a view
// does not hold (a null pointer) belongs to a component the run does not have.
#pragma once

#include <span>
#include <string>

#include "common/table.h"
#include "platform/ui/ui.h"

namespace rivula {
struct Model;
class CheckFile;
namespace records {
class RecordFile;
}
}  // namespace rivula

namespace rivula::driver {

class Hooks;

// The whole set-up, after the start-up and before the time loop. False when it
// ended in the data-error exit (INPUT_STATUS 1).
bool initial_state(Model& m, ui::Ui& ui, Hooks& hooks);

// The unit-dependent thresholds of the driver state and the unit constants.
void set_unit_thresholds(Model& m);

// The inflow hydrograph tables of "BASE.OUT": every floodplain inflow node,
// then (with channels) every channel inflow node, each under its header.
void write_inflow_tables(const Model& m, records::RecordFile& base);

// ---------------------------------------------------------------- outflow nodes

struct OutflowCheckView {
    std::span<const int> node_cells;        // OUTFLOW_NODE_CELL, nodes 1..n
    const Table2<int>* NEIGHBOR = nullptr;
    Table<double>* CELL_ELEV = nullptr;
    Table<int>* OVR_OUTFLOW_NODE = nullptr;
    const Table<int>* OVR_STAGE_NODE = nullptr;   // null: no time-stage cells
    const Table<double>* OVR_MANNING_N = nullptr;
    bool metric = false;
    int ICHANNEL = 0;
    int chan_elements = 0;                        // CHAN_ELEMENT_COUNT
    // Channel tables (null while channels are not in the model).
    const Table<int>* CHAN_ELEMENT_OF_CELL = nullptr;
    const Table<int>* CHAN_OUTFLOW_FLAG = nullptr;    // by channel element
    const Table<int>* CHAN_INTERIOR_CELL = nullptr;
    const Table<int>* CHAN_RIGHT_BANK_CELL = nullptr; // by channel element
    const Table<int>* CHAN_LEFT_OF_RIGHT = nullptr;
    const Table<int>* CHAN_RIGHT_OF_LEFT = nullptr;
};

enum class OutflowCheck {
    ok,                   // nothing to report
    nodes_without_feed,   // INPUT_STATUS 100: reported, the run goes on
    channel_into_node,    // INPUT_STATUS 1: the data-error exit follows
};

// The outflow-node check: re-marks channel outflow cells, reports a channel
// running into an outflow node (fatal) and outflow nodes without a feeding
// neighbour (once a header, then one line per node), and lowers every outflow
// cell that stands at or above its lowest feeding neighbour. Messages go to
// `check` ("ERROR.CHK").
OutflowCheck check_outflow_nodes(const OutflowCheckView& v, CheckFile& check);

// ---------------------------------------------------------------- gutter cells

// Gutter-side set-up of gutter cell c with gutter direction g (1..8; any other
// direction does nothing): the three gutter-side flags, the flag a pair of
// gutter neighbours names, the curb raise of the neighbours along the gutter
// and the side widths limited to the gutter width.
struct GutterView {
    const Table2<int>* NEIGHBOR = nullptr;
    const Table<int>* MULTCHN_FLAG = nullptr;      // 2 = gutter cell
    Table2<int>* GUTTER_SIDE_IFACE = nullptr;      // (cell, dir) 1 = side on the gutter side
    Table<double>* CELL_ELEV = nullptr;
    Table2<double>* OVR_FLOW_WIDTH_DIR = nullptr;
    double bankfull_depth = 0.0;                   // MULTCHN_BANKFULL_DEPTH of the cell (curb height)
    double gutter_width = 0.0;                     // MULTCHN_WIDTH of the cell
};
void gutter_side_setup(GutterView& v, int c, int g);

// ---------------------------------------------------------------- surface areas

// The tables of the surface-area pass. Null tables belong to components the
// model does not hold; their steps do nothing.
struct SurfaceAreaView {
    int GRID_ELEMENT_COUNT = 0;
    float CELL_SIZE = 0.0f;
    float HYDRAULIC_DEPTH_MIN = 0.0f;
    bool metric = false;
    int ICHANNEL = 0;
    int MULTCHN_SWITCH = 0;
    int STREET_SWITCH = 0;
    int INFIL = 0;
    int INFMETHOD = 0;
    int STORAGE_SWITCH = 0;
    int HYDSTR_SWITCH = 0;
    int chan_elements = 0;

    Table<double>* CELL_TOL = nullptr;
    Table<double>* OVR_SURFACE_AREA = nullptr;
    const Table<double>* OVR_FREE_AREA_FRACTION = nullptr;
    const Table<double>* OVR_MANNING_N = nullptr;
    Table<int>* OVR_STORAGE_CELL = nullptr;
    const Table2<int>* NEIGHBOR = nullptr;
    Table<double>* CELL_ELEV = nullptr;
    Table2<double>* OVR_FLOW_WIDTH_DIR = nullptr;
    // multiple channels and gutters
    Table<int>* MULTCHN_FLAG = nullptr;
    const Table<double>* MULTCHN_WIDTH = nullptr;
    Table<double>* MULTCHN_SURFACE_AREA = nullptr;
    const Table<double>* MULTCHN_BANKFULL_DEPTH = nullptr;
    Table<double>* MULTCHN_VOLUME_CHANGE = nullptr;
    Table<double>* MULTCHN_DEPTH = nullptr;
    const Table<int>* GUTTER_DIRECTION = nullptr;
    Table2<int>* GUTTER_SIDE_IFACE = nullptr;
    // infiltration
    Table<double>* INFIL_AREA = nullptr;
    const Table<double>* INFIL_PERVIOUS_FRACTION = nullptr;
    // streets and channels
    const Table<int>* STR_ELEMENT_OF_CELL = nullptr;
    const Table<double>* STR_SURFACE_AREA = nullptr;   // by street element
    const Table<int>* CHAN_ELEMENT_OF_CELL = nullptr;
    const Table<double>* CHAN_SURFACE_AREA = nullptr;  // by channel element
    const Table<float>* CHAN_LENGTH = nullptr;         // by channel element (single precision)
    const Table<int>* CHAN_LEFT_BANK_CELL = nullptr;   // by channel element
    const Table<int>* CHAN_BANK_CELL_FLAG = nullptr;
    // structure nodes (cells)
    std::span<const int> structure_nodes;

    // results of the pass
    double AVULSION_AREA_LEFT = 0.0;
    double AVULSION_AREA_FRACTION = 0.0;
    float bank_width_sum = 0.0f;
    float bank_width_count = 0.0f;
};

// The pass over all cells with its table rows and warnings in "SURFAREA.OUT"
// (`out`; null writes nothing), then the inundation-area header.
void surface_area_pass(SurfaceAreaView& v, records::RecordFile* out);
// The table header of "SURFAREA.OUT".
void surface_area_header(const SurfaceAreaView& v, records::RecordFile* out);

// ---------------------------------------------------------------- stage-storage cells

struct StorageView {
    int ARF_SWITCH = 0;
    int ICHANNEL = 0;
    int STREET_SWITCH = 0;
    int MULTCHN_SWITCH = 0;
    Table<int>* OVR_STORAGE_CELL = nullptr;
    const Table<int>* OVR_STORAGE_TABLE = nullptr;
    const Table<int>* STORAGE_TABLE_ROWS = nullptr;     // rows of each table
    Table2<double>* STORAGE_TABLE_VOLUME = nullptr;     // (table, row)
    Table<double>* OVR_STORAGE_MIN_VOLUME = nullptr;
    Table<double>* OVR_STORAGE_VOLUME = nullptr;
    const Table<double>* CELL_TOL = nullptr;
    const Table<double>* OVR_SURFACE_AREA = nullptr;
    const Table<double>* OVR_FREE_AREA_FRACTION = nullptr;
    const Table<int>* CHAN_ELEMENT_OF_CELL = nullptr;
    const Table<int>* STR_ELEMENT_OF_CELL = nullptr;
    const Table<int>* MULTCHN_FLAG = nullptr;
};

// The start-up's adjustment of stage-storage cells to the area reduction and
// to channels, streets and multiple channels in them.
void adjust_storage_cells(StorageView& v);

}  // namespace rivula::driver
