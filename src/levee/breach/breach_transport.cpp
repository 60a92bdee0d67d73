/*
 * Turns one breach flow state into a call of the shared transport routine and hands back the
 * capacity in cfs. Grain size and gradation come from the call, while specific gravity, report
 * settings and the Woo warning count come from the model.
 */
#include "levee/breach/breach_transport.h"

#include "model/model.h"
#include "sediment/sedtran.h"
#include "sediment/transport_calls.h"

namespace rivula::levee::breach {

namespace {
constexpr double BREACH_WOO_PARAMETER = 0.05;
constexpr double BREACH_CUBIC_FEET_PER_CUBIC_METRE = 35.3198;  // the breach's own discharge factor
}

SedtranBreachTransport::SedtranBreachTransport(Model& m) : m_(m) {}

int breach_report_element(const Model& m) {
    const auto& sed = m.sediment;
    // A channel report gives 0 even when an element number is set, and capacity() tests for
    // nonzero before it compares grids.
    return sed.SED_REPORT_IN_CHANNEL == 0 && sed.SED_REPORT_ELEMENT > 0 ? sed.SED_REPORT_ELEMENT : 0;
}

double SedtranBreachTransport::capacity(const BreachTransportCall& c) {
    const auto& sed = m_.sediment;
    sediment::SedProject project;
    project.metric = false;
    project.DT = 1.0;
    project.SED_D50 = c.d50;
    project.SED_GRADATION = c.gradation;
    project.SED_SPECIFIC_GRAVITY = sed.SED_SPECIFIC_GRAVITY;
    project.SED_FALL_VELOCITY = 0.0f;  // from the breach's own D50
    const int report_element = breach_report_element(m_);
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
    call.report = report_element != 0 && c.grid == report_element;
    // Read before the booking below, which may raise the count, so the call that raises the first
    // warning still runs with the cap.
    call.woo_cap = sed.SED_WOO_WARNING_COUNT <= 0;
    sediment::SedResult r = sediment::SEDTRAN(project, call, nullptr);
    // the call computes in cfs; the report line of a metric project is in m3/s
    if (m_.units.metric()) {
        // Only the report totals are converted: 35.3198 cfs becomes 1 m3/s. The returned capacity
        // stays in cfs, as the breach routines expect.
        for (float& t : r.totals) t = static_cast<float>(t / BREACH_CUBIC_FEET_PER_CUBIC_METRE);
    }
    sediment::book_transport_call(m_, c.grid, call.report ? report_element : 0, call.equation, r);
    return r.capacity;
}

}  // namespace rivula::levee::breach
