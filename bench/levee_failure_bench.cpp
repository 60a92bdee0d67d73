// Prescribed levee failure: the failure work of one step (failure tests,
// breach growth, breach flow and the carrying of breaches along the levee) on
// a long levee whose every side may fail ("F -1"), for levees of 500 to
// 4,000 elements. The levee runs west to east along the middle row of a
// three-row plain; water stands 4 ft deep north of it and 1 ft south of it,
// so every north side fails in the first step and the breaches widen and
// spread. The time per step should grow with the levee length, not with its
// square. A checksum of the breach state lets two builds be compared bit for
// bit.
//
// Second case: one breach over the whole levee (every north side failed into
// the breach of the middle element), whose discharge is shared among all its
// sides every step: the time per step should grow with the breach's length,
// not with its square.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "levee/levee_dam_failure.h"
#include "levee/long_levee.h"
#include "model/model.h"

namespace {

using namespace rivula;

double checksum(const Model& m) {
    const auto& lv = m.levee;
    double sum = lv.DAMBREACH_VOLUME;
    for (int l = 1; l <= lv.LEVEE_COUNT; ++l) {
        for (int d = 1; d <= 8; ++d) {
            sum += lv.BREACH_Q(l, d) * (l + d) + lv.LEVEE_BREACH_WIDTH(l, d) + lv.LEVEE_BREACH_ELEV(l, d) +
                   lv.LEVEE_SIDE_FAILED(l, d) * 7.0 + lv.LEVEE_BREACH_WIDTH_DONE(l, d) * 3.0;
        }
        sum += lv.LEVEE_FAIL_GRID(l) * 0.5;
    }
    return sum;
}

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr int STEPS = 50;
    const auto dir = std::filesystem::temp_directory_path() / "rivula_levee_failure_bench";
    std::filesystem::create_directories(dir);
    for (int cols : {500, 1000, 2000, 4000}) {
        Model m;
        testing::long_levee(m, cols, dir);
        const auto t0 = Clock::now();
        for (int step = 0; step < STEPS; ++step) {
            m.clock.TIME += m.clock.DT / 3600.0;
            levee::LEVEE_DAM_FAILURE(m);
        }
        const auto t1 = Clock::now();
        int failed = 0;
        for (int l = 1; l <= cols; ++l) {
            for (int d = 1; d <= 8; ++d) failed += m.levee.LEVEE_SIDE_FAILED(l, d);
        }
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / STEPS;
        std::printf("levee elements %5d  failed sides %5d  %9.1f us per step  %.3f us per element  checksum %.17g\n",
                    cols, failed, us, us / cols, checksum(m));
    }
    for (int cols : {500, 1000, 2000, 4000}) {
        Model m;
        testing::single_long_breach(m, cols, dir);
        const auto t0 = Clock::now();
        for (int step = 0; step < STEPS; ++step) {
            m.clock.TIME += m.clock.DT / 3600.0;
            levee::LEVEE_DAM_FAILURE(m);
        }
        const auto t1 = Clock::now();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / STEPS;
        std::printf("one breach of %5d sides  %9.1f us per step  %.3f us per side  checksum %.17g\n", cols, us,
                    us / cols, checksum(m));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
