// The segment pass of the channel reader: for every segment its header record
// (initial depth, limiting Froude number, ROUGHADJ and, with sediment, ISEDN),
// then its element records, each read by its tag:
//   R  [left bank, right bank,] n, width, bank-full depth, length
//   V  [left bank, right bank,] n, bank-full depth, length, a1, a2, p1, p2, t1, t2,
//      break depth [, a1', a2', p1', p2', t1', t2' when the break depth is above 0.0001]
//   T  [left bank, right bank,] n, bottom width, bank-full depth, length, z1, z2
// A first value above 0.5 in magnitude is the left bank elevation; otherwise it
// is the Manning n.
//   N  n, length, cross-section number of "XSEC.DAT" (the section is analysed for
//      the element at once)
//
// Every record read is echoed to "CHAN.BAC" (IBACKUP 1). A record that cannot
// be read, is cut short, or whose defining value (bank-full depth of R, a1 of
// V, z1 of T) is below 0.00001 gets "ERROR READING CHAN.DAT FILE" and stops
// the run after the checks. A record with grid element 0 is passed over; a
// record whose grid element lies outside the grid keeps its element number but
// is placed in no cell.
#include <cmath>
#include <vector>

#include "channel/channel_reader.h"
#include "channel/element_setup.h"
#include "channel/xsec.h"
#include "common/record_checks.h"

namespace rivula::channel {

namespace {

using records::IoResult;
using records::Item;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr float BANK_VALUE_LIMIT = 0.5f;       // a larger first value is a bank elevation
constexpr float TWO_BANKS_LIMIT = 0.005f;      // least left-minus-right difference of bank code 2
constexpr float ZERO_TEST = 0.00001f;          // bank-full depth, a1 or z1 below this: a bad record
constexpr float ONE_SET_BREAK_DEPTH = 0.0001f; // break depth at or below this: one coefficient set
constexpr float INITIAL_DEPTH_FLAG_LIMIT = 0.001f;

const Layout& header_layout(bool sediment) {
    static const Layout plain("( F7.2 F7.2 F5.2 )");
    static const Layout with_isedn("( F7.2 F7.2 F5.2 I9 )");
    return sediment ? with_isedn : plain;
}
const Layout& r_layout(bool banks) {
    static const Layout plain("( A1 1X I9 F6.3 F8.2 F7.2 F8.2 )");
    static const Layout with_banks("( A1 1X I9 2F8.2 F6.3 F8.2 F7.2 F8.2 )");
    return banks ? with_banks : plain;
}
const Layout& v_layout(bool banks, bool two_sets) {
    static const Layout plain("( A1 1X I9 F6.3 F7.2 F8.2 6F8.3 F6.2 )");
    static const Layout plain2("( A1 1X I9 F6.3 F7.2 F8.2 6F8.3 F6.2 6F9.3 )");
    static const Layout with_banks("( A1 1X I9 2F8.2 F6.3 F7.2 F8.2 6F8.3 F6.2 )");
    static const Layout with_banks2("( A1 1X I9 2F8.2 F6.3 F7.2 F8.2 6F8.3 F6.2 6F9.3 )");
    if (banks) return two_sets ? with_banks2 : with_banks;
    return two_sets ? plain2 : plain;
}
const Layout& t_layout(bool banks) {
    static const Layout plain("( A1 1X I9 F6.3 F8.2 F7.2 F8.2 2F5.2 )");
    static const Layout with_banks("( A1 1X I9 2F8.2 F6.3 F8.2 F7.2 F8.2 2F5.2 )");
    return banks ? with_banks : plain;
}
const Layout& n_layout() {
    static const Layout l("( A1 1X I9 3X F6.3 F8.2 I5 )");
    return l;
}
const Layout& elevation_warning_layout() {
    static const Layout l(
        R"(( / 2X "WARNING: THE ASSIGNED CHANNEL ELEVATIONS MUST NOT BE LESS THAN 0.5 FT (0.15 M) EITHER POSITIVE OR NEGATIVE (BELOW SEA LEVEL).  GRID ELEMENT = " I12 ))");
    return l;
}
const Layout& read_error_layout() {
    static const Layout l(R"(( / 2X "ERROR READING CHAN.DAT FILE. GRID ELEMENT = " I12 ))");
    return l;
}
const Layout& detail_layout() {
    static const Layout l("( 2X A )");
    return l;
}
const Layout& break_depth_layout() {
    static const Layout l(
        R"(( / 2X "BREAK DEPTH MUST BE LESS THAN THE BANK-FULL DEPTH. GRID ELEMENT = " I12 ))");
    return l;
}

// Moves back so that the next read starts at `line` again (a record may have
// been continued on the following lines).
void restart_at(RecordFile& in, long line) {
    while (in.next_line() > line) {
        const long before = in.next_line();
        in.backspace();
        if (in.next_line() >= before) break;
    }
}

Value text_value(const std::string& s) { return Value(std::string_view(s)); }

// The reading of one element record.
struct ElementRecord {
    long line = 0;        // first line of the record
    std::string tag;      // as read
    int cell = 0;         // grid element
    bool banks = false;   // the record carries bank elevations
    IoResult result;      // the full read
    bool failed = false;  // a bad record (message written or due)
};

// The leading fields of an R, T or V record, as read and as echoed: tag,
// grid element, the two bank elevations when the record carries them, and n.
std::vector<Item> leading_items(ElementRecord& rec, float& left, float& right, float& n) {
    std::vector<Item> items = {records::text(rec.tag, 1), rec.cell};
    if (rec.banks) {
        items.emplace_back(left);
        items.emplace_back(right);
    }
    items.emplace_back(n);
    return items;
}

std::vector<Value> leading_values(const ElementRecord& rec, float left, float right, float n) {
    std::vector<Value> values = {text_value(rec.tag), int_value(rec.cell)};
    if (rec.banks) {
        values.emplace_back(left);
        values.emplace_back(right);
    }
    values.emplace_back(n);
    return values;
}

class SegmentReader {
public:
    SegmentReader(Model& m, RecordFile& in) : m_(m), ch_(m.channel), in_(in) {}

