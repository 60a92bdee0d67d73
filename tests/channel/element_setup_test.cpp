// The channel element set-up: the cells a channel needs, the floodplain left
// beside it, bank pairs, roughness floor, flow areas, bank and cell
// elevations, the end-of-network checks, the sediment bed slopes and the
// initial channel water. Expected values are hand calculations noted beside
// each case.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "channel/element_setup.h"
#include "channel_fixture.h"

namespace rivula::channel::test {
namespace {

using testing::ProjectDir;

struct GridSetup {
    int columns = 20;
    int rows = 20;
    float cell_size = 100.0f;
    double ground = 100.0;
    bool metric = false;
    bool check_mode = false;
    int sediment = 0;
    int rain = 0;
};

// A square grid, cell i at column (i - 1) % columns and row (i - 1) / columns,
// flat ground, unobstructed cells of n 0.04, with the channel check files open.
std::unique_ptr<Model> grid_model(const ProjectDir& dir, const GridSetup& g = {}) {
    const int cells = g.columns * g.rows;
    auto m = channel_model(dir, ChannelSetup{.cells = cells, .check_mode = g.check_mode, .sediment = g.sediment});
    m->grid.CELL_SIZE = g.cell_size;
    m->units.UNITS_SWITCH = g.metric ? 1 : 0;
    m->control.IRAIN = g.rain;
    const auto n = static_cast<std::size_t>(cells);
    const double area = static_cast<double>(g.cell_size) * g.cell_size;
    m->grid.CELL_X.assign(n);
    m->grid.CELL_Y.assign(n);
    m->grid.CELL_ELEV.assign(n, g.ground);
    for (int i = 1; i <= cells; ++i) {
        m->grid.CELL_X(i) = ((i - 1) % g.columns) * static_cast<double>(g.cell_size);
        m->grid.CELL_Y(i) = ((i - 1) / g.columns) * static_cast<double>(g.cell_size);
    }
    FloodplainState& fp = m->floodplain;
    fp.OVR_SURFACE_AREA.assign(n, area);
    fp.OVR_RAIN_AREA.assign(n, area);
    fp.OVR_FREE_AREA_FRACTION.assign(n, 1.0);
    fp.OVR_MANNING_N.assign(n, 0.04);
    fp.OVR_MANNING_N_ORIG.assign(n, 0.04);
    EXPECT_TRUE(m->files.open(CHANNEL_CHK_UNIT, "CHANNEL.CHK", records::OpenMode::replace).ok());
    EXPECT_TRUE(m->files.open(CHANBANKEL_CHK_UNIT, "CHANBANKEL.CHK", records::OpenMode::replace).ok());
    EXPECT_TRUE(m->files.open(FPREV_UNIT, "FPREV.NEW", records::OpenMode::replace).ok());
    return m;
}

// Writes "CHAN.DAT" and "CHANBANK.DAT" and reads the network on the test grid.
std::unique_ptr<Model> read_bank_pairs(const ProjectDir& dir, const std::string& chan, const std::string& banks,
                                       const GridSetup& g = {}) {
    dir.write("CHAN.DAT", chan);
    dir.write("CHANBANK.DAT", banks);
    auto m = grid_model(dir, g);
    read_channels(*m);
    return m;
}

int count_of(const std::string& text, std::string_view part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// ------------------------------------------------------------------ cells needed without bank pairs

struct CellsCase {
    const char* name;
    const char* record;     // R element in cell 5 of a 100 ft grid (cell area 10,000 ft2)
    int messages;           // "WILL REQUIRE" lines: cells needed less one
    double cell_surface;    // floodplain surface left in cell 5
};

class CellsNeeded : public ::testing::TestWithParam<CellsCase> {};

TEST_P(CellsNeeded, FollowTheChannelSurface) {
    const CellsCase& c = GetParam();
    ProjectDir dir;
    dir.write("CHAN.DAT", std::string("0 0.9 0.3\n") + c.record + "\n");
    auto m = grid_model(dir);
    read_channels(*m);
    const double surface = m->floodplain.OVR_SURFACE_AREA(5);
    close_files(*m);
    const std::string errors = dir.read("ERROR.CHK");
    EXPECT_EQ(count_of(errors, "  THE CHANNEL GRID ELEMENT:         5  WILL REQUIRE SEPARATE LEFT AND RIGHT BANK ELEMENTS"),
              c.messages);
    EXPECT_EQ(count_of(dir.read("CHANNEL.CHK"), "THE FOLLOWING CHANNEL CROSS SECTIONS ARE WIDER"), c.messages > 0 ? 1 : 0);
    EXPECT_NEAR(surface, c.cell_surface, 1e-6);
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, c.messages > 0 ? 1 : 0);
}

// Surface 0.9 cell: one cell, 1,000 ft2 left. 0.96: the 400 ft2 left is below
// a twentieth, two cells, half of 20,000 - 9,600. 1.8: two cells (1.9 cells
// hold it), half of 20,000 - 18,000. 1.95: three cells, half of 30,000 - 19,500.
INSTANTIATE_TEST_SUITE_P(
    ChannelSetup, CellsNeeded,
    ::testing::Values(CellsCase{"surface_0_90", "R 5 0.04 10 2 900", 0, 1000.0},
                      CellsCase{"surface_0_96", "R 5 0.04 10 2 960", 1, 5200.0},
                      CellsCase{"surface_1_80", "R 5 0.04 10 2 1800", 1, 1000.0},
                      CellsCase{"surface_1_95", "R 5 0.04 10 2 1950", 2, 5250.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Tops of bank 1.0 and 0.994 differ by more than 0.005: two cells; 1.0 and
// 0.995 do not.
TEST(CellsNeededNatural, BankDifferenceAboveFiveThousandthsNeedsTwoCells) {
    for (const auto& [right, messages] : {std::pair{"0.994", 1}, std::pair{"0.995", 0}}) {
        ProjectDir dir;
        dir.write("CHAN.DAT", "0 0.9 0.3\nN 5 0.04 100 1\n");
        dir.write("XSEC.DAT", std::string("X 1 LOW\n0 1.0\n5 0.5\n10 0\n15 0.5\n20 ") + right + "\n");
        auto m = grid_model(dir);
        read_channels(*m);
        close_files(*m);
        EXPECT_EQ(count_of(dir.read("ERROR.CHK"), "WILL REQUIRE SEPARATE"), messages) << right;
    }
}

TEST(ChannelWidthCheck, NinetyFiveFeetFitsAHundredFootCell) {
    for (const auto& [width, reported] : {std::pair{"95", false}, std::pair{"95.5", true}}) {
        ProjectDir dir;
        dir.write("CHAN.DAT", std::string("0 0.9 0.3\nR 5 0.04 ") + width + " 2 50\n");
        auto m = grid_model(dir);
        read_channels(*m);
        close_files(*m);
        EXPECT_EQ(has(dir.read("ERROR.CHK"),
                      "     THE CHANNEL LEFT AND RIGHT BANK ELEMENTS SHOULD BE SEPARATED:          5"),
                  reported)
            << width;
    }
}

// ------------------------------------------------------------------ repeated cell

const char* const THREE_LISTINGS =
    "0 0.9 0.3\nR 7 0.04 10 2 100\nR 8 0.04 10 2 100\nR 7 0.04 10 2 100\nR 7 0.04 10 2 100\n";

TEST(RepeatedCell, EndsTheReaderAtTheSecondListing) {
    ProjectDir dir;
    dir.write("CHAN.DAT", THREE_LISTINGS);
    auto m = grid_model(dir);
    read_channels(*m);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_SURFACE_AREA(2), 1000.0);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_BANKFULL_AREA(3), 0.0);  // its set-up ended at the check
    EXPECT_DOUBLE_EQ(m->channel.CHAN_SURFACE_AREA(4), 0.0);   // never read
    close_files(*m);
    const std::string errors = dir.read("ERROR.CHK");
    EXPECT_EQ(count_of(errors, "  THE CHANNEL ELEMENT         7 IS REPEATED IN THE CHAN.DAT FILE.  EACH CHANNEL ELEMENT "
                               "SHOULD ONLY BE LISTED ONCE."),
              1);
    EXPECT_TRUE(has(errors, "     *** PLEASE NOTE THAT THE DATA ERROR MAY OCCUR"));
    EXPECT_EQ(dir.read("FPREV.NEW"), "");
}

TEST(RepeatedCell, CheckModeWritesOneThenTwoMessages) {
    ProjectDir dir;
    dir.write("CHAN.DAT", THREE_LISTINGS);
    auto m = grid_model(dir, GridSetup{.check_mode = true});
    read_channels(*m);
    close_files(*m);
    EXPECT_EQ(count_of(dir.read("ERROR.CHK"), "IS REPEATED IN THE CHAN.DAT FILE"), 3);
    EXPECT_EQ(count_of(dir.read("DEBUG.OUT"), "Channel element is repeated"), 3);
}

// ------------------------------------------------------------------ bank pairs

struct PairCase {
    const char* name;
    int right;            // right bank cell of the element in cell 5 (column 4, row 0)
    const char* width;    // rectangle of length 100
    double left_fraction;
    double left_surface;  // hand value of the left bank cell's floodplain surface
    int arf_reset;
    const char* message;  // expected remaining-area message, or "" for none
};

class BankPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(BankPair, SharesTheFloodplainAlongTheElement) {
    const PairCase& c = GetParam();
    ProjectDir dir;
    dir.write("CHAN.DAT", std::string("0 0.9 0.3\nR 5 0.04 ") + c.width + " 2 100\n");
    dir.write("CHANBANK.DAT", "5 " + std::to_string(c.right) + "\n");
    auto m = grid_model(dir, GridSetup{.rain = 1});
    m->floodplain.OVR_FREE_AREA_FRACTION(5) = c.left_fraction;
    read_channels(*m);
    const FloodplainState& fp = m->floodplain;
    EXPECT_NEAR(fp.OVR_SURFACE_AREA(5), c.left_surface, 0.01);
    EXPECT_EQ(m->channel.CHAN_BANK_ARF_RESET(1), c.arf_reset);
    // n 0.04 is raised to the floor in both cells and both tables
    for (int cell : {5, c.right}) {
        EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N(cell), static_cast<double>(0.065f));
        EXPECT_DOUBLE_EQ(fp.OVR_MANNING_N_ORIG(cell), static_cast<double>(0.065f));
    }
    close_files(*m);
    const std::string errors = dir.read("ERROR.CHK");
    if (std::string(c.message).empty()) {
        EXPECT_FALSE(has(errors, "THE REMAINING FLOODPLAIN SURFACE AREA")) << errors;
    } else {
        EXPECT_TRUE(has(errors, c.message)) << errors;
    }
}

// Same row: band 100 + 100 = 200 ft, remaining 100 x 200 - 100 W, half to each
// cell. Diagonal (cells 26 or 24): band 141.4214 + 141.412, remaining
// 28283.34 - 3000, half 12641.67.
INSTANTIATE_TEST_SUITE_P(
    ChannelSetup, BankPair,
    ::testing::Values(
        PairCase{"same_row", 6, "30", 1.0, 8500.0, 0, ""},
        PairCase{"diagonal_up_right", 26, "30", 1.0, 12641.67, 0, ""},
        PairCase{"diagonal_up_left", 24, "30", 1.0, 12641.67, 0, ""},
        PairCase{"share_exactly_a_twentieth", 6, "190", 1.0, 500.0, 0, ""},
        PairCase{"share_below_a_twentieth", 6, "191", 1.0, 450.0, 0,
                 "  1 THE REMAINING FLOODPLAIN SURFACE AREA ON THE CHANNEL BANK ELEMENTS NEEDS TO BE LARGER FOR LEFT "
                 "BANK ELEMENT:         5"},
        PairCase{"reduced_left_bank_is_lifted", 6, "185", 0.5, 750.0, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BankPairRain, BothBankCellsTakeTheHalfShare) {
    ProjectDir dir;
    auto m = read_bank_pairs(dir, "0 0.9 0.3\nR 5 0.04 30 2 100\n", "5 6\n", GridSetup{.rain = 1});
    EXPECT_DOUBLE_EQ(m->floodplain.OVR_RAIN_AREA(5), 8500.0);
    EXPECT_DOUBLE_EQ(m->floodplain.OVR_RAIN_AREA(6), 8500.0);
    EXPECT_EQ(m->floodplain.OVR_FREE_AREA_FRACTION(5), 1.0);
}

// A bank record whose left bank is not the element's cell is reported, also
// in the check mode, where it still sets the stop flag.
TEST(BankFileAgreement, ALeftBankOtherThanTheElementCellIsReported) {
    for (bool check_mode : {false, true}) {
        ProjectDir dir;
        auto m =
            read_bank_pairs(dir, "0 0.9 0.3\nR 5 0.04 30 2 100\n", "4 6\n", GridSetup{.check_mode = check_mode});
        EXPECT_EQ(m->channel.CHAN_READ_ERROR, 1) << check_mode;
        close_files(*m);
        EXPECT_TRUE(has(dir.read("ERROR.CHK"),
                        "  THE CHANNEL ELEMENT:         5 IN CHAN.DAT DOES NOT MATCH THE BANK ELEMENT         4 IN "
                        "CHANBANK.DAT"))
            << check_mode;
    }
}

// Bank cells 5 and 6 in one row: band 100 + 100 = 200 ft; a top width of 210
// ft does not fit between them (and leaves no floodplain: 20,000 - 21,000).
TEST(BankPairTooClose, IsReportedWithTheWidthAndTheBand) {
    ProjectDir dir;
    auto m = read_bank_pairs(dir, "0 0.9 0.3\nR 5 0.04 210 2 100\n", "5 6\n");
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR);
    close_files(*m);
    const std::string errors = dir.read("ERROR.CHK");
    EXPECT_EQ(count_of(errors, "THE FOLLOWING CHANNEL RIGHT BANK ELEMENTS NEED SOME ADJUSTMENT"), 1);
    // 5X I9 10X I9 10X F10.2 20X F10.2 5X text
    const std::string line = std::string(5, ' ') + "        5" + std::string(10, ' ') + "        6" +
                             std::string(10, ' ') + "    210.00" + std::string(20, ' ') + "    200.00" +
                             std::string(5, ' ') + "BANK ELEMENTS ARE TOO CLOSE TOGETHER";
    EXPECT_TRUE(has(errors, line))
        << errors;
    EXPECT_TRUE(has(errors, "  0 THE REMAINING FLOODPLAIN SURFACE AREA"));
    EXPECT_FALSE(has(errors, "  1 THE REMAINING FLOODPLAIN SURFACE AREA"));  // one message per element
}

// A share of 0.045 of a cell with both bank cells unobstructed finds nothing
// to release on either side: messages 1 and 3. Outside the check mode only the
// first of them is written; the check mode writes both. Two elements too close
// together: the heading once, in the check mode before each line.
TEST(BankPairMessages, CheckModeSuppressesNothing) {
    for (bool check_mode : {false, true}) {
        ProjectDir dir;
        auto m = read_bank_pairs(dir, "0 0.9 0.3\nR 5 0.04 191 2 100\nR 45 0.04 210 2 100\nR 85 0.04 210 2 100\n",
                                 "5 6\n45 46\n85 86\n", GridSetup{.check_mode = check_mode});
        close_files(*m);
        const std::string errors = dir.read("ERROR.CHK");
        EXPECT_TRUE(has(errors, "  1 THE REMAINING FLOODPLAIN SURFACE AREA")) << check_mode;
        EXPECT_EQ(has(errors, "  3 THE REMAINING FLOODPLAIN SURFACE AREA"), check_mode);
        EXPECT_EQ(count_of(errors, "NEED SOME ADJUSTMENT DUE TO THE CHANNEL WIDTH"), check_mode ? 2 : 1);
        EXPECT_EQ(count_of(errors, "BANK ELEMENTS ARE TOO CLOSE TOGETHER"), 2);
    }
}

// A right bank elevation above the left one is bank code 1: both cells take
// the record's banks silently, and the extension list shows the pair.
TEST(HigherFloodplainList, ListsABankPairWhoseRightBankStandsHigher) {
    ProjectDir dir;
    auto m = read_bank_pairs(dir, "0 0.9 0.3\nR 5 100 100.5 0.04 30 2 100\n", "5 6\n");
    EXPECT_DOUBLE_EQ(m->grid.CELL_ELEV(6), static_cast<double>(100.5f));
    close_files(*m);
    const std::string list = dir.read("CHANNEL.CHK");
    EXPECT_TRUE(has(list, " THE FOLLOWING CHANNEL GRID ELEMENTS HAVE A HIGHER FLOODPLAIN ELEVATION")) << list;
    // 12X I9 4X F9.2 10X I9 6X F9.2
    const std::string line = std::string(12, ' ') + "        5" + std::string(4, ' ') + "   100.00" +
                             std::string(10, ' ') + "        6" + std::string(6, ' ') + "   100.50";
    EXPECT_TRUE(has(list, line)) << list;
    EXPECT_EQ(dir.read("CHANBANKEL.CHK"), "");
}

// A section without a thalweg ends the reader after the segment pass: no
// revised ground and no initial water.
TEST(NoThalweg, EndsTheReaderAfterTheSegmentPass) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "1 0.9 0.3\nR 4 0.04 10 2 100\nN 5 0.04 100 1\n");
    dir.write("XSEC.DAT", "X 1 FLAT\n0 6\n5 8\n10 9\n");
    auto m = grid_model(dir);
    read_channels(*m);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR);
    EXPECT_DOUBLE_EQ(m->channel.CHAN_INITIAL_VOLUME, 0.0);
    close_files(*m);
    EXPECT_EQ(dir.read("FPREV.NEW"), "");
}

