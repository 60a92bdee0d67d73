// The breach's transport capacity from the project's transport routine: one
// grain size (the call's D50 and gradation), the breach's equation, feet and
// cfs in every project, no available-volume limit. Each call is booked as the
// floodplain and channel calls are: the first capped MPM-Woo excess of the run
// raises the warning count (its line in "ERROR.CHK" when the breach's equation
// is MPM-Woo), and a breach whose levee cell is the floodplain report element
// of "SEDTRAN.OUT" gives the eleven capacities of that line (in the project's
// units). The breach runs on the main thread, so the calls are booked in the
// order the breach sides are visited.
#pragma once

#include "levee/breach/breach.h"

namespace rivula {
struct Model;
}

namespace rivula::levee::breach {

class SedtranBreachTransport : public BreachTransport {
public:
    explicit SedtranBreachTransport(Model& m);
    double capacity(const BreachTransportCall& call) override;

private:
    Model& m_;
};

// The grid element whose breach calls give the report capacities: the
// floodplain report element, 0 when the report is a channel's or there is none.
int breach_report_element(const Model& m);

}  // namespace rivula::levee::breach
