// HYCHAN: the channel hydrograph report.
#include "output/hychan.h"

#include <algorithm>
#include <span>
#include <vector>

#include "common/record_values.h"
#include "model/model.h"
#include "output/channel_interval.h"
#include "output/end_of_run.h"

namespace rivula::output {

namespace {

using records::Item;
using records::Layout;
using records::RecordFile;
using records::Value;
using record_values::I;

// Turns scratch records stored interval by interval into a report printed element by element,
// which is why all values are held in memory first. The row bound is worked out first, since it
// sizes the table and limits both the reading and the printing. The maxima fill the block
// headings, the intervals fill the table from row 2, and row 1 is derived from row 2. The number
// of complete intervals then sets the time limit at which each block ends.
constexpr int HYCHAN_COLUMNS = 13;    // values of a water record after its two integers
constexpr int HYCHAN_MUD_COLUMNS = 6; // values of a mudflow record after its two integers
constexpr int HYCHAN_EXTRA_ROWS = 10;

const Layout& hychan_title_layout() {
    static const Layout l("( / / 10X 'OUTFLOW HYDROGRAPHS FOR SELECTED CHANNEL ELEMENTS' )");
    return l;
}

// The metric switch changes only the unit labels; no value is converted. The layouts without mud
// take five values and those with mud seven, in the order HYCHAN passes them.
const Layout& hychan_header_layout(bool metric, bool mud) {
    static const Layout english(
        "( / / 5X 'CHANNEL HYDROGRAPH FOR ELEMENT NO: ' I7 / / 5X 'MAXIMUM DISCHARGE (CFS) = ' F10.2 2X 'AT TIME = ' F8.2"
        " / 5X 'MAXIMUM STAGE = ' 10X F10.2 2X 'AT TIME = ' F8.2 / / 7X 'TIME' 6X 'ELEV.' 5X 'THALWEG DEPTH' 2X"
        " 'VELOCITY' 4X 'DISCHARGE' 3X 'FROUDE NO.' 3X 'FLOW AREA' 4X 'WETTED PERIMETER' 2X 'HYDRAULIC RADIUS' 2X"
        " 'TOP WIDTH' 3X 'WIDTH/DEPTH' 2X 'ENERGY SLOPE' 2X 'BED SHEAR STRESS' 2X 'SURFACE AREA' / 6X '(HRS)' 6X"
        " '(FT)' 11X '(FT)' 8X '(FPS)' 8X '(CFS)' 18X '(FT^2)' 14X '(FT)' 13X '(FT)' 10X '(FT)' 36X '(LB/FT^2)' 8X"
        " '(FT^2)' / )");
    static const Layout si(
        "( / / 5X 'CHANNEL HYDROGRAPH FOR ELEMENT NO: ' I7 / / 5X 'MAXIMUM DISCHARGE (CMS) = ' F10.2 2X 'AT TIME = ' F8.2"
        " / 5X 'MAXIMUM STAGE = ' 10X F10.2 2X 'AT TIME = ' F8.2 / / 7X 'TIME' 6X 'ELEV.' 5X 'THALWEG DEPTH' 2X"
        " 'VELOCITY' 4X 'DISCHARGE' 3X 'FROUDE NO.' 3X 'FLOW AREA' 4X 'WETTED PERIMETER' 2X 'HYDRAULIC RADIUS' 2X"
        " 'TOP WIDTH' 3X 'WIDTH/DEPTH' 2X 'ENERGY SLOPE' 2X 'BED SHEAR STRESS' 2X 'SURFACE AREA' / 6X '(HRS)' 6X"
        " '(M)' 12X '(M)' 9X '(MPS)' 8X '(CMS)' 19X '(M^2)' 15X '(M)' 14X '(M)' 11X '(M)' 41X '(Pa)' 10X '(M^2)' / )");
    static const Layout english_mud(
        "( / / 5X 'CHANNEL HYDROGRAPH FOR ELEMENT NO: ' I7 / 5X 'MAXIMUM DISCHARGE (CFS) = ' 5X F10.2 2X 'AT TIME = '"
        " F8.2 / 5X 'MAXIMUM STAGE = ' 10X F10.2 2X 'AT TIME = ' F8.2 / 5X 'MAXIMUM SEDIMENT CONCENTRATION = ' F8.2 2X"
        " 'AT TIME = ' F8.2 / / 7X 'TIME' 6X 'ELEV.' 5X 'THALWEG DEPTH' 2X 'VELOCITY' 4X 'DISCHARGE' 3X 'FROUDE NO.'"
        " 3X 'CONC' / 6X '(HRS)' 6X '(FT)' 11X '(FT)' 8X '(FPS)' 8X '(CFS)' 15X '(BY VOL)' / )");
    static const Layout si_mud(
        "( / / 5X 'CHANNEL HYDROGRAPH FOR ELEMENT NO: ' I7 / 5X 'MAXIMUM DISCHARGE (CMS) = ' 5X F10.2 2X 'AT TIME = '"
        " F8.2 / 5X 'MAXIMUM STAGE = ' 10X F10.2 2X 'AT TIME = ' F8.2 / 5X 'MAXIMUM SEDIMENT CONCENTRATION = ' F8.2 2X"
        " 'AT TIME = ' F8.2 / / 7X 'TIME' 6X 'ELEV.' 5X 'THALWEG DEPTH' 2X 'VELOCITY' 4X 'DISCHARGE' 3X 'FROUDE NO.'"
        " 3X 'CONC' / 6X '(HRS)' 6X '(M)' 12X '(M)' 9X '(MPS)' 8X '(CMS)' 15X '(BY VOL)' / )");
    if (mud) return metric ? si_mud : english_mud;
    return metric ? si : english;
}

// Each layout takes the time plus the columns of the table: 1 + 13 = 14 fields for water and 1 + 6
// = 7 for mudflow. A change to a column count must be made here too.
const Layout& hychan_row_layout(bool mud) {
    static const Layout water(
        "( 4X F7.2 5X F7.2 5X F8.2 5X F8.2 3X F10.2 2X F8.2 1X F12.2 10X F8.2 9X F8.2 6X F8.2 5X F8.2 6X F9.6 5X F12.5"
        " 2X F12.2 )");
    static const Layout mudflow("( 4X F7.2 5X F7.2 5X F8.2 5X F8.2 3X F10.2 2X F8.2 5X F6.2 )");
    return mud ? mudflow : water;
}

// The maxima of one element as "CHMAX2.TMP" holds them.
struct ElementMaxima {
    // Zero marks a pair that was not read, and HYCHAN prints no block for it.
    int element = 0;
    float q = 0.0f, q_time = 0.0f;
    float stage = 0.0f, stage_time = 0.0f;
    float conc = 0.0f, conc_time = 0.0f;
};

// The interval values: one single-precision table per column, (NT + 10) rows
// by element, row-major by element (element j's rows are contiguous).
class HydrographTable {
public:
    // The factors are widened before they are multiplied, so a large product does not overflow
    // int. The zero fill matters: a row that is never read prints as zeros.
    HydrographTable(int elements, int rows, int columns)
        : rows_(rows), columns_(columns),
          values_(static_cast<std::size_t>(elements) * static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
                  0.0f) {}
    // Both numbers count from 1 and are not checked. With 12 rows and 13 columns, row 3 of element
    // 2 starts at ((1 * 12) + 2) * 13 = 182.
    std::span<float> row(int element, int r) {
        const std::size_t at = ((static_cast<std::size_t>(element - 1) * static_cast<std::size_t>(rows_)) +
                                static_cast<std::size_t>(r - 1)) * static_cast<std::size_t>(columns_);
        return std::span<float>(values_).subspan(at, static_cast<std::size_t>(columns_));
    }

private:
    int rows_;
    int columns_;
    std::vector<float> values_;
};

// The 0.1 keeps a quotient just under a whole number from losing a row: 19.99999 still counts as
// 20 and gives 22. An output interval that is not positive gives 2.
int hychan_row_bound(const Model& m) {
    const double until = m.driver.MIN_TIMESTEP_COUNT == MIN_TIMESTEP_EARLY_END ? m.clock.TIME : m.clock.SIMUL;
    const float r = m.clock.OUTPUT_INTERVAL > 0.0 ? static_cast<float>(until / m.clock.OUTPUT_INTERVAL) : 0.0f;
    return static_cast<int>(r + 0.1f) + 2;
}

// The maxima pairs; a pair missing from the file leaves zeros.
std::vector<ElementMaxima> hychan_read_maxima(RecordFile* in, int count, bool mud) {
    std::vector<ElementMaxima> maxima(static_cast<std::size_t>(count));
    if (in == nullptr) return maxima;
    in->rewind();
    for (ElementMaxima& x : maxima) {
        // The first record of a pair also carries the concentration and its time in mudflow
        // projects, so the mud switch must match the run that wrote the file.
        const bool first = mud ? in->read({x.element, x.q, x.q_time, x.conc, x.conc_time}).ok()
                               : in->read({x.element, x.q, x.q_time}).ok();
        if (!first || !in->read({x.stage, x.stage_time}).ok()) {
            // Clears a pair read only in part, so its element number goes back to 0. Reading stops
            // here, and the elements after it keep their zeros.
            x = ElementMaxima{};
            break;
        }
    }
    return maxima;
}

// Complete intervals into rows 2.. of the table; returns their number.
int hychan_read_intervals(RecordFile* in, HydrographTable& table, int count, int nt, int columns) {
    if (in == nullptr) return 0;
    in->rewind();
    int complete = 0;
    std::vector<float> values(static_cast<std::size_t>(columns));
    // Row 1 is left for the starting row, so at most nt - 1 intervals are read.
    for (int k = 2; k <= nt; ++k) {
        for (int j = 1; j <= count; ++j) {
            int lead = 0;
            int cell = 0;
            // The two leading integers are read only to get past them; a record belongs to element
            // j by its position. When a read fails, rows already copied for that interval stay in
            // the table, but the returned count leaves the interval out.
            if (!in->read({lead, cell, Item(std::span<float>(values))}).ok()) return complete;
            std::copy(values.begin(), values.end(), table.row(j, k).begin());
        }
        ++complete;
    }
    return complete;
}

}  // namespace

void HYCHAN(Model& m) {
    const ChannelState& ch = m.channel;
    const int count = ch.CHAN_ELEMENT_COUNT;
    if (count <= 0) return;
    const bool mud = m.control.MUD == 1;
    const bool metric = m.units.metric();
    const int columns = mud ? HYCHAN_MUD_COLUMNS : HYCHAN_COLUMNS;
    bool opened = false;
    RecordFile* out = open_report_file(m, HYCHAN_OUT_UNIT, "HYCHAN.OUT", opened);
    if (out == nullptr) return;

    // The row bound and the scratch files read back.
    const int nt = hychan_row_bound(m);
    HydrographTable table(count, nt + HYCHAN_EXTRA_ROWS, columns);
    const std::vector<ElementMaxima> maxima = hychan_read_maxima(report_file(m, UNIT_CHMAX2), count, mud);
    const int n = nt >= 2 ? hychan_read_intervals(report_file(m, HYCHAN_TMP_UNIT), table, count, nt, columns) : 0;

    // The starting row: the bed of the first interval (zeros when none was read).
    if (n > 0) {
        // Only the first column is set, as water surface minus depth: 102.5 - 2.5 gives a bed of
        // 100.0. The other columns keep their zeros.
        for (int j = 1; j <= count; ++j) {
            const std::span<const float> first = table.row(j, 2);
            table.row(j, 1)[0] = first[0] - first[1];
        }
    }

    // The row time limit, moved to the time the run started.
    const float interval = static_cast<float>(m.clock.OUTPUT_INTERVAL);
    float sum = 0.0f;
    // Added up step by step and rounded to single precision each time, as the row time t is below,
    // so that both gather rounding error in a similar way.
    for (int i = 0; i < n; ++i) sum = static_cast<float>(static_cast<double>(sum) + m.clock.OUTPUT_INTERVAL);
    const float start = ch.HYCHAN_START_TIME;
    // A tenth of an interval is added so that rounding does not drop the last row. With 3
    // intervals of 0.5 from time 0 the limit is 1.55: rows at 0, 0.5, 1.0 and 1.5 are printed, and
    // 2.0 ends the block.
    const float limit = static_cast<float>(static_cast<double>(interval / 10.0f + sum) + static_cast<double>(start));

    // The title, then a block per element.
    out->write(hychan_title_layout(), {});
    for (int j = 1; j <= count; ++j) {
        const ElementMaxima& x = maxima[static_cast<std::size_t>(j - 1)];
        if (x.element == 0) continue;
        if (mud) {
            out->write(hychan_header_layout(metric, true), {I(x.element), Value(x.q), Value(x.q_time), Value(x.stage),
                                                     Value(x.stage_time), Value(x.conc), Value(x.conc_time)});
        } else {
            out->write(hychan_header_layout(metric, false),
                       {I(x.element), Value(x.q), Value(x.q_time), Value(x.stage), Value(x.stage_time)});
        }
        float t = start;
        std::vector<Value> row;
        // The test comes after the write, so the starting row is printed even when no interval was
        // read. The second condition stops the block at row nt.
        for (int i = 1;; ++i) {
            // Resets the row to the time alone, so that the values of the previous row do not pile
            // up in front of the new ones.
            row.assign(1, Value(t));
            for (const float v : table.row(j, i)) row.emplace_back(v);
            out->write(hychan_row_layout(mud), std::span<const Value>(row));
            t = static_cast<float>(static_cast<double>(t) + m.clock.OUTPUT_INTERVAL);
            if (t >= limit || i + 1 > nt) break;
        }
    }
    out->flush();
}

}  // namespace rivula::output
