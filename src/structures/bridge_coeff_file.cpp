// The coefficient file "BRIDGE_COEFF_DATA.DAT": the curves of the bridge
// method's base coefficient and its adjustment factors, shared by all bridges.
//
// The file holds eight kinds of table in a fixed order (C, F, W, P, Y, X, J, K)
// and ends at a record tagged "Z". Each kind is read by a phase that ends at the
// first record tagged with the next kind's letter; that record is read again by
// the next phase. Records tagged otherwise between tables are comments. The
// tables are read once, at the first bridge: every bridge shares them.
//
// A file that ends before its "Z" record, lacks a kind, holds a value that is not
// a number or exceeds a capacity is reported naming the file, the line and the
// value, and the reading stops with the input-error status.
#include <string>
#include <vector>

#include "common/record_checks.h"
#include "structures/bridge.h"

#ifndef RIVULA_INSTALL_DATADIR
#define RIVULA_INSTALL_DATADIR "/usr/local/share/rivula"
#endif

namespace rivula::structures {

namespace {

using records::Item;
using records::RecordFile;

constexpr std::string_view COEFF_FILE = "BRIDGE_COEFF_DATA.DAT";
constexpr std::string_view COEFF_CODE = "2000";

// One kind of table as it stands in the file.
struct KindSpec {
    char letter;
    bool typed;        // header carries the bridge type
    int max_tables;    // capacity (1: a later table replaces the earlier one)
    int cols;          // columns (C: from the header, at most this many)
    int rows;          // row records (X: from the header, at most this many)
    bool row_param;    // row records carry a row parameter
};

constexpr KindSpec KINDS[] = {
    {'C', true, BRIDGE_C_TABLES, BRIDGE_C_COL_CAPACITY, BRIDGE_C_ROW_COUNT, true},
    {'F', false, 1, BRIDGE_F_COL_COUNT, 1, false},
    {'W', false, 1, BRIDGE_W_COL_COUNT, BRIDGE_W_ROW_COUNT, true},
    {'P', true, BRIDGE_P_TABLES, BRIDGE_P_COL_COUNT, BRIDGE_P_ROW_COUNT, true},
    {'Y', true, BRIDGE_Y_TABLES, BRIDGE_Y_COL_COUNT, BRIDGE_Y_ROW_COUNT, true},
    {'X', true, BRIDGE_X_TABLES, BRIDGE_X_COL_COUNT, BRIDGE_X_ROW_CAPACITY, true},
    {'J', false, 1, BRIDGE_J_COL_COUNT, BRIDGE_J_ROW_COUNT, true},
    {'K', false, 1, BRIDGE_K_COL_COUNT, BRIDGE_K_ROW_COUNT, true},
};
constexpr char END_TAG = 'Z';

// A table as read: type, header columns, row parameters and values.
struct RawTable {
    int type = 0;
    int count = 0;  // C: columns, X: rows
    std::vector<float> cols;
    std::vector<float> rows;
    std::vector<std::vector<float>> values;
};

Flow coeff_error(Model& m, long line, const std::string& what) {
    return record_error(m, COEFF_FILE, line, what, COEFF_CODE, Severity::stop_with_status_1);
}

Flow read_required(Model& m, RecordFile& f, std::initializer_list<Item> items, const std::string& what) {
    return required_in(m, COEFF_FILE, f.read(items), what);
}

// Reads one table of kind k whose header is the next record.
Flow read_table(Model& m, RecordFile& f, const KindSpec& k, RawTable& t) {
    const std::string what = std::string("the ") + k.letter + " table";
    std::string tag;
    const bool counted = k.letter == 'C' || k.letter == 'X';
    int cols = k.cols;
    int rows = k.rows;
    if (counted) {
        const long line = f.next_line();
        if (auto fl = read_required(m, f, {records::text(tag, 1), t.type, t.count}, what); fl != Flow::go_on) return fl;
        const int cap = k.letter == 'C' ? k.cols : k.rows;
        if (t.count < 1 || t.count > cap) {
            return coeff_error(m, line,
                               std::string(k.letter == 'C' ? "NUMBER OF LENGTH RATIOS " : "NUMBER OF ROWS ") +
                                   std::to_string(t.count) + " OF A " + k.letter + " TABLE IS OUTSIDE 1 TO " +
                                   std::to_string(cap));
        }
        (k.letter == 'C' ? cols : rows) = t.count;
        f.backspace();
    }
    t.cols.assign(static_cast<std::size_t>(cols), 0.0f);
    const std::span<float> col_span(t.cols);
    Flow fl = Flow::go_on;
    if (counted) {
        fl = read_required(m, f, {records::text(tag, 1), t.type, t.count, col_span}, what);
    } else if (k.typed) {
        fl = read_required(m, f, {records::text(tag, 1), t.type, col_span}, what);
    } else {
        fl = read_required(m, f, {records::text(tag, 1), col_span}, what);
    }
    if (fl != Flow::go_on) return fl;
    t.rows.assign(static_cast<std::size_t>(rows), 0.0f);
    t.values.assign(static_cast<std::size_t>(rows), std::vector<float>(static_cast<std::size_t>(cols), 0.0f));
    std::string label;
    for (int r = 0; r < rows; ++r) {
        const std::span<float> v(t.values[static_cast<std::size_t>(r)]);
        fl = k.row_param ? read_required(m, f, {records::text(label, 8), t.rows[static_cast<std::size_t>(r)], v}, what)
                         : read_required(m, f, {records::text(label, 8), v}, what);
        if (fl != Flow::go_on) return fl;
    }
    return Flow::go_on;
}

// Stores table t of kind k at position pos (1-based among the tables of its kind).
void store_table(BridgeState& br, char letter, int pos, const RawTable& t) {
    const auto rows = static_cast<int>(t.rows.size());
    const auto cols = static_cast<int>(t.cols.size());
    auto v = [&t](int r, int c) { return t.values[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]; };
    auto row = [&t](int r) { return t.rows[static_cast<std::size_t>(r - 1)]; };
    auto col = [&t](int c) { return t.cols[static_cast<std::size_t>(c - 1)]; };
    switch (letter) {
        case 'C':
            br.BRIDGE_C_TYPE(pos) = t.type;
            br.BRIDGE_C_NCOLS(pos) = cols;
            for (int c = 1; c <= cols; ++c) br.BRIDGE_C_COLS(pos, c) = col(c);
            for (int r = 1; r <= rows; ++r) {
                br.BRIDGE_C_ROWS(r) = row(r);
                for (int c = 1; c <= cols; ++c) br.BRIDGE_C_VALUES(pos, r, c) = v(r, c);
            }
            break;
        case 'F':
            for (int c = 1; c <= cols; ++c) {
                br.BRIDGE_F_COLS(c) = col(c);
                br.BRIDGE_F_VALUES(c) = v(1, c);
            }
            break;
        case 'W':
            for (int c = 1; c <= cols; ++c) br.BRIDGE_W_COLS(c) = col(c);
            for (int r = 1; r <= rows; ++r) {
                br.BRIDGE_W_ROWS(r) = row(r);
                for (int c = 1; c <= cols; ++c) br.BRIDGE_W_VALUES(r, c) = v(r, c);
            }
            break;
        case 'P':
            br.BRIDGE_P_TYPE(pos) = t.type;
            for (int c = 1; c <= cols; ++c) br.BRIDGE_P_COLS(c) = col(c);
            for (int r = 1; r <= rows; ++r) {
                br.BRIDGE_P_ROWS(r) = row(r);
                for (int c = 1; c <= cols; ++c) br.BRIDGE_P_VALUES(pos, r, c) = v(r, c);
            }
            break;
        case 'Y':
            br.BRIDGE_Y_TYPE(pos) = t.type;
            for (int c = 1; c <= cols; ++c) br.BRIDGE_Y_COLS(c) = col(c);
            for (int r = 1; r <= rows; ++r) {
                br.BRIDGE_Y_ROWS(r) = row(r);
                for (int c = 1; c <= cols; ++c) br.BRIDGE_Y_VALUES(pos, r, c) = v(r, c);
            }
            break;
        case 'X':
            br.BRIDGE_X_TYPE(pos) = t.type;
            br.BRIDGE_X_NROWS(pos) = rows;
            for (int c = 1; c <= cols; ++c) br.BRIDGE_X_COLS(c) = col(c);
            for (int r = 1; r <= rows; ++r) {
                br.BRIDGE_X_ROWS(pos, r) = row(r);
                for (int c = 1; c <= cols; ++c) br.BRIDGE_X_VALUES(pos, r, c) = v(r, c);
            }
            break;
        case 'J':
            for (int c = 1; c <= cols; ++c) br.BRIDGE_J_COLS(c) = col(c);
            for (int r = 1; r <= rows; ++r) {
                br.BRIDGE_J_ROWS(r) = row(r);
                for (int c = 1; c <= cols; ++c) br.BRIDGE_J_VALUES(r, c) = v(r, c);
            }
            break;
        case 'K':
            for (int c = 1; c <= cols; ++c) br.BRIDGE_K_COLS(c) = col(c);
            for (int r = 1; r <= rows; ++r) {
                br.BRIDGE_K_ROWS(r) = row(r);
                for (int c = 1; c <= cols; ++c) br.BRIDGE_K_VALUES(r, c) = v(r, c);
            }
            break;
        default:
            break;
    }
}

// One phase: the tables of kind k up to the first record tagged `next`.
Flow read_phase(Model& m, RecordFile& f, const KindSpec& k, char next) {
    int tables = 0;
    long end_line = 0;
    for (;;) {
        std::string tag;
        const long line = f.next_line();
        const records::IoResult r = f.read({records::text(tag, 1)});
        if (r.eof()) {
            return coeff_error(m, r.line,
                               std::string("THE FILE ENDS BEFORE A RECORD TAGGED \"") + next +
                                   "\" (THE TABLES MUST END WITH A \"Z\" RECORD)");
        }
        if (!r.ok()) return read_error_in(m, COEFF_FILE, r);
        if (tag[0] == next) {
            end_line = line;
            break;
        }
        if (tag[0] != k.letter) continue;  // a comment record
        if (tables == k.max_tables && k.max_tables > 1) {
            return coeff_error(m, line,
                               std::string("MORE THAN ") + std::to_string(k.max_tables) + " " + k.letter + " TABLES");
        }
        f.backspace();
        RawTable t;
        if (auto fl = read_table(m, f, k, t); fl != Flow::go_on) return fl;
        tables = k.max_tables > 1 ? tables + 1 : 1;
        store_table(m.bridge, k.letter, tables, t);
    }
    if (tables == 0) {
        return coeff_error(m, end_line, std::string("THE FILE HAS NO ") + k.letter + " TABLE BEFORE ITS \"" + next +
                                            "\" RECORD");
    }
    return Flow::go_on;
}

}  // namespace

std::filesystem::path bridge_install_data_dir(const Model& m) {
    if (!m.bridge.install_data_dir.empty()) return m.bridge.install_data_dir;
    return std::filesystem::path(RIVULA_INSTALL_DATADIR);
}

Flow read_bridge_coefficients(Model& m) {
    BridgeState& br = m.bridge;
    if (br.coefficients_read) return Flow::go_on;
    RecordFile* f = m.files.file(BRIDGE_COEFF_UNIT);
    if (f == nullptr) return coeff_error(m, 0, "THE FILE IS NOT OPEN");
    if (br.BRIDGE_C_TYPE.size() == 0) BRIDGE_ALLOC(m);
    f->rewind();
    constexpr int kinds = static_cast<int>(std::size(KINDS));
    for (int p = 0; p < kinds; ++p) {
        if (p > 0) f->backspace();  // the record that ended the last phase starts this one
        const char next = p + 1 < kinds ? KINDS[p + 1].letter : END_TAG;
        if (auto fl = read_phase(m, *f, KINDS[p], next); fl != Flow::go_on) return fl;
    }
    br.coefficients_read = true;
    return Flow::go_on;
}

}  // namespace rivula::structures
