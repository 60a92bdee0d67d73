// Free-format (list-directed) reading over a sequence of lines, and the
// number conversions it shares with the rest of the record layer. Private to
// the record-file layer; readers use RecordFile::read.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/records/records.h"

namespace rivula::records::detail {

// The lines of a text file, without their line ends.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual std::size_t line_count() const = 0;
    // Line by 0-based index (index < line_count()).
    virtual std::string_view line(std::size_t index) const = 0;
};

struct FreeReadOutcome {
    IoResult result;
    // 0-based index of the line the next read starts at; line_count() + 1
    // after an end of file (past the end-of-file record).
    std::size_t next_line = 0;
};

// Reads the items from the lines, starting at line first (0-based), under
// the free-format rules of records.h.
FreeReadOutcome read_free_format(const LineSource& lines, std::size_t first, std::span<const Item> items);

// Conversions of one unquoted token; false when the token is not a value of
// the type (the target is then unchanged).
bool parse_integer(std::string_view token, long long& value);
bool parse_real(std::string_view token, float& value);
bool parse_real(std::string_view token, double& value);

}  // namespace rivula::records::detail
