// Short names of the field values of a formatted record, as the report and
// check-file writers use them: I(n) an integer field, S(text) a character field.
// A writer takes them with `using record_values::I;` in its own namespace.
#pragma once

#include <string_view>

#include "platform/records/records.h"

namespace rivula::record_values {

inline records::Value I(long long v) { return records::Value(v); }
inline records::Value S(std::string_view s) { return records::Value(s); }

}  // namespace rivula::record_values
