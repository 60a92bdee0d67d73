// Structure discharge methods, calls per second: rating curve (three ranges),
// rating table (50 rows), long-culvert routing, pipe and box culverts.
#include <chrono>
#include <cstdio>

#include "model/model.h"
#include "structures/culverts.h"
#include "structures/rating.h"

namespace {

using namespace rivula;

// Times the discharge methods of one hydraulic structure and prints calls per second for each. A
// single model is filled once with a structure between two cells, then main changes only the
// fields that the next method needs before timing it. The measurements share that model, so their
// order matters: the rating table overwrites the depths used by the rating curve.
constexpr int kRows = 50;

void one_structure(Model& m) {
    auto& hs = m.structures;
    hs.HYDSTR_COUNT = 1;
    // Cell 1 stays at 100.0 and cell 2 drops to 98.0, giving the structure a fall of 2 from inflow
    // node to outflow node.
    m.grid.CELL_ELEV.assign(2, 100.0);
    m.grid.CELL_ELEV(2) = 98.0;
    hs.HYDSTR_NAME.assign(1, std::string(30, 'B'));
    for (auto* t : {&hs.IFPORCHAN, &hs.INOUTCONT, &hs.HYDSTR_LONG_CULVERT, &hs.HYDSTR_BYPASS_SWITCH, &hs.HYDSTR_BYPASSED,
                    &hs.HYDSTR_NLINES, &hs.HYDSTR_REVTABLE_COUNT, &hs.HYDSTR_REVTABLE_FLAG})
        t->assign(1, 0);
    hs.HYDSTR_INFLOW_NODE.assign(1, 1);
    hs.HYDSTR_OUTFLOW_NODE.assign(1, 2);
    // Has to follow the loop above, which assigns 0 to this same table.
    hs.INOUTCONT(1) = 1;
    hs.HYDSTR_Q_FACTOR.assign(1, 0.8f);
    hs.HYDSTR_REPL_DEPTH.assign(1, 100.0f);
    hs.HYDSTR_TABLE_HALFSTEP.assign(1, 0.05f);
    hs.CLENGTH.assign(1, 800.0f);
    hs.CDIAMETER.assign(1, 3.0f);
    // One structure by kRows columns, so the same tables hold the three curve ranges and later the
    // 50 table rows.
    for (auto* t : {&hs.HYDSTR_DEPTH, &hs.HYDSTR_QCOEF, &hs.HYDSTR_QEXP, &hs.HYDSTR_ACOEF, &hs.HYDSTR_AEXP,
                    &hs.HYDSTR_REPL_QCOEF, &hs.HYDSTR_REPL_QEXP, &hs.HYDSTR_REPL_ACOEF, &hs.HYDSTR_REPL_AEXP,
                    &hs.HYDSTR_TABLE_Q, &hs.ATABLE})
        t->assign(1, kRows, 0.0f);
    hs.HYDSTR_REPL_FLAG.assign(1, kRows, 0);
    hs.HYDSTR_REVTABLE_DEPTH.assign(1, 500, 0.0f);
    hs.HYDSTR_REVTABLE_Q.assign(1, 500, 0.0f);
    for (auto* t : {&hs.HYDSTR_LC_OUTFLOW, &hs.HYDSTR_LC_INFLOW_PREV, &hs.HYDSTR_LC_OUTFLOW_PREV, &hs.HYDSTR_LC_AREA,
                    &hs.HYDSTR_LC_DVOL, &hs.CULVERT_SLOPE})
        t->assign(1, 0.0);
    hs.CULVERT_MANNING_N.assign(1, 0.012);
    hs.CULVERT_KE.assign(1, 0.5);
    hs.CULVERT_WIDTH.assign(1, 2.0);
    hs.CULVERT_LENGTH.assign(1, 30.0);
    hs.CULVERT_DIAMETER.assign(1, 1.5);
    hs.CULVERT_TYPE.assign(1, 2);
    hs.CULVERT_ENTRANCE.assign(1, 1);
    hs.CULVERT_BARRELS.assign(1, 1);
    m.units = make_unit_system(UNITS_METRIC);
}

// Sweeps the argument through 1000 values from 0.1 to 4.096, 500 times over; i = 500 gives 2.1.
// The rate includes the small cost of the loop and of computing the argument.
template <class F>
double calls_per_second(F call) {
    constexpr int kCalls = 500000;
    // Volatile, so the compiler must store every sum and cannot drop the calls as unused.
    volatile double sink = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) sink = sink + call(0.1 + 4.0 * (i % 1000) / 1000.0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return kCalls / s;
}

}  // namespace

int main() {
    Model m;
    one_structure(m);
    auto& hs = m.structures;
    for (int j = 1; j <= 3; ++j) {
        hs.HYDSTR_DEPTH(1, j) = 1.0f;
        hs.HYDSTR_QCOEF(1, j) = 3.0f * j;
        hs.HYDSTR_QEXP(1, j) = 1.5f;
    }
    hs.HYDSTR_NLINES(1) = 3;
    std::printf("rating curve (3 ranges):  %12.0f calls/s\n",
                calls_per_second([&](double h) { return structures::rating_curve(hs, 1, h).discharge; }));
    // Depths run from 0 to 4.9, which covers the largest head of the sweep, 4.096. The discharge
    // follows 200 h²: row 11 has depth 1.0 and discharge 200.
    for (int j = 1; j <= kRows; ++j) {
        hs.HYDSTR_DEPTH(1, j) = 0.1f * (j - 1);
        hs.HYDSTR_TABLE_Q(1, j) = 2.0f * (j - 1) * (j - 1);
    }
    hs.HYDSTR_NLINES(1) = kRows;
    // Replaces the 0.8 set in one_structure, which was in place during the rating curve timing.
    hs.HYDSTR_Q_FACTOR(1) = 1.0f;
    std::printf("rating table (50 rows):   %12.0f calls/s\n",
                calls_per_second([&](double h) { return structures::rating_table(m, 1, h).discharge; }));
    std::printf("long-culvert routing:     %12.0f calls/s\n", calls_per_second([&](double h) {
                    // The third argument follows the sweep from 1 to 40.96. The result is read
                    // back from the model's outflow table, so the lambda needs the second
                    // statement.
                    structures::long_culvert_route(m, 1, 10.0 * h, 3.0f, 5.0f, 10.0);
                    return hs.HYDSTR_LC_OUTFLOW(1);
                }));
    // Type 2 is reported as pipe and type 1 as box; the barrel dimensions stay the same for both.
    for (int type : {2, 1}) {
        hs.CULVERT_TYPE(1) = type;
        std::printf("%s culvert:              %12.0f calls/s\n", type == 2 ? "pipe" : "box ",
                    calls_per_second([&](double h) {
                        return structures::CULVERTS(m, 1, 2, 1, static_cast<float>(100.0 + h), 99.0f, h, 100.0, 0.0f)
                            .discharge;
                    }));
    }
}