// ------------------------------------------------------------------ flow areas

TEST(ChannelAreas, PowerLawWithAndWithoutBreakDepth) {
    ProjectDir dir;
    // a1 2, a2 1.5, bank-full depth 5; the second element breaks at 2 ft with a3 3, a4 1.2.
    dir.write("CHAN.DAT",
              "0 0.9 0.3\n"
              "V 5 0.04 5 100 2 1.5 3 0.6 3 0.5 0\n"
              "V 6 0.04 5 100 2 1.5 3 0.6 3 0.5 2 3 1.2 3 0.6 3 0.5\n");
    auto m = grid_model(dir);
    read_channels(*m);
    const ChannelState& ch = m->channel;
    EXPECT_NEAR(ch.CHAN_BANKFULL_AREA(1), 22.3606798, 1e-5);        // 2 x 5^1.5
    EXPECT_NEAR(ch.CHAN_SHALLOW_AREA(1), 0.0632455532, 1e-7);       // 2 x 0.1^1.5
    EXPECT_NEAR(ch.CHAN_BANKFULL_AREA(2), 16.8684327, 1e-5);        // 2 x 2^1.5 + 3 x 3^1.2
    EXPECT_NEAR(ch.CHAN_SHALLOW_AREA(2), 0.0632455532, 1e-7);
    EXPECT_NEAR(ch.CHAN_BANKFULL_VOLUME(1), 2236.06798, 1e-3);
}

