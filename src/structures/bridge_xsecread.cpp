// BRIDGE_XSECREAD: the surveyed section of a bridge from "BRIDGE_XSEC.DAT".
//
// The file holds sections in any order, each a header "X node" (the inflow node
// of the bridge's structure) followed by point records: station, bed elevation
// of the approach section, bed elevation of the bridge section. The file is read
// once and its sections indexed by node; the first section of a node is the
// one used. A bridge without a section gets no points; its few-points warning
// then names the last header of the file, and its set-up finds no thalweg.
#include <algorithm>
#include <string>

#include "common/record_checks.h"
#include "structures/bridge.h"

namespace rivula::structures {

namespace {

using records::Layout;
using records::Value;

constexpr std::string_view XSEC_FILE = "BRIDGE_XSEC.DAT";
constexpr std::string_view XSEC_CODE = "2000";
constexpr int LEAST_POINTS = 6;

const Layout& read_error_layout() {
    static const Layout l(R"(( 2X "THERE IS AN ERROR IN THE BRDIGEXSEC.DAT FILE" / 2X "CHECK CROSS SECTION: " I7 ))");
    return l;
}
const Layout& where_layout() {
    static const Layout l(R"(( 2X A ))");
    return l;
}
const Layout& deck_layout() {
    static const Layout l(
        R"(( 2X "THERE IS AN ERROR IN THE BRIDGEXSEC.DAT FILE. THE DECK ELEVATION IS LOWER THAN THE LOW CHORD ELEVATION" / 2X "CHECK CROSS SECTION FOR INFLOW NODE: " I7 ))");
    return l;
}
const Layout& few_points_layout() {
    static const Layout l(
        R"(( 2X "WARNING:  THE NUMBER OF STATION POINTS IN THE FOLLOWING CROSS SECTIONS MAY BE TOO FEW TO ACCURATELY REPRESENT THE CROSS SECTION SHAPE. REVIEW XSEC.DAT." / "IF A RECTANGULAR OR TRAPEZOIDAL CROSS SECTION IS BEING SIMULATED USE THE PRESCRIBED RECTANGLE OR TRAPEZOIDAL CHANNEL GEOMETRY OPTION IN CHAN.DAT." / ))");
    return l;
}
const Layout& node_layout() {
    static const Layout l("( 20X I9 )");
    return l;
}
const Layout& two_blank_layout() {
    static const Layout l("( / / )");
    return l;
}

// Reads the whole file into the section index.
void load_sections(BridgeState& br, records::RecordFile& f) {
    br.xsec_blocks.clear();
    br.xsec_block_of_node.clear();
    f.rewind();
    int current = -1;
    bool accepting = false;
    for (;;) {
        std::string tag;
        const records::IoResult r = f.read({records::text(tag, 1)});
        if (!r.ok()) break;  // end of file (a text item always converts)
        if (tag[0] == 'X') {
            f.backspace();
            int node = 0;
            const records::IoResult h = f.read({records::text(tag, 1), node});
            if (!h.ok()) {
                br.xsec_header_error_line = h.line;
                br.xsec_header_error_token = h.eof() ? std::string("(END OF FILE)") : h.token;
                break;
            }
            br.xsec_last_header_node = node;
            br.xsec_blocks.push_back(BridgeXsecBlock{});
            current = static_cast<int>(br.xsec_blocks.size()) - 1;
            br.xsec_blocks.back().node = node;
            br.xsec_block_of_node.try_emplace(node, current);
            accepting = true;
            continue;
        }
        if (current < 0 || !accepting) continue;  // before the first header, or after a bad point
        f.backspace();
        float x = 0.0f, up = 0.0f, cn = 0.0f;
        const records::IoResult p = f.read({x, up, cn});
        BridgeXsecBlock& blk = br.xsec_blocks[static_cast<std::size_t>(current)];
        if (!p.ok()) {
            blk.error_line = p.line;
            blk.error_token = p.eof() ? std::string("(END OF FILE)") : p.token;
            accepting = false;
            if (p.eof()) break;
            continue;
        }
        blk.station.push_back(x);
        blk.up_elev.push_back(up);
        blk.cn_elev.push_back(cn);
    }
    f.rewind();
    br.xsec_file_read = true;
}

// The unreadable-record message with the file, line and value; the program ends.
Flow unreadable(Model& m, int node, long line, const std::string& token) {
    auto& chk = m.input.check;
    const Flow f = chk.error(Severity::end_of_program, read_error_layout(), {int_value(node)},
                             DebugNote{node, XSEC_CODE, "There is an error in the BRIDGE_XSEC.DAT file", true});
    const std::string where = std::string(XSEC_FILE) + " LINE " + std::to_string(line) + ": VALUE \"" +
                              records::printable(token) + "\" CANNOT BE READ";
    chk.write(where_layout(), {Value(std::string_view(where))});
    return f;
}

// Sizes the point tables for the longest section of the file.
void size_point_tables(BridgeState& br) {
    std::size_t most = 1;
    for (const auto& blk : br.xsec_blocks) most = std::max(most, blk.station.size());
    if (br.BRIDGE_XSEC_STATION.cols() >= most) return;
    const std::size_t n = br.BRIDGE_HYDSTR_NO.size();
    br.BRIDGE_XSEC_STATION.assign(n, most);
    br.BRIDGE_XSEC_UP_ELEV.assign(n, most);
    br.BRIDGE_XSEC_CN_ELEV.assign(n, most);
}

}  // namespace

Flow BRIDGE_XSECREAD(Model& m, int b) {
    BridgeState& br = m.bridge;
    auto& chk = m.input.check;
    records::RecordFile* f = m.files.file(BRIDGE_XSEC_UNIT);
    if (f == nullptr) {
        return record_error(m, XSEC_FILE, 0, "THE FILE IS NOT OPEN", XSEC_CODE, Severity::stop_with_status_1);
    }
    if (!br.xsec_file_read) {
        load_sections(br, *f);
        size_point_tables(br);
    }
    if (br.xsec_header_error_line > 0) {
        return unreadable(m, br.xsec_last_header_node, br.xsec_header_error_line, br.xsec_header_error_token);
    }

    const int wanted = m.structures.HYDSTR_INFLOW_NODE(br.BRIDGE_HYDSTR_NO(b));
    br.BRIDGE_XSEC_POINT_COUNT(b) = 0;
    const auto it = br.xsec_block_of_node.find(wanted);
    if (it == br.xsec_block_of_node.end()) {
        br.BRIDGE_XSEC_NODE(b) = br.xsec_last_header_node;
    } else {
        const BridgeXsecBlock& blk = br.xsec_blocks[static_cast<std::size_t>(it->second)];
        br.BRIDGE_XSEC_NODE(b) = blk.node;
        const int n = static_cast<int>(blk.station.size());
        if (n > 0 && br.BRIDGE_LOW_CHORD_ELEV(b) > static_cast<double>(br.BRIDGE_DECK_ELEV(b))) {
            return chk.error(Severity::end_of_program, deck_layout(), {int_value(blk.node)},
                             DebugNote{blk.node, XSEC_CODE, "The deck elevation is lower than the low chord elevation",
                                       true});
        }
        if (blk.error_line > 0) return unreadable(m, blk.node, blk.error_line, blk.error_token);
        for (int i = 1; i <= n; ++i) {
            const auto k = static_cast<std::size_t>(i - 1);
            br.BRIDGE_XSEC_STATION(b, i) = blk.station[k];
            br.BRIDGE_XSEC_UP_ELEV(b, i) = blk.up_elev[k];
            br.BRIDGE_XSEC_CN_ELEV(b, i) = blk.cn_elev[k];
        }
        br.BRIDGE_XSEC_POINT_COUNT(b) = n;
    }
    if (br.BRIDGE_XSEC_POINT_COUNT(b) < LEAST_POINTS) {
        chk.write(few_points_layout());
        chk.write(node_layout(), {int_value(br.BRIDGE_XSEC_NODE(b))});
        chk.write(two_blank_layout());
    }
    return Flow::go_on;
}

}  // namespace rivula::structures
