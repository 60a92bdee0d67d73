// Cost of a 30-s step call of the storm-drain engine on random tree networks
// with some loops, at 10,000 and 40,000 nodes, on one thread and on all.
// With arguments "nodes threads calls" it times that one case only (for a
// profiler: the start and the warm-up calls are the same in every case).
// Beside the wall time per call it prints the processor time per call of all
// threads together, which a busy machine disturbs less.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <omp.h>

#include "platform/stormdrain_engine/engine.h"
#include "random_network.h"

namespace sd = rivula::stormdrain;

namespace {

struct Cost {
    double wall_ms = 0.0;  // per call
    double cpu_ms = 0.0;   // per call, all threads
    double check = 0.0;    // sum of the heads and outfall flows of the last call, to compare builds and thread counts
};

Cost time_calls(int nodes, int threads, int calls) {
    const sd::test::RandomNetwork net = sd::test::random_network(nodes, 1, 1000, 0.05, 500);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sd_bench_" + std::to_string(nodes));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "swmm.INP") << net.inp;
    omp_set_num_threads(threads);
    sd::EngineBuffers b;
    b.set_folder(dir.string());
    auto engine = sd::make_network_engine();
    engine->couple(net.inlets, net.outfalls);
    sd::EngineCall call = b.call();
    engine->swmm_run(call);
    if (b.error != 0) {
        std::fprintf(stderr, "start failed: %d\n", b.error);
        return {};
    }
    b.mode = 2;
    b.exchange = 1;
    // a few calls to leave the initial state
    for (int k = 1; k <= 20; ++k) {
        b.surface_seconds = 30.0 * k;
        engine->swmm_run(call);
    }
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    for (int k = 21; k < 21 + calls; ++k) {
        for (std::size_t s = 0; s < net.inlets.size(); ++s) b.inlet_volume[s] = 6.0 * static_cast<double>(s % 3);  // 0 to 0.4 cfs per inlet
        b.surface_seconds = 30.0 * k;
        engine->swmm_run(call);
    }
    Cost cost;
    cost.cpu_ms = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC / calls;
    cost.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / calls;
    for (std::size_t s = 0; s < net.inlets.size(); ++s) cost.check += b.node_head[s] + b.return_rate[s];
    for (std::size_t j = 0; j < net.outfalls.size(); ++j) cost.check += b.outfall_q[j] + b.outfall_head[j];
    std::filesystem::remove_all(dir);
    return cost;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4) {
        const int nodes = std::atoi(argv[1]), threads = std::atoi(argv[2]), calls = std::atoi(argv[3]);
        const Cost c = time_calls(nodes, threads, calls);
        std::printf("%8d %8d %14.3f %14.3f   check %.17g\n", nodes, threads, c.wall_ms, c.cpu_ms, c.check);
        return 0;
    }
    const int all = omp_get_max_threads();
    std::printf("%8s %8s %14s %14s\n", "nodes", "threads", "ms per call", "cpu ms");
    for (int nodes : {10000, 40000})
        for (int threads : {1, all}) {
            const Cost c = time_calls(nodes, threads, 50);
            std::printf("%8d %8d %14.3f %14.3f\n", nodes, threads, c.wall_ms, c.cpu_ms);
        }
    return 0;
}
