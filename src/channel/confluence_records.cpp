// The confluence ("C": tributary grid element, main-channel grid element) and
// no-exchange ("E": grid element) records of "CHAN.DAT", read from the start
// of the file wherever they stand.
//
// A confluence's main-channel element is the first element, in element order,
// whose grid element or right bank cell is the record's main grid element (the
// grid element is compared first); a right bank match also ties the right bank
// cell to the left bank of its element. Both searches go through maps built
// once from the element tables. A C record whose main grid element matches no
// element sets no flag (the link building reports it). An E record must name
// the cell of a channel element.
#include <vector>

#include "channel/channel_reader.h"
#include "common/record_checks.h"

namespace rivula::channel {

namespace {

using records::Layout;
using records::RecordFile;
using records::Value;

const Layout& c_layout() {
    static const Layout l("( A1 1X 2I9 )");
    return l;
}
const Layout& e_layout() {
    static const Layout l("( A1 1X I9 )");
    return l;
}
const Layout& confluence_header() {
    static const Layout l(
        R"(( 2X "THE FOLLOWING MAIN CHANNEL ELEMENTS CONSTITUTE A CONFLUENCE OR A SPLIT CHANNEL." / 2X "THEY ARE IDENTIFIED IN " '"' "C" '"' " LINE AT THE END OF THE CHAN.DAT FILE AS EITHER THE LEFT OR RIGHT BANK ELEMENT." / 2X "THOSE CHANNEL ELEMENTS THAT ARE NOT SUPPOSED TO FORM A CONFLUENCE MUST BE REMOVED FROM THE CHAN.DAT FILE." / 2X "THE CONFLUENCE MAY BE FORMED BY JOINING THE TRIBUTARY TO THE LEFT OR BANK BANK ELEMENT OF THE MAIN CHANNEL" / ))");
    return l;
}


// First channel element of every cell, by its grid element and by its right bank cell.
struct ElementMaps {
    std::vector<int> by_cell;
    std::vector<int> by_right_bank;
};

ElementMaps build_maps(const Model& m) {
    const ChannelState& ch = m.channel;
    const auto n = static_cast<std::size_t>(m.grid.GRID_ELEMENT_COUNT < 0 ? 0 : m.grid.GRID_ELEMENT_COUNT);
    ElementMaps maps{std::vector<int>(n + 1, 0), std::vector<int>(n + 1, 0)};
    for (int k = ch.CHAN_ELEMENT_COUNT; k >= 1; --k) {  // backwards: the first element stays
        const int c = ch.CHAN_GRID_ELEMENT(k);
        if (c >= 1 && static_cast<std::size_t>(c) <= n) maps.by_cell[static_cast<std::size_t>(c)] = k;
        const int rb = ch.CHAN_RIGHT_BANK_CELL(k);
        if (rb >= 1 && static_cast<std::size_t>(rb) <= n) maps.by_right_bank[static_cast<std::size_t>(rb)] = k;
    }
    return maps;
}

struct Confluence {
    int trib = 0;
    int main = 0;
    int bank_trib = 0;
    int bank_left = 0;
};

class ConfluencePass {
public:
    ConfluencePass(Model& m, RecordFile& in) : m_(m), ch_(m.channel), in_(in), maps_(build_maps(m)) {}

    Flow run();

private:
    Flow read_c(long line);
    Flow read_e(long line);

