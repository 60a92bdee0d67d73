// Stage-storage tables of cells ("outRC.DAT", optional).
//
// A record tagged "N" starts a table for the cell it names (anything after the
// cell is ignored); each following record tagged "P" gives a water-surface
// elevation and the volume stored at it, one row of the table. The elevation
// is stored as a depth above the cell's ground. Tags are upper case; other
// records are passed over. A table without rows still marks its cell as a
// storage cell; a cell named twice takes the later table.
//
// Every value is checked before it is used: a cell outside the grid, a "P" row
// before the first "N" record, a row that cannot be read, and rows whose
// depths do not rise or whose volumes fall (the depth of a volume would not be
// the depth the volume came from, creating or losing water) are data errors
// naming the line.
#include <algorithm>
#include <string>
#include <vector>

#include "input/record_checks.h"

namespace rivula::input {

namespace {

using records::IoResult;
using records::RecordFile;

constexpr int OUTRC_UNIT = 5307;
constexpr std::string_view OUTRC_FILE = "outRC.DAT";
constexpr std::string_view STORAGE_CODE = "200";

struct Row {
    double depth = 0.0;
    double volume = 0.0;
};

struct TableRead {
    int cell = 0;     // cell of the N record (0 when it was rejected)
    long line = 0;    // line of the N record
    std::vector<Row> rows;
};

// Rows must rise in depth and not fall in volume, from a volume of at least 0.
Flow check_rows(Model& m, const TableRead& t) {
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const Row& row = t.rows[r];
        std::string what;
        if (r == 0 && row.volume < 0.0) {
            what = "THE FIRST VOLUME OF THE TABLE OF GRID ELEMENT " + std::to_string(t.cell) + " IS NEGATIVE";
        } else if (r > 0 && !(row.depth > t.rows[r - 1].depth)) {
            what = "THE STAGES OF THE TABLE OF GRID ELEMENT " + std::to_string(t.cell) + " DO NOT RISE AT ROW " +
                   std::to_string(r + 1);
        } else if (r > 0 && row.volume < t.rows[r - 1].volume) {
            what = "THE VOLUMES OF THE TABLE OF GRID ELEMENT " + std::to_string(t.cell) + " FALL AT ROW " +
                   std::to_string(r + 1);
        }
        if (!what.empty()) return record_error(m, OUTRC_FILE, t.line, what, STORAGE_CODE);
    }
    return Flow::go_on;
}

}  // namespace

Flow read_storage_tables(Model& m) {
    StorageState& st = m.storage;
    FloodplainState& fp = m.floodplain;
    st.STORAGE_SWITCH = 0;
    if (!project_file_exists(m, OUTRC_FILE)) return Flow::go_on;
    st.STORAGE_SWITCH = 1;
    st.STORAGE_TABLE_COUNT = 0;
    st.STORAGE_TABLE_MAX_ROWS = 0;
    fp.OVR_STORAGE_CELL.fill(0);
    fp.OVR_STORAGE_TABLE.fill(0);
    if (auto f = open_optional_file(m, OUTRC_UNIT, OUTRC_FILE, STORAGE_CODE); f != Flow::go_on) return f;
    RecordFile* in = m.files.file(OUTRC_UNIT);
    if (in == nullptr) return Flow::go_on;
    m.input.check.begin_file(OUTRC_FILE);

    std::vector<TableRead> tables;
    long unknown_line = 0;  // first line that is neither an "N" nor a "P" record
    for (;;) {
        const long line = in->next_line();
        std::string tag;
        const IoResult t = read_tag(*in, tag);
        if (t.eof()) break;
        if (!t.ok()) return read_error_in(m, OUTRC_FILE, t);
        if (unknown_line == 0 && tag != "N" && tag != "P") unknown_line = line;
        if (tag == "N") {
            go_back_to_line(*in, line);
            int cell = 0;
            if (auto f = required_in(m, OUTRC_FILE, in->read({records::text(tag, 1), cell}), "a table record");
                f != Flow::go_on)
                return f;
            Flow f = Flow::go_on;
            if (!cell_in_grid(m, cell, OUTRC_FILE, line, STORAGE_CODE, f)) {
                if (f != Flow::go_on) return f;
                cell = 0;
            }
            tables.push_back(TableRead{cell, line, {}});
        } else if (tag == "P") {
            go_back_to_line(*in, line);
            Row row;
            if (auto f = required_in(m, OUTRC_FILE, in->read({records::text(tag, 1), row.depth, row.volume}),
                                     "a row of a storage table");
                f != Flow::go_on)
                return f;
            if (tables.empty()) {
                if (auto f = record_error(m, OUTRC_FILE, line, "A P RECORD STANDS BEFORE THE FIRST N RECORD", STORAGE_CODE);
                    f != Flow::go_on)
                    return f;
                continue;
            }
            TableRead& table = tables.back();
            if (table.cell > 0) row.depth -= m.grid.CELL_ELEV(table.cell);
            table.rows.push_back(row);
        }
    }
    if (tables.empty() && unknown_line > 0) return unrecognised_file(m, *in, OUTRC_FILE, unknown_line, "N OR P", STORAGE_CODE);
    st.STORAGE_TABLE_COUNT = static_cast<int>(tables.size());
    std::size_t longest = 0;
    for (const TableRead& t : tables) longest = std::max(longest, t.rows.size());
    if (tables.size() * std::max<std::size_t>(longest, 1) > MAX_TABLE_ENTRIES) {
        return record_error(m, OUTRC_FILE, 0, "THE FILE HOLDS TOO MANY TABLE ROWS", STORAGE_CODE);
    }
    st.STORAGE_TABLE_MAX_ROWS = static_cast<int>(longest);
    const std::size_t cols = std::max<std::size_t>(longest, 1);
    st.STORAGE_TABLE_ROWS.assign(tables.size(), 0);
    st.STORAGE_TABLE_DEPTH.assign(tables.size(), cols, 0.0);
    st.STORAGE_TABLE_VOLUME.assign(tables.size(), cols, 0.0);
    const auto cells = static_cast<std::size_t>(std::max(m.grid.GRID_ELEMENT_COUNT, 0));
    st.OVR_STORAGE_MIN_VOLUME.assign(cells, 0.0);
    st.OVR_STORAGE_VOLUME.assign(cells, 0.0);
    st.OVR_STORAGE_CREATED.assign(cells, 0.0);

    for (std::size_t k = 0; k < tables.size(); ++k) {
        const TableRead& t = tables[k];
        const auto table = static_cast<long>(k) + 1;
        if (auto f = check_rows(m, t); f != Flow::go_on) return f;
        st.STORAGE_TABLE_ROWS(table) = static_cast<int>(t.rows.size());
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            st.STORAGE_TABLE_DEPTH(table, static_cast<long>(r) + 1) = t.rows[r].depth;
            st.STORAGE_TABLE_VOLUME(table, static_cast<long>(r) + 1) = t.rows[r].volume;
        }
        if (t.cell > 0) {
            fp.OVR_STORAGE_TABLE(t.cell) = static_cast<int>(table);
            fp.OVR_STORAGE_CELL(t.cell) = 1;
        }
    }
    return Flow::go_on;
}

}  // namespace rivula::input
