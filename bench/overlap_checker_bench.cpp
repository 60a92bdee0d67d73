// Overlap checker benchmark: DEBUG on a project built in memory with
// 1,000,000 cells, 100,000 levee elements, 50,000 channel elements, 10,000
// multiple-channel cells, 2,000 inlets and 2,000 outfalls (and inflow, outflow,
// stage and structure nodes), then with every count doubled and quadrupled.
// Prints the time of each run and its findings; the time should grow about as
// the counts do (the pairwise comparison it replaces grows with their squares).
//
// Usage: overlap_checker_bench [largest scale factor, default 4]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "grid/overlap_checker.h"
#include "model/model.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using rivula::Model;
using rivula::Table;

// A fixed pseudo-random sequence (the same project on every run).
struct Lcg {
    unsigned long long state = 12345;
    // The result lies in 0 .. n-1, and n must be positive. The shift keeps the upper 31 bits of
    // the state, since the low bits of a generator with a power-of-two modulus repeat after short
    // periods.
    int below(int n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % static_cast<unsigned long long>(n));
    }
};

// Draws are independent, so a cell can appear more than once in a table. The added 1 turns 0 ..
// cells-1 into the 1-based cell numbers.
void random_cells(Table<int>& t, int& count, int n, int cells, Lcg& rng) {
    t.assign(static_cast<std::size_t>(n), 0);
    for (auto& c : t) c = 1 + rng.below(cells);
    count = n;
}

// All random tables draw from one generator in a fixed order, so adding, dropping or moving a draw
// changes every table filled after it, and with them the findings.
std::unique_ptr<Model> build_project(int k) {
    auto mp = std::make_unique<Model>();
    Model& m = *mp;
    Lcg rng;
    const int cells = 1000000 * k;
    m.grid.GRID_ELEMENT_COUNT = cells;
    m.grid.CELL_SIZE = 20.0f;
    m.floodplain.OVR_FREE_AREA_FRACTION.assign(cells, 1.0);
    m.floodplain.WRF.assign(cells, 8, 1.0);
    m.grid.CELL_ELEV.assign(cells, 100.0);
    for (int i = 1; i <= cells; ++i) {
        // At k = 1 this reduces 1,003 cells (the last is 997 * 1003 = 999,991).
        if (i % 997 == 0) m.floodplain.OVR_FREE_AREA_FRACTION(i) = 0.5;
        if (i % 1009 == 0) m.floodplain.WRF(i, 3) = 0.5;
        // Elevations run from 100.00 to 100.99, so every cell lies above the channel bed of 95 set
        // below.
        m.grid.CELL_ELEV(i) = 100.0 + 0.01 * rng.below(100);
    }
    auto& c = m.control;
    c.ICHANNEL = c.HYDSTR_SWITCH = c.LEVEE_SWITCH = c.MULTCHN_SWITCH = c.SWMM_SWITCH = c.STREET_SWITCH = 1;

    random_cells(m.levee.LEVEE_GRID, m.levee.LEVEE_COUNT, 100000 * k, cells, rng);

    // Channel elements on every tenth cell, a right bank on every other one and an
    // interior cell between them.
    auto& ch = m.channel;
    const int elements = 50000 * k;
    ch.CHAN_ELEMENT_COUNT = elements;
    ch.CHANBANK_SWITCH = 1;
    ch.CHAN_LEFT_BANK_CELL.assign(elements, 0);
    ch.CHAN_RIGHT_BANK_CELL.assign(elements, 0);
    ch.CHAN_BED_ELEV.assign(elements, 95.0f);
    ch.CHAN_ELEMENT_OF_CELL.assign(cells, 0);
    ch.CHAN_INTERIOR_CELL.assign(cells, 0);
    // Element 2, for example, has its left bank in cell 20, its interior in cell 21 and its right
    // bank in cell 22; odd elements keep a right bank of 0. The highest cell touched is 500,000 *
    // k + 2, well inside the grid.
    for (int e = 1; e <= elements; ++e) {
        ch.CHAN_LEFT_BANK_CELL(e) = 10 * e;
        ch.CHAN_ELEMENT_OF_CELL(10 * e) = e;
        if (e % 2 == 0) {
            ch.CHAN_RIGHT_BANK_CELL(e) = 10 * e + 2;
            ch.CHAN_INTERIOR_CELL(10 * e + 1) = 2;
        }
    }

    auto& mc = m.multchn;
    random_cells(mc.MULTCHN_RECORD_CELL, mc.MULTCHN_COUNT, 10000 * k, cells, rng);
    mc.MULTCHN_FLAG.assign(cells, 0);
    // A cell drawn twice is flagged once, so there can be fewer flagged cells than MULTCHN_COUNT
    // records.
    for (int cell : mc.MULTCHN_RECORD_CELL) mc.MULTCHN_FLAG(cell) = 1;

    auto& sd = m.stormdrain;
    random_cells(sd.SWMM_INLET_CELL, sd.SWMM_NINLETS, 2000 * k, cells, rng);
    random_cells(sd.SWMM_OUTFALL_CELL, sd.SWMM_NOUTFALLS, 2000 * k, cells, rng);

    random_cells(m.inflow.KHIN, m.inflow.INFLOW_FP_NODE_COUNT, 1000 * k, cells, rng);
    random_cells(m.inflow.CHAN_INFLOW_NODE, m.inflow.CHAN_INFLOW_COUNT, 500 * k, cells, rng);
    random_cells(m.outflow.KOUT, m.outflow.CHAN_OUTFLOW_COUNT, 200 * k, cells, rng);
    random_cells(m.outflow.OUTFLOW_NODE_CELL, m.outflow.OUTFLOW_NODE_COUNT, 1000 * k, cells, rng);
    random_cells(m.outflow.TIMESTAGE_NODE, m.outflow.STAGE_BC_COUNT, 200 * k, cells, rng);

    auto& hs = m.structures;
    random_cells(hs.HYDSTR_INFLOW_NODE, hs.HYDSTR_COUNT, 1000 * k, cells, rng);
    // Both calls set HYDSTR_COUNT, so they must ask for the same number; the two tables after them
    // are sized from it.
    random_cells(hs.HYDSTR_OUTFLOW_NODE, hs.HYDSTR_COUNT, 1000 * k, cells, rng);
    hs.IFPORCHAN.assign(static_cast<std::size_t>(hs.HYDSTR_COUNT), 0);
    hs.HYDSTR_NAME.assign(static_cast<std::size_t>(hs.HYDSTR_COUNT), "CULVERT");

    m.street.STR_ELEMENT_OF_CELL.assign(cells, 0);
    // Elements are numbered 1, 2, 3 on cells 50, 100, 150. Up to cell 500,000 * k each of these is
    // also a left bank cell, because 50 is a multiple of 10.
    for (int i = 50; i <= cells; i += 50) m.street.STR_ELEMENT_OF_CELL(i) = i / 50;
    return mp;
}