// V section 2.5 d^2, bank full at 4 ft: integration gives 40 ft2; the depth
// table's first level is 0.2 ft (0.1 ft2), so the shallow area at 0.1 ft is
// the straight line from 0 to it, 0.05 ft2 (the section itself holds 0.025).
TEST(ChannelAreas, NaturalShallowAreaFromItsTable) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "0 0.9 0.3\nN 5 0.04 100 1\n");
    dir.write("XSEC.DAT", "X 1 VEE\n0 10\n5 8\n10 6\n15 8\n20 10\n");
    auto m = grid_model(dir);
    read_channels(*m);
    EXPECT_NEAR(m->channel.CHAN_BANKFULL_AREA(1), 40.0, 1e-4);
    EXPECT_NEAR(m->channel.CHAN_SHALLOW_AREA(1), 0.05, 1e-6);
}

TEST(ChannelSizes, ZeroLengthOrZeroNIsADataError) {
    for (const char* record : {"R 5 0.04 10 2 0", "R 5 0 10 2 100"}) {
        ProjectDir dir;
        dir.write("CHAN.DAT", std::string("0 0.9 0.3\n") + record + "\n");
        auto m = grid_model(dir);
        read_channels(*m);
        EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR) << record;
        close_files(*m);
        EXPECT_TRUE(has(dir.read("ERROR.CHK"),
                        "  CHANNEL LENGTH, WIDTH AND MANNING N MUST BE GREATER THAN 0. GRID ELEMENT =            5"))
            << record;
    }
}

