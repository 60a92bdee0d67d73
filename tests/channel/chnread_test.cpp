// The channel reader: counting pass, element records, bank and interior-node
// files, confluence and no-exchange records, the echo copy and the messages
// of bad input. Expected values come from the record layouts and hand
// arithmetic noted beside each case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "channel_fixture.h"

namespace rivula::channel::test {
namespace {

using testing::ProjectDir;

// ------------------------------------------------------------------ counting pass

TEST(ChannelCounting, HeaderTwoRHeaderThreeVGivesTwoSegments) {
    ProjectDir dir;
    dir.write("CHAN.DAT",
              "0 0.9 0.3\n"
              "R 1 0.04 10 2 100\n"
              "R 2 0.04 10 2 100\n"
              "0 0.9 0.3\n"
              "V 3 0.04 4 100 2 1.5 3 0.6 10 0.5 0\n"
              "V 4 0.04 4 100 2 1.5 3 0.6 10 0.5 0\n"
              "V 5 0.04 4 100 2 1.5 3 0.6 10 0.5 0\n");
    auto m = channel_model(dir);
    // The counting pass takes a line as a segment header when element records follow it. Here the
    // first header owns two R records and the second owns three V records, so the counts are 2 and
    // 3, and their sum, 5, is the element count.
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    const ChannelState& ch = m->channel;
    // ASSERT rather than EXPECT: the lines below index the arrays by segment and by element, so
    // the test must stop here if the counts are wrong.
    ASSERT_EQ(ch.ICHNSEG, 2);
    EXPECT_EQ(ch.CHAN_SEG_ELEMENT_COUNT(1), 2);
    EXPECT_EQ(ch.CHAN_SEG_ELEMENT_COUNT(2), 3);
    EXPECT_EQ(ch.CHAN_ELEMENT_COUNT, 5);
    // The cells are numbered 1 to 5 in file order, so element index and cell number coincide, and
    // both directions of the mapping must return k. The shape code is 0 for R and 1 for V.
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(ch.CHAN_GRID_ELEMENT(k), k);
        EXPECT_EQ(ch.CHAN_ELEMENT_OF_CELL(k), k);
        EXPECT_EQ(ch.CHAN_SHAPE(k), k <= 2 ? 0 : 1);
    }
    EXPECT_EQ(ch.CHAN_READ_ERROR, 0);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_OK);
}

TEST(ChannelCounting, LowerCaseTagsAreNoElementRecords) {
    ProjectDir dir;
    dir.write("CHAN.DAT",
              "0 0.9 0.3\n"
              "R 1 0.04 10 2 100\n"
              "r 2 0.04 10 2 100\n"
              "R 3 0.04 10 2 100\n");
    auto m = channel_model(dir);
    // The return value is not checked because reading does fail at the second header. The counts
    // asserted below come from the earlier counting pass and still stand: cell 1 in segment 1 and
    // cell 3 in segment 2 make 2 elements.
    read_channels(*m);  // the "r" record is then the header of segment 2, which cannot be read
    EXPECT_EQ(m->channel.ICHNSEG, 2);
    EXPECT_EQ(m->channel.CHAN_ELEMENT_COUNT, 2);
}

// Counting and reading treat a C record differently. Counting passes over it and finds both
// segments, while the pass that reads the segments stops at it. Index 2 therefore exists but keeps
// cell 0, and the reader still returns go_on.
TEST(ChannelCounting, ConfluenceRecordBetweenSegmentsEndsTheSegmentPass) {
    ProjectDir dir;
    dir.write("CHAN.DAT",
              "0 0.9 0.3\n"
              "R 1 0.04 10 2 100\n"
              "C 9 1\n"
              "0 0.9 0.3\n"
              "R 2 0.04 10 2 100\n");
    auto m = channel_model(dir);
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.ICHNSEG, 2);
    EXPECT_EQ(ch.CHAN_GRID_ELEMENT(1), 1);
    EXPECT_EQ(ch.CHAN_GRID_ELEMENT(2), 0);  // segment 2 was not read
    EXPECT_EQ(ch.CHAN_CONFLUENCE_COUNT, 1);  // the C record is still found
}

