// Interval records of the scratch files.
#include "output/interval_records.h"

#include <cstddef>

namespace rivula::output {

namespace {

using records::Layout;
using records::Value;

// Writes one fixed-width record per outflow node, all with the same interval time, adding a
// concentration field when asked.
const Layout& outnq_layout() {
    static const Layout layout("( 8X I7 5X 2F12.2 )");
    return layout;
}

const Layout& outnq_conc_layout() {
    static const Layout layout("( 8X I7 5X 2F12.2 F10.3 )");
    return layout;
}

// Gives 0 past the end of a series, so every cell gets a record even when q or conc is shorter
// than cells.
double value_at(std::span<const double> s, std::size_t i) { return i < s.size() ? s[i] : 0.0; }

}  // namespace

void outflow_node_records(records::RecordFile* out, std::span<const int> cells, std::span<const double> q,
                          std::span<const double> conc, double NEXT_OUTPUT_TIME, bool with_conc) {
    // Without an output file the call does nothing.
    if (out == nullptr) return;
    for (std::size_t n = 0; n < cells.size(); ++n) {
        const Value cell(static_cast<long long>(cells[n]));
        if (with_conc) {
            out->write(outnq_conc_layout(), {cell, Value(NEXT_OUTPUT_TIME), Value(value_at(q, n)), Value(value_at(conc, n))});
        } else {
            out->write(outnq_layout(), {cell, Value(NEXT_OUTPUT_TIME), Value(value_at(q, n))});
        }
    }
}

}  // namespace rivula::output
