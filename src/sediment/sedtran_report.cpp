/*
 * Turns transport results into report text by matching values to fixed record layouts. Each layout
 * is built on first use and then kept for the run. Values meet their fields by position alone, so
 * a column moved in a layout must move in the code that fills it. Nothing is written to a file
 * here.
 */
#include "sediment/sedtran_report.h"

#include <vector>

#include "platform/records/records.h"

namespace rivula::sediment {

namespace {

using records::Layout;
using records::Value;

const Layout& header_layout() {
    static const Layout l(
        R"(( 2X "MAXIMUM SEDIMENT TRANSPORT CAPACITY (CFS OR CMS) FOR GRID ELEMENT (1 OF 8 DIRECTIONS FOR FLOODPLAIN FLOW): " I9 / / )"
        R"(2X "(NOTE: IF ONE OR MORE EQUATIONS HAVE ZERO SEDIMENT TRANSPORT WHILE OTHERS HAVE REASONABLE VALUES," / )"
        R"(2X "IT IS POSSIBLE THAT APPLICATION CRITERIA SUCH HAS A MAXIMUM SEDIMENT SIZE OR CONCENTRATION HAVE BEEN EXCEEDED" / )"
        R"(2X "AND THE EQUATION IS NOT BEING APPLIED." / / )"
        R"L(2X "TIME(HRS)" 2X "ZELLER/FULLERTON" 5X "YANG" 3X "ENGLUND/HANSEN" 3X "ACKERS/WHITE" 3X "LAURSEN" 3X "TOFFALETI" )L"
        R"(5X "MPM-WOO" 4X "MPM-SMART" 3X "KARIM-KENNEDY" 2X "PARKER,KLINGEMEN & McCLEAN" 2X "VAN RIJN" ))");
    return l;
}

const Layout& row_layout_english() {
    static const Layout l(
        "( 1X F8.3 8X F12.4 1X F9.4 4X F11.4 3X F11.4 1X F9.4 2X F10.4 2X F10.4 3X F10.4 6X F10.4 10X F11.4 8X F11.4 )");
    return l;
}

// Seven decimals instead of four: the same transport is a number about 35 times smaller in m3/s
// than in ft3/s.
const Layout& row_layout_metric() {
    static const Layout l(
        "( 1X F8.3 5X F12.7 4X F9.7 4X F11.7 3X F11.7 3X F9.7 2X F10.7 2X F10.7 3X F10.7 6X F10.7 8X F11.7 8X F11.7 )");
    return l;
}

}  // namespace

// Filled in two places, woo_warning_line and book_transport_call; both must pass time, element, cv
// and cv_max in this order.
const Layout& woo_warning_layout() {
    static const Layout l(
        R"(( 2X "TIME: " F12.3 " GRID ELEMENT: " I9 "   THE SEDIMENT CONCENTRATION " F8.5 )"
        R"("  EXCEEDS THE RECOMMENDED MAXIMUM SEDIMENT CONCENTRATION BY VOLUME " F8.5 "  FOR THE WOO EQUATION" ))");
    return l;
}

std::string sedtran_header(int element) { return header_layout().format({Value(static_cast<long long>(element))}); }

// The time takes the first field, then totals[0] to totals[10] take the other eleven in the order
// of the heading's columns, which is that of the equation numbers.
std::string sedtran_row(bool metric, double time_h, const std::array<float, SED_EQUATION_COUNT>& totals) {
    std::vector<Value> values;
    values.reserve(totals.size() + 1);
    values.emplace_back(time_h);
    for (float t : totals) values.emplace_back(t);
    return (metric ? row_layout_metric() : row_layout_english()).format(std::span<const Value>(values));
}

std::string woo_warning_line(double time_h, int element, double cv, double cv_max) {
    return woo_warning_layout().format({Value(time_h), Value(static_cast<long long>(element)), Value(cv), Value(cv_max)});
}

}  // namespace rivula::sediment
