// Dry batches of the interface pass: a batch whose cells all lie at or below
// their dry tolerance is booked as carrying nothing, and one wet cell on either
// side of any of its interfaces must send it to the computation (whether the
// batch tests its interfaces one by one or the ranges of cells of its group). A
// single mound of water on flat dry ground, placed at every position a cell can
// take within a batch of consecutive interfaces, must spill into all eight of
// its neighbours in the first step, in every vector build the processor runs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "floodplain/vector_build.h"
#include "harness.h"

namespace rivula::testing {
namespace {

// Flat ground, 40 x 20 cells of 100 ft, n 0.05, dry tolerance 0.01 ft, dry but
// for 1 ft of water on the cell in column x of row 10.
std::unique_ptr<Model> mound_at(const GridSpec& g, int x) {
    auto m = std::make_unique<Model>();
    build_grid(*m, g);
    m->floodplain.OVR_DEPTH(cell_of(g, x, 10)) = 1.0;
    finish_setup(*m);
    return m;
}

struct BuildInUse {
    explicit BuildInUse(floodplain::VectorBuild b) { floodplain::use_vector_build(b); }
    ~BuildInUse() { floodplain::use_vector_build(floodplain::widest_vector_build()); }
};

TEST(DryBatches, AMoundOnDryGroundSpillsIntoEveryNeighbour) {
    GridSpec g;
    g.nx = 40;
    g.ny = 20;
    std::vector<floodplain::VectorBuild> builds;
    for (const auto b : {floodplain::VectorBuild::any, floodplain::VectorBuild::lanes4, floodplain::VectorBuild::lanes8}) {
        if (b <= floodplain::widest_vector_build()) builds.push_back(b);
    }
    const int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto build : builds) {
        const BuildInUse in_use(build);
        // A cell has at most four interfaces of its own (two sides, two
        // diagonals), so columns 8 to 23 put the mound's cell at every place of a
        // batch of 32 consecutive interfaces, first and last included.
        for (int x = 8; x < 24; ++x) {
            SCOPED_TRACE(::testing::Message() << "build " << static_cast<int>(build) << ", column " << x);
            auto m = mound_at(g, x);
            run_steps(*m, g, 1);
            const auto& depth = m->floodplain.OVR_DEPTH;
            double total = 0.0;
            for (int c = 1; c <= g.nx * g.ny; ++c) total += depth(c);
            // the 1 ft on one cell of 10,000 ft2 stays on the grid
            EXPECT_NEAR(total, 1.0, 1e-12);
            for (const auto& o : offsets) {
                EXPECT_GT(depth(cell_of(g, x + o[0], 10 + o[1])), 0.0) << "neighbour " << o[0] << " " << o[1];
            }
            // flat ground and one roughness: the four side neighbours take the same
            // water, and so do the four diagonal ones
            const double side = depth(cell_of(g, x + 1, 10));
            const double diagonal = depth(cell_of(g, x + 1, 11));
            for (const auto& o : offsets) {
                const double expected = (o[0] != 0 && o[1] != 0) ? diagonal : side;
                EXPECT_NEAR(depth(cell_of(g, x + o[0], 10 + o[1])), expected, 1e-9 * side);
            }
        }
    }
}

}  // namespace
}  // namespace rivula::testing
