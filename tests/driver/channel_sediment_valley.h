// The reduced valley with its channel as a channel sediment project: a 60 ft
// rectangle of 40 elements from grid element 21 down to the channel outflow
// node 1585, fed at grid element 21 by its hydrograph, sand moved by
// Engelund-Hansen in the channel and on the floodplain, a supply rating at
// the channel inflow.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "driver_fixtures.h"

namespace rivula::testing {

// With `natural`, element 10 (grid element 385) is a surveyed section whose
// flat bed lies 3.4 ft above its neighbours' beds: the flow scours it.
// With `fractions`, the bed and the supply are sand of four size fractions
// (0.25 to 2 mm, one size group for the channel segment).
inline void write_channel_sediment_valley(ProjectDir& dir, bool natural, bool fractions) {
    dir.copy_fixture("valley_channel_small");
    EXPECT_TRUE(replace_control_line(dir, "    1    1    0    0    0    0    0\n", "    1    1    0    0    1    0    0\n"))
        << dir.read("CONT.DAT");
    // The segment's bed is movable (size group 1 of ISEDN).
    std::string chan = dir.read("CHAN.DAT");
    EXPECT_TRUE(replace_first(chan, "1.000 0.9 0.0\n", "1.000 0.9 0.0 1\n")) << chan.substr(0, 80);
    if (natural) {
        EXPECT_TRUE(replace_first(chan, "R 385 0.035 60.000 5.000 150.000\n", "N 385 0.035 150.000 1\n"));
        dir.write("XSEC.DAT", "X 1 HUMP\n0 1000.68\n10 996.0\n20 995.68\n40 995.68\n50 996.0\n60 1000.68\n");
    }
    dir.write("CHAN.DAT", chan);
    // Engelund-Hansen, 0.5 mm sand, gradation 2, G 2.65, dry weight 100 lb/ft3,
    // inflow beds move; supply at the channel inflow Qs = 1 ton/day per cfs.
    // With the surveyed section, the report element is channel element 9 (grid element 345).
    dir.write("SED.DAT", natural ? "C 3 0 0.5 2.0 2.65 100.0 0.15 1 345\nS 21 1 1.0 1.0\n"
                                 : "C 3 0 0.5 2.0 2.65 100.0 0.15 1 0\nS 21 1 1.0 1.0\n");
    if (fractions) {
        const std::string p = "P 0.25 0.2\nP 0.5 0.6\nP 1.0 0.9\nP 2.0 1.0\n";
        const std::string n = "N 0.25 0.2\nN 0.5 0.6\nN 1.0 0.9\nN 2.0 1.0\n";
        dir.write("SED.DAT", "C 3 1 0.5 2.0 2.65 100.0 0.15 1 345\nZ 3 1.0 0.15\n" + p + "S 21 1 1.0 1.0\n" + n);
    }
}

}  // namespace rivula::testing
