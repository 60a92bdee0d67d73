// Revised roughness files.
#include "output/roughness_reports.h"

#include <string>

namespace rivula::output {

namespace {

using records::Layout;

// Both writers of "MULT.RGH" ask this same question, so the records are skipped whenever the first
// record was. All three conditions must hold: multiple channels on, gutters off and some n
// changed.
bool mult_rgh_on(const Model& m) {
    return m.control.MULTCHN_SWITCH == 1 && m.control.GUTTER_SWITCH == 0 && m.floodplain.N_CHANGED_FLAG == 1;
}

}  // namespace

// Has to run before mult_rgh_records, which looks the file up by its unit and does not open it.
// The local flag starts false, so every call asks for a fresh opening.
void mult_rgh_first_record(Model& m, const EndOfRunContext& /*ctx*/) {
    if (!mult_rgh_on(m)) return;
    static const Layout first("( 3F8.2 I7 F6.3 2F8.5 F8.3 )");
    bool opened = false;
    records::RecordFile* f = open_report_file(m, UNIT_MULT_RGH, "MULT.RGH", opened);
    if (f == nullptr) return;
    const MultichannelState& mc = m.multchn;
    f->write(first.format({F(mc.MULTCHN_WIDTH_INCR), F(mc.MULTCHN_WIDTH_DEFAULT), F(mc.MULTCHN_DEPTH_DEFAULT),
                           I(mc.MULTCHN_OPTION_1), F(mc.MULTCHN_N_DEFAULT), F(mc.MULTCHN_STEEP_VALUE),
                           F(mc.MULTCHN_STEEP_MAX), F(mc.AVULSION_GRAIN_SIZE)}));
}

void mult_rgh_records(Model& m, const EndOfRunContext& /*ctx*/) {
    if (!mult_rgh_on(m)) return;
    records::RecordFile* f = report_file(m, UNIT_MULT_RGH);
    if (f == nullptr) return;
    static const Layout record("( I9 2F8.2 I7 F6.3 )");
    const MultichannelState& mc = m.multchn;
    std::string text;
    for (int j = 1; j <= mc.MULTCHN_COUNT; ++j) {
        const int cell = at(mc.MULTCHN_RECORD_CELL, j);
        // The loop runs over input records, and the tables below are indexed by the cell a record
        // names, not by the record number. Cells whose source is not 1 are left out.
        if (at(mc.MULTCHN_SOURCE, cell) != 1) continue;
        text += record.format({I(cell), D(at(mc.MULTCHN_INPUT_WIDTH, cell)), D(at(mc.MULTCHN_BANKFULL_DEPTH, cell)),
                               I(at(mc.MULTCHN_NUMBER, cell)), D(at(mc.MULTCHN_N, cell))});
    }
    if (!text.empty()) f->write(text);
}

// Depends on no switch: both files are requested at every call, each with its own open flag, and
// cover all cells in order.
void floodplain_roughness_files(Model& m) {
    static const Layout mannings("( I9 F8.3 )");
    static const Layout fplain("( 5I9 F8.3 F8.2 )");
    bool mannings_open = false;
    bool fplain_open = false;
    records::RecordFile* n_file = open_report_file(m, UNIT_MANNINGS_N_RGH, "MANNINGS_N.RGH", mannings_open);
    records::RecordFile* f_file = open_report_file(m, UNIT_FPLAIN_RGH, "FPLAIN.RGH", fplain_open);
    const GridState& g = m.grid;
    const FloodplainState& fp = m.floodplain;
    const int cells = g.GRID_ELEMENT_COUNT;
    write_elements(n_file, cells, [&](int i, std::string& text) {
        text += mannings.format({I(i), D(at(fp.OVR_N_MAX_VALUE, i))});
    });
    // The five integers are the cell and its neighbours 1 to 4; the largest n, the same value as
    // in "MANNINGS_N.RGH", and the input elevation follow.
    write_elements(f_file, cells, [&](int i, std::string& text) {
        text += fplain.format({I(i), I(at(&g.NEIGHBOR, i, 1)), I(at(&g.NEIGHBOR, i, 2)), I(at(&g.NEIGHBOR, i, 3)),
                               I(at(&g.NEIGHBOR, i, 4)), D(at(fp.OVR_N_MAX_VALUE, i)), D(at(g.CELL_ELEV_INPUT, i))});
    });
}

}  // namespace rivula::output
