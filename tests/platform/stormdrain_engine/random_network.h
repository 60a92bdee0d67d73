// Random pipe networks for tests and benchmarks: a tree of junctions draining
// to outfalls, with some extra conduits that close loops, direct inflows and
// ponding junctions. The same seed gives the same "swmm.INP" text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace rivula::stormdrain::test {

class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : s_(seed * 2862933555777941757ULL + 3037000493ULL) {}
    double uniform() {  // in [0, 1)
        s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s_ >> 11) / 9007199254740992.0;
    }
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    std::uint64_t s_;
};

struct RandomNetwork {
    std::string inp;
    std::vector<std::string> inlets;    // junction names coupled to the surface
    std::vector<std::string> outfalls;  // outfall names coupled to the surface
};

// nodes junctions; every `per_outfall` junctions drain through their own
// outfall; loop_share of the junctions get one more conduit to a junction
// near them in the tree (a brother of their parent, else their
// grandparent), as relief pipes close local loops.
inline RandomNetwork random_network(int nodes, std::uint64_t seed, int inlets, double loop_share = 0.05,
                                    int per_outfall = 500) {
    Lcg rng(seed);
    RandomNetwork net;
    std::string j = "[JUNCTIONS]\n", c = "[CONDUITS]\n", x = "[XSECTIONS]\n", o = "[OUTFALLS]\n", in = "[INFLOWS]\n";
    std::vector<double> invert(nodes + 1, 0.0);
    std::vector<int> parent(nodes + 1, 0);
    std::vector<std::vector<int>> children(nodes + 1);
    char buf[256];
    int links = 0;
    auto conduit = [&](int from, const std::string& to, double length) {
        ++links;
        std::snprintf(buf, sizeof buf, "C%d J%d %s %.3f %.4f 0 0\n", links, from, to.c_str(), length,
                      0.012 + 0.004 * rng.uniform());
        c += buf;
        std::snprintf(buf, sizeof buf, "C%d CIRCULAR %.2f 0 0 0 1\n", links, 1.5 + 2.0 * rng.uniform());
        x += buf;
    };
    for (int k = 1; k <= nodes; ++k) {
        const int first = ((k - 1) / per_outfall) * per_outfall + 1;  // first junction of this subnetwork
        if (k == first) {
            invert[k] = 100.0 + 5.0 * rng.uniform();
            std::snprintf(buf, sizeof buf, "O%d %.3f FREE NO\n", k, invert[k] - 1.0);
            o += buf;
            net.outfalls.push_back("O" + std::to_string(k));
            conduit(k, "O" + std::to_string(k), 100.0);
        } else {
            const int p = std::max(first, k - 1 - rng.below(std::min(k - first, 40)));
            parent[k] = p;
            children[p].push_back(k);
            invert[k] = invert[p] + 0.3 + 1.5 * rng.uniform();
            conduit(k, "J" + std::to_string(p), 100.0 + 300.0 * rng.uniform());
        }
        const double ponded = rng.uniform() < 0.2 ? 500.0 : 0.0;
        std::snprintf(buf, sizeof buf, "J%d %.3f %.2f %.2f 0 %.1f\n", k, invert[k], 6.0 + 4.0 * rng.uniform(),
                      rng.uniform(), ponded);
        j += buf;
        if (rng.uniform() < 0.05) {
            std::snprintf(buf, sizeof buf, "J%d FLOW %s FLOW 1 %.3f %.3f\n", k, rng.uniform() < 0.5 ? "TS1" : "\"\"",
                          0.1 * rng.uniform(), 0.2 * rng.uniform());
            in += buf;
        }
    }
    for (int k = 2; k <= nodes; ++k) {
        const int g = parent[parent[k]];
        if (g == 0 || rng.uniform() >= loop_share) continue;
        const std::vector<int>& uncles = children[g];
        const int u = uncles[static_cast<std::size_t>(rng.below(static_cast<int>(uncles.size())))];
        conduit(k, "J" + std::to_string(u == parent[k] ? g : u), 150.0);
    }
    for (int k = 1; k <= inlets && k <= nodes; ++k) net.inlets.push_back("J" + std::to_string(nodes + 1 - k));
    net.inp = "[OPTIONS]\nFLOW_UNITS CFS\nALLOW_PONDING YES\nROUTING_STEP 30\n" + j + o + c + x + in +
              "[TIMESERIES]\nTS1 0 0 1 3 2:30 1 5 4\n";
    return net;
}

}  // namespace rivula::stormdrain::test
