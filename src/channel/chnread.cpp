// CHNREAD: the frame of the channel reader. It counts the segments and the
// element records of "CHAN.DAT", sizes the tables, reads the bank files, the
// segments and the confluence and no-exchange records, and ends with the
// closing note when the channel files held data errors.
//
// A segment is a run of consecutive element records (tags R, V, T, N, upper
// case); any other record ends the run. The first record is the header of the
// first segment and must begin with a number.
#include <vector>

#include "channel/channel_reader.h"
#include "channel/element_setup.h"
#include "common/record_checks.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Value;

constexpr float SHALLOW_DEPTH_FT = 0.1f;
constexpr float SHALLOW_DEPTH_M = 0.03f;
constexpr float WIDTH_LIMIT_FRACTION = 0.95f;

const Layout& empty_network_layout() {
    static const Layout l(R"(( / 2X "VARIABLE ICHNSEG MUST BE GREATER THAN 0" ))");
    return l;
}

const Layout& closing_note_layout() {
    static const Layout l(
        R"(( / / / 5X "*** PLEASE NOTE THAT THE DATA ERROR MAY OCCUR" / 5X "PRIOR TO THE ERROR LOCATION IDENTIFIED ABOVE. ***" ))");
    return l;
}

bool is_element_tag(const std::string& tag) { return tag == "R" || tag == "V" || tag == "T" || tag == "N"; }

// The counting pass from the second record on: the element records of each
// run, in file order. Ends quietly at the end of the file or at a record whose
// tag cannot be read.
std::vector<int> count_segments(records::RecordFile& in) {
    std::vector<int> runs;
    int run = 0;
    for (;;) {
        std::string tag;
        if (!read_tag(in, tag).ok()) break;
        if (is_element_tag(tag)) {
            if (run == 0) runs.push_back(0);
            ++run;
            runs.back() = run;
        } else {
            run = 0;
        }
    }
    in.rewind();
    return runs;
}

// The per-cell channel maps exist with the other per-cell tables whenever
// channels are on; a map of another size is sized here before it is filled.
void size_cell_maps(Model& m) {
    const std::size_t n = m.grid.GRID_ELEMENT_COUNT < 1 ? 0 : static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT);
    ChannelState& ch = m.channel;
    for (Table<int>* t : {&ch.CHAN_ELEMENT_OF_CELL, &ch.CHAN_INTERIOR_CELL, &ch.CHAN_BANK_SIDE, &ch.CHAN_LEFT_OF_RIGHT,
                          &ch.CHAN_LEFT_BANK_OF_CELL}) {
        if (t->size() != n) t->assign(n);
    }
}

}  // namespace

void channel_error(Model& m, const Layout& layout, std::initializer_list<Value> values, long element,
                   std::string_view note) {
    auto& chk = m.input.check;
    chk.error(Severity::stop_after_checks, layout, values, DebugNote{element, CHAN_CODE, note, true});
    if (!chk.check_mode()) m.channel.CHAN_READ_ERROR = 1;
}

void channel_record_error(Model& m, std::string_view file, long line, std::string_view what) {
    record_error(m, file, line, what, CHAN_CODE);
    if (!m.input.check.check_mode()) m.channel.CHAN_READ_ERROR = 1;
}

std::string outside_grid(const Model& m, long cell, std::string_view what) {
    return std::string(what) + " " + std::to_string(cell) + " IS OUTSIDE THE GRID (1 TO " +
           std::to_string(m.grid.GRID_ELEMENT_COUNT) + ")";
}

