// The breach's transport capacity from the project's transport routine: one
// grain size (the call's D50 and gradation), the breach's equation, feet and
// cfs in every project, no available-volume limit.
#pragma once

#include "levee/breach/breach.h"

namespace rivula {
struct Model;
}

namespace rivula::levee::breach {

class SedtranBreachTransport : public BreachTransport {
public:
    explicit SedtranBreachTransport(const Model& m);
    double capacity(const BreachTransportCall& call) override;

private:
    const Model& m_;
};

}  // namespace rivula::levee::breach
