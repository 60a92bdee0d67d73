// The channel_still_water fixture: a closed channel holding level water, whose
// channel reports are derived by hand in the fixture's README and compared
// here whole.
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

std::string still_water_golden(const std::string& name) {
    return testing::fixture_text("channel_still_water", "golden_" + name);
}

// The "***CHANNEL RESULTS***" blocks of "BASE.OUT", each up to the line before
// its time-step line.
std::string still_water_channel_blocks(const std::string& base) {
    std::string blocks;
    bool inside = false;
    std::size_t start = 0;
    while (start < base.size()) {
        std::size_t end = base.find('\n', start);
        if (end == std::string::npos) end = base.size();
        const std::string line = base.substr(start, end - start);
        if (line.find("***CHANNEL RESULTS***") != std::string::npos) inside = true;
        if (line.find("MIN. TIMESTEP") != std::string::npos) inside = false;
        if (inside) blocks += line + "\n";
        start = end + 1;
    }
    return blocks;
}

TEST(ChannelStillWater, ChannelReportsMatchTheHandDerivedFiles) {
    ProjectDir dir;
    dir.copy_fixture("channel_still_water");
    const auto run = testing::run_project<DefaultHooks>(dir);
    ASSERT_EQ(run.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    for (const std::string name :
         {"HYCHAN.OUT", "CHANMAX.OUT", "CHVOLUME.OUT", "CHAN.RGH", "VELTIMEC.OUT", "TIME.OUT", "OVERBANK.OUT"}) {
        ASSERT_TRUE(dir.exists(name)) << name;
        EXPECT_EQ(dir.read(name), still_water_golden(name)) << name;
    }
    EXPECT_EQ(still_water_channel_blocks(dir.read("BASE.OUT")), still_water_golden("BASE_CHANNEL_BLOCKS.txt"));
    // The data file itself is left as it was.
    std::ifstream chan(testing::fixture_path("channel_still_water") / "CHAN.DAT", std::ios::binary);
    EXPECT_EQ(dir.read("CHAN.DAT"), std::string(std::istreambuf_iterator<char>(chan), std::istreambuf_iterator<char>()));
}

}  // namespace
}  // namespace rivula::driver