// Counts newline characters, so a last line without one is left out; a file that cannot be opened
// gives 0.
long lines_of(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (f == nullptr) return 0;
    long n = 0;
    for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) n += ch == '\n';
    std::fclose(f);
    return n;
}

bool run(int k, const fs::path& dir) {
    auto m = build_project(k);
    auto& chk = m->input.check;
    chk.set_echo(nullptr);
    if (!chk.open(dir).ok() || !chk.open_debug_log(dir, "DEBUG_BENCH.OUT", "1").ok()) return false;
    // The clock starts after the project is built and the files are open, so only DEBUG is timed.
    const auto t0 = Clock::now();
    rivula::DEBUG(*m);
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    // Closing comes before lines_of reads the log back, so the count does not depend on output
    // still held in a buffer.
    chk.close();
    std::printf("scale %d: %8d cells %7d levee %6d channel %6d multiple-channel %5d inlets+outfalls | "
                "%7ld findings | DEBUG %6.3f s\n",
                k, m->grid.GRID_ELEMENT_COUNT, m->levee.LEVEE_COUNT, m->channel.CHAN_ELEMENT_COUNT,
                m->multchn.MULTCHN_COUNT, m->stormdrain.SWMM_NINLETS + m->stormdrain.SWMM_NOUTFALLS,
                lines_of(dir / "DEBUG_BENCH.OUT") - 1, t);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 4;
    if (largest < 1) {
        std::fprintf(stderr, "usage: overlap_checker_bench [largest scale factor >= 1]\n");
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("rivula-overlap-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    bool ok = true;
    // The scale doubles each time: a limit of 4 runs 1, 2 and 4, and a limit of 6 runs the same
    // three.
    for (int k = 1; k <= largest && ok; k *= 2) ok = run(k, dir);
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw and leaves the exit status as
    // it was.
    fs::remove_all(dir, ec);
    if (!ok) {
        std::fprintf(stderr, "overlap_checker_bench: the check files could not be written\n");
        return 1;
    }
    return 0;
}
