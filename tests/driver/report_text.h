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

// The lines of a report without its rows of `stop` hours or earlier (a row is a
// line of numbers only, its first number the time): the headings and the rows
// after the stop, to compare a continued run's report with the whole run's.
inline std::vector<std::string> report_lines_after(const std::string& text, double stop) {
    std::vector<std::string> kept;
    for (const std::string& line : report_lines(text)) {
        const std::vector<double> v = report_numbers(line);
        if (v.empty() || v.front() > stop + 1e-9) kept.push_back(line);
    }
    return kept;
}

}  // namespace rivula::testing
