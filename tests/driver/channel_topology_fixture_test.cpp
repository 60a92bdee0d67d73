// The channel topology fixture read by the whole program: the reader builds
// the network to its end ("CONFLUENCE.OUT" and "CHANNEL.CHK" equal the golden
// files derived by hand, see the fixture's README), the project then runs to
// its end, and a check-mode run of the same project completes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/directions.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

std::string read_whole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run(Model& m) {
    m.input.check.set_echo(nullptr);
    DefaultHooks hooks;
    ui::ScriptedUi ui;
    return run_model(m, ui, hooks);
}

TEST(ChannelTopologyFixture, ReaderBuildsTheNetworkWithTheGoldenFiles) {
    ProjectDir dir;
    dir.copy_fixture("channel_topology");
    auto m = model_for(dir);
    EXPECT_EQ(run(*m), EXIT_COMPLETED) << dir.read("ERROR.CHK");  // the network is read and run
    const std::string errors = dir.read("ERROR.CHK");
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, 0) << errors;
    // The terminus cells 16 and 20 (ground 100 ft) are lowered to the bed of
    // elements 1 and 5 (grid elements 9 and 13), under one note heading.
    EXPECT_NE(errors.find("  CHANNEL ELEMENT   FLOODPLAIN CELL\n             9               16\n"
                          "            13               20\n"),
              std::string::npos)
        << errors;
    EXPECT_DOUBLE_EQ(m->grid.CELL_ELEV(16), static_cast<double>(m->channel.CHAN_BED_ELEV(1)));
    EXPECT_DOUBLE_EQ(m->grid.CELL_ELEV(20), static_cast<double>(m->channel.CHAN_BED_ELEV(5)));

    const auto fixture = testing::fixture_path("channel_topology");
    EXPECT_EQ(dir.read("CONFLUENCE.OUT"), read_whole(fixture / "golden_CONFLUENCE.OUT"));
    EXPECT_EQ(dir.read("CHANNEL.CHK"), read_whole(fixture / "golden_CHANNEL.CHK"));

    const ChannelState& ch = m->channel;
    ASSERT_EQ(ch.CHAN_ELEMENT_COUNT, 8);
    std::vector<int> interior, terminus;
    for (long k = 1; k <= 49; ++k) {
        if (ch.CHAN_INTERIOR_CELL(k) != 0) interior.push_back(static_cast<int>(k));
        if (ch.CHAN_TERMINUS_CELL(k) != 0) terminus.push_back(static_cast<int>(k));
    }
    EXPECT_EQ(interior, (std::vector<int>{17, 18, 19}));
    EXPECT_EQ(ch.CHAN_INTERIOR_CELL(17), 9);
    EXPECT_EQ(ch.CHAN_INTERIOR_CELL(18), 10);
    EXPECT_EQ(ch.CHAN_INTERIOR_CELL(19), 11);
    EXPECT_EQ(terminus, (std::vector<int>{16, 20}));
    EXPECT_EQ(ch.CHAN_TERMINUS_ELEMENT(1), 1);
    EXPECT_EQ(ch.CHAN_TERMINUS_ELEMENT(5), 1);
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(1), 1);
    EXPECT_EQ(ch.CHAN_INTERIOR_COUNT(5), 1);
    EXPECT_EQ(ch.CHAN_INTERIOR_LIST(5, 1), 20);  // the one kept cell is read within the count
    // Links: four along the main channel, two along the tributary, the confluence 4 -> 11 (south).
    ASSERT_EQ(ch.CHAN_LINK_COUNT, 7);
    EXPECT_EQ(ch.CHAN_LINK_CELL(7, 1), 4);
    EXPECT_EQ(ch.CHAN_LINK_CELL(7, 2), 11);
    EXPECT_EQ(ch.CHAN_LINK_DIR(7), DIR_SOUTH);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_CONNECTIONS(1), 3);
}

TEST(ChannelTopologyFixture, CheckModeRunCompletes) {
    ProjectDir dir;
    dir.copy_fixture("channel_topology");
    dir.write("QGISDEBUG.DAT", "");
    auto m = model_for(dir);
    EXPECT_EQ(run(*m), EXIT_COMPLETED) << dir.read("ERROR.CHK");
    EXPECT_EQ(m->channel.CHAN_ELEMENT_COUNT, 8);
    EXPECT_EQ(m->driver.ATTEMPT_COUNT, 0);
    EXPECT_EQ(dir.read("CONFLUENCE.OUT"), read_whole(testing::fixture_path("channel_topology") / "golden_CONFLUENCE.OUT"));
}

}  // namespace
}  // namespace rivula::driver