// ------------------------------------------------------------------ elevations

struct ElevationCase {
    const char* name;
    bool metric;
    float cell_size;
    double left_ground;   // ground of cell 5 (left bank)
    const char* banks;    // left and right bank elevations; the right bank cell 6 stands at 100
    bool reported;        // "LB" line in "CHANBANKEL.CHK"
    double left_after;    // ground of cell 5 after the set-up
};

class BankElevation : public ::testing::TestWithParam<ElevationCase> {};

TEST_P(BankElevation, IsComparedWithTheGround) {
    const ElevationCase& c = GetParam();
    ProjectDir dir;
    dir.write("CHAN.DAT", std::string("0 0.9 0.3\nR 5 ") + c.banks + " 0.04 3 2 5\n");
    dir.write("CHANBANK.DAT", "5 6\n");
    auto m = grid_model(dir, GridSetup{.cell_size = c.cell_size, .metric = c.metric});
    m->grid.CELL_ELEV(5) = c.left_ground;
    read_channels(*m);
    EXPECT_NEAR(m->grid.CELL_ELEV(5), c.left_after, 1e-5);
    close_files(*m);
    EXPECT_EQ(has(dir.read("CHANBANKEL.CHK"), "LB"), c.reported);
}

// English, 100 ft: 0.9 ft above kept, 1.2 ft reported and raised, ground 2 ft
// above reported by slope (0.02), 0.5 ft above not. Metric: 0.31 m above
// reported in a 100 m grid; 0.25 m in a 10 m grid reported by slope (0.025).
INSTANTIATE_TEST_SUITE_P(
    ChannelSetup, BankElevation,
    ::testing::Values(ElevationCase{"bank_0_9_ft_above", false, 100.0f, 100.0, "100.9 100", false, 100.0},
                      ElevationCase{"bank_1_2_ft_above", false, 100.0f, 100.0, "101.2 100", true, 101.2},
                      ElevationCase{"ground_2_ft_above", false, 100.0f, 102.0, "100 99.9", true, 100.0},
                      ElevationCase{"ground_0_5_ft_above", false, 100.0f, 100.5, "100 99.9", false, 100.5},
                      ElevationCase{"metric_0_31_m_above", true, 100.0f, 100.0, "100.31 100", true, 100.31},
                      ElevationCase{"metric_0_25_m_in_10_m", true, 10.0f, 100.0, "100.25 100", true, 100.25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BankElevationLine, HasTheLayoutOfTheCheckFile) {
    ProjectDir dir;
    auto m = read_bank_pairs(dir, "0 0.9 0.3\nR 5 101.2 100 0.04 3 2 5\n", "5 6\n");
    close_files(*m);
    const auto lines = lines_of_file(dir, "CHANBANKEL.CHK");
    ASSERT_GE(lines.size(), 8u);  // empty line, five heading lines, empty line, the bank
    EXPECT_EQ(lines[1], " THE FOLLOWING CHANNEL GRID ELEMENTS HAVE A BANK ELEVATION");
    // 12X I9 1X F15.3 1X F15.3 7X F9.2 10X F9.2 13X F9.2 3X A2: cell 5 at (400, 0)
    EXPECT_EQ(lines[7], std::string(12, ' ') + "        5" + " " + "        400.000" + " " + "          0.000" +
                            std::string(7, ' ') + "   101.20" + std::string(10, ' ') + "   100.00" +
                            std::string(13, ' ') + "     1.20" + "   LB");
}

// Natural element without a right bank cell: tops of bank 10 and 9.
TEST(BankElevationNatural, GroundTakesTheLowerTopOfBankBeyondATenThousandth) {
    for (const auto& [ground, after] : {std::pair{9.00005, 9.00005}, std::pair{9.001, 9.0}}) {
        ProjectDir dir;
        dir.write("CHAN.DAT", "0 0.9 0.3\nN 5 0.04 100 1\n");
        dir.write("XSEC.DAT", "X 1 LOPSIDED\n0 10\n5 8\n10 6\n15 7.5\n20 9\n");
        auto m = grid_model(dir);
        m->grid.CELL_ELEV(5) = ground;
        read_channels(*m);
        EXPECT_DOUBLE_EQ(m->grid.CELL_ELEV(5), after) << ground;
        EXPECT_FLOAT_EQ(m->channel.CHAN_BED_ELEV(1), 6.0f);
    }
}

TEST(RevisedGround, ListsEveryCellWithTwoDecimals) {
    ProjectDir dir;
    // banks 101.25 and 101: the lower one becomes the ground of cell 1; no
    // banks given: cell 3 keeps its ground, the bed 2 ft below it.
    dir.write("CHAN.DAT", "0 0.9 0.3\nR 1 101.25 101 0.04 3 2 50\nR 3 0.04 3 2 50\n");
    auto m = grid_model(dir, GridSetup{.columns = 2, .rows = 2});
    read_channels(*m);
    EXPECT_FLOAT_EQ(m->channel.CHAN_BED_ELEV(2), 98.0f);
    close_files(*m);
    EXPECT_EQ(dir.read("FPREV.NEW"),
              "        1    101.00\n"
              "        2    100.00\n"
              "        3    100.00\n"
              "        4    100.00\n");
}

TEST(ElementCount, AMismatchIsReportedAndTheReaderFinishes) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "0 0.9 0.3\nR 1 0.04 3 2 50\nR 0 0.04 3 2 50\nR 3 0.04 3 2 50\nE 3\n");
    auto m = grid_model(dir);
    read_channels(*m);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR);
    EXPECT_EQ(m->channel.CHAN_NO_EXCHANGE(2), 1);  // the E record was still read
    close_files(*m);
    EXPECT_TRUE(has(dir.read("ERROR.CHK"), "  DATA ERROR...CHECK THE CHANNEL ELEMENTS IN THE CHAN.DAT FILES"));
}

