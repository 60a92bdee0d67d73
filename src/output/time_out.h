// "TIME.OUT" and the evacuation reports of the end-of-run report.
//
// "TIME.OUT" lists, for the floodplain, the channels and the streets, the 20
// elements that forced the time step down most often (ties in element order)
// with their depth-change and Courant failures, and then the last 100 time-step
// decreases, newest first. Each list also rates how much the decreases
// concentrate on one element (SLOWEST_NODE_RATIO, read by the run summary).
// The revised floodplain roughness files are written with the floodplain list.
//
// "EVACUATEDFP.OUT" and "EVACUATEDCHAN.OUT" list the elements whose volume had
// to be evacuated, each with a note in "ERROR.CHK"; either report sets
// INPUT_STATUS to 26 (review "ERROR.CHK"), unless it holds an error status.
#pragma once

#include <array>

#include "output/end_of_run.h"

namespace rivula::output {

// The ranking of the 20 largest step-decrease counts: a count is placed before
// the first entry with a smaller count, so equal counts keep their order.
struct DecreaseRanking {
    static constexpr int SIZE = 20;
    std::array<float, SIZE> count{};
    std::array<int, SIZE> element{};

    void add(float c, int e);
};

void time_out_lists(Model& m, EndOfRunContext& ctx);
void evacuation_reports(Model& m, const EndOfRunContext& ctx);

}  // namespace rivula::output
