// The check file "ERROR.CHK" (unit 7) and the debug log of the check mode (unit 1650).
//
// Every reader and checker writes its data errors and warnings here, after it has
// named the file in hand with begin_file(). The conventions:
// - The file opens with a header block of seven lines.
// - begin_file() steps back one line and writes the file marker: an empty line and
//   "*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE <name> ***". A file that writes
//   nothing after its marker (or only empty lines) loses it to the next file's
//   marker, and the last file read loses it to the closing block: a marker is
//   never left without a message under it.
// - step_back() removes the last line only when it is a file marker, an empty line
//   or a line of the closing "NO DATA INPUT ERRORS" block. A step-back that meets a
//   header or message line does nothing, and so do the remaining step-backs of the
//   same call: no message is ever erased.
// - error() writes a message through its layout, acts by the severity of the check
//   and, in the check mode, writes the debug record of the message instead of
//   setting DATA_ERROR_FLAG.
// - Debug record: ( I9, ",", A6, ",", A256 ): element, code family, message text.
//   The text is right-aligned (trimmed first) or, for the messages written
//   untrimmed, left-aligned and padded with blanks; the line is 273 characters.
//
// Every message line written to "ERROR.CHK" is also written to standard error,
// prefixed with the file in hand.
//
// The CheckFile holds "ERROR.CHK" and the debug log itself; they are not in the
// UnitTable. Write to them only through the CheckFile, so that the step-back rule
// knows every line.
#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/records/records.h"
#include "platform/ui/ui.h"

namespace rivula {

inline constexpr int CHECK_FILE_UNIT = 7;      // "ERROR.CHK"
inline constexpr int DEBUG_LOG_UNIT = 1650;    // debug log of the check mode
inline constexpr int CURRENT_DATA_FILE_LENGTH = 30;

// Effect of a check that found something.
enum class Severity {
    warning,             // message only; the reading goes on
    stop_after_checks,   // DATA_ERROR_FLAG is set; the next test point stops the reading
    stop_now,            // DATA_ERROR_FLAG is set and the reader takes the data-error exit
    stop_at_once,        // DATA_ERROR_FLAG is set and the reader ends as after a read error
    stop_with_status_1,  // INPUT_STATUS 1 and the status-1 end, in the check mode too
    stop_with_status_1_outside_check_mode,  // as above; the check mode only logs and goes on
    end_of_program,      // the whole program ends (status 1) after the message
};

// What the reader does after a check, a read or a section. A section returns
// anything other than go_on at once; the reader frame takes the exit.
enum class Flow {
    go_on,            // continue with the next check or section
    read_error_exit,  // marker again, INPUT_STATUS 1 (outside the check mode), return
    data_error_exit,  // marker again, the note, INPUT_STATUS 1, return
    status_1_end,     // INPUT_STATUS 1; data-error exit when DATA_ERROR_FLAG is set, else close and return
    return_now,       // return to the driver with INPUT_STATUS as it stands (e.g. 99)
    end_of_program,   // end the whole program with a non-zero status
};

// The debug record of a message in the check mode.
struct DebugNote {
    long element = 1;           // grid element (or other element) concerned; 1 for a whole file
    std::string_view code;      // code family: "100", "200", ... "6000"
    std::string_view text;      // message text of the record
    bool trimmed = true;        // false: written untrimmed (left-aligned, blank-padded)
};

// Kind of a line of "ERROR.CHK", kept to decide what a step-back may remove.
enum class CheckLine { header, marker, empty, message, closing };

class CheckFile {
public:
    CheckFile() = default;
    CheckFile(const CheckFile&) = delete;
    CheckFile& operator=(const CheckFile&) = delete;
    CheckFile(CheckFile&&) noexcept = default;
    CheckFile& operator=(CheckFile&&) noexcept = default;

    // ---- state named by the reader (see the input reader frame)
    std::string CURRENT_DATA_FILE;   // file in hand, at most 30 characters
    int DATA_ERROR_FLAG = 0;         // 1: stop at the next test point
    int DEBUG_LOG_SWITCH = 0;        // 1: check mode, debug log open

