// The storm-drain hydrographs: at every output interval one record per inlet
// to "SWMMQIN.TMP" and one per exchanging outfall to "SWMMOUTFIN.TMP"; at
// the end of the run "SWMMQIN.OUT" and "SWMMOUTFIN.OUT" from them.
//
// Each scratch file is read once. Its records come in blocks, one per output
// interval, in inlet (or exchanging-outfall) order, so the rows of an element
// are taken by their position within each block: two inlets or outfalls on one
// cell keep their own rows.
#include <algorithm>
#include <vector>

#include "stormdrain/stormdrain.h"
#include "stormdrain/surface_exchange.h"

namespace rivula::stormdrain {

namespace {

using records::Layout;
using records::Value;

// Matches the A50 field that prints the inlet name in inlet_header.
constexpr std::size_t INLET_NAME_LENGTH = 50;

// Four values per record: cell, time, inlet discharge and return flow. inlet_report reads them
// back four at a time, so a field added here must change the count and the offsets there too. The
// function-local static builds the layout once, on first use.
const Layout& qin_record() { static const Layout l("( I9 F12.4 2F15.3 )"); return l; }
// Three values per record: cell, time and discharge; outfall_report steps through them by three.
const Layout& outfin_record() { static const Layout l("( I9 F12.4 F15.3 )"); return l; }
const Layout& inlet_header() {
    static const Layout l(
        R"~(( / "STORM DRAIN INLET DISCHARGE FOR GRID ELEMENT:  " I9 2X "STORM DRAIN INLET:  " A50 / 8X "TIME (HRS)" 4X "DISCHARGE (CFS OR CMS)" 4X "RETURN FLOW (CFS OR CMS)" ))~");
    return l;
}
const Layout& inlet_row() { static const Layout l("( 5X F10.3 5X F12.3 15X F12.3 )"); return l; }
const Layout& outfall_columns() { static const Layout l(R"~(( 8X "TIME (HRS)" 4X "DISCHARGE (CFS OR CMS)" ))~"); return l; }
const Layout& plain_header() { static const Layout l(R"~(( / "GRID ELEMENT:  " I9 ))~"); return l; }
const Layout& street_header() {
    static const Layout l(R"~(( / "GRID ELEMENT:  " I9 8X "STREET ELEMENT:  " I9 ))~");
    return l;
}
const Layout& channel_header() {
    static const Layout l(R"~(( / "GRID ELEMENT:  " I9 8X "CHANNEL ELEMENT:  " I9 ))~");
    return l;
}
const Layout& outfall_row() { static const Layout l("( 5X F10.3 5X F12.3 )"); return l; }

Value I(long long v) { return Value(v); }

// Decides both which outfalls storm_drain_records writes and which ones outfall_report counts. The
// two must agree, or every later position within a block shifts.
bool exchanging(int sw) { return sw == 1 || sw == 2; }

// Every record of a scratch file with `values` numbers per record, read as
// single precision from the start; reading stops at the first record that is
// not whole.
std::vector<float> read_records(records::RecordFile& f, std::size_t values) {
    std::vector<float> all;
    f.rewind();
    std::vector<float> row(values);
    for (;;) {
        const records::IoResult r = f.read({records::Item(std::span<float>(row))});
        if (!r.ok()) break;
        // Appended only after a successful read, so the values of a partial last record never
        // reach the result.
        all.insert(all.end(), row.begin(), row.end());
    }
    f.rewind();
    return all;
}


// Writes the headings above one outfall's rows, chosen by the street and channel switches and by
// whether cell t has such an element. A cell with both gets the street heading and then a channel
// section, each with its own column titles.
void outfall_headers(const Model& m, records::RecordFile& out, int t) {
    const int street = m.control.STREET_SWITCH;
    const int channel = m.control.ICHANNEL;
    auto channel_section = [&]() {
        const int c = value_or_zero(m.channel.CHAN_ELEMENT_OF_CELL, t);
        // An element number of zero or less means no channel here, so the plain heading is used.
        if (c > 0) out.write(channel_header(), {I(t), I(c)});
        else out.write(plain_header(), {I(t)});
        out.write(outfall_columns(), {});
    };
    if (street == 1) {
        const int s = value_or_zero(m.street.STR_ELEMENT_OF_CELL, t);
        if (s > 0) {
            out.write(street_header(), {I(t), I(s)});
            out.write(outfall_columns(), {});
            if (channel == 1) channel_section();
        } else {
            out.write(plain_header(), {I(t)});
            out.write(outfall_columns(), {});
        }
    } else if (channel == 1) {
        channel_section();
    } else if (street == 0 && channel == 0) {
        out.write(plain_header(), {I(t)});
        out.write(outfall_columns(), {});
    }
}

void inlet_report(Model& m) {
    StormDrainState& sd = m.stormdrain;
    records::RecordFile* tmp = m.files.file(QIN_TMP_UNIT);
    records::RecordFile* out = m.files.file(QIN_OUT_UNIT);
    // Without the output file nothing is read and no inlet is marked done.
    if (out == nullptr) return;
    // The same limit as in storm_drain_records, so the block length computed here equals the one
    // written.
    const int n = std::min(sd.SWMM_NINLETS, SWMM_SLOTS);
    const std::vector<float> rows = tmp != nullptr ? read_records(*tmp, 4) : std::vector<float>{};
    // Values per output interval. The clamp keeps a negative count from turning into a huge
    // unsigned number.
    const std::size_t block = static_cast<std::size_t>(std::max(n, 0)) * 4;
    for (int i = 1; i <= n; ++i) {
        if (sd.SWMM_QIN_DONE(i) != 0) continue;
        const std::string name = name_field(sd.SWMM_INLET_NAME(i), INLET_NAME_LENGTH);
        out->write(inlet_header(), {I(sd.SWMM_INLET_CELL(i)), Value(std::string_view(name))});
        out->write(inlet_row(), {Value(0.0f), Value(0.0f), Value(0.0f)});
        // With 3 inlets a block is 12 values, so inlet 2 takes its records at 4, 16, 28 and so on.
        // If the file ends after 20 values, inlet 2 still gets the record at 16, while inlet 3
        // stops after the one at 8.
        for (std::size_t p = static_cast<std::size_t>(i - 1) * 4; block > 0 && p + 4 <= rows.size(); p += block) {
            // The cell at rows[p] is skipped, since the heading already took it from the state.
            out->write(inlet_row(), {Value(rows[p + 1]), Value(rows[p + 2]), Value(rows[p + 3])});
        }
        sd.SWMM_QIN_DONE(i) = 1;
    }
}

void outfall_report(Model& m) {
    const StormDrainState& sd = m.stormdrain;
    records::RecordFile* tmp = m.files.file(OUTFIN_TMP_UNIT);
    records::RecordFile* out = m.files.file(OUTFIN_OUT_UNIT);
    if (out == nullptr) return;
    const int n = std::min(sd.SWMM_NOUTFALLS, SWMM_SLOTS);
    int in_block = 0;
    // The whole count is needed before the first outfall is reported, because it sets the stride
    // between blocks.
    for (int j = 1; j <= n; ++j) in_block += exchanging(sd.SWMM_OUTFALL_SWITCH(j)) ? 1 : 0;
    const std::vector<float> rows = tmp != nullptr ? read_records(*tmp, 3) : std::vector<float>{};
    const std::size_t block = static_cast<std::size_t>(in_block) * 3;
    std::size_t position = 0;  // of the outfall within a block
    for (int j = 1; j <= n; ++j) {
        const int sw = sd.SWMM_OUTFALL_SWITCH(j);
        if (!exchanging(sw)) continue;
        const std::size_t first = position * 3;
        // Advanced before the switch 2 test, because those outfalls occupy a record too. With
        // switches 1, 0, 2, 1 a block is 9 values and the fourth outfall starts at 6, then 15.
        ++position;
        if (sw != 1) continue;  // switch 2: recorded, not reported
        const int t = sd.SWMM_OUTFALL_CELL(j);
        outfall_headers(m, *out, t);
        out->write(outfall_row(), {Value(0.0f), Value(0.0f)});
        for (std::size_t p = first; block > 0 && p + 3 <= rows.size(); p += block) {
            out->write(outfall_row(), {Value(rows[p + 1]), Value(rows[p + 2])});
        }
    }
}

}  // namespace

// Appends one block to each scratch file that is open, all records of a block carrying the same
// time. The element order must stay fixed during the run, since the reports find rows by position
// alone.
void storm_drain_records(Model& m) {
    const StormDrainState& sd = m.stormdrain;
    const double time = m.clock.TIME;
    if (records::RecordFile* f = m.files.file(QIN_TMP_UNIT)) {
        for (int i = 1; i <= std::min(sd.SWMM_NINLETS, SWMM_SLOTS); ++i) {
            f->write(qin_record(), {I(sd.SWMM_INLET_CELL(i)), Value(time), Value(sd.SWMM_INLET_Q(i)),
                                    Value(sd.SWMM_RETURN_Q_OUT[static_cast<std::size_t>(i - 1)])});
        }
    }
    if (records::RecordFile* f = m.files.file(OUTFIN_TMP_UNIT)) {
        for (int j = 1; j <= std::min(sd.SWMM_NOUTFALLS, SWMM_SLOTS); ++j) {
            if (!exchanging(sd.SWMM_OUTFALL_SWITCH(j))) continue;
            f->write(outfin_record(), {I(sd.SWMM_OUTFALL_CELL(j)), Value(time),
                                       Value(sd.SWMM_OUTFALL_Q[static_cast<std::size_t>(j - 1)])});
        }
    }
}

// Belongs after the last storm_drain_records call, as reading rewinds the scratch files. A
// repeated call skips inlets already marked in SWMM_QIN_DONE; outfalls carry no such mark.
void SWMMOUT(Model& m) {
    inlet_report(m);
    outfall_report(m);
}

}  // namespace rivula::stormdrain
