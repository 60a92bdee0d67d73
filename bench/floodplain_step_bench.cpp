// Floodplain step benchmark: cell updates per second (cells x accepted steps /
// wall time of the time loop) of a 1000 x 1000 grid that is wet everywhere,
// on one thread and on all threads.
//
//   floodplain_step_bench [nx] [steps] [wet_percent] [levee_lines] [mudflow]
//
// The grid is a gently tilted plane with small bumps, closed at its edges; the
// time loop is the floodplain step with its step control (harness of the
// floodplain tests). With wet_percent 100 (the default) every cell holds 1 to
// 2 ft of water; with less, only the band of columns at the high end of the
// plane that makes up that share of the cells does, and the flood spreads from
// there down over the dry rest (the cost of a mostly dry floodplain). With
// levee_lines 1 every hundredth column carries levees on its east, north-east
// and south-east sides (1 % of the cells are levee cells), their crests 0.5 ft
// above the ground, so the water overtops and drowns them (the cost of the
// levee interfaces against the same grid without levees). With mudflow 1 the
// water carries sediment at concentrations of 0.25 to 0.45 (a mudflow law on
// every wet interface, with a typical natural-soil rheology); mudflow 2 is the
// same run with every interface sent to the general path of the step (the cost
// of a mudflow run without the batched kernel).
//
// After the routed steps it times the passes that follow every accepted step
// of a run on the state the steps left: the step maxima (MAXVALU), the
// previous velocities, the maxima whose cell pass copies the previous
// velocities (what a plain run does), the volume balance (VOLUME) and the
// inundated area, as a share of the routing step's time per step; "all passes"
// is these one after the other, and "all passes as a run takes them" the same
// with the balance's cell sums and the inundated area formed by one thread of
// the maxima's team (what a plain run does where the sums go cell by cell). The builds of the plain
// maxima pass (AVX-512, AVX2, any x86-64) are timed turn about.
//
// Besides the whole loop, the routing step alone (OVRLAND, as a run times it)
// is timed: the loop between steps also copies every cell's velocities and fills
// whole-grid tables, which a run does in the maxima pass or only where needed.
//
// The batched interface stages run in the widest vector build the processor
// has (the first line of output names it); BENCH_LANES=4 or 0 runs the 256-bit
// four-lane or the generic build instead, for a comparison in one binary.
#include <omp.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/step_bookkeeping.h"
#include "driver/volume_balance.h"
#include "floodplain/vector_build.h"
#include "grid/interfaces.h"
#include "harness.h"
#include "levee/levee_routing.h"
#include "levee/levee_tables.h"
#include "output/maxvalu.h"
#include "output/report_tables.h"
#include "sediment/mudflow.h"
#include "wet_plane.h"

