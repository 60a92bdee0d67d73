#include "levee/breach/breach_transport.h"

#include "model/model.h"
#include "sediment/sedtran.h"

namespace rivula::levee::breach {

namespace {
constexpr double BREACH_WOO_PARAMETER = 0.05;
}

SedtranBreachTransport::SedtranBreachTransport(const Model& m) : m_(m) {}

double SedtranBreachTransport::capacity(const BreachTransportCall& c) {
    const auto& sed = m_.sediment;
    sediment::SedProject project;
    project.metric = false;
    project.DT = 1.0;
    project.SED_D50 = c.d50;
    project.SED_GRADATION = c.gradation;
    project.SED_SPECIFIC_GRAVITY = sed.SED_SPECIFIC_GRAVITY;
    project.SED_FALL_VELOCITY = 0.0f;  // from the breach's own D50
    sediment::SedCall call;
    call.kind = sediment::SED_CALL_BREACH;
    call.equation = m_.levee.breach.BREACH_SED_EQUATION;
    call.manning_n = c.manning_n;
    call.velocity = c.velocity;
    call.depth = c.depth;
    call.width = c.width;
    call.slope = c.slope;
    call.woo_parameter = BREACH_WOO_PARAMETER;
    call.gradation = c.gradation;
    call.gradation_is_project = false;
    call.d50 = c.d50;
    call.critical = c.critical;
    call.report = false;
    call.woo_cap = sed.SED_WOO_WARNING_COUNT == 0;
    return sediment::SEDTRAN(project, call, nullptr).capacity;
}

}  // namespace rivula::levee::breach
