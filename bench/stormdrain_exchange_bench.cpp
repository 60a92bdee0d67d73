// Storm-drain exchange on the surface side: what the drains add to one accepted
// step besides the pipe-network engine, and the two hydrograph reports at the
// end of the run.
//
//   stormdrain_exchange_bench [inlets] [steps] [intervals]
//
// The model: a row of `inlets` cells (default 4,000) of 100 ft2, each under
// 0.5 ft of water with one curb-opening inlet, and one outfall per 100 inlets
// on cells of their own. The engine double answers every call at once: every
// tenth inlet's node returns 0.5 cfs, every outfall releases 2 cfs, so the
// step exercises removal, return and outfall application.
// 1. Per step: the inlet capacity (SWMM_DISCHARGE) alone, and the whole
//    storm-drain step (SWMM_STARTIF: capacity, the cut to what the surface
//    holds, the wrapper's exchange call and the exchange results, removal and
//    return on the cells, outfalls, the totals), in ms per step.
// 2. The reports: the interval records of `intervals` output intervals
//    (default 1,000) written to "SWMMQIN.TMP" and "SWMMOUTFIN.TMP", then
//    SWMMOUT writing "SWMMQIN.OUT" and "SWMMOUTFIN.OUT" from them, in seconds.
// One thread: the exchange is serial.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/stormdrain_engine/engine.h"
#include "stormdrain/surface_exchange.h"
#include "surface_model.h"

