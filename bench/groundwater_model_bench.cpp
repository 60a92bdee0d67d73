// The groundwater model on one-layer confined grids of 250 x 250, 500 x 500
// and 1000 x 1000 cells: wall time and solver iterations of a steady solve and
// of a transient step, and memory per cell. Run by hand:
//
//     groundwater_model_bench [SIDE ...]   (default 250 500 1000)
//
// The thread count is OMP_NUM_THREADS; the results are the same for any count.
// Files are written in a scratch folder of the temporary folder and removed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/groundwater_model/groundwater_model.h"

namespace {

namespace fs = std::filesystem;
using rivula::groundwater::Model;
using rivula::groundwater::Status;

long resident_kib() {
    std::ifstream s("/proc/self/status");
    std::string key;
    long value = 0;
    while (s >> key) {
        if (key == "VmRSS:") {
            s >> value;
            return value;
        }
        s.ignore(1 << 12, '\n');
    }
    return 0;
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// A confined layer of side x side cells 10 wide, T = 1000, fixed heads along
// the left and right edges and a pumping well in the middle; one steady period
// and one transient period of one step.
void write_model(const fs::path& dir, int side) {
    std::string n = std::to_string(side);
    write(dir / "b.nam", "LIST 7 b.lst\nDIS 11 b.dis\nBAS6 12 b.bas\nLPF 13 b.lpf\nPCG 14 b.pcg\nCHD 16 b.chd\nWEL 17 b.wel\n");
    write(dir / "b.dis", "1 " + n + " " + n + " 2 4 2\n0\nCONSTANT 10\nCONSTANT 10\nCONSTANT 100\nCONSTANT 0\n"
                         "1.0 1 1.0 SS\n1.0 1 1.0 TR\n");
    write(dir / "b.bas", "FREE\nCONSTANT 1\n-999\nCONSTANT 50\n");
    write(dir / "b.lpf", "0 -1e30 0\n0\n0\n1.0\n0\n0\nCONSTANT 10\nCONSTANT 10\nCONSTANT 1e-5\n");
    write(dir / "b.pcg", "100 2000 1\n1e-4 1e-1 0.97 0 0 0 1\n");
    std::string chd = std::to_string(2 * side) + "\n" + std::to_string(2 * side) + "\n";
    for (int i = 1; i <= side; ++i)
        chd += "1 " + std::to_string(i) + " 1 50 50\n1 " + std::to_string(i) + " " + n + " 40 40\n";
    write(dir / "b.chd", chd + "-1\n");
    std::string mid = std::to_string(side / 2);
    write(dir / "b.wel", "1 0\n1\n1 " + mid + " " + mid + " -5000\n1\n1 " + mid + " " + mid + " -20000\n");
}

void run(int side) {
    fs::path dir = fs::temp_directory_path() / ("rivula_groundwater_bench_" + std::to_string(side));
    fs::create_directories(dir);
    write_model(dir, side);
    long before = resident_kib();
    {
        Model model;
        if (model.initialise(dir / "b.nam") != Status::ok) {
            std::fprintf(stderr, "%s\n", model.error().c_str());
            return;
        }
        for (int kper = 1; kper <= 2; ++kper) {
            model.begin_period(kper);
            auto t0 = std::chrono::steady_clock::now();
            auto r = model.run_step(1);
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::printf("%5d x %-5d %-10s %8.3f s  outer %3d  inner %5d  converged %d\n", side, side,
                        kper == 1 ? "steady" : "transient", s, r.iterations, r.inner_iterations, r.converged ? 1 : 0);
        }
        long after = resident_kib();
        std::printf("%5d x %-5d memory %.0f bytes per cell\n", side, side,
                    1024.0 * double(after - before) / (double(side) * side));
        model.finish();
    }
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sides;
    for (int i = 1; i < argc; ++i) sides.push_back(std::atoi(argv[i]));
    if (sides.empty()) sides = {250, 500, 1000};
    for (int side : sides) run(side);
    return 0;
}