TEST(ChannelCounting, AnElementRecordFirstIsAReadErrorNamingFileAndLine) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "R 1 0.04 10 2 100\n");
    auto m = channel_model(dir);
    // With no header in front, the R line itself is read as the header, and its tag is not a
    // number. This is a failure of the read, so it comes back through the Flow value, unlike the
    // data errors that are only flagged in the model.
    EXPECT_EQ(read_channels(*m), Flow::read_error_exit);
    // The files are closed before ERROR.CHK is read back, so that the messages written so far are
    // on disk.
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(chk, "READ ERROR IN CHAN.DAT AT LINE 1")) << chk;
}

TEST(ChannelCounting, AFileOfHeadersOnlyIsAnEmptyNetwork) {
    ProjectDir dir;
    // A header without element records adds no segment, and the C record is no element record, so
    // the segment count stays 0.
    dir.write("CHAN.DAT", "0 0.9 0.3\nC 1 2\n");
    auto m = channel_model(dir);
    // An empty network does not change the Flow value. A caller has to look at INPUT_STATUS as
    // well, since go_on alone does not mean that the data were accepted.
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    EXPECT_EQ(m->channel.ICHNSEG, 0);
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, 1);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR);
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(chk, "  VARIABLE ICHNSEG MUST BE GREATER THAN 0")) << chk;
    EXPECT_TRUE(has(chk, "     *** PLEASE NOTE THAT THE DATA ERROR MAY OCCUR")) << chk;
}

// ------------------------------------------------------------------ element records

struct RecordCase {
    // Becomes the suffix of the test name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    const char* record;
    // Values expected after the element set-up, which can differ from those in the record: a left
    // bank written as 100.5 is expected as 100 when no bank pair is given. For V elements the
    // width is the computed top width, not a value of the record.
    float left, right, n, width;
    double depth;
    int bank_code;
    float top_width;
    int read_error = 0;  // 1: the element needs a second cell (bank code 2 without a bank pair)
};

class ElementRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ElementRecord, IsReadByItsFirstValue) {
    const RecordCase& c = GetParam();
    ProjectDir dir;
    dir.write("CHAN.DAT", std::string("0 0.9 0.3\n") + c.record + "\n");
    auto m = channel_model(dir);
    // The reader goes on even in the cases that expect read_error 1: a missing second cell is
    // flagged, not treated as a failed read.
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    const ChannelState& ch = m->channel;
    ASSERT_EQ(ch.CHAN_ELEMENT_COUNT, 1);
    EXPECT_FLOAT_EQ(ch.CHAN_BANKEL_LEFT(1), c.left);
    EXPECT_FLOAT_EQ(ch.CHAN_BANKEL_RIGHT(1), c.right);
    EXPECT_FLOAT_EQ(ch.CHAN_MANNING_N(1), c.n);
    EXPECT_FLOAT_EQ(ch.CHAN_WIDTH(1), c.width);
    EXPECT_DOUBLE_EQ(ch.CHAN_BANKFULL_DEPTH(1), c.depth);
    EXPECT_EQ(ch.CHAN_BANK_CODE(1), c.bank_code);
    // A tolerance is used because the top width of a V element comes from a power function, for
    // example 10 x 4^0.5, and need not be exact in single precision.
    EXPECT_NEAR(ch.CHAN_TOP_WIDTH_BANKFULL(1), c.top_width, 1e-5);
    EXPECT_EQ(ch.CHAN_READ_ERROR, c.read_error);
}

