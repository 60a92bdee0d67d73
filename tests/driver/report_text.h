// The lines of a report's text and the numbers of a line, for the tests that
// compare whole-run reports with golden files.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace rivula::testing {

inline std::vector<std::string> report_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The numbers of a line made of numbers only (empty when any token is not one).
inline std::vector<double> report_numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> values;
    for (std::string token; in >> token;) {
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        if (end == token.c_str() || *end != '\0') return {};
        values.push_back(v);
    }
    return values;
}

}  // namespace rivula::testing
