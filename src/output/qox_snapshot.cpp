// The pre-processor's depth snapshots and stop request.
#include "output/qox_snapshot.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::output {

namespace {

using records::Layout;
using records::OpenMode;
using records::Value;

constexpr int FOUR_DIGIT_NAMES = 9999;  // the names keep four digits up to this number
// Cell lines gathered for one write call, which bounds the memory a large grid needs.
constexpr std::size_t LINES_PER_WRITE = 4096;

const Layout& name_layout() {
    static const Layout layout("( A )");
    return layout;
}
const Layout& time_layout() {
    static const Layout layout("( 1X F12.3 )");
    return layout;
}
// One line takes four values: the cell number, its two coordinates and its depth. Whatever is
// written with this layout has to come in that order and in multiples of four.
const Layout& cell_layout() {
    static const Layout layout("( I9 3F15.2 )");
    return layout;
}

// The depth a cell shows the pre-processor: the floodplain depth in single
// precision, or the depth of the cell's channel element where that is deeper.
float snapshot_depth(const Model& m, int cell) {
    const auto& depth = m.floodplain.OVR_DEPTH;
    const double floodplain = depth.holds(cell) ? depth(cell) : 0.0;
    if (m.control.ICHANNEL == 1) {
        const ChannelState& ch = m.channel;
        const int e = ch.CHAN_ELEMENT_OF_CELL.holds(cell) ? ch.CHAN_ELEMENT_OF_CELL(cell) : 0;
        // The comparison is strict and made in double precision; rounding to single comes after
        // it. A floodplain depth of 1.25 and a channel depth of 3.5 give 3.5.
        if (e > 0 && ch.CHAN_DEPTH.holds(e) && ch.CHAN_DEPTH(e) > floodplain) return static_cast<float>(ch.CHAN_DEPTH(e));
    }
    return static_cast<float>(floodplain);
}

// Appends exactly one line's worth of values, in the order of the cell layout. A coordinate the
// grid does not hold is written as 0.
void push_cell(const Model& m, int cell, std::vector<Value>& values) {
    const auto& g = m.grid;
    values.push_back(Value(static_cast<long long>(cell)));
    values.push_back(Value(g.CELL_X.holds(cell) ? g.CELL_X(cell) : 0.0));
    values.push_back(Value(g.CELL_Y.holds(cell) ? g.CELL_Y(cell) : 0.0));
    values.push_back(Value(snapshot_depth(m, cell)));
}

}  // namespace

// Number 7 gives QOXRUN.0007 and 12345 gives QOXRUN.12345. The buffer has room for any 32-bit
// number with its sign and terminator.
std::string qox_snapshot_name(int seq) {
    char digits[16];
    std::snprintf(digits, sizeof digits, seq <= FOUR_DIGIT_NAMES ? "%04d" : "%d", seq);
    return std::string("QOXRUN.") + digits;
}

// Begins a snapshot: takes the next name, announces it, and opens the file with the time as its
// first line. The cell lines follow through qox_snapshot_record or qox_snapshot_cells, which do
// nothing if the file is not open.
void QOX_SNAPSHOT_START(Model& m) {
    auto& r = m.results;
    const std::string name = qox_snapshot_name(r.QOX_SNAPSHOT_SEQ);
    // Advances whether or not the files below can be opened, so a failed snapshot still uses up
    // its number.
    ++r.QOX_SNAPSHOT_SEQ;
    // "QOXFILE.OUT" holds the newest name only.
    if (!m.files.is_open(QOXFILE_UNIT)) m.files.open(QOXFILE_UNIT, "QOXFILE.OUT", OpenMode::unknown);
    if (records::RecordFile* announce = m.files.file(QOXFILE_UNIT)) {
        // The file stays open between snapshots, so going back to the start puts the new name
        // where the last one stood.
        announce->rewind();
        announce->write(name_layout(), {Value(std::string_view(name))});
        // Pushes the name out of the buffer now, since another program reads it while the run goes
        // on.
        announce->flush();
    }
    m.files.open(QOX_SNAPSHOT_UNIT, name, OpenMode::replace);
    if (records::RecordFile* snapshot = m.files.file(QOX_SNAPSHOT_UNIT)) {
        snapshot->write(time_layout(), {Value(m.clock.TIME)});
    }
}

// Writes the line of a single cell without flushing, in the same form as the lines of
// qox_snapshot_cells.
void qox_snapshot_record(Model& m, int cell) {
    records::RecordFile* snapshot = m.files.file(QOX_SNAPSHOT_UNIT);
    if (snapshot == nullptr) return;
    const auto& g = m.grid;
    snapshot->write(cell_layout(), {Value(static_cast<long long>(cell)), Value(g.CELL_X.holds(cell) ? g.CELL_X(cell) : 0.0),
                                    Value(g.CELL_Y.holds(cell) ? g.CELL_Y(cell) : 0.0), Value(snapshot_depth(m, cell))});
}

void qox_snapshot_cells(Model& m) {
    records::RecordFile* snapshot = m.files.file(QOX_SNAPSHOT_UNIT);
    if (snapshot == nullptr) return;
    const int cells = m.grid.GRID_ELEMENT_COUNT;
    std::vector<Value> values;
    values.reserve(LINES_PER_WRITE * 4);
    for (int c = 1; c <= cells; ++c) {
        push_cell(m, c, values);
        // The second condition writes the remainder: 10000 cells go out as 4096, 4096 and 1808
        // lines. The layout starts over after every four values.
        if (values.size() >= LINES_PER_WRITE * 4 || c == cells) {
            snapshot->write(cell_layout(), std::span<const Value>(values));
            values.clear();
        }
    }
    snapshot->flush();
}

bool QOX_STOP_CHECK(Model& m) {
    auto& d = m.driver;
    if (records::file_exists(m.files.project_dir(), "QOXRUN.END")) {
        // Opened again at every check: the code is read from the start of the file.
        if (m.files.open(QOXRUN_END_UNIT, "QOXRUN.END", OpenMode::existing).ok()) {
            // Starts from the stored code, and the result is kept only if the read succeeds, so an
            // empty or half-written file leaves the earlier code in force.
            int code = d.QOXRUN_STOP_CODE;
            if (m.files.file(QOXRUN_END_UNIT)->read({code}).ok()) d.QOXRUN_STOP_CODE = code;
        }
    }
    // Tests the stored code, not the file, so a stop once read still holds if the file is later
    // removed.
    return d.QOXRUN_STOP_CODE == QOX_STOP_CODE_STOP;
}

}  // namespace rivula::output
