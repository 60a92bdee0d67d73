/*
 * Writes three sediment reports from the model state: a volume balance, the transport capacities
 * of one floodplain element, and the bed size fractions of the cells that got wet. The balance
 * sums the stored sediment over the grid, scales it with one porosity factor and keeps its ratio
 * in the model for later lines. The capacity line also changes the model, since it clears the
 * capacities after reporting them. The size report only reads the model and leaves its rows to a
 * function that takes plain spans, so other reports can share it.
 */
#include "output/sediment_reports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "common/record_values.h"
#include "common/table.h"
#include "model/model.h"
#include "platform/records/records.h"
#include "sediment/sedtran_report.h"

namespace rivula::output {

namespace {

using records::Layout;
using records::Value;
using record_values::I;

constexpr float SEDCONSERV_MIN_INFLOW = 0.01f;  // ft3 or m3: below it no ratio is formed

// 1 / (1 - porosity) in single precision; 1 when no solid bed is left.
double sedconserv_porosity_factor(double porosity) {
    // A porosity of 0.4 gives 1 / 0.6, about 1.6667, rounded to float before it is widened again.
    // At 1 or above the formula would divide by zero or turn negative, hence the fallback.
    return porosity < 1.0 ? static_cast<double>(static_cast<float>(1.0 / (1.0 - porosity))) : 1.0;
}

struct SedconservStorage {
    double floodplain = 0.0;
    double channel = 0.0;
    double street = 0.0;
};

// The sediment held on the grid, summed in cell order (the same for any thread count).
SedconservStorage sedconserv_storage(const Model& m) {
    SedconservStorage s;
    const auto& node = m.floodplain.OVR_OUTFLOW_NODE;
    const bool channels = m.control.ICHANNEL == 1;
    const bool streets = m.control.STREET_SWITCH == 1;
    for (long c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        // Cells with a nonzero outflow node entry are left out of the floodplain sum only; their
        // channel and street elements still count below.
        if (value_or_zero(node, c) == 0) s.floodplain += value_or_zero(m.sediment.OVR_SED_VOLUME, c);
        if (channels) {
            const int e = value_or_zero(m.channel.CHAN_ELEMENT_OF_CELL, c);
            // Element numbers start at 1, so 0 marks a cell without a channel element. Streets
            // follow the same rule.
            if (e > 0) s.channel += value_or_zero(m.channel.CHAN_SED_VOLUME, e);
        }
        if (streets) {
            const int t = value_or_zero(m.street.STR_ELEMENT_OF_CELL, c);
            if (t > 0) s.street += value_or_zero(m.street.STR_SED_VOLUME, t);
        }
    }
    return s;
}

}  // namespace

// Does nothing unless ISED is 1 and the report file is present; in those cases the stored ratio
// stays unchanged too.
void sediment_conservation_line(Model& m) {
    if (m.control.ISED != 1) return;
    records::RecordFile* out = m.files.file(SEDCONSERV_UNIT);
    if (out == nullptr) return;
    SedimentState& sed = m.sediment;
    const SedconservStorage held = sedconserv_storage(m);
    const double B = sedconserv_porosity_factor(sed.SED_POROSITY);
    const double outflow = sed.SED_OUTFLOW_VOLUME + sed.SED_OUTFLOW_FP_VOLUME + sed.SED_OUTFLOW_STREET_VOLUME;
    const double inflow = sed.SED_INFLOW_VOLUME;
    // The total keeps its sign: it is negative when more sediment is stored or gone than came in.
    // With inflow 100, storage 60, outflow 30 and porosity 0.4 it is 10 x 1.6667 = 16.67, and the
    // ratio is 16.67 / 166.67 = 0.1.
    const double total = (inflow - (held.street + held.channel + held.floodplain + outflow)) * B;
    // Both sides porosity-adjusted: the share of the adjusted inflow.
    if (inflow > static_cast<double>(SEDCONSERV_MIN_INFLOW)) sed.SED_CONSERV_RATIO = std::fabs(total) / (inflow * B);
    static const Layout line("( 5X F8.2 9X F15.2 3X F15.2 5X F15.2 2X F15.2 1X F15.2 4X F15.2 10X F12.6 )");
    out->write(line, {Value(m.clock.TIME), Value(inflow * B), Value(held.floodplain * B), Value(held.channel * B),
                      Value(held.street * B), Value(outflow * B), Value(total), Value(sed.SED_CONSERV_RATIO)});
}

void floodplain_sediment_line(Model& m, int cell) {
    SedimentState& s = m.sediment;
    // The caller may pass each cell in turn; only the report element gets past this test, and only
    // when it is not a channel element.
    if (m.control.ISED != 1 || s.SED_REPORT_IN_CHANNEL != 0 || s.SED_REPORT_ELEMENT < 1 || cell != s.SED_REPORT_ELEMENT)
        return;
    // Written as a negated comparison so that a NaN roughness is turned away as well. This return,
    // like the one above, leaves the capacities as they are.
    if (!(value_or_zero(m.floodplain.OVR_MANNING_N, cell) > 0.0)) return;
    // the capacities of equations 1 to 11, in the order of the report's columns
    const std::array<float*, sediment::SED_EQUATION_COUNT> caps = {
        &s.SED_CAP_ZELLER_FULLERTON, &s.SED_CAP_YANG,       &s.SED_CAP_ENGLUND_HANSEN,
        &s.SED_CAP_ACKERS_WHITE,     &s.SED_CAP_LAURSEN,    &s.SED_CAP_TOFFALETI,
        &s.SED_CAP_MPM_WOO,          &s.SED_CAP_MPM_SMART,  &s.SED_CAP_KARIM_KENNEDY,
        &s.SED_CAP_PARKER_KLINGEMAN_MCLEAN,                 &s.SED_CAP_VAN_RIJN};
    // The pointers fix the column order and later serve to clear the same fields, so a new
    // equation needs one entry in the list and a matching SED_EQUATION_COUNT.
    std::array<float, sediment::SED_EQUATION_COUNT> totals{};
    for (std::size_t k = 0; k < caps.size(); ++k) totals[k] = *caps[k];
    if (records::RecordFile* out = m.files.file(SEDTRAN_UNIT)) {
        out->write(sediment::sedtran_row(m.units.metric(), m.clock.TIME, totals));
    }
    // Runs even when the report file is absent, so the capacities do not carry over into the next
    // interval.
    for (float* cap : caps) *cap = 0.0f;
}

void sediment_size_rows(records::RecordFile& out, long element, std::span<const float> diameter,
                        std::span<const float> initial, std::span<const float> final_share) {
    static const Layout first("( / 6X I7 10X F8.3 10X F8.3 2X F8.3 )");
    // The 23 blanks stand for 6X, I7 and 10X of the first row, which keeps the diameters in one
    // column.
    static const Layout further("( 23X F8.3 10X F8.3 2X F8.3 )");
    // The shortest span sets the number of rows; if one is empty, nothing is written for the
    // element.
    const std::size_t K = std::min({diameter.size(), initial.size(), final_share.size()});
    for (std::size_t k = 0; k < K; ++k) {
        const Value d(diameter[k]);
        const Value i(initial[k]);
        const Value f(final_share[k]);
        if (k == 0) {
            out.write(first, {I(element), d, i, f});
        } else {
            out.write(further, {d, i, f});
        }
    }
}

void floodplain_sediment_size_report(Model& m) {
    records::RecordFile* out = m.files.file(FPSEDSIZE_UNIT);
    if (out == nullptr) return;
    const SedimentState& s = m.sediment;
    static const Layout heading(
        "( 1X 'FLOODPLAIN ELEMENT BED MATERIAL SIZE FRACTION DISTRIBUTION' / / 5X 'GRID ELEMENT' 2X "
        "'SEDIMENT DIAMETER (MM)' 3X 'PERCENT FINER' / 43X 'INITIAL' 4X 'FINAL' )");
    out->write(heading, {});
    // Clamping keeps the count within the slots of the diameter array and turns a negative count
    // into 0.
    const auto K = static_cast<std::size_t>(std::clamp(s.SED_FRACTION_COUNT, 0, SED_FRACTION_SLOTS));
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    for (const Table2<float>* t : {&s.OVR_SED_PERCENT_FINER, &s.OVR_SED_PERCENT_FINER_INIT}) {
        // Tables too small for the cells or classes end the report here, with its heading already
        // written. Past this point the row spans can be cut to K.
        if (K < 1 || t->rows() < cells || t->cols() < K) return;
    }
    const std::span<const float> diameter(s.SED_FRACTION_DIAMETER.data(), K);
    for (long c = 1; c <= m.grid.GRID_ELEMENT_COUNT; ++c) {
        // A cell whose largest depth only equals its tolerance is skipped, as is one where either
        // value is NaN.
        if (!(value_or_zero(m.output.MAX_DEPTH, c) > value_or_zero(m.floodplain.CELL_TOL, c))) continue;
        sediment_size_rows(*out, c, diameter, s.OVR_SED_PERCENT_FINER_INIT.row(c).first(K),
                           s.OVR_SED_PERCENT_FINER.row(c).first(K));
    }
}

}  // namespace rivula::output
