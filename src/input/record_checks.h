// Helpers of the floodplain file sections (rainfall, infiltration,
// evaporation, Froude, inflow, outflow, area reduction) beside the record-level
// helpers they share with the component readers (common/record_checks.h).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/record_checks.h"
#include "input/sections.h"

namespace rivula::input {

// Largest number of entries a table sized by counts read from a file may have
// (8 bytes each: 4 GB). A file asking for more is a data error, not an allocation.
inline constexpr std::size_t MAX_TABLE_ENTRIES = 500'000'000;

// Check-mode code of the records of the channel data.
inline constexpr std::string_view CHAN_CODE = "1000";

// Rain and evaporation depths are read in inches or mm and kept in ft or m.
inline constexpr float INCHES_PER_FOOT = 12.0f;
inline constexpr float MM_PER_METRE = 1000.0f;

// A time series whose first pair starts above this time or value gets a warning,
// and the input status that marks it.
inline constexpr float FIRST_PAIR_LIMIT = 0.001f;
inline constexpr int INPUT_STATUS_FIRST_PAIR = 7;

// Opens an optional input file that exists (looked up case-insensitively) on
// `unit`; returns go_on with the unit closed when the file is absent.
inline Flow open_optional_file(Model& m, int unit, std::string_view name, std::string_view code) {
    if (records::find_file(m.files.project_dir(), name).status == records::Lookup::missing) return Flow::go_on;
    return open_data_file(m, unit, name, code);
}

inline bool project_file_exists(const Model& m, std::string_view name) {
    return records::find_file(m.files.project_dir(), name).status != records::Lookup::missing;
}

// Steps back until the next read starts at `line` again (after a read that went
// on over several lines, or ended at the end of the file).
inline void go_back_to_line(records::RecordFile& f, long line) {
    while (f.next_line() > line) {
        const long before = f.next_line();
        f.backspace();
        if (f.next_line() >= before) break;
    }
}

// A file none of whose records is of its kinds (a wrong file, or one damaged
// beyond reading) is not an empty file: a read error naming the first line that
// is none of them, with its text. `kinds` lists the record tags of the file.
inline Flow unrecognised_file(Model& m, records::RecordFile& in, std::string_view file, long line,
                              std::string_view kinds, std::string_view code) {
    std::string text;
    in.rewind();
    for (long l = 1; l <= line && in.read_line(text).ok();) ++l;
    return record_error(m, file, line,
                        "THE FILE HOLDS NO RECORD OF ITS KINDS (" + std::string(kinds) + "), IT CANNOT BE READ: \"" +
                            records::printable(text) + "\"",
                        code, Severity::stop_now);
}

}  // namespace rivula::input