// The banks are those the element set-up leaves: bank code 2 without a bank
// pair gives both banks the lower one (and needs a second cell); a left bank
// below 0.005 counts as none given, and both banks take the cell's ground (0
// in this grid without elevations).
// Bank code 2 only when left minus right is 0.005 or more; V top width
// t1 D^t2 = 10 x 4^0.5 = 20, with break depth 3: t1' (D - b)^t2' = 12 x 1 = 12;
// T top width 10 + (2 + 3) x 2 = 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, ElementRecord,
    ::testing::Values(
        RecordCase{"banks_100_5", "R 5 100.5 100.0 0.04 10 2 50", 100.0f, 100.0f, 0.04f, 10.0f, 2.0, 2, 10.0f, 1},
        RecordCase{"n_0_035", "R 5 0.035 10 2 50", 0.0f, 0.0f, 0.035f, 10.0f, 2.0, 1, 10.0f},
        RecordCase{"banks_minus_3_2", "R 5 -3.2 -3.0 0.04 10 2 50", 0.0f, 0.0f, 0.04f, 10.0f, 2.0, 1, 10.0f},
        RecordCase{"n_0_5", "R 5 0.5 10 2 50", 0.0f, 0.0f, 0.5f, 10.0f, 2.0, 1, 10.0f},
        RecordCase{"n_minus_0_5", "R 5 -0.5 10 2 50", 0.0f, 0.0f, -0.5f, 10.0f, 2.0, 1, 10.0f},
        RecordCase{"right_bank_higher", "R 5 100.0 100.2 0.04 10 2 50", 100.0f, 100.2f, 0.04f, 10.0f, 2.0, 1, 10.0f},
        RecordCase{"left_bank_higher", "R 5 100.2 100.0 0.04 10 2 50", 100.0f, 100.0f, 0.04f, 10.0f, 2.0, 2, 10.0f, 1},
        RecordCase{"v_one_set", "V 5 0.04 4 100 2 1.5 3 0.6 10 0.5 0", 0.0f, 0.0f, 0.04f, 20.0f, 4.0, 1, 20.0f},
        RecordCase{"v_two_sets", "V 5 0.04 4 100 2 1.5 3 0.6 10 0.5 3 2 1.5 3 0.6 12 1", 0.0f, 0.0f, 0.04f, 12.0f, 4.0,
                   1, 12.0f},
        RecordCase{"v_tiny_break_depth_is_one_set", "V 5 0.04 4 100 2 1.5 3 0.6 10 0.5 0.00005 2 1.5 3 0.6 12 1", 0.0f,
                   0.0f, 0.04f, 20.0f, 4.0, 1, 20.0f},
        RecordCase{"t_top_width", "T 5 0.04 10 2 100 2 3", 0.0f, 0.0f, 0.04f, 10.0f, 2.0, 1, 20.0f}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// The record ends after the break depth, so it is only complete if 0.00005 is taken as no break
// depth at all. The comparison is exact: the value must be replaced by zero, not merely be small.
TEST(ElementRecordDetails, TinyBreakDepthIsStoredAsZero) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "0 0.9 0.3\nV 5 0.04 4 100 2 1.5 3 0.6 10 0.5 0.00005\n");
    auto m = channel_model(dir);
    read_channels(*m);
    EXPECT_EQ(m->channel.CHAN_BREAK_DEPTH(1), 0.0f);
}

TEST(ElementRecordDetails, InitialDepthFlagNeedsMoreThanOneThousandth) {
    // The depths are kept as text so that the file holds exactly these decimals. The limit applies
    // to the magnitude and is exclusive: 0.001 and -0.001 leave the flag at 0, while 0.0011 and
    // -0.0011 set it.
    for (const auto& [depth, flag] : std::vector<std::pair<std::string, int>>{
             {"0.001", 0}, {"-0.001", 0}, {"0.0011", 1}, {"-0.0011", 1}, {"0", 0}}) {
        ProjectDir dir;
        dir.write("CHAN.DAT", depth + " 0.9 0.3\nR 5 0.04 10 2 50\n");
        auto m = channel_model(dir);
        read_channels(*m);
        EXPECT_EQ(m->channel.CHAN_INITIAL_DEPTH_FLAG, flag) << depth;
    }
}