// ------------------------------------------------------------------ sediment bed slopes

TEST(SedimentBedSlopes, BetweenElementCentres) {
    ProjectDir dir;
    // beds 95, 94, 92 (banks less 5 ft) with lengths 100, 200, 100; a second
    // segment of one element.
    dir.write("CHAN.DAT",
              "0 0.9 0.3 1\n"
              "R 1 100 100 0.04 3 5 100\n"
              "R 2 99 99 0.04 3 5 200\n"
              "R 3 97 97 0.04 3 5 100\n"
              "0 0.9 0.3 1\n"
              "R 4 96 96 0.04 3 5 100\n");
    auto m = grid_model(dir, GridSetup{.sediment = 1});
    read_channels(*m);
    const ChannelState& ch = m->channel;
    EXPECT_NEAR(ch.CHAN_SEGMENT_SLOPE(1), 3.0 / 300.0, 1e-7);   // (95 - 92) / (50 + 200 + 50)
    EXPECT_FLOAT_EQ(ch.CHAN_SEGMENT_SLOPE(2), 0.0f);
    EXPECT_NEAR(ch.CHAN_BED_SLOPE_NEXT(1), 2.0 / 300.0, 1e-7);  // 2 (95 - 94) / (100 + 200)
    EXPECT_NEAR(ch.CHAN_BED_SLOPE_NEXT(2), 4.0 / 300.0, 1e-7);  // 2 (94 - 92) / (200 + 100)
    EXPECT_FLOAT_EQ(ch.CHAN_BED_SLOPE_NEXT(3), ch.CHAN_BED_SLOPE_NEXT(2));
    EXPECT_FLOAT_EQ(ch.CHAN_BED_SLOPE_NEXT(4), ch.CHAN_BED_SLOPE_NEXT(3));
    EXPECT_EQ(ch.CHAN_SEGMENT_NO(3), 1);
    EXPECT_EQ(ch.CHAN_SEGMENT_NO(4), 2);
    // the sediment copies of the element before any bed change
    EXPECT_EQ(ch.CHAN_ISEDN(1), 1);
    EXPECT_FLOAT_EQ(ch.CHAN_BANKFULL_DEPTH_ORIG(1), 5.0f);
    EXPECT_FLOAT_EQ(ch.CHAN_BED_ELEV_ORIG(3), 92.0f);
}

