// The cells that get a time-dependent file of their own ("TIMDEPCELL.DAT",
// TIMDEP_SWITCH 5).
//
// One cell number per record (the first value of the record; the rest of the
// line is passed over, blank lines hold no record). Each listed cell gets the
// file "TIMDEPCELL_" + the cell number right-aligned in ten columns (the blanks
// before the digits are part of the name) + ".OUT", opened here on unit
// 5212 + k - 1 for entry k and written from its start; the time-dependent
// output writes the lines.
//
// The list names grid elements, so every entry is checked: a record that does
// not start with a whole number, or a cell outside the grid, is a data error
// naming the file and line (stop after the checks). A cell listed a second time
// would have two writers of one file: it is kept once, with a warning. The file
// itself must exist when the switch asks for it (a missing file is a data error,
// never created empty).
#include <string>
#include <unordered_set>
#include <vector>

#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::Layout;
using records::RecordFile;
using records::Value;

constexpr int TIMDEPCELL_DAT_UNIT = 5211;
constexpr std::string_view TIMDEPCELL_FILE = "TIMDEPCELL.DAT";

// "TIMDEPCELL_" + the cell number under ( I10 ) + ".OUT".
std::string timdep_cell_file_name(int cell) {
    static const Layout number("( I10 )");
    std::string digits = number.format({Value(static_cast<long long>(cell))});
    while (!digits.empty() && digits.back() == '\n') digits.pop_back();
    return "TIMDEPCELL_" + digits + ".OUT";
}

}  // namespace

Flow read_timdep_cells(Model& m) {
    auto& chk = m.input.check;
    auto& r = m.results;
    r.TIMDEP_CELL_COUNT = 0;
    r.TIMDEPCELL_LIST.clear();
    r.TIMDEPCELL_UNIT.clear();

    if (auto f = open_data_file(m, TIMDEPCELL_DAT_UNIT, TIMDEPCELL_FILE, "100"); f != Flow::go_on) return f;
    RecordFile* in = m.files.file(TIMDEPCELL_DAT_UNIT);
    if (in == nullptr) return Flow::go_on;
    chk.begin_file(TIMDEPCELL_FILE);

    std::vector<int> cells;
    std::unordered_set<int> listed;
    for (;;) {
        int cell = 0;
        const IoResult res = in->read({cell});
        if (res.eof()) break;  // blank lines at the end hold no record
        const long line = res.line;
        if (res.error()) {
            const std::string what = res.token.empty()
                                         ? std::string("THE RECORD CANNOT BE READ AS A GRID ELEMENT NUMBER")
                                         : "\"" + res.token + "\" IS NOT A GRID ELEMENT NUMBER";
            if (auto f = record_error(m, TIMDEPCELL_FILE, line, what, "100"); f != Flow::go_on) return f;
            continue;
        }
        Flow f = Flow::go_on;
        if (!cell_in_grid(m, cell, TIMDEPCELL_FILE, line, "100", f)) {
            if (f != Flow::go_on) return f;
            continue;
        }
        if (!listed.insert(cell).second) {
            const std::string what = "GRID ELEMENT " + std::to_string(cell) + " IS LISTED AGAIN; ITS FILE IS WRITTEN ONCE";
            if (auto f2 = record_error(m, TIMDEPCELL_FILE, line, what, "100", Severity::warning); f2 != Flow::go_on)
                return f2;
            continue;
        }
        cells.push_back(cell);
    }

    r.TIMDEP_CELL_COUNT = static_cast<int>(cells.size());
    r.TIMDEPCELL_LIST.assign(cells.size());
    r.TIMDEPCELL_UNIT.assign(cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const long entry = static_cast<long>(k) + 1;
        const int unit = TIMDEPCELL_FIRST_UNIT + static_cast<int>(k);
        r.TIMDEPCELL_LIST(entry) = cells[k];
        r.TIMDEPCELL_UNIT(entry) = unit;
        if (auto f = open_output_file(m, unit, timdep_cell_file_name(cells[k])); f != Flow::go_on) return f;
    }
    return Flow::go_on;
}

}  // namespace rivula::input