// A record for cell 0 is counted but then skipped without an error. Two records give an element
// count of 2, yet cell 7 moves up to index 1 and index 2 stays 0, so code that walks the elements
// can meet a cell number of 0. Negative cells and cells beyond the grid are reported instead, as
// the bad input cases show.
TEST(ElementRecordDetails, GridElementZeroTakesNoIndex) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "0 0.9 0.3\nR 0 0.04 10 2 50\nR 7 0.04 10 2 50\n");
    auto m = channel_model(dir);
    read_channels(*m);
    const ChannelState& ch = m->channel;
    ASSERT_EQ(ch.CHAN_ELEMENT_COUNT, 2);
    EXPECT_EQ(ch.CHAN_GRID_ELEMENT(1), 7);
    EXPECT_EQ(ch.CHAN_GRID_ELEMENT(2), 0);  // the last index receives no record
    EXPECT_EQ(ch.CHAN_READ_ERROR, 0);
}

// ------------------------------------------------------------------ the echo copy

// The example file of the channel data description, its natural element made
// a rectangular one. Each line is the record under its echo layout.
TEST(ChannelEcho, ExampleFileGivesItsEchoLines) {
    ProjectDir dir;
    dir.write("CHAN.DAT",
              "-1 0.9 0.3\n"
              "R 201 105.5 105.0 0.045 30 5 150\n"
              "R 202 0.045 30 5 150\n"
              "R 203 0.045 30 5 150\n"
              "0 0.8 0.2\n"
              "V 204 0.04 4 150 2 1.5 3 0.6 10 0.5 0\n"
              "R 205 0.04 20 3 150\n"
              "201 104.0\n"
              "203 103.0\n"
              "C 301 202\n"
              "E 203\n");
    // The backup option is what makes the reader write the echo copy CHAN.BAC.
    auto m = channel_model(dir, ChannelSetup{.backup = true});
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    // The first header gives -1, whose magnitude is above 0.001. The second header gives 0 and
    // does not clear the flag again, so one segment with an initial depth is enough.
    EXPECT_EQ(m->channel.CHAN_INITIAL_DEPTH_FLAG, 1);
    // Element 201 has two bank elevations 0.5 ft apart and no bank pair: it
    // needs a second cell, and only that is reported.
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, 1);
    close_files(*m);
    const std::string errors = dir.read("ERROR.CHK");
    EXPECT_TRUE(has(errors, "  THE CHANNEL GRID ELEMENT:       201  WILL REQUIRE SEPARATE LEFT AND RIGHT BANK ELEMENTS"));
    EXPECT_FALSE(has(errors, "      202  WILL REQUIRE"));
    // The whole file is compared, so field widths, decimals and the order of records are all
    // fixed. The echo shows the values as read: element 201 keeps its banks 105.50 and 105.00
    // here, although the set-up lowers the left one when there is no bank pair.
    EXPECT_EQ(dir.read("CHAN.BAC"),
              "  -1.00   0.90 0.30\n"
              "R       201  105.50  105.00 0.045   30.00   5.00  150.00\n"
              "R       202 0.045   30.00   5.00  150.00\n"
              "R       203 0.045   30.00   5.00  150.00\n"
              "   0.00   0.80 0.20\n"
              "V       204 0.040   4.00  150.00   2.000   1.500   3.000   0.600  10.000   0.500  0.00\n"
              "R       205 0.040   20.00   3.00  150.00\n"
              "      201      104.00\n"
              "      203      103.00\n"
              "C       301      202\n"
              "E       203\n");
}

// ------------------------------------------------------------------ confluences and no-exchange

