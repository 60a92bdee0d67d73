// Text of "swmm.RPT": the input summary with its notes, and the closing
// continuity table with the flooded junctions.
#pragma once

#include <string>
#include <vector>

#include "platform/stormdrain_engine/continuity.h"
#include "platform/stormdrain_engine/network.h"

namespace rivula::stormdrain {

std::string report_header();
std::string input_summary(const Network& net, bool continued_run);
struct ClosingFacts {
    double final_storage = 0.0;
    long steps = 0;
    long steps_not_closed = 0;
    std::vector<double> flooding;  // per node, ft3 (1-based)
};
std::string closing_report(const Network& net, const Ledger& ledger, const ClosingFacts& facts);

}  // namespace rivula::stormdrain
