// The cell pass passing over quiet dry cells (every side dry-booked, no depth,
// nothing gathered), and over whole runs of them with the accepted-step update
// writing only their water surfaces: a run in which quiet cells of the dry
// ground take water other than through their interfaces (a depth below the dry
// tolerance that comes and goes as infiltration or evaporation leave it, an
// inflow starting mid-run, rain starting mid-run, a restored state), see their
// ground raised (as a bed change does) or their surface area changed (as a
// building and its collapse do), or meet a cell pass that is not the plain one
// (a structure at a dry cell for a while) gives, after every accepted
// step, the bits of the same run whose cell pass and update take every cell,
// on 1, 3 and 8 threads.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "floodplain/dry_bookings.h"
#include "floodplain/floodplain.h"
#include "harness.h"

namespace rivula::testing {
namespace {

// A plane of 160 x 30 cells of 100 ft whose five western columns hold water
// (pour_sloping_plane); the dry tolerance is 0.1 ft, so a thinner depth on the
// dry ground moves no interface. Rows of 160 cells leave whole runs of 64 dry
// cells ahead of the front (columns 32 to 95 of row 15 are one).
GridSpec plane_spec() {
    GridSpec g;
    g.nx = 160;
    g.ny = 30;
    g.tol = 0.1;
    return g;
}

constexpr int STEPS = 60;
constexpr int EVENT_FROM = 20, EVENT_TO = 30;  // accepted steps of a case's event

// What a case writes before step `accepted` is tried, besides the rain.
using Event = std::function<void(Model&, const GridSpec&, int accepted)>;

// A cell far ahead of the front, and a block of them.
int probe(const GridSpec& g) { return cell_of(g, 32, 15); }
template <class F>
void each_block_cell(const GridSpec& g, F&& f) {
    for (int y = 10; y < 20; ++y) {
        for (int x = 28; x < 38; ++x) f(cell_of(g, x, y));
    }
}

void below_tolerance(Model& m, const GridSpec& g, int accepted) {
    // 0.05 ft appears, evaporates to 0.02 ft, then infiltrates to nothing
    double& d = m.floodplain.OVR_DEPTH(probe(g));
    if (accepted == EVENT_FROM) d = 0.05;
    if (accepted == EVENT_FROM + 5) d = 0.02;
    if (accepted == EVENT_TO) d = 0.0;
}

void inflow(Model& m, const GridSpec& g, int accepted) {
    // 40 ft3 a step: 0.004 ft on the cell, below the tolerance
    const bool on = accepted >= EVENT_FROM && accepted < EVENT_TO;
    m.floodplain.OVR_INFLOW_STEP_VOLUME(probe(g)) = on ? 40.0 : 0.0;
}

void restored(Model& m, const GridSpec& g, int accepted) {
    // a restored state: thin water on the block, every mark forgotten; a
    // second one dries the block again
    if (accepted != EVENT_FROM && accepted != EVENT_TO) return;
    const double depth = accepted == EVENT_FROM ? 0.03 : 0.0;
    each_block_cell(g, [&](int c) { m.floodplain.OVR_DEPTH(c) = depth; });
    forget_dry_bookings(m.floodplain);
}

void raised_ground(Model& m, const GridSpec& g, int accepted) {
    // the ground under the dry probe cell rises 0.5 ft, as a bed change would;
    // its water surface must follow
    if (accepted == EVENT_FROM) m.grid.CELL_ELEV(probe(g)) += 0.5;
}

void area_taken(Model& m, const GridSpec& g, int accepted) {
    // a building takes 40 % of the dry probe cell's area (and gives it back when
    // it collapses): every writer of a surface area takes the quiet mark down
    if (accepted != EVENT_FROM && accepted != EVENT_TO) return;
    m.floodplain.OVR_SURFACE_AREA(probe(g)) = accepted == EVENT_FROM ? 6000.0 : 10000.0;
    forget_quiet_cell(m.floodplain, probe(g));
}

void no_event(Model&, const GridSpec&, int) {}

// A structure at the dry probe cell while `passing`: 1 cfs enters the cell's
// discharge sum and the same leaves through its volume change (dt - dt = +0
// exactly), so the cell stays dry with a discharge sum of 1 while the cell pass
// is not the plain one. Once it stops, the plain pass must write the cell's sum
// of side discharges again.
class CaseHooks : public StepRain {
public:
    CaseHooks(Model& m, const GridSpec& g, bool rain) : StepRain(m, 0.001, rain), m_(m), cell_(probe(g)) {}
    void cell_sources(int cell, double& qsum) const override {
        if (cell != cell_) return;
        qsum += 1.0;
        m_.floodplain.OVR_VOLUME_CHANGE(cell) -= m_.clock.DT * 1.0;
    }

private:
    Model& m_;
    int cell_;
};

template <class T>
void add_bits(std::uint64_t& h, const T& table) {
    const auto* b = reinterpret_cast<const unsigned char*>(table.data());
    for (std::size_t i = 0; i < table.size() * sizeof(*table.data()); ++i) h = (h ^ b[i]) * 1099511628211ULL;
}

// The bits of every table the cell pass and the update write, and of the side values.
std::uint64_t state_bits(const Model& m) {
    const auto& fp = m.floodplain;
    std::uint64_t h = 14695981039346656037ULL;
    for (const auto* t : {&fp.OVR_DEPTH, &fp.OVR_QSUM, &fp.OVR_VOLUME_CHANGE, &fp.OVR_NEW_VOLUME, &fp.OVR_EFFECTIVE_AREA,
                          &fp.OVR_NEW_DEPTH, &fp.OVR_FROUDE, &fp.OVR_COURANT_DT}) {
        add_bits(h, *t);
    }
    add_bits(h, fp.OVR_Q_DIR);
    add_bits(h, fp.OVR_V_DIR);
    for (const auto* t : {&fp.OVR_WSE, &fp.OVR_QNET_CUM, &fp.OVR_N_RATE}) add_bits(h, *t);
    return h;
}

struct CaseRun {
    std::vector<double> dts;
    std::vector<std::uint64_t> bits;  // after every accepted step
    int most_quiet = 0;               // the most cells the pass passed over
    int most_whole = 0;               // the most runs of cells the pass and the update passed over whole
    bool probe_was_quiet = false;     // the probe cell was quiet before its event
    bool probe_run_was_whole = false; // and its run of 64 cells passed over whole
    bool marks_after_sources = false; // a quiet mark or a whole run stood after a pass that was not plain
};

bool quiet_mark(std::uint8_t e) { return (e & floodplain::QUIET_CELL) != 0; }

// `skip`: the cell pass passes over the quiet cells (the run as the program
// makes it); without, the dry-booking counts are not kept and it takes every cell.
// `sources`: the structure of CaseHooks acts during the case's event.
CaseRun run_case(const Event& event, bool rain, bool sources, bool skip, int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    const GridSpec g = plane_spec();
    auto m = std::make_unique<Model>();
    pour_sloping_plane(*m, g, 5);
    if (!skip) m->floodplain.route_dry_sides.clear();
    CaseHooks hooks(*m, g, rain);  // 0.001 ft a step; the rain pass runs in every step of a case with rain
    CaseRun r;
    int accepted = 0;
    auto before = [&](Model& model) {
        event(model, g, accepted);
        const bool during = accepted >= EVENT_FROM && accepted < EVENT_TO;
        hooks.falling = rain && during;
        hooks.on.cell_sources = sources && during;
    };
    const auto run_of = [](int cell) { return static_cast<std::size_t>(cell - 1) / floodplain::QUIET_RUN + 1; };
    auto after = [&](Model& model) {
        save_previous_velocities(model);
        r.bits.push_back(state_bits(model));
        const auto& sides = model.floodplain.route_dry_sides;
        const auto& runs = model.floodplain.route_quiet_runs;
        r.most_quiet = std::max(r.most_quiet, static_cast<int>(std::count_if(sides.begin(), sides.end(), quiet_mark)));
        const auto whole = std::count(runs.begin(), runs.end(), std::uint8_t{1});
        r.most_whole = std::max(r.most_whole, static_cast<int>(whole));
        if (hooks.on.cell_sources && skip) {
            r.marks_after_sources |= whole > 0 || std::any_of(sides.begin(), sides.end(), quiet_mark);
        }
        ++accepted;
        if (accepted == EVENT_FROM && skip) {
            r.probe_was_quiet = quiet_mark(sides(probe(g)));
            r.probe_run_was_whole = runs(static_cast<long>(run_of(probe(g)))) == 1;
        }
    };
    r.dts = run_steps(*m, g, STEPS, hooks, before, after).dts;
    omp_set_num_threads(saved);
    return r;
}

TEST(QuietCells, PassingThemOverGivesTheBitsOfTheFullPass) {
    struct Case {
        const char* name;
        void (*event)(Model&, const GridSpec&, int);
        bool rain;
        bool sources;
    };
    const Case cases[] = {{"depth below the tolerance comes and goes", below_tolerance, false, false},
                          {"inflow starting mid-run", inflow, false, false},
                          {"rain starting mid-run", no_event, true, false},
                          {"restored state", restored, false, false},
                          {"ground raised under a quiet cell", raised_ground, false, false},
                          {"surface area taken and given back", area_taken, false, false},
                          {"a structure at a dry cell for a while", no_event, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseRun full = run_case(c.event, c.rain, c.sources, false, 1);
        ASSERT_EQ(full.bits.size(), static_cast<std::size_t>(STEPS));
        for (const int threads : {1, 3, 8}) {
            SCOPED_TRACE(threads);
            const CaseRun kept = run_case(c.event, c.rain, c.sources, true, threads);
            EXPECT_EQ(kept.dts, full.dts);
            ASSERT_EQ(kept.bits.size(), full.bits.size());
            for (std::size_t s = 0; s < full.bits.size(); ++s) {
                EXPECT_EQ(kept.bits[s], full.bits[s]) << "after accepted step " << s + 1;
            }
            // The run went where the marks matter: over 3,000 of the 4,800 cells
            // (the dry ground ahead of the front) were passed over, and over 25
            // of the 75 runs of 64 cells whole, the probe cell and its run among
            // them before its event.
            EXPECT_GT(kept.most_quiet, 3000);
            EXPECT_GT(kept.most_whole, 25);
            EXPECT_TRUE(kept.probe_was_quiet);
            EXPECT_TRUE(kept.probe_run_was_whole);
            // A cell pass that is not the plain one takes down every mark.
            EXPECT_FALSE(kept.marks_after_sources);
        }
    }
}

}  // namespace
}  // namespace rivula::testing