std::string eleven_and_one() {
    // Cells 1 to 11 take the element indices 1 to 11, and cell 50 takes index 12. The gap makes
    // arrays indexed by cell distinguishable from arrays indexed by element in the tests below.
    std::string chan = "0 0.9 0.3\n";
    for (int k = 1; k <= 11; ++k) chan += "R " + std::to_string(k) + " 0.04 10 2 100\n";
    chan += "R 50 0.04 10 2 100\n";
    return chan;
}

TEST(ChannelConfluence, RightBankOfAnEarlierElementIsMatchedFirst) {
    ProjectDir dir;
    // Cell 50 can be matched in two ways: as the right bank of element 7 and as the cell of
    // element 12. The lower index wins, so the main flag is expected at 7 and not at 12.
    dir.write("CHAN.DAT", eleven_and_one() + "C 60 50\n");
    std::string banks;
    // A right bank of 0 means that the element has no bank pair. Only element 7 gets one.
    for (int k = 1; k <= 11; ++k) banks += std::to_string(k) + (k == 7 ? " 50\n" : " 0\n");
    // The bank file needs one record for each channel element, so cell 50 needs its own line too.
    // A shorter file is a read error.
    banks += "50 0\n";
    dir.write("CHANBANK.DAT", banks);
    auto m = channel_model(dir);
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.CHANBANK_SWITCH, 1);
    ASSERT_EQ(ch.CHAN_CONFLUENCE_COUNT, 1);
    // The main flags are indexed by element, whereas CHAN_LEFT_OF_RIGHT and CHAN_BANK_SIDE below
    // are indexed by cell: 50 is a valid subscript there, although there are only 12 elements.
    EXPECT_EQ(ch.CHAN_CONFLUENCE_MAIN_FLAG(7), 1);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_MAIN_FLAG(12), 0);
    EXPECT_EQ(ch.CHAN_LEFT_OF_RIGHT(50), 7);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_BANK_TRIB(1), 60);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_BANK_LEFT(1), 7);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_TRIB(1), 60);
    // the link joins the tributary to the left bank of the right bank named
    EXPECT_EQ(ch.CHAN_CONFLUENCE_MAIN(1), 7);
    // the bank pair of element 7
    EXPECT_EQ(ch.CHAN_BANK_SIDE(7), 1);
    EXPECT_EQ(ch.CHAN_BANK_SIDE(50), -1);
    EXPECT_EQ(ch.CHAN_RIGHT_OF_LEFT(7), 50);
    EXPECT_EQ(ch.CHAN_BANK_CELL_FLAG(50), 1);
    EXPECT_EQ(ch.CHAN_LEFT_BANK_MARK(7), 1);
}

TEST(ChannelConfluence, TributaryElementIsFlaggedAndAnUnmatchedMainSetsNothing) {
    ProjectDir dir;
    // Cells 3 and 9 both carry elements, so both are flagged. Cell 4 carries one too, but its main
    // cell 99 does not, and the tributary flag is set only along with a matched main. Both records
    // still count as confluences.
    dir.write("CHAN.DAT", eleven_and_one() + "C 3 9\nC 4 99\n");
    auto m = channel_model(dir);
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.CHAN_CONFLUENCE_COUNT, 2);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_MAIN_FLAG(9), 1);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_TRIB_FLAG(3), 1);
    EXPECT_EQ(ch.CHAN_CONFLUENCE_TRIB_FLAG(4), 0);
    EXPECT_EQ(ch.CHANBANK_SWITCH, 0);
    // The grid has no neighbour table: no segment link meets 9 or 99, so both
    // confluences have a single link end, the connection error.
    EXPECT_EQ(ch.CHAN_READ_ERROR, 1);
    close_files(*m);
    const auto lines = lines_of_file(dir, "CONFLUENCE.OUT");
    // Guards the subscripts 5 and 6. The last two lines list the main cells, right-aligned in nine
    // columns after 15 blanks, and the unmatched 99 is listed as well.
    ASSERT_EQ(lines.size(), 7U);
    EXPECT_EQ(lines[5], std::string(15, ' ') + "        9");
    EXPECT_EQ(lines[6], std::string(15, ' ') + "       99");
    EXPECT_TRUE(has(dir.read("ERROR.CHK"), "DOES NOT HAVE SUFFICIENT CONNECTIONS"));
}

