// Random tree and looped networks: the volume ledger closes over long runs,
// and any thread count gives the same results bit for bit.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <omp.h>

#include "harness.h"
#include "random_network.h"

namespace rivula::stormdrain::test {
namespace {

// Drives a run with surface water, slot inflow and surcharge in every call.
void drive(Driver& d, const RandomNetwork& net, int calls, std::uint64_t seed) {
    Lcg rng(seed);
    for (int k = 1; k <= calls; ++k) {
        for (std::size_t s = 0; s < net.inlets.size(); ++s) {
            d.b.inlet_volume[s] = rng.uniform() < 0.5 ? 600.0 * rng.uniform() : 0.0;
            d.b.surface_wse[s] = d.b.rim_elev[s] + (rng.uniform() < 0.3 ? 0.5 * rng.uniform() : 0.0);
            d.b.node_code[s] = rng.uniform() < 0.05 ? 0 : 1;
        }
        for (std::size_t j = 0; j < net.outfalls.size(); ++j) {
            d.b.outfall_state[j] = rng.below(5);
            d.b.outfall_stage[j] = d.b.outfall_invert[j] + 3.0 * rng.uniform();
        }
        d.step(30.0 * k, 1);
    }
}

struct LedgerCase {
    int nodes;
    double loops;
};

class LedgerTest : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(LedgerTest, ClosesOverTwoThousandCalls) {
    const LedgerCase c = GetParam();
    const RandomNetwork net = random_network(c.nodes, 7, c.nodes / 4, c.loops, 60);
    Driver d(net.inp, net.inlets, net.outfalls);
    ASSERT_EQ(d.start(), 0);
    drive(d, net, 2000, 11);
    ASSERT_EQ(d.end(), 0);
    // every kind of volume took part
    EXPECT_GT(d.field(5), 0.0);   // return flow
    EXPECT_GT(d.field(11), 0.0);  // direct inflow
    EXPECT_GT(d.field(10), d.field(14));  // slot and outfall inflow
    // continuity error in percent: 1e-7 % is 1e-9 of the volume
    EXPECT_LT(std::abs(d.field(9)), 1e-7);
    EXPECT_LT(std::abs(d.report_continuity_error()), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Networks, LedgerTest,
                         ::testing::Values(LedgerCase{120, 0.0}, LedgerCase{120, 0.15}));

TEST(Threads, OneAndEightThreadsGiveTheSameResults) {
    const RandomNetwork net = random_network(3000, 3, 400, 0.05, 300);
    auto run = [&](int threads) {
        omp_set_num_threads(threads);
        auto d = std::make_unique<Driver>(net.inp, net.inlets, net.outfalls);
        EXPECT_EQ(d->start(), 0);
        drive(*d, net, 40, 5);
        EXPECT_EQ(d->end(), 0);
        return d;
    };
    const auto one = run(1);
    const auto eight = run(8);
    omp_set_num_threads(2);
    auto same = [](const auto& a, const auto& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    };
    EXPECT_TRUE(same(one->b.node_head, eight->b.node_head));
    EXPECT_TRUE(same(one->b.return_rate, eight->b.return_rate));
    EXPECT_TRUE(same(one->b.outfall_q, eight->b.outfall_q));
    EXPECT_TRUE(same(one->b.outfall_head, eight->b.outfall_head));
    EXPECT_TRUE(same(one->b.node_flag, eight->b.node_flag));
    EXPECT_TRUE(same(one->b.report, eight->b.report));
    EXPECT_EQ(one->report(), eight->report());
    EXPECT_GT(one->field(6), 0.0);
}

}  // namespace
}  // namespace rivula::stormdrain::test