Flow CHNREAD(Model& m, int& CHAN_INITIAL_DEPTH_FLAG) {
    ChannelState& ch = m.channel;
    auto& chk = m.input.check;
    records::RecordFile* in = m.files.file(CHAN_DAT_UNIT);
    if (in == nullptr) return Flow::go_on;  // missing "CHAN.DAT": reported when it was opened

    // Entry: the reference depth, the run-time flags, the first record.
    ch.CHAN_SHALLOW_DEPTH = static_cast<double>(m.units.metric() ? SHALLOW_DEPTH_M : SHALLOW_DEPTH_FT);
    ch.XSEC_TABLE_MODE = 0;
    ch.CHAN_ELEMENT_COUNT = 0;
    ch.ICHNSEG = 0;
    ch.CHAN_LAST_COURANT_FAIL = -1;
    ch.CHAN_CONVERGENCE_FILE_OPEN = 0;
    ch.CHAN_SUPERCRITICAL_FLAG = 0;
    ch.CHAN_INITIAL_VOLUME = 0.0;
    in->rewind();
    double first = 0.0;
    if (auto f = required_in(m, CHAN_FILE, in->read({first}), "the first segment header"); f != Flow::go_on) return f;

    size_cell_maps(m);
    if (auto f = open_bank_files(m); f != Flow::go_on) return f;

    // Counting pass: segments and their element counts.
    const std::vector<int> runs = count_segments(*in);
    ch.ICHNSEG = static_cast<int>(runs.size());
    ch.CHAN_SEG_ELEMENT_COUNT.assign(runs.size());
    for (std::size_t s = 0; s < runs.size(); ++s) {
        ch.CHAN_SEG_ELEMENT_COUNT(static_cast<long>(s + 1)) = runs[s];
        ch.CHAN_ELEMENT_COUNT += runs[s];
    }
    if (ch.ICHNSEG < 1) {
        chk.write(empty_network_layout());
        chk.debug_record(DebugNote{1, "100", "General Error.Variable ICHNSEG must be greater than 0", true});
        ch.CHAN_READ_ERROR = 1;
    }

    CHAN_INITIAL_DEPTH_FLAG = 0;
    ch.CHAN_WIDTH_LIMIT = WIDTH_LIMIT_FRACTION * m.grid.CELL_SIZE;
    ALLOCHAN(m);

    if (ch.CHANBANK_SWITCH == 1 && ch.CHAN_ELEMENT_COUNT > 0) {
        if (auto f = read_bank_records(m); f != Flow::go_on) return f;
    } else {
        ch.CHANBANK_SWITCH = 0;
    }

    if (auto f = read_segments(m, CHAN_INITIAL_DEPTH_FLAG); f != Flow::go_on) return f;
    if (ch.CHAN_REPEAT_STOP == 1) {
        // A repeated element ends the reader at once.
        chk.write(closing_note_layout());
        m.input.INPUT_STATUS = INPUT_DATA_ERROR;
        return Flow::go_on;
    }
    if (m.input.INPUT_STATUS == INPUT_DATA_ERROR) return Flow::go_on;

    // End of the network: the checks over all elements, the revised ground,
    // the sediment bed slopes and the initial water.
    higher_floodplain_list(m);
    write_revised_ground(m);
    element_count_check(m);
    sediment_bed_slopes(m);
    initial_channel_water(m);
    ch.XSEC_TABLE_MODE = 1;
    in->rewind();
    if (auto f = read_confluence_records(m); f != Flow::go_on) return f;
    check_channel_neighbours(m);
    build_segment_links(m);
    add_confluence_links(m);
    count_confluence_connections(m);
    check_confluences(m);
    block_channel_interfaces(m);
    find_interior_cells(m);
    check_stormdrain_nodes(m);
    // The bank orientation would follow; it acts only on an element's
    // extension direction, which no input sets, so it could change nothing.
    check_levee_crossing(m);
    check_channel_structures(m);
    set_up_terminus(m);

    if (ch.CHAN_READ_ERROR == 1 && !chk.check_mode()) {
        chk.write(closing_note_layout());
        m.input.INPUT_STATUS = INPUT_DATA_ERROR;
    }
    return Flow::go_on;
}

}  // namespace rivula::channel
