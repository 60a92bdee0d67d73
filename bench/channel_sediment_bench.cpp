// The cost of sediment transport and of mudflow in a whole run: the bundled
// example with its channel run as it stands (clear water), as a sediment
// project (sand moved by Engelund-Hansen on the floodplain, in the streets and
// in a movable channel bed, a supply rating at the channel inflow) and as a
// mudflow project (the channel inflow a mixture of concentration 0.40 routed
// by a natural-soil rheology over floodplain, channel and streets), each on
// one thread and on all threads. Prints the wall times, the accepted steps
// and the ratio of each variant's run to the clear-water run. Run by hand from
// the repository folder:
//
//     channel_sediment_bench [PROJECT_DIR [THREADS [VARIANTS]]]
//
// (defaults examples/valley, all threads, "both"; VARIANTS "sediment",
// "mudflow" or "both")
//
// Each run works on a fresh copy of the project in the temporary folder.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/model.h"
#include "whole_run.h"

namespace {

namespace fs = std::filesystem;

struct Timed {
    int status = -1;
    double wall = 0.0;       // s
    long long steps = 0;
    double channel = 0.0;    // s in the channel routing, update and exchange
    double floodplain = 0.0; // s in the floodplain routing (its sediment pass included)
    double accepted = 0.0;   // s in the passes after the accepted steps
};

std::string text_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sediment variant of the copied project: the sediment switch of record 3
// of "CONT.DAT", a movable bed for the channel segment (size group 1), and
// "SED.DAT" with 0.5 mm sand and the supply at the channel's first element.
bool make_sediment_variant(const fs::path& dir) {
    std::string control = text_of(dir / "CONT.DAT");
    const std::string switches = "\n    1    1    0    0    0    0    0\n";
    const auto at = control.find(switches);
    std::string chan = text_of(dir / "CHAN.DAT");
    const auto first_line = chan.find('\n');
    if (at == std::string::npos || first_line == std::string::npos) return false;
    std::istringstream element(chan.substr(first_line + 1));
    std::string tag;
    int first_cell = 0;
    element >> tag >> first_cell;
    control.replace(at, switches.size(), "\n    1    1    0    0    1    0    0\n");
    chan.insert(first_line, " 1");
    std::ofstream(dir / "CONT.DAT", std::ios::binary) << control;
    std::ofstream(dir / "CHAN.DAT", std::ios::binary) << chan;
    std::ofstream(dir / "SED.DAT", std::ios::binary)
        << "C 3 0 0.5 2.0 2.65 100.0 0.15 1 0\nS " << first_cell << " 1 1.0 1.0\n";
    return first_cell > 0;
}

// The mudflow variant of the copied project: the mudflow switch of record 3
// of "CONT.DAT", a concentration of 0.40 on every row of the inflow
// hydrographs, and "SED.DAT" with the rheology of a natural soil (viscosity
// 0.0360 e^(22.1 Cv) poise, yield stress 0.181 e^(25.7 Cv) dyn/cm2, G 2.65).
bool make_mudflow_variant(const fs::path& dir) {
    std::string control = text_of(dir / "CONT.DAT");
    const std::string switches = "\n    1    1    0    0    0    0    0\n";
    const auto at = control.find(switches);
    if (at == std::string::npos) return false;
    control.replace(at, switches.size(), "\n    1    1    0    1    0    0    0\n");
    std::istringstream inflow(text_of(dir / "INFLOW.DAT"));
    std::string mixed;
    for (std::string line; std::getline(inflow, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        mixed += line + (line.rfind("H ", 0) == 0 ? " 0.40\n" : "\n");
    }
    std::ofstream(dir / "CONT.DAT", std::ios::binary) << control;
    std::ofstream(dir / "INFLOW.DAT", std::ios::binary) << mixed;
    std::ofstream(dir / "SED.DAT", std::ios::binary) << "M 0.0360 22.1 0.181 25.7 2.65 0\n";
    return true;
}

enum class Variant { clear_water, sediment, mudflow };

const char* variant_name(Variant v) {
    return v == Variant::sediment ? "sediment" : (v == Variant::mudflow ? "mudflow" : "clear water");
}

Timed run_once(const fs::path& project, int threads, Variant variant) {
    Timed t;
    const fs::path scratch = rivula::bench::fresh_project_copy(project, "rivula_chansed_bench_" + std::to_string(threads));
    if ((variant == Variant::sediment && !make_sediment_variant(scratch)) ||
        (variant == Variant::mudflow && !make_mudflow_variant(scratch))) {
        std::fprintf(stderr, "the project's data files do not take the %s variant\n", variant_name(variant));
        return t;
    }
    const rivula::bench::WholeRun run = rivula::bench::run_whole(scratch, threads);
    t.status = run.status;
    t.wall = run.wall;
    t.steps = run.model->driver.TOTAL_STEP_COUNT;
    t.channel = run.model->channel.CHAN_WALL_TIME_TOTAL;
    t.floodplain = run.model->driver.OVRLAND_WALL_TIME_TOTAL;
    t.accepted = run.model->driver.ACCEPTED_STEP_WALL_TIME_TOTAL;
    std::printf("threads %2d  %-11s status %d  steps %lld  wall %8.2f s  channels %7.2f s  floodplain routing %7.2f s  "
                "after the accepted steps %7.2f s\n",
                threads, variant_name(variant), t.status, t.steps, t.wall, t.channel, t.floodplain,
                t.accepted);
    if (t.status != 0) std::fputs(run.err.c_str(), stderr);
    fs::remove_all(scratch);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as its run ends
    const fs::path project = argc > 1 ? fs::path(argv[1]) : fs::path("examples/valley");
    if (!fs::exists(project / "CONT.DAT") || !fs::exists(project / "CHAN.DAT")) {
        std::fprintf(stderr, "no project with a channel in %s\n", project.string().c_str());
        return 1;
    }
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : omp_get_num_procs();
    const std::string which = argc > 3 ? argv[3] : "both";
    std::vector<Variant> variants;
    if (which != "mudflow") variants.push_back(Variant::sediment);
    if (which != "sediment") variants.push_back(Variant::mudflow);
    int status = 0;
    for (const int n : {1, threads}) {
        const Timed clear = run_once(project, n, Variant::clear_water);
        status |= clear.status;
        for (const Variant v : variants) {
            const Timed other = run_once(project, n, v);
            status |= other.status;
            std::printf("threads %2d  %s / clear water: wall %.2f  per accepted step %.2f\n", n, variant_name(v),
                        clear.wall > 0.0 ? other.wall / clear.wall : 0.0,
                        clear.wall > 0.0 && other.steps > 0 && clear.steps > 0
                            ? (other.wall / static_cast<double>(other.steps)) /
                                  (clear.wall / static_cast<double>(clear.steps))
                            : 0.0);
        }
        if (threads == 1) break;
    }
    return status;
}