namespace {

namespace fs = std::filesystem;
namespace sd = rivula::stormdrain;
using Clock = std::chrono::steady_clock;

constexpr int INLETS_PER_OUTFALL = 100;

// Answers at once with a steady network: return flow at every tenth inlet,
// a steady release at every outfall.
class SteadyNetwork final : public sd::Engine {
public:
    int inlets = 0, outfalls = 0;
    void couple(std::span<const std::string> in, std::span<const std::string> out) override {
        inlets = static_cast<int>(in.size());
        outfalls = static_cast<int>(out.size());
    }
    void swmm_run(sd::EngineCall& call) override {
        call.error = 0;
        call.engine_time = call.surface_seconds;
        call.report[sd::field::taken - 1] = call.exchange == 1 ? 1.0 : 0.0;
        for (int i = 0; i < inlets; ++i) {
            const double q = i % 10 == 0 ? 0.5 : 0.0;
            call.return_rate[static_cast<std::size_t>(i)] = q;
            call.return_report[static_cast<std::size_t>(i)] = q;
            call.node_head[static_cast<std::size_t>(i)] = 0.0;
        }
        for (int j = 0; j < outfalls; ++j) {
            call.outfall_q[static_cast<std::size_t>(j)] = 2.0;
            call.outfall_head[static_cast<std::size_t>(j)] = 0.0;
        }
    }
};

// Cells 1..inlets hold the inlets, the cells after them the outfalls; the
// tables as the storm-drain tests size them, the engine double in place.
std::unique_ptr<rivula::Model> exchange_model(int inlets) {
    auto model = std::make_unique<rivula::Model>();
    rivula::Model& m = *model;
    const int outfalls = (inlets + INLETS_PER_OUTFALL - 1) / INLETS_PER_OUTFALL;
    sd::test::bare_stormdrain_model(m, inlets + outfalls, inlets, outfalls);
    m.clock.SIMUL = 1.0e9;
    rivula::StormDrainState& s = m.stormdrain;
    for (int i = 1; i <= inlets; ++i) s.SWMM_INLET_CELL(i) = i;
    s.SWMM_INLET_WEIRCOEF.fill(3.0f);  // curb openings: Cw 3, L 2 ft, H 0.5 ft
    s.SWMM_INLET_LENGTH.fill(2.0f);
    s.SWMM_INLET_HEIGHT.fill(0.5f);
    for (int j = 1; j <= outfalls; ++j) s.SWMM_OUTFALL_CELL(j) = inlets + j;
    auto engine = std::make_unique<SteadyNetwork>();
    engine->couple(std::vector<std::string>(static_cast<std::size_t>(inlets), "I"),
                   std::vector<std::string>(static_cast<std::size_t>(outfalls), "O"));
    s.engine = std::move(engine);
    return model;
}

// The inlet cells back under 0.5 ft of water before each step (not timed).
void refill(rivula::Model& m) {
    for (int i = 1; i <= m.stormdrain.SWMM_NINLETS; ++i) m.floodplain.OVR_DEPTH(i) = 0.5;
}

template <typename Step>
double ms_per_step(rivula::Model& m, int steps, Step step) {
    double ms = 0.0;
    for (int k = 1; k <= 10 + steps; ++k) {
        refill(m);
        m.clock.TIME += m.clock.DT / 3600.0;
        const auto t0 = Clock::now();
        step(m);
        const auto t1 = Clock::now();
        if (k > 10) ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    return ms / steps;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int inlets = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int steps = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int intervals = argc > 3 ? std::atoi(argv[3]) : 1000;
    if (inlets < 1 || inlets > static_cast<int>(sd::kSlots) || steps < 1 || intervals < 1) {
        std::fprintf(stderr, "inlets 1 .. %zu, steps and intervals at least 1\n", sd::kSlots);
        return 1;
    }
    omp_set_num_threads(1);
    std::unique_ptr<rivula::Model> m = exchange_model(inlets);
    std::printf("storm-drain exchange: %d inlets, %d outfalls, one thread\n", inlets, m->stormdrain.SWMM_NOUTFALLS);
    std::printf("  inlet capacity (SWMM_DISCHARGE):          %10.4f ms per step\n",
                ms_per_step(*m, steps, [](rivula::Model& mm) { sd::SWMM_DISCHARGE(mm); }));
    std::printf("  whole storm-drain step (SWMM_STARTIF):    %10.4f ms per step\n",
                ms_per_step(*m, steps, [](rivula::Model& mm) { sd::SWMM_STARTIF(mm); }));
    if (m->input.INPUT_STATUS == rivula::INPUT_FATAL) {
        std::fprintf(stderr, "the exchange call failed\n");
        return 1;
    }

    const fs::path dir = fs::temp_directory_path() / ("stormdrain_exchange_bench_" + std::to_string(inlets));
    fs::create_directories(dir);
    m->files = rivula::records::UnitTable(dir);
    for (auto [unit, name] : {std::pair{sd::QIN_OUT_UNIT, "SWMMQIN.OUT"}, std::pair{sd::QIN_TMP_UNIT, "SWMMQIN.TMP"},
                              std::pair{sd::OUTFIN_OUT_UNIT, "SWMMOUTFIN.OUT"},
                              std::pair{sd::OUTFIN_TMP_UNIT, "SWMMOUTFIN.TMP"}}) {
        if (!m->files.open(unit, name, rivula::records::OpenMode::replace).ok()) {
            std::fprintf(stderr, "cannot open %s in %s\n", name, dir.c_str());
            return 1;
        }
    }
    m->clock.TIME = 0.0;
    const auto t0 = Clock::now();
    for (int k = 1; k <= intervals; ++k) {
        m->clock.TIME = 0.1 * k;
        for (int i = 1; i <= inlets; ++i) m->stormdrain.SWMM_INLET_Q(i) = 0.001 * (k + i);
        sd::storm_drain_records(*m);
    }
    const double records_s = seconds_since(t0);
    const auto t1 = Clock::now();
    sd::SWMMOUT(*m);
    m->files.close_all();
    const double report_s = seconds_since(t1);
    std::printf("reports: %d inlets over %d intervals\n", inlets, intervals);
    std::printf("  interval records (both scratch files):   %10.3f s in all\n", records_s);
    std::printf("  SWMMOUT (both reports from them):        %10.3f s\n", report_s);
    std::printf("  \"SWMMQIN.OUT\": %.1f MB\n", static_cast<double>(fs::file_size(dir / "SWMMQIN.OUT")) / 1.0e6);
    m.reset();
    fs::remove_all(dir);
    return 0;
}
