// The stormdrain_rims fixture run with the real pipe-network engine: the
// start call returns rims and inverts that differ from the ground, so the
// reader raises the pond cell to its inlet's rim, the wall cell to its
// grate's rim and lowers the swale cell to its vertical inlet's invert. The
// elevation report, the two revised grid files and the buried-outfall list
// are compared with golden files derived by hand (see the fixture's README).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "driver/default_hooks.h"
#include "driver_fixtures.h"
#include "model/model.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

std::string rims_fixture_file(const std::string& name) {
    std::ifstream in(testing::fixture_path("stormdrain_rims") / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StormDrainRims, TheStartCallsRimsAndInvertsReviseTheGridAndItsCopies) {
    ProjectDir dir;
    dir.copy_fixture("stormdrain_rims");
    const auto run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK") << dir.read("STORMDRAIN_ERROR.CHK");

    for (const std::string name : {"FPRIMELEV.OUT", "FPLAIN_SDElev.RGH", "TOPO_SDElev.RGH", "UndergOUTFALLS.CHK"}) {
        ASSERT_TRUE(dir.exists(name)) << name;
        const std::string golden = rims_fixture_file("golden_" + name);
        ASSERT_FALSE(golden.empty()) << name;
        EXPECT_EQ(dir.read(name), golden) << name;
    }

    // The run went on over the revised ground; the project's own grid is unchanged.
    const Model& m = *run.model;
    EXPECT_EQ(m.grid.CELL_ELEV(1), 101.0);
    EXPECT_EQ(m.grid.CELL_ELEV(2), 100.5);
    EXPECT_EQ(m.grid.CELL_ELEV(3), 120.25);
    EXPECT_EQ(m.grid.CELL_ELEV(4), 90.0);
    EXPECT_EQ(m.grid.CELL_ELEV(5), 94.75);
    EXPECT_EQ(dir.read("TOPO.DAT"), rims_fixture_file("TOPO.DAT"));

    // The check file: differences noted, the raised type-4 grate listed with its
    // cell's new ground and its rim, and the swale note.
    const std::string chk = dir.read("STORMDRAIN_ERROR.CHK");
    EXPECT_NE(chk.find("NOTE: THERE ARE DIFFERENCES BETWEEN FLOODPLAIN GRID AND STORM DRAIN RIM ELEVATIONS."),
              std::string::npos)
        << chk;
    EXPECT_EQ(chk.find("NOTE: THERE ARE NO DIFFERENCES"), std::string::npos) << chk;
    const std::string grate_row =
        "           3          120.25              I3                              120.25";
    EXPECT_NE(chk.find("\n" + grate_row + "\n"), std::string::npos) << chk;
    EXPECT_NE(chk.find("FLOODPLAIN SWALES"), std::string::npos) << chk;
}

}  // namespace
}  // namespace rivula::driver
