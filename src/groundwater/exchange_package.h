// The surface-exchange package: the groundwater model's recharge package with
// a fourth option, in the slot of name-file type "RCH". Options 1 to 3 read the
// recharge input as the standard package does; option 4 reads nothing after the
// option record and takes all recharge from the surface model. In every option
// the formulate stage adds, for each recharge cell, the surface volume waiting
// for that cell as a rate over the groundwater step.
//
// The package also writes the two per-step exchange grids of the coupling (the
// infiltration volumes handed over and the return flow, which nothing fills)
// in its output stage, after the model's budget table: the coupling refuses a
// name file without an "RCH" file, so the grids are written for every step.
#pragma once

#include <span>
#include <vector>

#include "platform/groundwater_model/groundwater_model.h"

namespace rivula::groundwater {

// What the package shares with the surface side of the link; the spans point
// into the coupling state, which outlives the groundwater model.
struct ExchangeLink {
    std::span<float> MODFLOW_EXCH_VOLUME;        // per surface element: volume waiting, emptied when taken
    std::span<float> MODFLOW_STEP_INFIL_VOLUME;  // per surface element: written to the grid and cleared
    std::span<float> MODFLOW_STEP_RETURN_FLOW;   // per surface element: written to the grid and cleared
    std::span<const int> MODFLOW_CELL_FIRST;     // per groundwater cell (row by row): first entry of its elements
    std::span<const int> MODFLOW_CELL_ELEMENT;   // surface elements grouped by groundwater cell
    float MODFLOW_UNITS_PER_HOUR = 0.0f;         // groundwater time units per hour
    float DELT_HOURS = 0.0f;                     // length of the current groundwater step, hours
    records::RecordFile* infiltration_grid = nullptr;  // "RIVULA MODFLOW INFILTRATION.OUT"
    records::RecordFile* return_grid = nullptr;        // "MODFLOW RIVULA RECHARGE.OUT"
    bool package_created = false;                // the name file listed an "RCH" file
};

class ExchangePackage : public Package {
public:
    explicit ExchangePackage(ExchangeLink& link) : link_(link) {}

    void allocate_read(Model& m, InputFile& in) override;  // GWF2RIVULA7AR
    void read_period(Model& m, InputFile& in, int kper) override;  // GWF2RIVULA7RP
    void advance(Model& m) override;                        // a new step starts from the stress-period recharge
    void formulate(Model& m, Coefficients& coef) override;  // GWF2RIVULA7FM
    void budget(Model& m) override;                         // GWF2RIVULA7BD
    void output(Model& m) override;                         // the two exchange grids of the step
    void release(Model& m) override;                        // GWF2RIVULA7DA

    int NRCHOP = 0;
    int IRCHCB = 0;
    int NPRCH = 0;
    std::vector<float> RECH;  // stress-period recharge, volumetric rate (L3/T), ncol x nrow
    std::vector<int> IRCH;    // recharge layer of each column

    // The layer (1-based) that takes the recharge of column (col, row), 0 for none.
    int recharge_layer(Model& m, int col, int row) const;
    // The rate added to each column from the surface volumes in this step.
    const std::vector<float>& surface_rate() const { return surface_rate_; }

private:
    void write_grids(Model& m);

    ExchangeLink& link_;
    std::vector<float> surface_rate_;  // ncol x nrow
    std::vector<float> cbc_;           // ncol x nrow x nlay budget buffer
    std::vector<float> cbc_layer_;     // ncol x nrow values at the IRCH layers
    std::vector<double> read_buffer_;
};

}  // namespace rivula::groundwater
