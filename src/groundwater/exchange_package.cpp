// The surface-exchange package: option record, stress-period recharge, the
// surface volumes turned into recharge, the budget and the exchange grids.
#include "groundwater/exchange_package.h"

#include <cstdio>
#include <string>

namespace rivula::groundwater {

namespace {

constexpr const char* BUDGET_TEXT = "        RECHARGE";  // 16 characters, as the cell-by-cell records carry it
constexpr const char* BUDGET_LABEL = "RECHARGE";

// The value is passed as a long, so the format must hold exactly one conversion of the ld kind. A
// result longer than 127 characters is cut.
std::string fmt_int(const char* f, long v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Integers of an item in free form or in fields of 10 columns.
long item_integer(Model& m, InputFile& in, const std::string& rec, Words& words, int field, const char* what) {
    // In free form the field number is ignored and each call takes the next word, so items must be
    // asked for in record order. In fixed form field 0 is columns 1 to 10 and field 1 is columns
    // 11 to 20.
    return m.free_format() ? words.integer(what) : field_integer(in, rec, 1 + 10 * field, 10, what);
}

// The layout is built on the first call and then reused for each row of both exchange grids.
const records::Layout& grid_row_layout() {
    static const records::Layout layout("( 2I10 F12.2 )");
    return layout;
}

}  // namespace

// Setting package_created tells the driver that the name file listed this package; the driver
// refuses to go on when it is still false after the model's initialisation.
void ExchangePackage::allocate_read(Model& m, InputFile& in) {
    link_.package_created = true;
    Listing& out = m.listing();
    out.blank();
    out.line(" RCH -- RECHARGE PACKAGE, VERSION 7, 5/2/2005 INPUT READ FROM " + in.name());

    // Comments, then an optional parameter record.
    std::string rec = in.next_data("NRCHOP and IRCHCB", &out);
    // This reader only looks for the word PARAMETER. If it is absent, the record already is the
    // option record, and the second reader below starts again at its first word.
    Words first(in, rec);
    if (!first.done() && first.upper_word("first word") == "PARAMETER") {
        NPRCH = int(first.integer("NPRCH"));
        out.line(fmt_int(" %ld Named Parameters", NPRCH));
        rec = in.next_data("NRCHOP and IRCHCB", &out);
    } else {
        NPRCH = 0;
        out.line(" No named parameters");
    }

    Words words(in, rec);
    NRCHOP = int(item_integer(m, in, rec, words, 0, "NRCHOP"));
    IRCHCB = int(item_integer(m, in, rec, words, 1, "IRCHCB"));
    if (NRCHOP < 1 || NRCHOP > 4) {
        out.line(fmt_int(" ILLEGAL RECHARGE OPTION CODE (NRCHOP = %5ld) -- SIMULATION ABORTING", NRCHOP));
        in.error("NRCHOP " + std::to_string(NRCHOP) + " is outside 1 to 4");
    }
    if (NRCHOP == 1) out.line(" OPTION 1 -- RECHARGE TO TOP LAYER");
    if (NRCHOP == 2) out.line(" OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH VERTICAL COLUMN");
    if (NRCHOP == 3) out.line(" OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN EACH VERTICAL COLUMN");
    if (IRCHCB > 0) out.line(fmt_int(" CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT %4ld", IRCHCB));

    // The cast comes first so that the product is formed in the wider type. The zeros in RECH
    // matter for option 4, whose read_period returns at once and leaves them as they are.
    const std::size_t nrc = std::size_t(m.ncol()) * m.nrow();
    RECH.assign(nrc, 0.0f);
    IRCH.assign(nrc, 1);
    surface_rate_.assign(nrc, 0.0f);
    cbc_.assign(m.cell_count(), 0.0f);
    cbc_layer_.assign(nrc, 0.0f);
    read_buffer_.assign(nrc, 0.0);

    // Option 4 takes all recharge from the surface model: its parameter count is
    // read and ignored.
    if (NRCHOP != 4) {
        out.blank();
        out.blank();
        out.line(fmt_int("%5ld Recharge parameters", NPRCH));
        if (NPRCH > 0)
            in.error("recharge parameters (PARAMETER " + std::to_string(NPRCH) +
                     ") are not supported; give the recharge as arrays, or use option 4");
    }
}

void ExchangePackage::read_period(Model& m, InputFile& in, int kper) {
    if (NRCHOP == 4) return;  // nothing is read: the stress-period recharge stays zero
    Listing& out = m.listing();
    const std::string rec = in.next_data(NRCHOP == 2 ? "INRECH and INIRCH" : "INRECH", nullptr);
    Words words(in, rec);
    const long inrech = item_integer(m, in, rec, words, 0, "INRECH");
    // Without option 2 the value is 0, so the test for a negative INIRCH below cannot fire.
    const long inirch = NRCHOP == 2 ? item_integer(m, in, rec, words, 1, "INIRCH") : 0;
    if (kper == 1 && inrech < 0)
        in.error("INRECH " + std::to_string(inrech) + " in the first stress period: there is no recharge to reuse");
    if (kper == 1 && inirch < 0)
        in.error("INIRCH " + std::to_string(inirch) + " in the first stress period: there is no layer index to reuse");

    const int ncol = m.ncol(), nrow = m.nrow();
    if (inrech < 0) {
        out.blank();
        out.line(" REUSING RECH FROM LAST STRESS PERIOD");
    } else {
        read_real_array(m.arrays(in), "                RECHARGE", nrow, ncol, read_buffer_);
        // The flux becomes a volumetric rate over the cell area.
#pragma omp parallel for schedule(static)
        for (int row = 1; row <= nrow; ++row)
            for (int col = 1; col <= ncol; ++col) {
                const std::size_t i = std::size_t(row - 1) * ncol + (col - 1);
                // A flux of 0.002 on a cell of 100 by 50 gives a rate of 10. The area is applied
                // only to freshly read values; a reused RECH already holds rates and must not be
                // multiplied again.
                RECH[i] = float(read_buffer_[i]) * float(m.delr(col) * m.delc(row));
            }
    }
    if (NRCHOP != 2) return;
    if (inirch < 0) {
        out.blank();
        out.line(" REUSING IRCH FROM LAST STRESS PERIOD");
        return;
    }
    read_int_array(m.arrays(in), "    RECHARGE LAYER INDEX", nrow, ncol, IRCH);
    for (int row = 1; row <= nrow; ++row)
        for (int col = 1; col <= ncol; ++col) {
            const int k = IRCH[std::size_t(row - 1) * ncol + (col - 1)];
            if (k >= 1 && k <= m.nlay()) continue;
            char buf[128];
            std::snprintf(buf, sizeof buf, " INVALID LAYER NUMBER IN IRCH FOR COLUMN%4d  ROW%4d  :%4d", col, row, k);
            out.blank();
            out.line(buf);
            in.error("the recharge layer " + std::to_string(k) + " of column " + std::to_string(col) + ", row " +
                     std::to_string(row) + " is outside 1 to " + std::to_string(m.nlay()));
        }
}

// Formulate and budget both call this, which makes the rate booked land in the layer that received
// it. Options 3 and 4 share the default branch: with IBOUND 0, 0, 1 from the top the result is 3,
// and with 0, -1, 1 it is 0.
int ExchangePackage::recharge_layer(Model& m, int col, int row) const {
    const std::vector<int>& ib = m.ibound();
    switch (NRCHOP) {
        case 1:
            return ib[m.cell(col, row, 1)] > 0 ? 1 : 0;
        case 2: {
            const int k = IRCH[std::size_t(row - 1) * m.ncol() + (col - 1)];
            if (k < 1 || k > m.nlay()) return 0;
            return ib[m.cell(col, row, k)] > 0 ? k : 0;
        }
        default:
            for (int k = 1; k <= m.nlay(); ++k) {
                const int b = ib[m.cell(col, row, k)];
                if (b < 0) return 0;  // a constant head ends the search
                if (b > 0) return k;
            }
            return 0;
    }
}

// Clearing must happen once per step and before the first formulate call. Formulate adds to these
// rates, and budget reads them after the solution.
void ExchangePackage::advance(Model&) {
    // The surface rate belongs to its own step.
    std::fill(surface_rate_.begin(), surface_rate_.end(), 0.0f);
}

// Volumes wait per surface element and leave here as a rate on one groundwater cell. Since the
// taken rate is kept in surface_rate_, repeated calls within a step apply the same recharge
// although the volumes are gone.
void ExchangePackage::formulate(Model& m, Coefficients& coef) {
    const float d = link_.DELT_HOURS * link_.MODFLOW_UNITS_PER_HOUR;  // step length in groundwater time units
    const int ncol = m.ncol(), nrow = m.nrow();
    // The index needs one entry more than there are cells, because the entry after a cell marks
    // the end of its elements. With any other size the map is not used and only RECH is applied.
    const bool mapped = link_.MODFLOW_CELL_FIRST.size() == std::size_t(ncol) * nrow + 1;
    for (int row = 1; row <= nrow; ++row)
        for (int col = 1; col <= ncol; ++col) {
            const int k = recharge_layer(m, col, row);
            if (k == 0) continue;  // the volumes of a column without a recharge cell wait
            const std::size_t i = std::size_t(row - 1) * ncol + (col - 1);
            // The first iteration of the step takes the waiting volumes; later
            // iterations find them at 0 and apply the same recharge.
            if (mapped && d > 0.0f) {
                for (int e = link_.MODFLOW_CELL_FIRST[i]; e < link_.MODFLOW_CELL_FIRST[i + 1]; ++e) {
                    float& v = link_.MODFLOW_EXCH_VOLUME[std::size_t(link_.MODFLOW_CELL_ELEMENT[e] - 1)];
                    if (v <= 0.0f) continue;
                    // With days as the time unit, a step of 12 hours gives d = 12 / 24 = 0.5, and
                    // a waiting volume of 500 becomes a rate of 1000 per day. Several elements of
                    // one cell add up.
                    surface_rate_[i] += v / d;
                    v = 0.0f;
                }
            }
            const float applied = RECH[i] + surface_rate_[i];
            // A known inflow moves to the right-hand side of the flow equation with its sign
            // reversed, hence the subtraction.
            coef.rhs[m.cell(col, row, k)] -= double(applied);
        }
}

void ExchangePackage::budget(Model& m) {
    const int ncol = m.ncol(), nrow = m.nrow(), nlay = m.nlay();
    double ratin = 0.0, ratout = 0.0;
    for (int lay = 1; lay <= nlay; ++lay) {
#pragma omp parallel for schedule(static)
        for (int row = 1; row <= nrow; ++row)
            std::fill_n(cbc_.begin() + std::ptrdiff_t(m.cell(1, row, lay)), ncol, 0.0f);
    }
    const int save = IRCHCB > 0 ? m.icbcfl() : 0;
    for (int row = 1; row <= nrow; ++row)
        for (int col = 1; col <= ncol; ++col) {
            const std::size_t i = std::size_t(row - 1) * ncol + (col - 1);
            const int k = recharge_layer(m, col, row);
            // Options 3 and 4 find their layer by search, so the result is stored for the
            // layer-wise save below. A column without a recharge cell gets layer 1 together with a
            // rate of 0.
            if (NRCHOP >= 3) IRCH[i] = k > 0 ? k : 1;
            cbc_layer_[i] = 0.0f;
            if (k == 0) continue;
            const float q = RECH[i] + surface_rate_[i];
            cbc_[m.cell(col, row, k)] = q;
            cbc_layer_[i] = q;
            // Both totals are kept positive: a rate of -3 adds 3 to ratout and leaves ratin alone.
            if (q >= 0.0f)
                ratin += q;
            else
                ratout -= q;
        }
    if (save == 1) m.save_budget_full(IRCHCB, BUDGET_TEXT, cbc_);
    if (save == 2) m.save_budget_layer(IRCHCB, BUDGET_TEXT, cbc_layer_, IRCH, NRCHOP == 1);
    // The totals are summed in double precision and rounded to single before they are booked.
    m.book(BUDGET_LABEL, double(float(ratin)), double(float(ratout)));
}

void ExchangePackage::output(Model& m) { write_grids(m); }

// The element amounts of the ending step are summed per groundwater cell, and a cell without
// elements prints zeros.
void ExchangePackage::write_grids(Model& m) {
    const int ncol = m.ncol(), nrow = m.nrow();
    records::RecordFile* infil = link_.infiltration_grid;
    records::RecordFile* ret = link_.return_grid;
    const std::string dashes = "  " + std::string(77, '-');
    if (infil) {
        static const records::Layout head(
            R"~(( "RIVULA INFILTRATION IN LAYER 1 AT END OF TIME STEP" I5 " IN STRESS PERIOD " I4 ))~");
        infil->write(head, {(long long)m.kstp(), (long long)m.kper()});
        infil->write(dashes);
        infil->write("      COL       ROW       INFILTRATION");
    }
    if (ret) {
        static const records::Layout head(
            R"~(( "RIVULA MODFLOW RECHARGE IN LAYER 1 AT END OF TIME STEP" I12 " IN STRESS PERIOD " I4 ))~");
        ret->write(head, {(long long)m.kstp(), (long long)m.kper()});
        ret->write(dashes);
        ret->write("      COL       ROW       RETURN FLOW");
    }
    const bool mapped = link_.MODFLOW_CELL_FIRST.size() == std::size_t(ncol) * nrow + 1;
    for (int row = 1; row <= nrow; ++row)
        for (int col = 1; col <= ncol; ++col) {
            const std::size_t i = std::size_t(row - 1) * ncol + (col - 1);
            float v = 0.0f, r = 0.0f;
            if (mapped)
                for (int e = link_.MODFLOW_CELL_FIRST[i]; e < link_.MODFLOW_CELL_FIRST[i + 1]; ++e) {
                    const std::size_t n = std::size_t(link_.MODFLOW_CELL_ELEMENT[e] - 1);
                    v += link_.MODFLOW_STEP_INFIL_VOLUME[n];
                    r += link_.MODFLOW_STEP_RETURN_FLOW[n];
                }
            if (infil) infil->write(grid_row_layout(), {(long long)col, (long long)row, v});
            if (ret) ret->write(grid_row_layout(), {(long long)col, (long long)row, r});
        }
    // The clearing does not depend on the grid files being open. Without it the next step's grids
    // would contain this step's amounts again.
    std::fill(link_.MODFLOW_STEP_INFIL_VOLUME.begin(), link_.MODFLOW_STEP_INFIL_VOLUME.end(), 0.0f);
    std::fill(link_.MODFLOW_STEP_RETURN_FLOW.begin(), link_.MODFLOW_STEP_RETURN_FLOW.end(), 0.0f);
}

// Only the package's own arrays are emptied. The spans in link_ refer to storage that the coupling
// state owns.
void ExchangePackage::release(Model&) {
    RECH = {};
    IRCH = {};
    surface_rate_ = {};
    cbc_ = {};
    cbc_layer_ = {};
    read_buffer_ = {};
}

}  // namespace rivula::groundwater