    Model& m_;
    ChannelState& ch_;
    RecordFile& in_;
    ElementMaps maps_;
    std::vector<Confluence> found_;
};

Flow ConfluencePass::read_c(long line) {
    if (found_.empty()) {
        const auto r = m_.files.open(CONFLUENCE_UNIT, "CONFLUENCE.OUT", records::OpenMode::replace);
        if (r.ok()) {
            m_.files.file(CONFLUENCE_UNIT)->write(confluence_header(), {});
        } else {
            channel_record_error(m_, "CONFLUENCE.OUT", 0, "THE FILE CANNOT BE WRITTEN: " + r.message);
        }
    }
    std::string tag;
    Confluence c;
    if (auto f = required_in(m_, CHAN_FILE, in_.read({records::text(tag, 1), c.trib, c.main}), "a C record");
        f != Flow::go_on) {
        return f;
    }
    echo(m_, CHAN_BAC_UNIT, c_layout(), {Value(std::string_view(tag)), int_value(c.trib), int_value(c.main)});
    bool good = true;
    if (!in_grid(m_, c.trib)) {
        channel_record_error(m_, CHAN_FILE, line, outside_grid(m_, c.trib, "TRIBUTARY GRID ELEMENT"));
        good = false;
    }
    if (!in_grid(m_, c.main)) {
        channel_record_error(m_, CHAN_FILE, line, outside_grid(m_, c.main, "MAIN CHANNEL GRID ELEMENT"));
        good = false;
    }
    if (!good) return Flow::go_on;

    const int by_cell = maps_.by_cell[static_cast<std::size_t>(c.main)];
    const int by_bank = maps_.by_right_bank[static_cast<std::size_t>(c.main)];
    int k = 0;
    if (by_cell >= 1 && (by_bank == 0 || by_cell <= by_bank)) {
        k = by_cell;
    } else if (by_bank >= 1) {
        k = by_bank;
        const int left = ch_.CHAN_LEFT_BANK_CELL(k);
        ch_.CHAN_LEFT_OF_RIGHT(c.main) = left;
        c.bank_trib = c.trib;
        c.bank_left = left;
    }
    found_.push_back(c);
    if (k == 0) return Flow::go_on;
    ch_.CHAN_CONFLUENCE_MAIN_FLAG(k) = 1;
    const int trib = ch_.CHAN_ELEMENT_OF_CELL(c.trib);
    if (trib >= 1) ch_.CHAN_CONFLUENCE_TRIB_FLAG(trib) = 1;
    return Flow::go_on;
}

Flow ConfluencePass::read_e(long line) {
    std::string tag;
    int cell = 0;
    if (auto f = required_in(m_, CHAN_FILE, in_.read({records::text(tag, 1), cell}), "an E record"); f != Flow::go_on) {
        return f;
    }
    echo(m_, CHAN_BAC_UNIT, e_layout(), {Value(std::string_view(tag)), int_value(cell)});
    if (!in_grid(m_, cell)) {
        channel_record_error(m_, CHAN_FILE, line, outside_grid(m_, cell, "NO-EXCHANGE GRID ELEMENT"));
        return Flow::go_on;
    }
    const int k = ch_.CHAN_ELEMENT_OF_CELL(cell);
    if (k < 1) {
        channel_record_error(m_, CHAN_FILE, line,
                             "NO-EXCHANGE RECORD (E): GRID ELEMENT " + std::to_string(cell) +
                                 " CARRIES NO CHANNEL ELEMENT");
        return Flow::go_on;
    }
    ch_.CHAN_NO_EXCHANGE(k) = 1;
    return Flow::go_on;
}

Flow ConfluencePass::run() {
    ch_.CHAN_CONFLUENCE_COUNT = 0;
    in_.rewind();
    for (;;) {
        const long line = in_.next_line();
        std::string tag;
        if (!read_tag(in_, tag).ok()) break;
        if (tag != "C" && tag != "E") continue;
        in_.backspace();
        const Flow f = tag == "C" ? read_c(line) : read_e(line);
        if (f != Flow::go_on) return f;
    }
    const std::size_t count = found_.size();
    ch_.CHAN_CONFLUENCE_COUNT = static_cast<int>(count);
    ch_.CHAN_CONFLUENCE_TRIB.assign(count);
    ch_.CHAN_CONFLUENCE_MAIN.assign(count);
    ch_.CHAN_CONFLUENCE_BANK_TRIB.assign(count);
    ch_.CHAN_CONFLUENCE_BANK_LEFT.assign(count);
    for (std::size_t i = 0; i < count; ++i) {
        const long c = static_cast<long>(i + 1);
        ch_.CHAN_CONFLUENCE_TRIB(c) = found_[i].trib;
        ch_.CHAN_CONFLUENCE_MAIN(c) = found_[i].main;
        ch_.CHAN_CONFLUENCE_BANK_TRIB(c) = found_[i].bank_trib;
        ch_.CHAN_CONFLUENCE_BANK_LEFT(c) = found_[i].bank_left;
    }
    return Flow::go_on;
}

}  // namespace

Flow read_confluence_records(Model& m) {
    RecordFile* in = m.files.file(CHAN_DAT_UNIT);
    if (in == nullptr) return Flow::go_on;
    ConfluencePass pass(m, *in);
    return pass.run();
}

}  // namespace rivula::channel
