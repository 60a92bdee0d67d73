// The bridge outflow line of "BASE.OUT": only a channel outflow node that is a
// node of a channel-to-channel structure (node kind 2) gets it, and only in a
// structure project; with the channel print switch 1 it is the only outflow
// line written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model.h"
#include "output/bridge_outflow_lines.h"
#include "output_fixture.h"

namespace rivula::testing {
namespace {

using output::ChannelOutflowLine;

std::vector<ChannelOutflowLine> bridge_lines_with(int hydstr_switch) {
    Model m;
    m.control.HYDSTR_SWITCH = hydstr_switch;
    m.structures.HYDSTR_CELL_KIND.assign(600, 0);
    m.structures.HYDSTR_CELL_KIND(501) = 1;  // floodplain to floodplain
    m.structures.HYDSTR_CELL_KIND(502) = 2;  // channel to channel
    m.structures.HYDSTR_CELL_KIND(503) = 3;  // floodplain to channel
    std::vector<ChannelOutflowLine> lines{{501, 77.5, true}, {502, 12.25, false}, {503, 1.0, false}, {900, 2.0, false}};
    output::mark_bridge_outflow_lines(m, lines);
    return lines;
}

TEST(BridgeOutflowLine, OnlyChannelToChannelNodesOfAStructureProject) {
    const std::vector<ChannelOutflowLine> with = bridge_lines_with(1);
    const bool expected[] = {false, true, false, false};  // cell 900 lies outside the node table
    for (std::size_t i = 0; i < with.size(); ++i) EXPECT_EQ(with[i].bridge, expected[i]) << with[i].cell;
    for (const ChannelOutflowLine& line : bridge_lines_with(0)) EXPECT_FALSE(line.bridge) << line.cell;
}

TEST(BridgeOutflowLine, WrittenWithChannelPrintSwitchOne) {
    ProjectDir dir;
    records::RecordFile file;
    ASSERT_TRUE(file.open(dir.file("BASE.OUT"), records::OpenMode::replace).ok());
    output::ChannelReportLines lines;
    lines.outflow = bridge_lines_with(1);
    output::BaseOutSwitches s;
    s.NOPRTC = 1;
    s.HYDSTR_SWITCH = 1;
    s.CHAN_ELEMENT_COUNT = 3;
    output::base_channel_outflow_lines(&file, s, lines);
    file.close();
    // ( 10X "BRIDGE OUTFLOW RATE AT NODE " I6 " IS EQUAL TO" F10.2 )
    const std::string line = std::string(10, ' ') + "BRIDGE OUTFLOW RATE AT NODE " + "   502" + " IS EQUAL TO" + "     12.25";
    EXPECT_EQ(lines_of(dir.read("BASE.OUT")), std::vector<std::string>{line});
}

}  // namespace
}  // namespace rivula::testing
