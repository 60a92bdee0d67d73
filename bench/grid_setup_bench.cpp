// Grid set-up benchmark: reads a 1000 x 1000-cell "TOPO.DAT" / "MANNINGS_N.DAT"
// project, builds its neighbour table and interfaces, and reports the time of
// each stage and the peak memory per cell; then times the neighbour search
// alone on 1 and 4 million cells to show that it grows near-linearly.
//
// Usage: grid_setup_bench [cells across, default 1000]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "grid/neighbors.h"
#include "input/sections.h"
#include "model/model.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

// A square grid of n x n cells of 10 ft, written with plain stdio (not timed).
void write_project(const fs::path& dir, int n) {
    std::FILE* topo = std::fopen((dir / "TOPO.DAT").c_str(), "w");
    std::FILE* rough = std::fopen((dir / "MANNINGS_N.DAT").c_str(), "w");
    if (topo == nullptr || rough == nullptr) {
        std::perror("cannot write the benchmark project");
        std::exit(2);
    }
    long cell = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            ++cell;
            std::fprintf(topo, "%.3f %.3f %.2f\n", 100000.0 + c * 10.0, 200000.0 + r * 10.0, 500.0 - 0.01 * c);
            std::fprintf(rough, "%ld 0.040\n", cell);
        }
    std::fclose(topo);
    std::fclose(rough);
}

// Reads the project in dir through the grid, spatial, per-cell and interface
// sections, printing the time of each.
bool read_grid(const fs::path& dir, const char* label) {
    auto model = std::make_unique<rivula::Model>();
    rivula::Model& m = *model;
    m.files = rivula::records::UnitTable(dir);
    m.input.check.set_echo(nullptr);
    if (!m.input.check.open(dir).ok()) return false;
    m.control.TOL = 0.1;
    m.control.COURANT_FP = 0.6f;

    using rivula::Flow;
    const auto t0 = Clock::now();
    if (rivula::input::read_grid_files(m) != Flow::go_on) return false;
    const double t_grid = seconds_since(t0);
    const auto t1 = Clock::now();
    if (rivula::input::read_spatial_files(m) != Flow::go_on) return false;
    if (rivula::input::init_cells(m) != Flow::go_on) return false;
    const double t_cells = seconds_since(t1);
    const auto t2 = Clock::now();
    if (rivula::input::build_interface_list(m) != Flow::go_on) return false;
    const double t_list = seconds_since(t2);
    const long cells = m.grid.GRID_ELEMENT_COUNT;
    std::printf("%-34s %9ld cells %9d interfaces | grid files %6.2f s, per-cell set-up %5.2f s, "
                "interface list %5.2f s | total %6.2f s\n",
                label, cells, m.floodplain.OVR_IFACE_COUNT, t_grid, t_cells, t_list, t_grid + t_cells + t_list);
    std::printf("%-34s peak memory %.0f MiB, %.0f bytes per cell\n", "", peak_rss_mib(),
                peak_rss_mib() * 1024.0 * 1024.0 / static_cast<double>(cells));
    m.input.check.close();
    m.files.close_all();
    return true;
}

void time_search(int n) {
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<double> x(cells), y(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        x[i] = static_cast<double>(i % static_cast<std::size_t>(n)) * 10.0;
        y[i] = static_cast<double>(i / static_cast<std::size_t>(n)) * 10.0;
    }
    rivula::Table2<int> neighbor(cells, 8, 0);
    const auto t0 = Clock::now();
    rivula::FIND_NEIGHBORS(x, y, 10.0f, neighbor);
    rivula::FINDNQ(neighbor);
    const double t = seconds_since(t0);
    std::printf("neighbour search %5d x %-5d     %9zu cells %8.2f s  (%.0f ns per cell)\n", n, n, cells, t,
                t * 1e9 / static_cast<double>(cells));
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (n < 2) {
        std::fprintf(stderr, "usage: grid_setup_bench [cells across >= 2]\n");
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("rivula-grid-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    write_project(dir, n);

    bool ok = read_grid(dir, "TOPO.DAT, neighbours computed");
    fs::remove(dir / "FPLAIN.DAT");  // so that the write-back runs again
    fs::remove(dir / "CADPTS.DAT");
    ok = ok && read_grid(dir, "TOPO.DAT, NEIGHBORS.DAT read");
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ok) {
        std::fprintf(stderr, "grid_setup_bench: the project could not be read\n");
        return 1;
    }
    time_search(1000);
    time_search(2000);
    return 0;
}