    // ---- "ERROR.CHK"
    // Opens "ERROR.CHK" in the folder (written over from its start) and writes
    // the header block.
    records::IoResult open(const std::filesystem::path& dir);
    bool is_open() const { return file_.is_open(); }
    void close();

    // Sets CURRENT_DATA_FILE, steps back one line and writes the file marker.
    void begin_file(std::string_view name);
    // Writes the file marker of CURRENT_DATA_FILE without stepping back.
    void write_marker();
    // Steps back up to count lines (the rule above).
    void step_back(int count = 1);
    // A file marker followed by nothing but empty lines heads no message (a
    // reader may write an empty spacing line under the last file's marker):
    // removes the marker's text line and the empty lines after it. Returns
    // true when it removed a marker.
    bool drop_marker_without_message();

    // Writes lines under a layout (a warning or note that acts on nothing).
    void write(const records::Layout& layout, std::initializer_list<records::Value> values = {});
    void write(const records::Layout& layout, std::span<const records::Value> values);
    // Writes the closing block "( / 2X "NO DATA INPUT ERRORS ..." )".
    void write_closing();

    // A check that found something: writes the message, writes the debug record in
    // the check mode, sets DATA_ERROR_FLAG outside the check mode by the severity,
    // and says what the reader does next.
    Flow error(Severity severity, const records::Layout& layout,
               std::initializer_list<records::Value> values, const DebugNote& note);
    Flow error(Severity severity, const records::Layout& layout,
               std::span<const records::Value> values, const DebugNote& note);
    // What a severity means in the current mode, without writing anything
    // (for a check whose message was written already): sets DATA_ERROR_FLAG
    // outside the check mode where the severity says so and returns the flow.
    Flow act(Severity severity);

    // A free-format read that failed (not an end of file): reports where on
    // standard error, writes in the check mode the debug record (element 1,
    // code "100") and returns read_error_exit.
    Flow read_error(const records::IoResult& result);
    // A missing input file that a switch asks for: begin_file(name), a message
    // naming the file, stop after the checks; in the check mode its debug record.
    // (The section of the file then finds its unit closed and reads nothing.)
    Flow missing_file(std::string_view name, std::string_view code = "100");

    // Test point of DATA_ERROR_FLAG: data_error_exit outside the check mode
    // when the flag is set, go_on otherwise.
    Flow test_point() const;

    bool check_mode() const { return DEBUG_LOG_SWITCH == 1; }

    // ---- debug log of the check mode
    // Opens the debug log (created or written over), writes its first line and
    // sets DEBUG_LOG_SWITCH to 1.
    records::IoResult open_debug_log(const std::filesystem::path& dir, std::string_view name,
                                     std::string_view build_no_text);
    // Appends one record while the check mode is on; nothing otherwise. A record
    // that is not a warning counts as a data error of the check-mode run.
    void debug_record(const DebugNote& note, bool is_error = true);
    const std::filesystem::path& debug_log_path() const { return debug_.path(); }
    bool debug_error_written() const { return debug_errors_ > 0; }

    // ---- for the program's report
    // The first error message written by error() or read_error(), its lines
    // joined into one; empty when none.
    const std::string& first_error() const { return first_error_; }
    // Where message lines are echoed (standard error by default; nullptr: nowhere).
    void set_echo(std::FILE* echo) { echo_ = echo; }
    // Kinds of the lines written so far, in file order (for tests of the step-back rule).
    const std::vector<CheckLine>& lines() const { return lines_; }
    const std::filesystem::path& path() const { return file_.path(); }
    // The first write failure of "ERROR.CHK" (kept after close); empty when none.
    const std::string& write_failure() const { return file_.write_failure(); }

private:
    void put(std::string_view text, CheckLine kind);

    records::RecordFile file_;
    records::RecordFile debug_;
    std::vector<CheckLine> lines_;
    std::string first_error_;
    long debug_errors_ = 0;
    std::FILE* echo_ = stderr;
};

// The debug-log name for the start-up date and time: "DEBUG_" month "." day "." year
// "-" hour "." minute "." second ".OUT", each part right-aligned in 2 columns (the
// year in 4), so a part below 10 keeps a leading blank.
std::string debug_log_name(const ui::DateTimeValues& date_time_values);

}  // namespace rivula