// ------------------------------------------------------------------ initial water

// Three rectangles 10 ft wide, 100 ft long, beds 95 (ground 100, bank-full 5).
std::string three_elements(const char* depth) {
    return std::string(depth) + " 0.9 0.3\nR 1 0.04 10 5 100\nR 2 0.04 10 5 100\nR 3 0.04 10 5 100\n";
}

TEST(InitialWater, InterpolatedBetweenTheWaterSurfaceRecords) {
    ProjectDir dir;
    dir.write("CHAN.DAT", three_elements("-1") + "1 103\n3 100\n");
    auto m = grid_model(dir);
    m->outflow.CHAN_OUTFLOW_COUNT = 1;
    m->outflow.KOUT.assign(1, 2);  // an outflow node between the records still gets water
    read_channels(*m);
    const ChannelState& ch = m->channel;
    EXPECT_NEAR(ch.CHAN_DEPTH(1), 7.0, 1e-5);  // surfaces 102, 101, 100 over beds 95
    EXPECT_NEAR(ch.CHAN_DEPTH(2), 6.0, 1e-5);
    EXPECT_NEAR(ch.CHAN_DEPTH(3), 5.0, 1e-5);
    EXPECT_NEAR(ch.CHAN_VOLUME(1), 7000.0, 1e-2);
    EXPECT_NEAR(ch.CHAN_INITIAL_VOLUME, 18000.0, 1e-2);
    EXPECT_EQ(ch.CHAN_SEG_WSE_FIRST_CELL(1), 1);
    EXPECT_FLOAT_EQ(ch.CHAN_SEG_WSE_LAST(1), 100.0f);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_OK);
}

