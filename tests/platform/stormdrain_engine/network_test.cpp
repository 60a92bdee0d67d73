// Random tree and looped networks: the volume ledger closes over long runs,
// any thread count gives the same results bit for bit, and the default head
// tolerance leaves each step close to its converged solution.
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

// A network of two parts that no conduit joins: a gently loaded chain A and
// an overloaded chain B that surcharges and floods (and so takes more trials
// to close). Part A must come out of each call bit for bit as it does when
// it is routed alone: the iteration of one part does not wait on another.
TEST(Parts, AnUnjoinedPartIsRoutedAsItIsAlone) {
    const std::string a = "[JUNCTIONS]\nA1 10 6 0 0 0\nA2 9 6 0 0 0\nA3 8 6 0 0 0\n";
    const std::string b = "B1 10 4 0 0 0\nB2 9.5 4 0 0 0\n";
    const std::string a_links = "[CONDUITS]\nCA1 A1 A2 400 0.013 0 0\nCA2 A2 A3 400 0.013 0 0\nCA3 A3 OA 300 0.013 0 0\n";
    const std::string b_links = "CB1 B1 B2 300 0.015 0 0\nCB2 B2 OB 300 0.015 0 0\n";
    const std::string a_sections = "[XSECTIONS]\nCA1 CIRCULAR 1.5\nCA2 CIRCULAR 1.5\nCA3 CIRCULAR 2\n";
    const std::string b_sections = "CB1 CIRCULAR 1\nCB2 CIRCULAR 1\n";
    const std::string a_inflow = "[INFLOWS]\nA1 FLOW \"\" FLOW 1 1 3\n";
    const std::string b_inflow = "B1 FLOW \"\" FLOW 1 1 25\n";
    const std::string alone = a + "[OUTFALLS]\nOA 7 FREE NO\n" + a_links + a_sections + a_inflow;
    const std::string both = a + b + "[OUTFALLS]\nOA 7 FREE NO\nOB 9 FREE NO\n" + a_links + b_links + a_sections +
                             b_sections + a_inflow + b_inflow;
    Driver one(alone, {"A1", "A2", "A3"}, {"OA"});
    Driver two(both, {"A1", "A2", "A3"}, {"OA"});
    ASSERT_EQ(one.start(), 0);
    ASSERT_EQ(two.start(), 0);
    for (int k = 1; k <= 40; ++k) {
        for (Driver* d : {&one, &two}) {
            d->b.inlet_volume[1] = k % 3 == 0 ? 150.0 : 0.0;  // a pulse every third call at A2
            d->step(30.0 * k, 1);
        }
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(std::memcmp(&one.b.node_head[s], &two.b.node_head[s], sizeof(double)), 0) << "call " << k;
            EXPECT_EQ(std::memcmp(&one.b.return_rate[s], &two.b.return_rate[s], sizeof(double)), 0) << "call " << k;
        }
        EXPECT_EQ(std::memcmp(&one.b.outfall_q[0], &two.b.outfall_q[0], sizeof(double)), 0) << "call " << k;
    }
    EXPECT_GT(one.b.outfall_q[0], 0.0);
    EXPECT_EQ(one.end(), 0);
    EXPECT_EQ(two.end(), 0);
    EXPECT_GT(two.report_continuity_error(), -0.1);
    EXPECT_LT(two.report_continuity_error(), 0.1);
}

// At the default head tolerance the iteration must leave each step close to
// the solution of the implicit step, which the same network routed with a
// tolerance 25 times tighter and five times the trials stands in for. On a
// network whose shallow pipes make heads swing while the iteration closes
// (the benchmark's kind, with 500 lightly fed inlets), an iteration that
// keeps stopping short of it stores less water and sends spurious return
// flow to the surface.
TEST(Closure, DefaultToleranceStaysCloseToTheConvergedStep) {
    const RandomNetwork net = random_network(5000, 1, 500, 0.05, 500);
    auto run = [&](const std::string& options) {
        std::string inp = net.inp;
        inp.insert(inp.find("ROUTING_STEP"), options);
        auto d = std::make_unique<Driver>(inp, net.inlets, net.outfalls);
        EXPECT_EQ(d->start(), 0);
        for (int k = 1; k <= 70; ++k) {  // from the 21st call 0, 0.2 or 0.4 cfs into each inlet
            for (std::size_t s = 0; s < net.inlets.size(); ++s) d->b.inlet_volume[s] = k > 20 ? 6.0 * (s % 3) : 0.0;
            d->step(30.0 * k, 1);
        }
        EXPECT_EQ(d->end(), 0);
        return d;
    };
    const auto loose = run("");
    const auto tight = run("HEAD_TOLERANCE 0.0002\nMAX_TRIALS 40\n");
    // the stored water within 0.05 % (an iteration stopping short of the
    // step loses more than 0.5 % here) and every inlet's head within ten
    // head tolerances
    EXPECT_NEAR(loose->field(8), tight->field(8), 5e-4 * tight->field(8));
    EXPECT_NEAR(loose->field(5), tight->field(5), 1e-3 * tight->field(10));
    for (std::size_t s = 0; s < net.inlets.size(); ++s)
        EXPECT_NEAR(loose->b.node_head[s], tight->b.node_head[s], 0.05) << "inlet " << s;
}

}  // namespace
}  // namespace rivula::stormdrain::test
