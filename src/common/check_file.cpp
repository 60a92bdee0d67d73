// "ERROR.CHK" and the debug log of the check mode.
#include "common/check_file.h"

#include <algorithm>
#include <string>

namespace rivula {

namespace {

using records::Layout;
using records::Value;

const Layout& header_layout() {
    // The layout is a function-local static, built on the first call and shared by later ones; the
    // other layout functions here work the same way.
    static const Layout layout(
        R"(( 2X "*** THIS FILE CONTAINS DATA ERROR MESSAGES TO HELP YOU DEBUG YOUR DATA FILES" / / )"
        R"(2X "CHECK THE BACKUP FILES (*.BAC) TO BE SURE THAT THE DATA IS READ CORRECTLY" / / )"
        R"(5X "THE FOLLOWING POTENTIAL ERRORS WERE ENCOUNTERED..." " ***" / / ))");
    return layout;
}

// The leading slash puts an empty line above the text, so one marker adds two entries to lines_:
// empty, then marker.
const Layout& marker_layout() {
    static const Layout layout(R"(( / 2X "*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE " A30 " ***" ))");
    return layout;
}

const Layout& closing_layout() {
    static const Layout layout(
        R"(( / 2X "NO DATA INPUT ERRORS WERE ENCOUNTERED, BUT REVIEW ANY WARNING MESSAGES LISTED ABOVE" ))");
    return layout;
}

const Layout& debug_first_line_layout() {
    static const Layout layout("( A50, A10 )");
    return layout;
}

const Layout& debug_record_layout() {
    static const Layout layout(R"(( I9, ",", A6, ",", A256 ))");
    return layout;
}

const Layout& missing_file_layout() {
    static const Layout layout(
        R"(( / 2X "THE FILE " A " IS REQUIRED BY THE SWITCHES OF CONT.DAT BUT DOES NOT EXIST IN THE PROJECT FOLDER" ))");
    return layout;
}

const Layout& read_error_layout() {
    static const Layout layout(R"(( / 2X A ))");
    return layout;
}

// Must equal the width of the A256 field in debug_record_layout(), or padded text no longer fills
// the field exactly.
constexpr std::size_t DEBUG_TEXT_LENGTH = 256;

// The result is a view into the caller's text, so that text must outlive it.
std::string_view trim(std::string_view s) {
    s = records::trim_right(s);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Only spaces count as blank, so a line holding a tab is not blank; a line of length zero is.
bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

// A name in a 30-character text, blank-padded on the right.
std::string padded_name(std::string_view name) {
    // Cutting and padding to exactly 30 characters fills the A30 field of the marker, so the name
    // stays left-aligned: an 8-character name gets 22 blanks.
    std::string s(name.substr(0, CURRENT_DATA_FILE_LENGTH));
    s.resize(CURRENT_DATA_FILE_LENGTH, ' ');
    return s;
}

}  // namespace

// The line record is cleared with the file, because step_back() relies on lines_ matching what is
// on disk. DATA_ERROR_FLAG and CURRENT_DATA_FILE keep their values.
records::IoResult CheckFile::open(const std::filesystem::path& dir) {
    lines_.clear();
    first_error_.clear();
    auto r = file_.open(dir / "ERROR.CHK", records::OpenMode::replace);
    if (!r.ok()) return r;
    put(header_layout().format({}), CheckLine::header);
    return r;
}

// The line kinds, the first error and the debug error count survive closing, so a report can still
// ask for them.
void CheckFile::close() {
    if (file_.is_open()) file_.close();
    if (debug_.is_open()) debug_.close();
}

// All text for "ERROR.CHK" passes through here, which keeps one entry in lines_ for each line
// written. When the file is not open, nothing is written, recorded or echoed.
void CheckFile::put(std::string_view text, CheckLine kind) {
    if (!file_.is_open()) return;
    file_.write(text);
    file_.flush();  // each message reaches the disk as it is written: a hard stop keeps it
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const bool empty = blank(line);
        // A blank line is recorded as empty whatever block it belongs to, so step_back() may
        // remove the empty line that ends the header but not the header text.
        lines_.push_back(empty ? CheckLine::empty : kind);
        if (!empty && kind == CheckLine::message && echo_ != nullptr) {
            const std::string file(trim(CURRENT_DATA_FILE));
            std::fprintf(echo_, "rivula: %s%s%s\n", file.c_str(), file.empty() ? "" : ": ",
                         std::string(trim(line)).c_str());
        }
        // Skips the newline; a newline at the very end leaves start equal to the size, so no extra
        // line is recorded.
        start = end + 1;
    }
}

// Right after open() the last line with text is a header line, so no marker is dropped and
// step_back() takes one trailing empty line. If a marker was dropped, stepping back as well would
// remove the empty line that is meant to stay.
void CheckFile::begin_file(std::string_view name) {
    CURRENT_DATA_FILE = std::string(records::trim_right(name.substr(0, CURRENT_DATA_FILE_LENGTH)));
    if (!drop_marker_without_message()) step_back(1);
    write_marker();
}

// Here kept is the count of lines up to the last one with text. For message, empty, marker, empty
// it is 3: two lines are removed, and message, empty remain.
bool CheckFile::drop_marker_without_message() {
    std::size_t kept = lines_.size();
    while (kept > 0 && lines_[kept - 1] == CheckLine::empty) --kept;
    // The test for zero comes first because kept - 1 would wrap around, and the removal loop below
    // could not end.
    if (kept == 0 || lines_[kept - 1] != CheckLine::marker) return false;
    // The marker's text line and the empty lines after it go; the empty line
    // the marker starts with stays, as after any stepped-back marker.
    while (lines_.size() >= kept) {
        file_.backspace();
        lines_.pop_back();
    }
    return true;
}

void CheckFile::write_marker() {
    put(marker_layout().format({Value(std::string_view(padded_name(CURRENT_DATA_FILE)))}), CheckLine::marker);
}

void CheckFile::step_back(int count) {
    for (int i = 0; i < count; ++i) {
        if (lines_.empty()) return;
        const CheckLine last = lines_.back();
        if (last != CheckLine::marker && last != CheckLine::empty && last != CheckLine::closing) return;
        // The file and lines_ must shrink together; removing from only one would make later
        // step-backs judge the wrong line.
        file_.backspace();
        lines_.pop_back();
    }
}

void CheckFile::write(const Layout& layout, std::initializer_list<Value> values) {
    write(layout, std::span<const Value>(values.begin(), values.size()));
}

// Leaves DATA_ERROR_FLAG, the first error and the debug log untouched; error() is the call that
// handles those.
void CheckFile::write(const Layout& layout, std::span<const Value> values) {
    put(layout.format(values), CheckLine::message);
}

void CheckFile::write_closing() { put(closing_layout().format({}), CheckLine::closing); }

Flow CheckFile::error(Severity severity, const Layout& layout, std::initializer_list<Value> values,
                      const DebugNote& note) {
    return error(severity, layout, std::span<const Value>(values.begin(), values.size()), note);
}

// The text is formatted once and serves both the file and first_error_. The first error is kept
// even when "ERROR.CHK" is not open, since only put() depends on the file.
Flow CheckFile::error(Severity severity, const Layout& layout, std::span<const Value> values,
                      const DebugNote& note) {
    const std::string text = layout.format(values);
    put(text, CheckLine::message);
    // Emptiness is tested once, before the loop, so all lines of this message are joined: "A" and
    // "B" on two lines become "A B". Later errors do not replace it.
    if (severity != Severity::warning && first_error_.empty()) {
        // The message on one line: its non-empty lines joined by a blank.
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string_view line = trim(std::string_view(text).substr(start, end - start));
            if (!line.empty()) {
                if (!first_error_.empty()) first_error_ += ' ';
                first_error_ += line;
            }
            start = end + 1;
        }
    }
    if (check_mode()) debug_record(note, severity != Severity::warning);
    return act(severity);
}

