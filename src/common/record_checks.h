// Record-level helpers shared by every reader of project files (the data-file
// sections of the input reader and the component readers such as the channel
// reader): echo lines, the range test of a grid element read from a file,
// record-level data errors and read errors that name the file in hand.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/check_file.h"
#include "model/model.h"

namespace rivula {

inline records::Value int_value(long long v) { return records::Value(v); }

// Writes one echo line to the echo copy open on `unit` (nothing when the unit is
// closed: echo copies are opened only with IBACKUP 1).
inline void echo(Model& m, int unit, const records::Layout& layout, std::initializer_list<records::Value> values) {
    if (auto* f = m.files.file(unit)) f->write(layout, values);
}

// A data error of one record, written as "( / 2X A )" with the text
// "<file> LINE <line>: <what>"; the check-mode record carries `code`.
inline Flow record_error(Model& m, std::string_view file, long line, std::string_view what, std::string_view code,
                         Severity severity = Severity::stop_after_checks) {
    static const records::Layout layout(R"(( / 2X A ))");
    std::string text(file);
    if (line > 0) text += " LINE " + std::to_string(line);
    text += ": ";
    text += what;
    const std::string note = "General Error. " + text;
    return m.input.check.error(severity, layout, {records::Value(std::string_view(text))},
                               DebugNote{1, code, note, true});
}

// True when `cell` is a grid element of the project (1..GRID_ELEMENT_COUNT).
inline bool in_grid(const Model& m, long cell) { return cell >= 1 && cell <= m.grid.GRID_ELEMENT_COUNT; }

// Range test of a grid element read from a file: a cell outside the grid is a
// data error (stop after the checks) naming the file and line; the caller
// stores nothing for the record. Sets `flow` to the flow of the error.
inline bool cell_in_grid(Model& m, long cell, std::string_view file, long line, std::string_view code, Flow& flow) {
    flow = Flow::go_on;
    if (in_grid(m, cell)) return true;
    flow = record_error(m, file, line,
                        "GRID ELEMENT " + std::to_string(cell) + " IS OUTSIDE THE GRID (1 TO " +
                            std::to_string(m.grid.GRID_ELEMENT_COUNT) + ")",
                        code);
    return false;
}

// Reads one free-format record that must be there: a read error, or an end of
// file (a file cut short), is reported with m.input.check.read_error() and
// returns read_error_exit; go_on otherwise.
inline Flow required_record(Model& m, const records::IoResult& result, std::string_view what) {
    if (result.ok()) return Flow::go_on;
    records::IoResult r = result;
    if (r.eof()) {
        r.status = records::Status::error;
        r.message = "the file ends before " + std::string(what) + " is complete";
    }
    return m.input.check.read_error(r);
}

// A read that failed in `file`: the read-error exit names that file.
inline Flow read_error_in(Model& m, std::string_view file, const records::IoResult& result) {
    m.input.check.CURRENT_DATA_FILE = std::string(file);
    return m.input.check.read_error(result);
}

// A record that must be there in `file` (a read error or a file cut short is a
// read error naming that file).
inline Flow required_in(Model& m, std::string_view file, const records::IoResult& result, std::string_view what) {
    if (result.ok()) return Flow::go_on;
    m.input.check.CURRENT_DATA_FILE = std::string(file);
    return required_record(m, result, what);
}

// End of the file met before the first value of a record: the records end
// normally. An end of file inside a record is a record cut short.
inline bool clean_end(const records::IoResult& r) { return r.eof() && r.item <= 1; }

// Reads the one-character tag of the next record (the rest of the line is passed over).
inline records::IoResult read_tag(records::RecordFile& f, std::string& tag) {
    tag.clear();
    return f.read({records::text(tag, 1)});
}

}  // namespace rivula
