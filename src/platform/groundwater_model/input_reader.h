// Reading of the groundwater model's input files: the comment and word
// readers, fixed fields, and the two- and one-dimensional array readers with
// their array-control records (CONSTANT, INTERNAL, EXTERNAL, OPEN/CLOSE and
// the fixed control record with a FREE or Fortran-style edit descriptor).
//
// A reader that meets bad input throws InputError; the model's public stages
// catch it and return a data-error status, so nothing escapes the layer.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/records/records.h"

namespace rivula::groundwater {

class Listing;

// Bad input: the file, the line (0 when none) and what was wrong.
struct InputError {
    std::string file;
    long line = 0;
    std::string message;
    std::string text() const;
};

[[noreturn]] void fail(std::string file, long line, std::string message);

// A text input file of the name file, read line by line.
class InputFile {
public:
    InputFile(records::RecordFile* file, std::string name) : file_(file), name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    // Line number of the last line returned (1-based).
    long line() const { return line_; }
    // Next line; end of file is bad input naming what was expected.
    std::string next(std::string_view expected);
    // Next line that does not begin with '#'; comment lines are echoed to the
    // listing when one is given.
    std::string next_data(std::string_view expected, Listing* listing);
    bool at_end() const { return file_->at_end(); }
    [[noreturn]] void error(std::string message) const { fail(name_, line_, std::move(message)); }

private:
    records::RecordFile* file_;
    std::string name_;
    long line_ = 0;
};

// Blank- or comma-separated words of one record, taken in order.
class Words {
public:
    Words(const InputFile& in, std::string record) : in_(&in), record_(std::move(record)) {}
    bool done();                           // no word left
    std::string word(std::string_view what);   // next word as written; missing is an error
    std::string upper_word(std::string_view what);
    long integer(std::string_view what);
    double real(std::string_view what);
    std::string rest();                    // the unread remainder of the record
    const std::string& record() const { return record_; }

private:
    const InputFile* in_;
    std::string record_;
    std::size_t pos_ = 0;
};

// Conversions of one token (C locale; a Fortran 'D' exponent is accepted).
bool parse_integer(std::string_view token, long& value);
bool parse_real(std::string_view token, double& value);

// Fixed fields of a record, columns counted from 1; a blank field is 0.
long field_integer(const InputFile& in, const std::string& record, int first, int width, std::string_view what);
double field_real(const InputFile& in, const std::string& record, int first, int width, std::string_view what);

// Integers of a record in free form (free) or in fields of 10 columns.
std::vector<long> record_integers(const InputFile& in, const std::string& record, bool free, int count,
                                  std::string_view what);

// Finds the input file on an EXTERNAL unit; supplied by the model.
class UnitSource {
public:
    virtual ~UnitSource() = default;
    virtual InputFile* input_on_unit(int unit) = 0;
    virtual records::UnitTable& unit_table() = 0;
};

struct ArrayContext {
    InputFile& in;
    UnitSource& units;
    Listing* listing;
};

// Array readers (row by row, values of a row in column order).
void read_real_array(ArrayContext ctx, std::string_view label, int nrow, int ncol, std::span<double> values);
void read_int_array(ArrayContext ctx, std::string_view label, int nrow, int ncol, std::span<int> values);
void read_real_vector(ArrayContext ctx, std::string_view label, int count, std::span<double> values);

}  // namespace rivula::groundwater
