// The transport calls of a breach and the run state they leave: the
// capacity of the breach's own equation (MPM-Smart by hand), the report
// capacities when the breach's levee cell is the report element, and the
// first capped MPM-Woo excess of the run, counted once and written to
// "ERROR.CHK" only when the breach's equation is MPM-Woo.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "levee/breach/breach_transport.h"
#include "model/model.h"
#include "sediment/sedtran.h"
#include "testing/project_dir.h"

namespace rivula::levee::breach {
namespace {

constexpr int TRANSPORT_GRID = 7;

std::unique_ptr<Model> transport_model(int equation) {
    auto m = std::make_unique<Model>();
    m->levee.breach.BREACH_SED_EQUATION = equation;
    m->sediment.SED_SPECIFIC_GRAVITY = 2.65f;
    m->clock.TIME = 1.5;
    return m;
}

// MPM-Smart with a given critical value: slope 0.01, hydraulic radius 1 ft,
// n 0.04, width 10 ft, gradation 1, critical value 0.001 ft.
BreachTransportCall smart_call() {
    BreachTransportCall c;
    c.grid = TRANSPORT_GRID;
    c.manning_n = 0.04f;
    c.velocity = 3.0;
    c.depth = 1.0;
    c.width = 10.0;
    c.slope = 0.01;
    c.gradation = 1.0f;
    c.d50 = 0.5f;
    c.critical = 0.001f;
    return c;
}

// By hand: 5.944 Gr^0.2 / n (S R / 1.65 - tc) W R^0.667 S^1.1
//  = 5.944 / 0.04 x (0.01 / 1.65 - 0.001) x 10 x 1 x 0.01^1.1
//  = 148.6 x 0.00506061 x 10 x 0.00630957 = 0.047448 ft3/s
constexpr double SMART_BY_HAND = 0.047448;

TEST(BreachTransport, TheBreachEquationGivesItsCapacityInCfs) {
    for (const bool metric : {false, true}) {
        auto m = transport_model(sediment::EQ_MPM_SMART);
        m->units.UNITS_SWITCH = metric ? 1 : 0;
        SedtranBreachTransport t(*m);
        EXPECT_NEAR(t.capacity(smart_call()), SMART_BY_HAND, 1e-4 * SMART_BY_HAND) << metric;
    }
}

struct ReportCase {
    const char* what;
    int report_element;
    int in_channel;
    bool metric;
    double expected;  // the MPM-Smart report value
};

TEST(BreachTransport, TheReportElementsBreachGivesTheReportCapacities) {
    const ReportCase cases[] = {
        {"the levee cell is the report element", TRANSPORT_GRID, 0, false, SMART_BY_HAND},
        {"metric: m3/s", TRANSPORT_GRID, 0, true, SMART_BY_HAND / 35.3198},
        {"another report element", TRANSPORT_GRID + 1, 0, false, 0.0},
        {"a channel report element", TRANSPORT_GRID, 1, false, 0.0},
        {"no report element", 0, 0, false, 0.0},
    };
    for (const ReportCase& c : cases) {
        auto m = transport_model(sediment::EQ_MPM_SMART);
        m->units.UNITS_SWITCH = c.metric ? 1 : 0;
        m->sediment.SED_REPORT_ELEMENT = c.report_element;
        m->sediment.SED_REPORT_IN_CHANNEL = c.in_channel;
        SedtranBreachTransport t(*m);
        t.capacity(smart_call());
        EXPECT_NEAR(m->sediment.SED_CAP_MPM_SMART, c.expected, 1e-4 * SMART_BY_HAND) << c.what;
        if (c.expected > 0.0) {
            // all eleven equations were evaluated for the line
            EXPECT_GT(m->sediment.SED_CAP_ENGLUND_HANSEN, 0.0f) << c.what;
        } else {
            EXPECT_EQ(m->sediment.SED_CAP_ENGLUND_HANSEN, 0.0f) << c.what;
        }
    }
}

// A fast shallow breach flow whose MPM-Woo concentration exceeds the
// recommended maximum (0.5 mm: 510,000 - 65,000 x 0.5 = 477,500 ppm by weight).
BreachTransportCall woo_call() {
    BreachTransportCall c = smart_call();
    c.velocity = 25.0;
    c.depth = 0.3;
    c.width = 4.0;
    c.slope = 0.2;
    return c;
}

TEST(BreachTransport, TheFirstCappedWooExcessIsCountedOnceAndReportedForWoo) {
    for (const int equation : {sediment::EQ_MPM_WOO, sediment::EQ_MPM_SMART}) {
        testing::ProjectDir dir;
        auto m = transport_model(equation);
        ASSERT_TRUE(m->input.check.open(dir.path()).ok());
        // the guard: this flow does exceed the Woo maximum
        const BreachTransportCall w = woo_call();
        sediment::SedCall probe;
        probe.kind = sediment::SED_CALL_BREACH;
        probe.equation = sediment::EQ_MPM_WOO;
        probe.manning_n = w.manning_n;
        probe.velocity = w.velocity;
        probe.depth = w.depth;
        probe.width = w.width;
        probe.slope = w.slope;
        probe.woo_parameter = 0.05;
        probe.gradation = w.gradation;
        probe.gradation_is_project = false;
        probe.d50 = w.d50;
        probe.critical = w.critical;
        sediment::SedProject p;
        p.SED_D50 = 0.5f;
        p.SED_GRADATION = 1.0f;
        ASSERT_TRUE(sediment::SEDTRAN(p, probe, nullptr).woo_capped);

        SedtranBreachTransport t(*m);
        t.capacity(woo_call());
        t.capacity(woo_call());  // a later excess is neither counted nor written
        EXPECT_EQ(m->sediment.SED_WOO_WARNING_COUNT, 1) << equation;
        m->input.check.close();
        const std::string chk = dir.read("ERROR.CHK");
        const std::string line = "GRID ELEMENT:         7   THE SEDIMENT CONCENTRATION";
        std::size_t n = 0;
        for (std::size_t at = chk.find(line); at != std::string::npos; at = chk.find(line, at + 1)) ++n;
        EXPECT_EQ(n, equation == sediment::EQ_MPM_WOO ? 1u : 0u) << chk;
    }
}

}  // namespace
}  // namespace rivula::levee::breach