    Flow run(int& initial_depth_flag);

private:
    Flow read_header(int s, int& initial_depth_flag);
    // Reads the element at index k_; false when the record takes no element.
    bool read_element(int s);
    void read_r_or_t(ElementRecord& rec, int k, bool trapezoid);
    void read_v(ElementRecord& rec, int k, bool& skip);
    void fail(const ElementRecord& rec, const std::string& why);
    void warn_elevations(const ElementRecord& rec);
    void place(const ElementRecord& rec, int k, int s, int shape, bool placed);
    bool read_n(ElementRecord& rec, int k, int s);

    Model& m_;
    ChannelState& ch_;
    RecordFile& in_;
    int k_ = 1;                 // next element index
    Flow stop_ = Flow::go_on;   // the natural sections ended the program
    bool file_ended_ = false;   // an element step met the end of the file
};

Flow SegmentReader::run(int& initial_depth_flag) {
    in_.rewind();
    for (int s = 1; s <= ch_.ICHNSEG; ++s) {
        const long line = in_.next_line();
        std::string tag;
        const IoResult t = read_tag(in_, tag);
        if (!t.ok()) break;
        restart_at(in_, line);
        if (tag == "C" || tag == "E") break;
        if (tag != "R" && tag != "V" && tag != "T" && tag != "N") {
            if (auto f = read_header(s, initial_depth_flag); f != Flow::go_on) return f;
        }
        for (int e = 1; e <= ch_.CHAN_SEG_ELEMENT_COUNT(s); ++e) {
            if (file_ended_) break;
            if (k_ > ch_.CHAN_ELEMENT_COUNT) break;  // the file changed since it was counted
            ch_.CHAN_ROUGHADJ(k_) = ch_.ROUGHADJ(s);
            if (read_element(s)) ++k_;
            if (stop_ != Flow::go_on) return stop_;
            if (ch_.CHAN_REPEAT_STOP == 1) return Flow::go_on;
        }
    }
    ch_.CHAN_ELEMENTS_READ = k_ - 1;
    return Flow::go_on;
}

Flow SegmentReader::read_header(int s, int& initial_depth_flag) {
    const int sediment = m_.control.ISED;
    if (sediment != 0 && sediment != 1) {
        in_.read({});  // the header of an unknown sediment switch is passed over
        return Flow::go_on;
    }
    float& depth = ch_.CHAN_SEG_INITIAL_DEPTH(s);
    float& froude = ch_.CHAN_SEG_FROUDE_LIMIT(s);
    float& adjust = ch_.ROUGHADJ(s);
    IoResult r;
    if (sediment == 1) {
        r = in_.read({depth, froude, adjust, ch_.ISEDN(s)});
    } else {
        r = in_.read({depth, froude, adjust});
    }
    if (auto f = required_in(m_, CHAN_FILE, r, "a segment header"); f != Flow::go_on) return f;
    if (sediment == 1) {
        echo(m_, CHAN_BAC_UNIT, header_layout(true), {Value(depth), Value(froude), Value(adjust), int_value(ch_.ISEDN(s))});
    } else {
        echo(m_, CHAN_BAC_UNIT, header_layout(false), {Value(depth), Value(froude), Value(adjust)});
    }
    if (depth > INITIAL_DEPTH_FLAG_LIMIT || depth < -INITIAL_DEPTH_FLAG_LIMIT) initial_depth_flag = 1;
    return Flow::go_on;
}

void SegmentReader::warn_elevations(const ElementRecord& rec) {
    m_.input.check.write(elevation_warning_layout(), {int_value(rec.cell)});
}

// Why a read failed, in words for "ERROR.CHK" (empty for a read that succeeded).
std::string reason(const IoResult& r) {
    if (r.error() && !r.token.empty()) {
        return "VALUE " + std::to_string(r.item) + " \"" + records::printable(r.token) + "\" CANNOT BE READ";
    }
    if (r.eof()) return "THE RECORD IS CUT SHORT BY THE END OF THE FILE";
    if (r.error()) return "THE RECORD CANNOT BE READ";
    return "THE BANK-FULL DEPTH (R), AREA COEFFICIENT A1 (V) OR SIDE SLOPE Z1 (T) IS BELOW 0.00001";
}

// The error line of a bad record, then the file, line and reason.
void SegmentReader::fail(const ElementRecord& rec, const std::string& why) {
    const std::string what = std::string(CHAN_FILE) + " LINE " + std::to_string(rec.line) + ": " + why;
    channel_error(m_, read_error_layout(), {int_value(rec.cell)}, rec.cell, "Error reading CHAN.DAT file. " + what);
    m_.input.check.write(detail_layout(), {Value(std::string_view(what))});
}

// R and T records: [left bank, right bank,] n, width, bank-full depth, length
// [, z1, z2]. A rectangle is bad without a bank-full depth, a trapezoid
// without its left side slope.
void SegmentReader::read_r_or_t(ElementRecord& rec, int k, bool trapezoid) {
    float& left = ch_.CHAN_BANKEL_LEFT(k);
    float& right = ch_.CHAN_BANKEL_RIGHT(k);
    float& n = ch_.CHAN_MANNING_N(k);
    float& width = ch_.CHAN_WIDTH(k);
    double& depth = ch_.CHAN_BANKFULL_DEPTH(k);
    float& length = ch_.CHAN_LENGTH(k);
    float& z1 = ch_.CHAN_AREA_COEF(k);
    float& z2 = ch_.CHAN_AREA_EXP(k);
    std::vector<Item> items = leading_items(rec, left, right, n);
    items.emplace_back(width);
    items.emplace_back(depth);
    items.emplace_back(length);
    if (trapezoid) {
        items.emplace_back(z1);
        items.emplace_back(z2);
    }
    rec.result = in_.read(items);
    std::vector<Value> values = leading_values(rec, left, right, n);
    values.emplace_back(width);
    values.emplace_back(depth);
    values.emplace_back(length);
    if (trapezoid) {
        values.emplace_back(z1);
        values.emplace_back(z2);
    }
    if (auto* f = m_.files.file(CHAN_BAC_UNIT)) f->write(trapezoid ? t_layout(rec.banks) : r_layout(rec.banks), values);
    if (!rec.result.ok()) rec.failed = true;
    if (!rec.banks && rec.failed && rec.cell >= 1) warn_elevations(rec);
    if (trapezoid) {
        if (z1 < ZERO_TEST) rec.failed = true;
        const float slopes = z1 + z2;
        ch_.CHAN_TOP_WIDTH_BANKFULL(k) =
            static_cast<float>(static_cast<double>(width) + static_cast<double>(slopes) * depth);
    } else {
        if (depth < ZERO_TEST) rec.failed = true;
        ch_.CHAN_TOP_WIDTH_BANKFULL(k) = width;
    }
}

void SegmentReader::read_v(ElementRecord& rec, int k, bool& skip) {
    float& left = ch_.CHAN_BANKEL_LEFT(k);
    float& right = ch_.CHAN_BANKEL_RIGHT(k);
    float& n = ch_.CHAN_MANNING_N(k);
    double& depth = ch_.CHAN_BANKFULL_DEPTH(k);
    float& length = ch_.CHAN_LENGTH(k);
    float& a1 = ch_.CHAN_AREA_COEF(k);
    float& a2 = ch_.CHAN_AREA_EXP(k);
    float& p1 = ch_.CHAN_WP_COEF(k);
    float& p2 = ch_.CHAN_WP_EXP(k);
    float& t1 = ch_.CHAN_TW_COEF(k);
    float& t2 = ch_.CHAN_TW_EXP(k);
    float& b = ch_.CHAN_BREAK_DEPTH(k);
    float& a3 = ch_.CHAN_AREA_COEF2(k);
    float& a4 = ch_.CHAN_AREA_EXP2(k);
    float& p3 = ch_.CHAN_WP_COEF2(k);
    float& p4 = ch_.CHAN_WP_EXP2(k);
    float& t3 = ch_.CHAN_TW_COEF2(k);
    float& t4 = ch_.CHAN_TW_EXP2(k);

    std::vector<Item> items = leading_items(rec, left, right, n);
    items.emplace_back(depth);
    for (float* v : {&length, &a1, &a2, &p1, &p2, &t1, &t2, &b}) items.emplace_back(*v);
    rec.result = in_.read(items);
    const bool two_sets = rec.result.ok() && b > ONE_SET_BREAK_DEPTH;
    if (two_sets) {
        for (float* v : {&a3, &a4, &p3, &p4, &t3, &t4}) items.emplace_back(*v);
        restart_at(in_, rec.line);
        rec.result = in_.read(items);
    }
    std::vector<Value> values = leading_values(rec, left, right, n);
    values.emplace_back(depth);
    for (float v : {length, a1, a2, p1, p2, t1, t2, b}) values.emplace_back(v);
    if (two_sets) {
        for (float v : {a3, a4, p3, p4, t3, t4}) values.emplace_back(v);
    }
    if (auto* f = m_.files.file(CHAN_BAC_UNIT)) f->write(v_layout(rec.banks, two_sets), values);
    if (rec.banks && rec.cell == 0) {
        skip = true;  // echoed, then passed over
        return;
    }
    if (!rec.result.ok()) rec.failed = true;
    if (!rec.banks && rec.failed && rec.cell >= 1) warn_elevations(rec);
    if (a1 < ZERO_TEST) rec.failed = true;

    // A break depth too small to tell apart from 0 is one coefficient set everywhere.
    if (b > 0.0f && b <= ONE_SET_BREAK_DEPTH) b = 0.0f;
    if (b > 0.0f && static_cast<double>(b) >= depth && !rec.failed) {
        channel_error(m_, break_depth_layout(), {int_value(rec.cell)}, rec.cell,
                      "Break depth must be less than the bank-full depth. " + std::string(CHAN_FILE) + " line " +
                          std::to_string(rec.line));
    }
    double w = static_cast<double>(t1) * std::pow(depth, static_cast<double>(t2));
    if (b > 0.0f && static_cast<double>(b) < depth) {
        w = static_cast<double>(t3) * std::pow(depth - static_cast<double>(b), static_cast<double>(t4));
    }
    ch_.CHAN_WIDTH(k) = static_cast<float>(w);
    ch_.CHAN_TOP_WIDTH_BANKFULL(k) = static_cast<float>(w);
}

// The element's shape and cells (the rest of the element set-up comes with it).
void SegmentReader::place(const ElementRecord& rec, int k, int s, int shape, bool placed) {
    ch_.CHAN_SHAPE(k) = shape;
    ch_.CHAN_SEGMENT_OF_ELEMENT(k) = s;
    ch_.CHAN_RECORD_LINE(k) = rec.line;
    const bool in_cell = placed && in_grid(m_, rec.cell) && ch_.CHAN_ELEMENT_OF_CELL.holds(rec.cell);
    ch_.CHAN_GRID_ELEMENT(k) = in_cell ? rec.cell : 0;
    if (in_cell) ch_.CHAN_ELEMENT_OF_CELL(rec.cell) = k;
}

// N record: n, length, cross-section number. The section is analysed for the
// element, which takes its width, bank-full depth and bank elevations from it.
bool SegmentReader::read_n(ElementRecord& rec, int k, int s) {
    ch_.CHAN_BANK_CODE(k) = 2;
    if (ch_.XSEC_STARTED == 0) {
        stop_ = start_natural_sections(m_);
        if (stop_ != Flow::go_on) return false;
    }
    int number = 0;
    rec.result = in_.read({records::text(rec.tag, 1), rec.cell, ch_.CHAN_MANNING_N(k), ch_.CHAN_LENGTH(k), number});
    ch_.CHAN_XSEC_NUMBER(k) = number;
    if (rec.result.ok() && rec.cell == 0) return false;
    if (rec.result.ok()) {
        echo(m_, CHAN_BAC_UNIT, n_layout(),
             {text_value(rec.tag), int_value(rec.cell), Value(ch_.CHAN_MANNING_N(k)), Value(ch_.CHAN_LENGTH(k)),
              int_value(number)});
    } else {
        fail(rec, reason(rec.result));
        if (rec.result.eof()) file_ended_ = true;
        place(rec, k, s, 3, false);
        return true;
    }
    const bool inside = in_grid(m_, rec.cell);
    if (!inside) {
        channel_record_error(m_, CHAN_FILE, rec.line, outside_grid(m_, rec.cell, "GRID ELEMENT"));
    }
    place(rec, k, s, 3, inside);
    if (number < 1 || number > ch_.XSEC_COUNT || ch_.XSEC_POINT_COUNT(number) < 1) {
        channel_record_error(m_, CHAN_FILE, rec.line,
                             "CROSS SECTION NUMBER " + std::to_string(number) + " IS NOT DEFINED IN XSEC.DAT");
        return true;
    }
    stop_ = XSECREAD(m_, number, k, rec.cell);
    ch_.CHAN_TOP_WIDTH_BANKFULL(k) = ch_.CHAN_WIDTH(k);
    if (stop_ == Flow::go_on && inside) setup_element(m_, k, rec.cell);
    return true;
}

bool SegmentReader::read_element(int s) {
    const int k = k_;
    ElementRecord rec;
    rec.line = in_.next_line();
    const IoResult head = in_.read({records::text(rec.tag, 1), rec.cell});
    if (head.eof() && head.item <= 1) {
        file_ended_ = true;
        return false;
    }
    if (rec.tag == "0") return false;
    restart_at(in_, rec.line);

    const bool r = rec.tag == "R";
    const bool v = rec.tag == "V";
    const bool t = rec.tag == "T";
    if (rec.tag == "N") return read_n(rec, k, s);
    if (!r && !v && !t) {
        in_.read({records::text(rec.tag, 1)});  // the record is consumed
        fail(rec, "A RECORD WITH TAG \"" + records::printable(rec.tag) +
                      "\" STANDS WHERE A CHANNEL ELEMENT RECORD (R, V, T OR N) IS EXPECTED");
        return false;
    }
    const int shape = r ? 0 : (v ? 1 : 2);

    // The tag, the grid element and the first value decide the layout.
    float first = 0.0f;
    const IoResult lead = in_.read({records::text(rec.tag, 1), rec.cell, first});
    if (!lead.ok()) {
        // A record cut short or unreadable before its values: a bad record
        // that keeps its element number but lies in no cell.
        fail(rec, reason(lead));
        place(rec, k, s, shape, false);
        if (lead.eof()) file_ended_ = true;
        return true;
    }
    rec.banks = std::fabs(first) > BANK_VALUE_LIMIT;
    if (rec.cell == 0 && !(v && rec.banks)) return false;
    ch_.CHAN_BANKEL_LEFT(k) = first;
    restart_at(in_, rec.line);
    bool skip = false;
    if (v) {
        read_v(rec, k, skip);
    } else {
        read_r_or_t(rec, k, t);
    }
    if (skip) return false;
    if (rec.banks) {
        const float diff = ch_.CHAN_BANKEL_LEFT(k) - ch_.CHAN_BANKEL_RIGHT(k);
        ch_.CHAN_BANK_CODE(k) = diff < TWO_BANKS_LIMIT ? 1 : 2;
    } else {
        ch_.CHAN_BANK_CODE(k) = 1;
        ch_.CHAN_BANKEL_LEFT(k) = 0.0f;
        ch_.CHAN_BANKEL_RIGHT(k) = 0.0f;
    }
    if (rec.result.eof()) file_ended_ = true;
    if (rec.failed && rec.cell >= 1) fail(rec, reason(rec.result));
    const bool inside = in_grid(m_, rec.cell);
    if (!inside) {
        channel_record_error(m_, CHAN_FILE, rec.line, outside_grid(m_, rec.cell, "GRID ELEMENT"));
    }
    place(rec, k, s, shape, inside);
    if (inside && !rec.failed) setup_element(m_, k, rec.cell);
    return true;
}

}  // namespace

Flow read_segments(Model& m, int& CHAN_INITIAL_DEPTH_FLAG) {
    RecordFile* in = m.files.file(CHAN_DAT_UNIT);
    if (in == nullptr) return Flow::go_on;
    SegmentReader reader(m, *in);
    return reader.run(CHAN_INITIAL_DEPTH_FLAG);
}

}  // namespace rivula::channel
