// Number fields of fixed layouts. Private to the record-file layer.
#pragma once

#include <string>

namespace rivula::records::detail {

// Iw (min_digits < 0) and Iw.m: right-aligned in w columns, w asterisks when
// the value does not fit.
std::string format_integer(long long value, int width, int min_digits);
// Fw.d: d decimals, correctly rounded from the exact value; the leading zero
// of a value below 1 is kept when there is room; a negative value keeps its
// sign even when it rounds to zero, a negative zero is written without sign.
std::string format_fixed(double value, int width, int decimals);
// Ew.d in the form 0.dddE+xx (+xxx for exponents above 99).
std::string format_exponent(double value, int width, int decimals);

// The same fields appended to `out`, with no text made on the way (the report
// writers put millions of fields; the bytes are those of the functions above).
void append_integer(std::string& out, long long value, int width, int min_digits);
void append_fixed(std::string& out, double value, int width, int decimals);
void append_exponent(std::string& out, double value, int width, int decimals);

}  // namespace rivula::records::detail
