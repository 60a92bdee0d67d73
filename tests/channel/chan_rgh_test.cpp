// "CHAN.RGH" read back as "CHAN.DAT": the same network with the revised n,
// the no-exchange records kept, and a V element whose break depth (0.0005)
// needs four decimals to keep its second coefficient set. Two lines are
// checked against their layouts, spaced by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_fixture.h"
#include "output/chan_rgh.h"

namespace rivula::channel::test {
namespace {

using testing::ProjectDir;

// A main channel down column 5 of the 20-column test grid (cells 5, 25, 45,
// 65) and a tributary from the east (27, 26) joining it at 25.
const char* const RGH_CHAN_DAT =
    "0 0.9 0.3\n"
    "R 5 0.04 30 2 100\n"
    "V 25 0.04 3 100 2 1.5 3 0.6 10 0.5 0.0005 1 1.2 2 0.7 9 0.4\n"
    "T 45 0.04 10 2 100 1 1.5\n"
    "R 65 0.04 30 2 100\n"
    "0 0.8 0.2\n"
    "R 27 0.05 20 3 90\n"
    "V 26 0.035 3 100 2 1.5 3 0.6 10 0.5 0\n"
    "C 26 25\n"
    "E 45\n";

std::unique_ptr<Model> rgh_read(const ProjectDir& dir, const std::string& chan) {
    dir.write("CHAN.DAT", chan);
    auto m = channel_model(dir);
    // (The grid has no ground and no neighbour tables, so the network checks
    // complain about the confluence; the records are read all the same.)
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    return m;
}

TEST(RevisedChannelFile, ReadsBackAsTheSameNetworkWithTheRevisedN) {
    ProjectDir first;
    auto m = rgh_read(first, RGH_CHAN_DAT);
    ChannelState& ch = m->channel;
    ASSERT_EQ(ch.CHAN_ELEMENT_COUNT, 6);
    ch.CHAN_MANNING_N_RGH.assign(6);
    ch.CHAN_MANNING_N_RGH(1) = 0.052;  // raised by the stability test
    output::WRTOCHAN(*m);
    m->files.close_all();
    const std::string rgh = first.read("CHAN.RGH");
    EXPECT_NE(first.read("CHAN.DAT"), rgh);  // written beside the data file, not over it

    ProjectDir second;
    auto back = rgh_read(second, rgh);
    const ChannelState& b = back->channel;
    ASSERT_EQ(b.ICHNSEG, 2);
    EXPECT_EQ(b.CHAN_SEG_ELEMENT_COUNT(1), 4);
    EXPECT_EQ(b.CHAN_SEG_ELEMENT_COUNT(2), 2);
    ASSERT_EQ(b.CHAN_ELEMENT_COUNT, 6);
    for (int s = 1; s <= 2; ++s) {
        EXPECT_FLOAT_EQ(b.CHAN_SEG_INITIAL_DEPTH(s), ch.CHAN_SEG_INITIAL_DEPTH(s));
        EXPECT_FLOAT_EQ(b.CHAN_SEG_FROUDE_LIMIT(s), ch.CHAN_SEG_FROUDE_LIMIT(s));
        EXPECT_FLOAT_EQ(b.ROUGHADJ(s), ch.ROUGHADJ(s));
    }
    for (int e = 1; e <= 6; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(b.CHAN_GRID_ELEMENT(e), ch.CHAN_GRID_ELEMENT(e));
        EXPECT_EQ(b.CHAN_SHAPE(e), ch.CHAN_SHAPE(e));
        EXPECT_FLOAT_EQ(b.CHAN_MANNING_N(e), e == 1 ? 0.052f : ch.CHAN_MANNING_N(e));
        EXPECT_FLOAT_EQ(b.CHAN_WIDTH(e), ch.CHAN_WIDTH(e));
        EXPECT_DOUBLE_EQ(b.CHAN_BANKFULL_DEPTH(e), ch.CHAN_BANKFULL_DEPTH(e));
        EXPECT_FLOAT_EQ(b.CHAN_LENGTH(e), ch.CHAN_LENGTH(e));
        EXPECT_EQ(b.CHAN_BANK_CODE(e), ch.CHAN_BANK_CODE(e));
        EXPECT_FLOAT_EQ(b.CHAN_BANKEL_LEFT(e), ch.CHAN_BANKEL_LEFT(e));
        EXPECT_FLOAT_EQ(b.CHAN_BANKEL_RIGHT(e), ch.CHAN_BANKEL_RIGHT(e));
        for (const auto t : {&ChannelState::CHAN_AREA_COEF, &ChannelState::CHAN_AREA_EXP, &ChannelState::CHAN_WP_COEF,
                             &ChannelState::CHAN_WP_EXP, &ChannelState::CHAN_TW_COEF, &ChannelState::CHAN_TW_EXP,
                             &ChannelState::CHAN_BREAK_DEPTH, &ChannelState::CHAN_AREA_COEF2,
                             &ChannelState::CHAN_AREA_EXP2, &ChannelState::CHAN_WP_COEF2, &ChannelState::CHAN_WP_EXP2,
                             &ChannelState::CHAN_TW_COEF2, &ChannelState::CHAN_TW_EXP2}) {
            EXPECT_FLOAT_EQ((b.*t)(e), (ch.*t)(e));
        }
        EXPECT_EQ(b.CHAN_NO_EXCHANGE(e), e == 3 ? 1 : 0);
    }
    // The values as read, by hand: the second set of element 2.
    EXPECT_FLOAT_EQ(b.CHAN_BREAK_DEPTH(2), 0.0005f);
    EXPECT_FLOAT_EQ(b.CHAN_TW_COEF2(2), 9.0f);
    EXPECT_FLOAT_EQ(b.CHAN_TW_EXP2(2), 0.4f);
    ASSERT_EQ(b.CHAN_CONFLUENCE_COUNT, 1);
    EXPECT_EQ(b.CHAN_CONFLUENCE_TRIB(1), 26);
    EXPECT_EQ(b.CHAN_CONFLUENCE_MAIN(1), 25);

    const std::vector<std::string> lines = lines_of_file(first, "CHAN.RGH");
    ASSERT_EQ(lines.size(), 10u);
    // 1X 'R' 1X I9 F6.3 F8.2 F7.2 F8.2
    EXPECT_EQ(lines[1], " R         5 0.052   30.00   2.00  100.00");
    // 1X 'V' 1X I9 F6.3 F7.2 F8.2 6F9.3, the break depth 1X F6.4, then 6F9.3
    EXPECT_EQ(lines[2],
              " V        25 0.040   3.00  100.00    2.000    1.500    3.000    0.600   10.000    0.500 0.0005"
              "    1.000    1.200    2.000    0.700    9.000    0.400");
    EXPECT_EQ(lines[3], " T        45 0.040   10.00   2.00  100.00  1.00  1.50");
    EXPECT_EQ(lines[8], " C        26       25");
    EXPECT_EQ(lines[9], " E        45");
}

// Bank code 2 writes the two bank elevations before n; an N element never does.
TEST(RevisedChannelFile, BankElevationsOnlyWithBankCodeTwo) {
    ProjectDir dir;
    auto m = rgh_read(dir, "0 0.9 0.3\nR 5 0.04 30 2 100\nR 25 0.04 30 2 100\n");
    ChannelState& ch = m->channel;
    ch.CHAN_BANK_CODE(1) = 2;
    ch.CHAN_BANKEL_LEFT(1) = 100.5f;
    ch.CHAN_BANKEL_RIGHT(1) = 100.0f;
    ch.CHAN_BANKEL_LEFT(2) = 101.0f;  // elevations the reader kept with bank code 1: not written
    ch.CHAN_BANKEL_RIGHT(2) = 100.0f;
    output::WRTOCHAN(*m);
    m->files.close_all();
    const std::vector<std::string> lines = lines_of_file(dir, "CHAN.RGH");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "   0.00   0.90   0.30");
    // 1X 'R' 1X I9 2F8.2 F6.3 F8.2 F7.2 F8.2
    EXPECT_EQ(lines[1], " R         5  100.50  100.00 0.040   30.00   2.00  100.00");
    EXPECT_EQ(lines[2], " R        25 0.040   30.00   2.00  100.00");
}

}  // namespace
}  // namespace rivula::channel::test