// The check mode turns the stop_after_checks, stop_now and stop_at_once severities into go_on
// without setting the flag, so the run can collect further errors. stop_with_status_1 and
// end_of_program act in both modes.
Flow CheckFile::act(Severity severity) {
    const bool checking = check_mode();
    switch (severity) {
        case Severity::warning:
            return Flow::go_on;
        case Severity::stop_after_checks:
            if (!checking) DATA_ERROR_FLAG = 1;
            return Flow::go_on;
        case Severity::stop_now:
            if (checking) return Flow::go_on;
            DATA_ERROR_FLAG = 1;
            return Flow::data_error_exit;
        case Severity::stop_at_once:
            if (checking) return Flow::go_on;
            DATA_ERROR_FLAG = 1;
            return Flow::read_error_exit;
        case Severity::stop_with_status_1:
            return Flow::status_1_end;
        case Severity::stop_with_status_1_outside_check_mode:
            return checking ? Flow::go_on : Flow::status_1_end;
        case Severity::end_of_program:
            return Flow::end_of_program;
    }
    // Reached only by a value outside the enumerators, as each listed case returns.
    return Flow::go_on;
}

Flow CheckFile::read_error(const records::IoResult& result) {
    const std::string file(trim(CURRENT_DATA_FILE));
    const std::string token = records::printable(result.token);
    std::string where = "cannot read " + file;
    if (result.line > 0) where += " at line " + std::to_string(result.line);
    if (!result.token.empty()) where += ": \"" + token + "\"";
    if (!result.message.empty()) where += ": " + result.message;
    // The line and the reason in "ERROR.CHK" (and, through it, on standard error).
    std::string text = "READ ERROR IN " + file;
    if (result.line > 0) text += " AT LINE " + std::to_string(result.line);
    if (!result.token.empty()) {
        text += ": VALUE " + std::to_string(result.item) + " \"" + token + "\" CANNOT BE READ";
    } else if (!result.message.empty()) {
        text += ": " + result.message;
    }
    // put() echoes message lines itself, so the direct print is only for a closed file; doing both
    // would report the error twice.
    if (file_.is_open()) {
        put(read_error_layout().format({Value(std::string_view(text))}), CheckLine::message);
    } else if (echo_ != nullptr) {
        std::fprintf(echo_, "rivula: %s\n", where.c_str());
    }
    if (first_error_.empty()) first_error_ = where;
    if (check_mode()) {
        const std::string text = "General Error. Read error in " + where.substr(std::string("cannot read ").size());
        debug_record(DebugNote{1, "100", text, true});
    }
    return Flow::read_error_exit;
}