TEST(ChannelConfluence, TwoNoExchangeRecordsForOneCellActOnce) {
    ProjectDir dir;
    dir.write("CHAN.DAT", eleven_and_one() + "E 4\nE 4\n");
    auto m = channel_model(dir);
    read_channels(*m);
    const ChannelState& ch = m->channel;
    // The no-exchange mark is a flag and not a counter: the second E record leaves it at 1. The
    // index is that of the element, so index 12 stands for cell 50.
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(ch.CHAN_NO_EXCHANGE(k), k == 4 ? 1 : 0) << k;
}

TEST(ChannelBankFile, AllRightBanksZeroLeavesTheSwitchOff) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "0 0.9 0.3\nR 1 0.04 10 2 100\nR 2 0.04 10 2 100\n");
    // Two channel elements mean that two bank records are read. The lower-case name and the CRLF
    // line ends must not matter.
    dir.write("chanbank.dat", "1 0\r\n2 0\r\n3 9\r\n");  // a third record is never read
    auto m = channel_model(dir);
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    // This also shows that the third record was not used, since its right bank 9 is not zero and
    // would have turned the switch on.
    EXPECT_EQ(m->channel.CHANBANK_SWITCH, 0);
    EXPECT_EQ(m->channel.CHAN_BANK_CELL_FLAG(3), 0);
}

TEST(ChannelInteriorNodes, ListedCellsAreMarkedTwo) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "0 0.9 0.3\nR 1 0.04 10 2 100\n");
    // The listed cells need not carry a channel element, and the repeated 5 is harmless: the mark
    // is set to 2, not added up.
    dir.write("CHAN_INTERIOR_NODES.DAT", "5\n8\n5\n");
    auto m = channel_model(dir);
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    const ChannelState& ch = m->channel;
    EXPECT_EQ(ch.CHAN_INTERIOR_CELL(5), 2);
    EXPECT_EQ(ch.CHAN_INTERIOR_CELL(8), 2);
    EXPECT_EQ(ch.CHAN_INTERIOR_CELL(6), 0);
}

// ------------------------------------------------------------------ bad input

struct BadCase {
    const char* name;
    const char* chan;
    // Must not be null, since the test looks at the first character to decide whether to write the
    // file. An empty text means that the file does not exist, which is different from an empty
    // file. The same holds for the interior nodes.
    const char* bank;      // "CHANBANK.DAT" (empty: none)
    const char* interior;  // "CHAN_INTERIOR_NODES.DAT" (empty: none)
    const char* message;   // a part of the message in "ERROR.CHK"
};

class BadChannelInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadChannelInput, IsReportedWithFileLineAndValueAndStopsTheRun) {
    const BadCase& c = GetParam();
    ProjectDir dir;
    dir.write("CHAN.DAT", c.chan);
    if (*c.bank) dir.write("CHANBANK.DAT", c.bank);
    if (*c.interior) dir.write("CHAN_INTERIOR_NODES.DAT", c.interior);
    auto m = channel_model(dir);
    const Flow f = read_channels(*m);
    close_files(*m);
    const std::string chk = dir.read("ERROR.CHK");
    // Bad input can end in two ways: the read breaks off with read_error_exit, or it runs on and
    // leaves INPUT_DATA_ERROR in the model. Either one is accepted, and the message must be
    // present in both.
    EXPECT_TRUE(f == Flow::read_error_exit || m->input.INPUT_STATUS == INPUT_DATA_ERROR) << chk;
    EXPECT_TRUE(has(chk, c.message)) << chk;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadChannelInput,
    ::testing::Values(
        BadCase{"non_numeric_value", "0 0.9 0.3\nR 5 0.035 abc 2 50\n", "", "",
                "CHAN.DAT LINE 2: VALUE 4 \"abc\" CANNOT BE READ"},
        BadCase{"error_line_of_a_bad_value", "0 0.9 0.3\nR 5 0.035 abc 2 50\n", "", "",
                "ERROR READING CHAN.DAT FILE. GRID ELEMENT =            5"},
        BadCase{"truncated_last_record", "0 0.9 0.3\nR 5 0.035 10", "", "",
                "ERROR READING CHAN.DAT FILE. GRID ELEMENT =            5"},
        BadCase{"zero_bankfull_depth", "0 0.9 0.3\nR 5 0.035 10 0 50\n", "", "",
                "CHAN.DAT LINE 2: THE BANK-FULL DEPTH (R), AREA COEFFICIENT A1 (V) OR SIDE SLOPE Z1 (T) IS BELOW"},
        BadCase{"zero_side_slope", "0 0.9 0.3\nT 5 0.04 10 2 100 0 3\n", "", "",
                "ERROR READING CHAN.DAT FILE. GRID ELEMENT =            5"},
        BadCase{"element_outside_grid", "0 0.9 0.3\nR 999 0.035 10 2 50\n", "", "",
                "CHAN.DAT LINE 2: GRID ELEMENT 999 IS OUTSIDE THE GRID (1 TO 400)"},
        BadCase{"negative_element", "0 0.9 0.3\nR -3 0.035 10 2 50\n", "", "",
                "CHAN.DAT LINE 2: GRID ELEMENT -3 IS OUTSIDE THE GRID"},
        BadCase{"break_depth_above_bankfull", "0 0.9 0.3\nV 5 0.04 4 100 2 1.5 3 0.6 10 0.5 5 2 1.5 3 0.6 12 1\n", "",
                "", "BREAK DEPTH MUST BE LESS THAN THE BANK-FULL DEPTH. GRID ELEMENT =            5"},
        BadCase{"no_exchange_without_channel", "0 0.9 0.3\nR 5 0.04 10 2 50\nE 6\n", "", "",
                "CHAN.DAT LINE 3: NO-EXCHANGE RECORD (E): GRID ELEMENT 6 CARRIES NO CHANNEL ELEMENT"},
        BadCase{"no_exchange_outside_grid", "0 0.9 0.3\nR 5 0.04 10 2 50\nE 401\n", "", "",
                "CHAN.DAT LINE 3: NO-EXCHANGE GRID ELEMENT 401 IS OUTSIDE THE GRID"},
        BadCase{"confluence_outside_grid", "0 0.9 0.3\nR 5 0.04 10 2 50\nC 0 5\n", "", "",
                "CHAN.DAT LINE 3: TRIBUTARY GRID ELEMENT 0 IS OUTSIDE THE GRID"},
        BadCase{"unreadable_confluence", "0 0.9 0.3\nR 5 0.04 10 2 50\nC x 5\n", "", "",
                "READ ERROR IN CHAN.DAT AT LINE 3"},
        BadCase{"unreadable_header", "0 0.9 0.3\nR 5 0.04 10 2 50\nzero 0.9 0.3\nR 6 0.04 10 2 50\n", "", "",
                "READ ERROR IN CHAN.DAT AT LINE 3"},
        BadCase{"empty_file", "", "", "", "READ ERROR IN CHAN.DAT"},
        BadCase{"bank_outside_grid", "0 0.9 0.3\nR 5 0.04 10 2 50\n", "5 401\n", "",
                "CHANBANK.DAT LINE 1: RIGHT BANK GRID ELEMENT 401 IS OUTSIDE THE GRID"},
        BadCase{"left_bank_outside_grid", "0 0.9 0.3\nR 5 0.04 10 2 50\n", "0 6\n", "",
                "CHANBANK.DAT LINE 1: LEFT BANK GRID ELEMENT 0 IS OUTSIDE THE GRID"},
        BadCase{"bank_file_too_short", "0 0.9 0.3\nR 5 0.04 10 2 50\nR 6 0.04 10 2 50\n", "5 7\n", "",
                "READ ERROR IN CHANBANK.DAT"},
        BadCase{"interior_outside_grid", "0 0.9 0.3\nR 5 0.04 10 2 50\n", "", "3\n0\n",
                "CHAN_INTERIOR_NODES.DAT LINE 2: INTERIOR GRID ELEMENT 0 IS OUTSIDE THE GRID"},
        BadCase{"interior_not_a_number", "0 0.9 0.3\nR 5 0.04 10 2 50\n", "", "3\nx\n",
                "READ ERROR IN CHAN_INTERIOR_NODES.DAT AT LINE 2"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The bad record for cell 5 is an error in a normal run. In check mode it leaves no error flag and
// the next record is read.
TEST(BadChannelInputCheckMode, WritesTheDebugRecordAndReadsOn) {
    ProjectDir dir;
    dir.write("CHAN.DAT", "0 0.9 0.3\nR 5 0.035 abc 2 50\nR 6 0.035 10 2 50\n");
    auto m = channel_model(dir, ChannelSetup{.check_mode = true});
    EXPECT_EQ(read_channels(*m), Flow::go_on);
    EXPECT_EQ(m->channel.CHAN_READ_ERROR, 0);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_OK);
    // The failed record still uses up index 1, unlike a record for cell 0, which takes no index.
    EXPECT_EQ(m->channel.CHAN_GRID_ELEMENT(2), 6);
    close_files(*m);
    const std::string log = dir.read("DEBUG.OUT");
    EXPECT_TRUE(has(log, "  1000,")) << log;
}

TEST(ChannelFilesFromWindows, CrlfAndLowerCaseNamesReadTheSame) {
    const std::string chan = "0 0.9 0.3\nR 5 100.5 100.0 0.04 10 2 50\nT 6 0.04 10 2 100 2 3\nE 6\n";
    ProjectDir unix_dir;
    unix_dir.write("CHAN.DAT", chan);
    unix_dir.write("CHANBANK.DAT", "5 7\n6 0\n");
    ProjectDir windows_dir;
    std::string crlf;
    // Each line feed becomes a carriage return and a line feed; the other characters are copied
    // unchanged. Both directories thus hold the same records.
    for (char c : chan) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    windows_dir.write("chan.dat", crlf);
    windows_dir.write("chanbank.dat", "5 7\r\n6 0\r\n");
    auto a = channel_model(unix_dir);
    auto b = channel_model(windows_dir);
    EXPECT_EQ(read_channels(*a), Flow::go_on);
    EXPECT_EQ(read_channels(*b), Flow::go_on);
    // The raw pointers only borrow the models, which a and b keep alive. Both are checked against
    // the same fixed values, so a fault common to both would also show.
    for (const Model* m : {a.get(), b.get()}) {
        const ChannelState& ch = m->channel;
        ASSERT_EQ(ch.CHAN_ELEMENT_COUNT, 2);
        EXPECT_EQ(ch.CHANBANK_SWITCH, 1);
        EXPECT_EQ(ch.CHAN_RIGHT_BANK_CELL(1), 7);
        // The left bank keeps its 100.5 because cell 7 is given as the right bank. The same record
        // without a bank pair ends with 100 for both banks and a read error, so the last check of
        // this loop depends on CHANBANK.DAT having been found.
        EXPECT_FLOAT_EQ(ch.CHAN_BANKEL_LEFT(1), 100.5f);
        EXPECT_FLOAT_EQ(ch.CHAN_TOP_WIDTH_BANKFULL(2), 20.0f);
        EXPECT_EQ(ch.CHAN_NO_EXCHANGE(2), 1);
        EXPECT_EQ(ch.CHAN_READ_ERROR, 0);
    }
}

}  // namespace
}  // namespace rivula::channel::test
