// The run summary: rates the finished run in up to six respects (volume
// conservation overall and in the channels, time-step decreases, largest
// floodplain and channel velocities, variation of the n values), shows the
// ratings in dialog 123 "Simulation Summary" and writes them as lines of
// "SUMMARY.OUT". In a terminal run the dialog's rows go to standard error and
// the dialog is answered at once.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::output {

// The rating of one row: its band's check mark and texts.
struct SummaryRating {
    bool ticked = false;
    std::string status;  // dialog text
    std::string action;  // dialog text
    std::string line;    // the "SUMMARY.OUT" line, without its line end
};

// The ratings, for tests; `row` 1 overall, 2 channel, 3 time step,
// 4 floodplain velocity, 5 channel velocity, 6 n values.
SummaryRating summary_rating(int row, double value, bool metric);

void SUMMARYBOX(Model& m, ui::Ui& ui);

}  // namespace rivula::output
