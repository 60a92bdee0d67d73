// Storm-drain exchange call: time per call of the engine wrapper with the
// exchange results, on a project read through the storm-drain reader.
//
//   swmmfl_bench [nodes] [inlets] [calls]
//
// The project: a grid of 100 x 100 cells, a random pipe network of `nodes`
// junctions (default 10,000) of which `inlets` (default 4,000, the most the
// exchange buffers hold) are floodplain inlets on cells of their own, each
// inlet's cell under 0.5 ft of water. After the start call the bench times
// step calls that carry the exchange, twice:
// - with the pipe-network engine: the whole call, engine included;
// - with an engine that answers at once: the wrapper and the exchange results
//   alone (unit conversion, the scans of the used buffer entries, return
//   volumes, flags and outfall results), i.e. what a call adds to a step
//   besides the engine itself.
// One thread: the wrapper is serial and the engine's threads are timed by the
// storm-drain engine bench.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "input/alloc_tables.h"
#include "input/sections.h"
#include "model/model.h"
#include "platform/stormdrain_engine/engine.h"
#include "random_network.h"
#include "stormdrain/stormdrain.h"

namespace {

namespace fs = std::filesystem;
namespace sd = rivula::stormdrain;

constexpr int GRID_SIDE = 100;
constexpr float CELL_SIZE = 100.0f;

// The inlet junctions of the network renamed "I<k>" (the reader couples the
// junctions whose names begin with "I"); returns their names in junction order.
std::vector<std::string> name_inlet_junctions(std::string& inp, int nodes, int inlets) {
    const int first = nodes + 1 - inlets;
    for (std::size_t p = 0; p + 1 < inp.size(); ++p) {
        if (inp[p] != 'J' || (p > 0 && inp[p - 1] != ' ' && inp[p - 1] != '\n')) continue;
        if (std::atoi(inp.c_str() + p + 1) >= first) inp[p] = 'I';
    }
    std::vector<std::string> names;
    for (int k = first; k <= nodes; ++k) names.push_back("I" + std::to_string(k));
    return names;
}

// Answers every call at once: nothing routed, the exchange taken.
class IdleEngine final : public sd::Engine {
public:
    void couple(std::span<const std::string>, std::span<const std::string>) override {}
    void swmm_run(sd::EngineCall& call) override {
        call.error = 0;
        call.report[sd::field::taken - 1] = 1.0;
    }
};

// A model on a flat 100 x 100 grid with the storm-drain files of `dir` read and
// the engine started; nullptr (with the check file printed) when reading failed.
std::unique_ptr<rivula::Model> read_project(const fs::path& dir) {
    auto m = std::make_unique<rivula::Model>();
    m->files = rivula::records::UnitTable(dir);
    m->grid.GRID_ELEMENT_COUNT = GRID_SIDE * GRID_SIDE;
    m->grid.CELL_SIZE = CELL_SIZE;
    rivula::ALLOC(*m);
    for (int c = 1; c <= m->grid.GRID_ELEMENT_COUNT; ++c) {
        m->grid.CELL_ELEV(c) = 100.0;
        m->grid.CELL_X(c) = static_cast<double>((c - 1) % GRID_SIDE) * CELL_SIZE;
        m->grid.CELL_Y(c) = static_cast<double>((c - 1) / GRID_SIDE) * CELL_SIZE;
        m->floodplain.OVR_SURFACE_AREA(c) = static_cast<double>(CELL_SIZE) * CELL_SIZE;
    }
    m->control.SWMM_SWITCH = 1;
    m->clock.SIMUL = 24.0;
    if (!m->input.check.open(dir).ok()) return nullptr;
    m->input.check.set_echo(nullptr);
    const rivula::Flow flow = rivula::input::read_stormdrain_files(*m);
    m->input.check.close();
    if (flow != rivula::Flow::go_on || m->input.check.DATA_ERROR_FLAG == 1 ||
        m->stormdrain.SWMM_NINLETS < 1) {
        std::ifstream chk(dir / "ERROR.CHK");
        std::fprintf(stderr, "the storm-drain project was not read:\n%s\n",
                     std::string(std::istreambuf_iterator<char>(chk), {}).c_str());
        return nullptr;
    }
    return m;
}

// Milliseconds per step call with exchange, over `calls` calls after 5 warm-up calls.
double time_calls(rivula::Model& m, int calls) {
    auto& s = m.stormdrain;
    m.clock.DT = 10.0;
    m.floodplain.OVR_DEPTH.fill(0.5);
    s.SWMM_MODE = 2;
    double ms = 0.0;
    for (int k = 1; k <= 5 + calls; ++k) {
        for (int i = 1; i <= s.SWMM_NINLETS; ++i) s.SWMM_INLET_VOL_ACC(i) = 10.0 * static_cast<double>(i % 3);
        m.clock.TIME += 30.0 / 3600.0;
        s.SWMM_SURFACE_SECONDS = m.clock.TIME * 3600.0;  // the engine routes 30 s of the network
        s.SWMM_EXCHANGE = 1;
        const auto t0 = std::chrono::steady_clock::now();
        if (!sd::SWMMFL(m)) {
            std::fprintf(stderr, "the exchange call failed\n");
            return 0.0;
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (k > 5) ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    return ms / calls;
}

}  // namespace

int main(int argc, char** argv) {
    const int nodes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int inlets = argc > 2 ? std::atoi(argv[2]) : 4000;
    const int calls = argc > 3 ? std::atoi(argv[3]) : 50;
    if (inlets < 1 || inlets > GRID_SIDE * GRID_SIDE || inlets > nodes) {
        std::fprintf(stderr, "inlets must be 1 .. min(nodes, %d)\n", GRID_SIDE * GRID_SIDE);
        return 1;
    }
    omp_set_num_threads(1);
    sd::test::RandomNetwork net = sd::test::random_network(nodes, 1, inlets, 0.05, 500);
    const std::vector<std::string> inlet_names = name_inlet_junctions(net.inp, nodes, inlets);
    const fs::path dir = fs::temp_directory_path() / ("swmmfl_bench_" + std::to_string(nodes));
    fs::create_directories(dir);
    std::ofstream(dir / "SWMM.INP") << net.inp;
    {
        std::ofstream in(dir / "SWMMRIVULA.DAT");
        for (std::size_t i = 0; i < inlet_names.size(); ++i) {
            in << "D " << i + 1 << ' ' << inlet_names[i] << " 1 3.0 0 0.5 3.0 0\n";
        }
        std::ofstream out(dir / "SWMMOUTF.DAT");
        for (std::size_t j = 0; j < net.outfalls.size(); ++j) {
            out << net.outfalls[j] << ' ' << GRID_SIDE * GRID_SIDE - static_cast<int>(j) << " 1\n";
        }
    }
    std::unique_ptr<rivula::Model> m = read_project(dir);
    if (!m) return 1;
    std::printf("exchange call: %d junctions, %d inlets, %d outfalls, one thread\n", nodes, m->stormdrain.SWMM_NINLETS,
                m->stormdrain.SWMM_NOUTFALLS);
    std::printf("  with the pipe-network engine:        %10.4f ms per call\n", time_calls(*m, calls));
    m->stormdrain.engine = std::make_unique<IdleEngine>();
    std::printf("  wrapper and exchange results alone:  %10.4f ms per call\n", time_calls(*m, calls * 20));
    m.reset();
    fs::remove_all(dir);
    return 0;
}