// The marker holds at most 30 characters of the name, while the message and the debug record use
// it in full. The result is go_on in both modes; outside the check mode the stop comes at the next
// test_point().
Flow CheckFile::missing_file(std::string_view name, std::string_view code) {
    begin_file(name);
    const std::string trimmed(records::trim_right(name));
    const std::string text = "General Error. File " + trimmed + " required by CONT.DAT switches does not exist";
    return error(Severity::stop_after_checks, missing_file_layout(), {Value(std::string_view(trimmed))},
                 DebugNote{1, code, text, true});
}

Flow CheckFile::test_point() const {
    return (DATA_ERROR_FLAG == 1 && !check_mode()) ? Flow::data_error_exit : Flow::go_on;
}

records::IoResult CheckFile::open_debug_log(const std::filesystem::path& dir, std::string_view name,
                                            std::string_view build_no_text) {
    auto r = debug_.open(dir / std::string(name), records::OpenMode::replace);
    if (!r.ok()) return r;
    // Set only after the log has opened, so a failed open does not switch the check mode on.
    DEBUG_LOG_SWITCH = 1;
    debug_errors_ = 0;
    const std::string build(trim(build_no_text));
    return debug_.write(debug_first_line_layout().format(
        {Value(std::string_view("RIVULA Model - Build No. ")), Value(std::string_view(build))}));
}

void CheckFile::debug_record(const DebugNote& note, bool is_error) {
    // The open test matters after close(), which leaves DEBUG_LOG_SWITCH at 1.
    if (DEBUG_LOG_SWITCH != 1 || !debug_.is_open()) return;
    std::string text;
    if (note.trimmed) {
        text = std::string(trim(note.text));
    } else {
        text = std::string(note.text.substr(0, std::min(note.text.size(), DEBUG_TEXT_LENGTH)));
        // Padding to the full field width keeps the text left-aligned, with its leading blanks
        // intact.
        text.resize(DEBUG_TEXT_LENGTH, ' ');
    }
    debug_.write(debug_record_layout().format(
        {Value(static_cast<long long>(note.element)), Value(note.code), Value(std::string_view(text))}));
    if (is_error) ++debug_errors_;
}

std::string debug_log_name(const ui::DateTimeValues& t) {
    static const Layout two("( I2 )");
    static const Layout four("( I4 )");
    auto part = [](const Layout& layout, int v) {
        // Only the end is stripped, to drop the line end of the formatted record; the leading
        // blank of a one-digit part must stay in the name.
        std::string s = layout.format({Value(static_cast<long long>(v))});
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    };
    return "DEBUG_" + part(two, t.month) + "." + part(two, t.day) + "." + part(four, t.year) + "-" +
           part(two, t.hour) + "." + part(two, t.minute) + "." + part(two, t.second) + ".OUT";
}

}  // namespace rivula
