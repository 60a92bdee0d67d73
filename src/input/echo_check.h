// Safety check of the rewritten control and tolerance files.
//
// "CONT.DAT" and "TOLER.DAT" are rewritten in the program's fixed layouts after
// every run. A fixed field can change a value: a value too wide for its field
// becomes asterisks, a small value loses its digits (0.00004 in F8.4 is
// 0.0000), and a value near a threshold of the reader can land on the other
// side of it when rounded (3.28095 becomes 3.2810). Before the copy is put in
// place, it is read back and compared with the values read; when one of them
// fails, the original file is kept (with a warning) and the run goes on with
// the values read.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/records/records.h"

namespace rivula::input {

// A test the reader makes on a value: the value read and the value read back
// must give the same answer. Bounds are single-precision constants, compared
// after widening, as the reader compares them.
struct Threshold {
    enum class Test { at_most, below, above, abs_above };
    Test test;
    float bound;
    bool holds(double value) const;
};

struct EchoField {
    std::string_view name;                   // name of the value in messages
    std::variant<int, float, double> value;  // the value as read (or as echoed)
    std::vector<Threshold> thresholds;       // tests of the reader on this value
};

// One echo line: its text as written and the values in it, in order. A tagged
// line starts with a one-character tag that the read-back passes over.
struct EchoLine {
    std::string text;
    bool tagged = false;
    std::vector<EchoField> fields;
};

// Reads the written copy back line by line and returns the name of the first
// value that did not survive the layout (asterisks, unreadable, a non-zero
// value written as 0, or a threshold test that flips); empty when all did.
std::string check_echo(const std::filesystem::path& copy, const std::vector<EchoLine>& lines);

}  // namespace rivula::input