namespace {

using rivula::Model;
using rivula::testing::GridSpec;

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Result {
    double seconds = 0.0;
    double routing_seconds = 0.0;  // of `seconds`, inside the routing step (OVRLAND) itself
    double cpu_seconds = 0.0;  // processor time of all threads (spinning included)
    int accepted = 0;
    int attempts = 0;
    double depth_sum = 0.0;
    double maxima_seconds = 0.0;    // per call of MAXVALU
    double previous_seconds = 0.0;  // per copy of the previous velocities
    double folded_seconds = 0.0;    // per call of MAXVALU copying the previous velocities in its cell pass
    double balance_seconds = 0.0;   // per call of VOLUME
    double area_seconds = 0.0;      // per inundated-area sum
    double passes_cpu_seconds = 0.0;  // processor time per step of the folded maxima, balance and area
    double beside_seconds = 0.0;      // per step: maxima with the balance sums beside, the balance, the area
    double apart_seconds = 0.0;       // per step: the same passes one after the other
    bool beside = false;              // whether a run would form the balance sums beside the maxima
    double build_seconds[3] = {};     // per folded maxima call of the AVX-512, AVX2 and baseline builds (0: not run)
};

constexpr rivula::output::MaximaKernel BUILDS[3] = {rivula::output::MaximaKernel::avx512,
                                                   rivula::output::MaximaKernel::avx2,
                                                   rivula::output::MaximaKernel::baseline};

// Wall seconds per call of f over `calls` calls.
template <class F>
double seconds_per_call(int calls, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

// Times the passes after an accepted step on the model's state: `calls` calls each.
void time_accepted_step_passes(Model& m, int calls, Result& r) {
    rivula::output::size_report_tables(m);
    const std::size_t n = m.floodplain.OVR_DEPTH.size();
    for (auto* t : {&m.floodplain.OVR_OUTFLOW_VELOCITY, &m.floodplain.OVR_RESOLVED_VX, &m.floodplain.OVR_RESOLVED_VY}) {
        t->assign(n, 0.0);
    }
    m.floodplain.OVR_VELOCITY.assign(n, 0.0f);
    rivula::output::set_neighbour_masks(m);  // as the time loop sets them
    rivula::output::MAXVALU(m);  // first touch of the report tables
    r.maxima_seconds = seconds_per_call(calls, [&] {
        m.clock.TIME += 1.0 / 3600.0;
        rivula::output::MAXVALU(m);
    });
    r.previous_seconds = seconds_per_call(calls, [&] { rivula::save_previous_velocities(m); });
    r.folded_seconds = seconds_per_call(calls, [&] {
        m.clock.TIME += 1.0 / 3600.0;
        if (!rivula::output::MAXVALU_WITH_PREVIOUS(m)) std::fputs("previous velocities not folded\n", stderr);
    });
    r.balance_seconds = seconds_per_call(calls, [&] { rivula::VOLUME(m); });
    r.area_seconds = seconds_per_call(calls, [&] { rivula::inundated_areas(m); });
    const double c0 = process_cpu_seconds();
    for (int i = 0; i < calls; ++i) {
        m.clock.TIME += 1.0 / 3600.0;
        rivula::output::MAXVALU_WITH_PREVIOUS(m);
        rivula::VOLUME(m);
        rivula::inundated_areas(m);
    }
    r.passes_cpu_seconds = (process_cpu_seconds() - c0) / calls;
    // As a plain run takes them where the balance sums go cell by cell: one
    // thread of the maxima's team forms the balance's sums and the inundated
    // area while the others take the cells.
    // Best of five rounds, turn about with the passes one after the other.
    r.beside = rivula::balance_sums_beside_maxima(m);
    for (int round = 0; round < 5; ++round) {
        for (const bool beside : {false, true}) {
            const double s = seconds_per_call(calls, [&] {
                m.clock.TIME += 1.0 / 3600.0;
                rivula::StepSumsBeside sums(m);
                const bool formed = beside && r.beside;
                rivula::output::MAXVALU_WITH_PREVIOUS(m, nullptr, formed ? &sums : nullptr);
                rivula::VOLUME(m, formed ? &sums.balance : nullptr);
                rivula::inundated_areas(m, formed ? &sums.fp_area : nullptr);
            });
            double& best = beside ? r.beside_seconds : r.apart_seconds;
            best = round == 0 ? s : std::min(best, s);
        }
    }
    // The builds of the plain maxima pass, turn about (best of five rounds each),
    // so that a busy machine weighs on all of them alike.
    for (int round = 0; round < 5; ++round) {
        for (int b = 0; b < 3; ++b) {
            if (!rivula::output::use_maxima_kernel(BUILDS[b])) continue;
            const double s = seconds_per_call(calls, [&] {
                m.clock.TIME += 1.0 / 3600.0;
                rivula::output::MAXVALU_WITH_PREVIOUS(m);
            });
            r.build_seconds[b] = round == 0 ? s : std::min(r.build_seconds[b], s);
        }
    }
    rivula::output::use_maxima_kernel(rivula::output::MaximaKernel::best);
}

// The mudflow law of the benchmark's mixture: a natural-soil rheology (viscosity
// and yield stress growing exponentially with the concentration).
class BenchMudflow : public rivula::floodplain::RoutingHooks {
public:
    BenchMudflow() {
        on.mudflow_velocity = true;
        r_.MUD_VISC_COEF = 0.036f;
        r_.MUD_VISC_EXP = 22.1f;
        r_.MUD_YIELD_COEF = 0.181f;
        r_.MUD_YIELD_EXP = 25.7f;
        r_.SED_SPECIFIC_GRAVITY = 2.65f;
        r_.MUD_LAMINAR_K = 2285.0f;
    }
    double mudflow_velocity(int /*k*/, double cv, float n, double D, double S, double& mud_n) const override {
        return rivula::sediment::MUDCALFP(r_, cv, n, D, S, mud_n);
    }

private:
    rivula::sediment::MudflowRheology r_;
};

// Levee lines on every hundredth column (x % 100 == 50).
void add_levee_lines(Model& m, const GridSpec& g) {
    m.control.LEVEE_SWITCH = 1;
    int count = 0;
    for (int x = 50; x < g.nx; x += 100) count += g.ny;
    m.levee.LEVEE_COUNT = count;
    rivula::levee::allocate_levee_tables(m);
    int l = 0;
    for (int x = 50; x < g.nx; x += 100) {
        for (int y = 0; y < g.ny; ++y) {
            const int c = rivula::testing::cell_of(g, x, y);
            m.levee.LEVEE_GRID(++l) = c;
            m.levee.LEVEE_OF_CELL(c) = l;
            for (int d : {2, 5, 6}) {
                if (m.grid.NEIGHBOR(c, d) == 0) continue;
                m.levee.LEVEE_SIDE(l, d) = 1;
                m.levee.LEVEE_CREST_ELEV(l, d) = static_cast<float>(m.grid.CELL_ELEV(c) + 0.5);
            }
        }
    }
    rivula::allocate_interface_routing_tables(m.floodplain, true, false);
}

Result run(int threads, int nx, int steps, int wet_percent, bool levees, int mudflow) {
    const GridSpec g = rivula::bench::wet_plane_spec(nx);
    auto m = std::make_unique<Model>();
    rivula::testing::build_grid(*m, g);
    for (int y = 0; y < g.ny; ++y) {
        for (int x = 0; x < g.nx; ++x) {
            const int c = rivula::testing::cell_of(g, x, y);
            m->grid.CELL_ELEV(c) = 100.0 - 0.02 * x - 0.01 * y + 0.1 * rivula::testing::hash01(1, c);
            const bool wet = 100 * x < wet_percent * g.nx;
            m->floodplain.OVR_DEPTH(c) = wet ? 1.0 + rivula::testing::hash01(2, c) : 0.0;
        }
    }
    if (levees) add_levee_lines(*m, g);
    if (mudflow != 0) {
        const auto cells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny);
        m->control.MUD = 1;
        m->sediment.OVR_CV.assign(cells, 0.0);
        m->sediment.OVR_SED_Q_DIR.assign(cells, 8, 0.0);
        for (int c = 1; c <= static_cast<int>(cells); ++c) {
            m->sediment.OVR_CV(c) = 0.25 + 0.2 * rivula::testing::hash01(3, c);
        }
    }
    rivula::testing::finish_setup(*m);
    if (mudflow == 2) {
        for (auto& cls : m->floodplain.route_class) cls |= rivula::floodplain::ROUTE_GENERAL;
    }
    omp_set_num_threads(threads);
    const rivula::floodplain::RoutingHooks none;
    std::unique_ptr<rivula::levee::LeveeRouting> levee_routing;
    if (levees) levee_routing = std::make_unique<rivula::levee::LeveeRouting>(*m);
    const BenchMudflow mud;
    const rivula::floodplain::RoutingHooks& hooks = levees ? *levee_routing : (mudflow != 0 ? mud : none);
    rivula::testing::run_steps(*m, g, 3, hooks);  // warm-up: first touch, first step control
    const double c0 = process_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    const rivula::testing::RunLog log = rivula::testing::run_steps(*m, g, steps, hooks);
    const auto t1 = std::chrono::steady_clock::now();
    Result r;
    r.seconds = std::chrono::duration<double>(t1 - t0).count();
    r.routing_seconds = log.routing_seconds;
    r.cpu_seconds = process_cpu_seconds() - c0;
    r.accepted = static_cast<int>(log.dts.size());
    r.attempts = log.attempts;
    for (double d : m->floodplain.OVR_DEPTH) r.depth_sum += d;
    // BENCH_STEP_ONLY=1: the routing step alone (quicker runs for profiling it)
    if (const char* step_only = std::getenv("BENCH_STEP_ONLY"); step_only == nullptr || std::atoi(step_only) == 0) {
        time_accepted_step_passes(*m, steps, r);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int nx = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 20;
    const int wet_percent = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 100) : 100;
    const bool levees = argc > 4 && std::atoi(argv[4]) == 1;
    const int mudflow = argc > 5 ? std::clamp(std::atoi(argv[5]), 0, 2) : 0;
    const int all = omp_get_num_procs();
    const double cells = static_cast<double>(nx) * nx;
    std::printf("floodplain step: %d x %d cells, %d %% wet at the start, %d accepted steps%s%s\n", nx, nx, wet_percent,
                steps, levees ? ", levee lines on 1 % of the cells" : "",
                mudflow == 1 ? ", mudflow" : (mudflow == 2 ? ", mudflow on the general path" : ""));
    double one = 0.0;
    double first_sum = 0.0;
    const char* only = std::getenv("BENCH_THREADS");  // run one thread count only (for profiling)
    // BENCH_LANES=4 or 0: the four-lane (256-bit) or the generic build of the batched
    // interface stages in place of the widest the processor runs
    if (const char* lanes = std::getenv("BENCH_LANES"); lanes != nullptr) {
        const int n = std::atoi(lanes);
        rivula::floodplain::use_vector_build(n >= 8 ? rivula::floodplain::VectorBuild::lanes8
                                            : (n >= 4 ? rivula::floodplain::VectorBuild::lanes4 : rivula::floodplain::VectorBuild::any));
    }
    static const char* const BUILD_NAMES[] = {"generic four-lane", "256-bit four-lane", "512-bit eight-lane"};
    std::printf("batched interface stages: %s build\n",
                BUILD_NAMES[static_cast<int>(rivula::floodplain::batch_vector_build())]);
    // BENCH_MAXIMA_BUILD=avx512, avx2 or baseline: that build of the plain maxima pass
    // (the processor's best otherwise), to compare the builds in one binary.
    if (const char* build = std::getenv("BENCH_MAXIMA_BUILD"); build != nullptr) {
        const std::string name = build;
        const auto k = name == "avx512" ? rivula::output::MaximaKernel::avx512
                       : name == "avx2" ? rivula::output::MaximaKernel::avx2
                                        : rivula::output::MaximaKernel::baseline;
        if (!rivula::output::use_maxima_kernel(k)) {
            std::fprintf(stderr, "this processor cannot run the %s build\n", build);
            return 1;
        }
        std::printf("maxima pass: the %s build\n", build);
    }
    for (int threads : {1, all}) {
        if (only != nullptr && std::atoi(only) != threads) continue;
        const Result r = run(threads, nx, steps, wet_percent, levees, mudflow);
        const double rate = cells * r.accepted / r.seconds;
        if (threads == 1) {
            one = rate;
            first_sum = r.depth_sum;
        }
        std::printf("%2d thread(s): %8.3f s, %d attempts, %.3e cell updates/s (%.3e per thread), speed-up %.2f, "
                    "%.3e per processor second%s\n",
                    threads, r.seconds, r.attempts, rate, rate / threads, rate / one, cells * r.accepted / r.cpu_seconds,
                    r.depth_sum == first_sum ? "" : "  (results differ!)");
        const double step = r.seconds / r.attempts;
        std::printf("    depth sum after the steps %.17g (the same bits on any thread count and path)\n", r.depth_sum);
        std::printf("    after each accepted step: maxima %.3f ms (%.1f %% of a routing step of %.3f ms), "
                    "previous velocities %.3f ms (%.1f %%), maxima copying the previous velocities %.3f ms (%.1f %%)\n",
                    1e3 * r.maxima_seconds, 100.0 * r.maxima_seconds / step, 1e3 * step, 1e3 * r.previous_seconds,
                    100.0 * r.previous_seconds / step, 1e3 * r.folded_seconds, 100.0 * r.folded_seconds / step);
        const double passes = r.folded_seconds + r.balance_seconds + r.area_seconds;
        std::printf("    volume balance %.3f ms (%.1f %%), inundated area %.3f ms (%.1f %%); all passes %.3f ms "
                    "(%.1f %% of the routing step)\n",
                    1e3 * r.balance_seconds, 100.0 * r.balance_seconds / step, 1e3 * r.area_seconds,
                    100.0 * r.area_seconds / step, 1e3 * passes, 100.0 * passes / step);
        std::printf("    maxima copying the previous velocities by build (best of 5, turn about): AVX-512 %.3f ms, "
                    "AVX2 %.3f ms, baseline %.3f ms\n",
                    1e3 * r.build_seconds[0], 1e3 * r.build_seconds[1], 1e3 * r.build_seconds[2]);
        std::printf("    all passes, best of 5 turn about: one after the other %.3f ms (%.1f %%), as a run takes "
                    "them (%s) %.3f ms (%.1f %% of the routing step)\n",
                    1e3 * r.apart_seconds, 100.0 * r.apart_seconds / step,
                    r.beside ? "balance sums and inundated area beside the maxima" : "one after the other", 1e3 * r.beside_seconds,
                    100.0 * r.beside_seconds / step);
        // The loop above also copies every cell's side velocities into the previous
        // ones after each accepted step and fills the step's inflow volumes and
        // repeat counts of every cell before and after each attempt: a run copies the
        // velocities in the maxima pass (timed above, dry cells left out) and clears
        // only what was set. The routing step as a run times it is OVRLAND alone.
        const double routing = r.routing_seconds / r.attempts;
        std::printf("    routing step alone (OVRLAND, as a run times it): %.3f ms, %.3e cell updates/s; the loop's "
                    "whole-grid copy and fills between steps %.3f ms; all passes as a run takes them %.1f %% of it\n",
                    1e3 * routing, cells * r.accepted / r.routing_seconds, 1e3 * (step - routing),
                    100.0 * r.beside_seconds / routing);
        const double step_cpu = r.cpu_seconds / r.attempts;
        std::printf("    processor time: routing step %.3f ms, all passes %.3f ms (%.1f %%)\n", 1e3 * step_cpu,
                    1e3 * r.passes_cpu_seconds, 100.0 * r.passes_cpu_seconds / step_cpu);
    }
    return 0;
}
