// The optional bank file "CHANBANK.DAT" (left and right bank cell of every
// channel element, in element order; right bank 0: no separate right bank)
// and interior-node file "CHAN_INTERIOR_NODES.DAT" (one cell inside a channel
// per record). Both are looked up case-insensitively and stay open to the end
// of the reading. Every cell they give is range-checked before it indexes a
// table: a cell outside the grid is a data error naming the file, line and
// value, and its record sets nothing.
#include <algorithm>

#include "channel/channel_reader.h"
#include "common/record_checks.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::Lookup;
using records::Value;

const Layout& ambiguous_layout() {
    static const Layout l(
        R"(( / 2X "THE FILE " A " EXISTS MORE THAN ONCE IN THE PROJECT FOLDER, WITH NAMES THAT DIFFER ONLY IN LETTER CASE" ))");
    return l;
}

// Opens an optional input file on `unit` when it exists; false when it is
// absent or could not be opened (which is reported).
bool open_optional(Model& m, int unit, std::string_view name) {
    const auto found = records::find_file(m.files.project_dir(), name);
    if (found.status == Lookup::missing) return false;
    if (found.status == Lookup::ambiguous) {
        channel_error(m, ambiguous_layout(), {Value(name)}, 1,
                      "General Error. File " + std::string(name) + " exists in more than one letter case");
        return false;
    }
    const auto r = m.files.open(unit, found.path.filename().string(), records::OpenMode::existing);
    if (!r.ok()) {
        channel_record_error(m, name, 0, "THE FILE CANNOT BE READ: " + r.message);
        return false;
    }
    auto& units = m.input.reading_units;
    if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
    return true;
}

Flow read_interior_nodes(Model& m, records::RecordFile& in) {
    ChannelState& ch = m.channel;
    ch.CHAN_INTERIOR_CELL.fill(0);
    for (;;) {
        const long line = in.next_line();
        int cell = 0;
        const auto r = in.read({cell});
        if (clean_end(r)) break;
        if (!r.ok()) return required_in(m, CHAN_INTERIOR_FILE, r, "an interior-node record");
        if (!in_grid(m, cell) || !ch.CHAN_INTERIOR_CELL.holds(cell)) {
            channel_record_error(m, CHAN_INTERIOR_FILE, line, outside_grid(m, cell, "INTERIOR GRID ELEMENT"));
            continue;
        }
        ch.CHAN_INTERIOR_CELL(cell) = 2;
    }
    m.input.check.CURRENT_DATA_FILE = std::string(CHAN_FILE);
    return Flow::go_on;
}

}  // namespace

Flow open_bank_files(Model& m) {
    ChannelState& ch = m.channel;
    ch.CHANBANK_SWITCH = 0;
    ch.CHAN_ANY_RIGHT_BANK = 0;
    if (open_optional(m, CHANBANK_UNIT, CHANBANK_FILE)) ch.CHANBANK_SWITCH = 1;
    if (open_optional(m, CHAN_INTERIOR_DAT_UNIT, CHAN_INTERIOR_FILE)) {
        return read_interior_nodes(m, *m.files.file(CHAN_INTERIOR_DAT_UNIT));
    }
    return Flow::go_on;
}

Flow read_bank_records(Model& m) {
    ChannelState& ch = m.channel;
    records::RecordFile* in = m.files.file(CHANBANK_UNIT);
    if (in == nullptr) {
        ch.CHANBANK_SWITCH = 0;
        return Flow::go_on;
    }
    for (int i = 1; i <= ch.CHAN_ELEMENT_COUNT; ++i) {
        ch.CHAN_EXTENSION_DIR(i) = 0;
        const long line = in->next_line();
        int left = 0;
        int right = 0;
        if (auto f = required_in(m, CHANBANK_FILE, in->read({left, right}), "a bank record"); f != Flow::go_on) {
            return f;
        }
        bool good = true;
        if (!in_grid(m, left)) {
            channel_record_error(m, CHANBANK_FILE, line, outside_grid(m, left, "LEFT BANK GRID ELEMENT"));
            good = false;
        }
        if (right != 0 && !in_grid(m, right)) {
            channel_record_error(m, CHANBANK_FILE, line, outside_grid(m, right, "RIGHT BANK GRID ELEMENT"));
            good = false;
        }
        if (!good) continue;
        ch.CHAN_LEFT_BANK_CELL(i) = left;
        ch.CHAN_RIGHT_BANK_CELL(i) = right;
        if (right == 0) continue;
        ch.CHAN_ANY_RIGHT_BANK = 1;
        ch.CHAN_BANK_CELL_FLAG(right) = 1;
        ch.CHAN_BANK_CELL_FLAG(left) = 1;
        ch.CHAN_LEFT_OF_RIGHT(right) = left;
        ch.CHAN_RIGHT_OF_LEFT(left) = right;
        ch.CHAN_BANK_SIDE(left) = 1;
        ch.CHAN_BANK_SIDE(right) = -1;
        ch.CHAN_LEFT_BANK_OF_CELL(left) = left;
        ch.CHAN_LEFT_BANK_MARK(left) = 1;
    }
    m.input.check.CURRENT_DATA_FILE = std::string(CHAN_FILE);
    if (ch.CHAN_ANY_RIGHT_BANK == 0) ch.CHANBANK_SWITCH = 0;
    return Flow::go_on;
}

}  // namespace rivula::channel