struct WaterCase {
    const char* name;
    const char* file;
    double volume;  // hand value of CHAN_INITIAL_VOLUME
    bool error;     // a data error naming CHAN.DAT
};

class InitialWaterCases : public ::testing::TestWithParam<WaterCase> {};

TEST_P(InitialWaterCases, GiveTheirVolume) {
    const WaterCase& c = GetParam();
    ProjectDir dir;
    dir.write("CHAN.DAT", c.file);
    auto m = grid_model(dir);
    m->outflow.CHAN_OUTFLOW_COUNT = 1;
    m->outflow.KOUT.assign(1, 2);
    read_channels(*m);
    EXPECT_NEAR(m->channel.CHAN_INITIAL_VOLUME, c.volume, 1e-4);
    for (int k = 1; k <= 3; ++k) EXPECT_GE(m->channel.CHAN_DEPTH(k), 0.0) << k;
    EXPECT_EQ(m->input.INPUT_STATUS, c.error ? INPUT_DATA_ERROR : INPUT_OK);
    close_files(*m);
    EXPECT_EQ(has(dir.read("ERROR.CHK"), "CHAN.DAT LINE"), c.error);
}

// A positive depth of 1 ft fills elements 1 and 3 (element 2 is an outflow
// node): 2 x 1 x 10 x 100. 0.0005 ft: 2 x 0.0005 x 1000 = 1.0 (booked though
// too small to raise the initial-depth flag). 0.00005 ft: nothing.
INSTANTIATE_TEST_SUITE_P(
    ChannelSetup, InitialWaterCases,
    ::testing::Values(WaterCase{"positive_depth_skips_outflow_node", "1 0.9 0.3\nR 1 0.04 10 5 100\nR 2 0.04 10 5 100\nR 3 0.04 10 5 100\n", 2000.0, false},
                      WaterCase{"half_a_thousandth_is_booked", "0.0005 0.9 0.3\nR 1 0.04 10 5 100\nR 2 0.04 10 5 100\nR 3 0.04 10 5 100\n", 1.0, false},
                      WaterCase{"twenty_thousandth_gives_nothing", "0.00005 0.9 0.3\nR 1 0.04 10 5 100\nR 2 0.04 10 5 100\nR 3 0.04 10 5 100\n", 0.0, false},
                      WaterCase{"records_in_reverse_order", "-1 0.9 0.3\nR 1 0.04 10 5 100\nR 2 0.04 10 5 100\nR 3 0.04 10 5 100\n3 100\n1 103\n", 0.0, false},
                      WaterCase{"surface_below_the_bed", "-1 0.9 0.3\nR 1 0.04 10 5 100\nR 2 0.04 10 5 100\nR 3 0.04 10 5 100\n1 90\n3 90\n", 0.0, false},
                      WaterCase{"second_record_missing", "-1 0.9 0.3\nR 1 0.04 10 5 100\nR 2 0.04 10 5 100\nR 3 0.04 10 5 100\n1 103\n", 0.0, true},
                      WaterCase{"record_not_numeric", "-1 0.9 0.3\nR 1 0.04 10 5 100\nR 2 0.04 10 5 100\nR 3 0.04 10 5 100\n1 high\n3 100\n", 0.0, true},
                      WaterCase{"cell_without_channel", "-1 0.9 0.3\nR 1 0.04 10 5 100\nR 2 0.04 10 5 100\nR 3 0.04 10 5 100\n7 103\n3 100\n", 0.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivula::channel::test

namespace rivula::channel::test {
namespace {

std::string read_whole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small network with bank pairs and R, V, T and N elements: the R pair has
// its right bank higher (the extension list), the V pair's left bank stands
// 1.5 ft above the ground (the bank elevation list); the golden files were
// written by hand from the record layouts.
TEST(ChannelNetworkFixture, GivesTheGoldenCheckFiles) {
    ProjectDir dir;
    dir.copy_fixture("channel_network");
    auto m = grid_model(dir);
    read_channels(*m);
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, 0);
    EXPECT_EQ(m->channel.CHAN_SHAPE(4), 3);
    EXPECT_DOUBLE_EQ(m->grid.CELL_ELEV(45), static_cast<double>(101.5f));
    EXPECT_DOUBLE_EQ(m->grid.CELL_ELEV(85), static_cast<double>(99.9f));
    close_files(*m);
    const auto fixture = testing::fixture_path("channel_network");
    EXPECT_EQ(dir.read("CHANNEL.CHK"), read_whole(fixture / "golden_CHANNEL.CHK"));
    EXPECT_EQ(dir.read("CHANBANKEL.CHK"), read_whole(fixture / "golden_CHANBANKEL.CHK"));
}

}  // namespace
}  // namespace rivula::channel::test
