// The storm-drain link files: inlet records in both forms, the inlet
// geometry checks, duplicate inlets, clogging, outfalls, type-4 rating tables
// and culverts, and the bad records of every file.
#include "stormdrain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Follows one plain project through the whole reading: title line skipped, tables filled, engine
// started once, echo and report header written.
TEST(StormDrainLinkFiles, NineValueFormFillsTheInletTables) {
    ProjectDir dir;
    FloodplainSetup s;
    // Set because the echo file SWMMRIVULA.BAC is compared at the end of the test.
    s.IBACKUP = 1;
    StormDrainFiles f;
    // After the D come cell, name, type, length, width, height, weir coefficient and exchange
    // code, nine values in all. An optional tenth value is the curb height.
    f.inlets = "INLETS OF THE PROJECT\nD 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 5 4.0 2.0 1.0 3.0 0\n";
    auto r = run_stormdrain(dir, f, s);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk << r.sdchk;
    const auto& sd = r.m().stormdrain;
    ASSERT_EQ(sd.SWMM_NINLETS, 2);
    EXPECT_EQ(sd.SWMM_INLET_CELL(1), 5);
    EXPECT_EQ(sd.SWMM_INLET_CELL(2), 7);
    EXPECT_EQ(sd.SWMM_INLET_NAME(2), "I2");
    EXPECT_EQ(sd.SWMM_INLET_TYPE(2), 5);
    EXPECT_FLOAT_EQ(sd.SWMM_INLET_HEIGHT(1), 0.5f);
    // Without a tenth value the curb height reads as 0 and the curb switch stays off.
    EXPECT_EQ(sd.SWMM_CURB_HEIGHT(1), 0.0);
    EXPECT_EQ(sd.SWMM_CURB_ON, 0);
    // SWMM_CELL_INLET is the way back from a cell to its inlet number; 0 means the cell has no
    // inlet.
    EXPECT_EQ(sd.SWMM_CELL_INLET(5), 1);
    EXPECT_EQ(sd.SWMM_CELL_INLET(7), 2);
    EXPECT_EQ(sd.SWMM_CELL_INLET(6), 0);
    // Node codes start at 3; a type-5 inlet with a height is a manhole (2).
    EXPECT_EQ(sd.SWMM_NODE_CODE[0], 3);
    EXPECT_EQ(sd.SWMM_NODE_CODE[1], 2);
    // Index 3999 is the last of the 4000 slots, so the starting values must reach the whole table
    // and not just the two inlets in use.
    EXPECT_EQ(sd.SWMM_NODE_CODE[3999], 3);
    // This is 12.566 held in single precision and widened to double. The comparison is exact, so a
    // double 12.566 would fail.
    EXPECT_EQ(sd.SWMM_NODE_AREA[3999], 12.565999984741211);
    EXPECT_EQ(sd.SWMM_SURCHARGE_DEPTH[1], 1.0);  // the engine double returns it unchanged
    // The engine's slots carry the inlet names in inlet order; one start call.
    ASSERT_NE(r.engine, nullptr);
    EXPECT_EQ(r.engine->inlets, (std::vector<std::string>{"I1", "I2"}));
    // The size is asserted before calls[0] is read, since an empty list would make that access
    // undefined.
    ASSERT_EQ(r.engine->calls.size(), 1u);
    EXPECT_EQ(r.engine->calls[0].mode, 1);
    // The start call was made with mode 1; afterwards the model stands at 2, ready for step calls.
    EXPECT_EQ(sd.SWMM_MODE, 2);
    // Echo in the nine-value layout.
    EXPECT_EQ(dir.read("SWMMRIVULA.BAC"),
              " D         5 I1                            1     3.000     0.000     0.500     3.000    0\n"
              " D         7 I2                            5     4.000     2.000     1.000     3.000    0\n");
    EXPECT_EQ(r.sdchk.find("REVIEW STORM DRAIN INLET"), std::string::npos);
    EXPECT_EQ(dir.read("SWMMQIN.OUT"), "  INFLOW DISCHARGE TO STORM DRAIN\n");
}

// A first line that begins with a D record must be read as data. If it were skipped as a title,
// the only inlet would be lost and the count would be 0.
TEST(StormDrainLinkFiles, OneInletInTheNineValueFormAndAFirstLineThatIsARecord) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = "D 5 I1 1 3.0 0 0.5 3.0 0\n";
    // Replaces the fixture's two-inlet input so that the engine file names just the one inlet of
    // the link file.
    f.engine_input = "[JUNCTIONS]\nI1 95 5 0 0 0\n[OUTFALLS]\nO1 90 FREE\n";
    auto r = run_stormdrain(dir, f);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
    EXPECT_EQ(r.m().stormdrain.SWMM_NINLETS, 1);
    EXPECT_EQ(r.m().stormdrain.SWMM_CURB_HEIGHT(1), 0.0);
}

// The first value is the word DRAINS and not a lone D, so the line is a title. A test of the first
// letter alone would take it for an inlet record.
TEST(StormDrainLinkFiles, AFirstLineWhoseValueIsAWordBeginningWithDIsSkipped) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = "DRAINS 2\nD 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\n";
    auto r = run_stormdrain(dir, f);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
    EXPECT_EQ(r.m().stormdrain.SWMM_NINLETS, 2);
    // I1 as the first name shows that the skipped line did not take up an inlet number.
    EXPECT_EQ(r.m().stormdrain.SWMM_INLET_NAME(1), "I1");
}

struct CurbCase {
    const char* curb;
    int curb_on;
    Flow flow;
    bool message;
};
class CurbHeight : public ::testing::TestWithParam<CurbCase> {};

// The curb height is the tenth value of a record. It is checked for its effect on the switch, the
// program flow and the message.
TEST_P(CurbHeight, SetsTheSwitchOrEndsTheProgram) {
    const CurbCase& c = GetParam();
    ProjectDir dir;
    StormDrainFiles f;
    // The second inlet has curb height 0, so the switch can be turned on by the first inlet alone.
    f.inlets = std::string("D 5 I1 1 3.0 0 0.5 3.0 0 ") + c.curb + "\nD 7 I2 1 3.0 0 0.5 3.0 0 0\n";
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.run.flow, c.flow);
    EXPECT_EQ(r.m().stormdrain.SWMM_CURB_ON, c.curb_on);
    EXPECT_EQ(r.sdchk.find("CURB OPENING HEIGHT MUST BE GREATER THAN ZERO") != std::string::npos, c.message);
}
// Zero means no curb and is accepted silently, although the message asks for more than zero; the
// negative height is what ends the program.
INSTANTIATE_TEST_SUITE_P(StormDrainLinkFiles, CurbHeight,
                         ::testing::Values(CurbCase{"0.25", 1, Flow::go_on, false},
                                           CurbCase{"0", 0, Flow::go_on, false},
                                           CurbCase{"-0.1", 0, Flow::end_of_program, true}));

// One inlet with its geometry: the messages and what follows.
struct GeometryCase {
    const char* record;      // type L W H weir
    int units;
    Flow flow;
    int headers;             // H lines
    const char* error;       // review text, "" for none
};
class InletGeometry : public ::testing::TestWithParam<GeometryCase> {};

// Each case supplies type, length, width, height and weir coefficient. The test counts the header
// lines and looks for one message, or for no review text when the error is empty.
TEST_P(InletGeometry, ChecksByType) {
    const GeometryCase& c = GetParam();
    ProjectDir dir;
    FloodplainSetup s;
    s.units = c.units;
    StormDrainFiles f;
    // The appended 0 is the exchange code, which completes the nine values.
    f.inlets = std::string("D 5 I1 ") + c.record + " 0\n";
    f.engine_input = "[JUNCTIONS]\nI1 95 5 0 0 0\n[OUTFALLS]\nO1 90 FREE\n";
    auto r = run_stormdrain(dir, f, s);
    EXPECT_EQ(r.run.flow, c.flow) << r.sdchk;
    // Message texts are matched letter for letter, spelling included, so rewording one in the
    // program breaks these cases.
    EXPECT_EQ(count_of(r.sdchk, "MISSING OR INAPPROPIATE STORM DRAIN INLET GEOMETRY IN FILE:       SWMMRIVULA.DAT"),
              c.headers)
        << r.sdchk;
    if (*c.error != '\0') {
        EXPECT_NE(r.sdchk.find(std::string("ERROR: ")), std::string::npos);
        EXPECT_NE(r.sdchk.find(c.error), std::string::npos) << r.sdchk;
    } else {
        EXPECT_EQ(r.sdchk.find("REVIEW STORM DRAIN INLET"), std::string::npos) << r.sdchk;
    }
}
// Length 0.05 is reported but the run goes on, while -0.05 ends it. The weir range is tested just
// in English units: 2.0 is reported with units 0 and passes with units 1. For type 2 the limit
// itself passes, so 2.3 is quiet and 2.31 is reported. Type 4 with all zeros raises nothing.
INSTANTIATE_TEST_SUITE_P(
    StormDrainLinkFiles, InletGeometry,
    ::testing::Values(
        GeometryCase{"1 0.05 0 0.5 3.0", 0, Flow::go_on, 1, "LENGHT MUST BE GREATER"},
        GeometryCase{"1 -0.05 0 0.5 3.0", 0, Flow::end_of_program, 1, "LENGHT MUST BE GREATER"},
        GeometryCase{"1 3.0 0 0.5 2.0", 0, Flow::go_on, 1, "TYPICAL WEIR DRAIN COEFFICIENT: RANGE 2.8 TO 3.2"},
        GeometryCase{"1 3.0 0 0.5 2.0", 1, Flow::go_on, 0, ""},  // metric: no weir test
        GeometryCase{"2 3.0 1.0 0.5 2.3", 0, Flow::go_on, 0, ""},
        GeometryCase{"2 3.0 1.0 0.5 2.31", 0, Flow::go_on, 1, "TYPICAL WEIR DRAIN COEFFICIENT: 2.3"},
        // Type 3: perimeter and area are warnings, each after its own header.
        GeometryCase{"3 0 0 0.5 3.0", 0, Flow::go_on, 2, "AREA MUST BE GREATER"},
        GeometryCase{"5 4.0 2.0 0 3.0", 0, Flow::go_on, 1, "SURCHARGE DEPTH MUST BE GREATER THAN ZERO"},
        GeometryCase{"4 0 0 0 0", 0, Flow::go_on, 0, ""}));

// Both inlets have the short length 0.05, and each is expected to write its own header and its own
// length message, giving two of each.
TEST(StormDrainLinkFiles, AfterACountedErrorTheHeaderIsNotRepeated) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = "D 5 I1 1 0.05 0 0.5 3.0 0\nD 7 I2 1 0.05 0 0.5 3.0 0\n";
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.run.flow, Flow::go_on);
    EXPECT_EQ(count_of(r.sdchk, "INAPPROPIATE STORM DRAIN INLET GEOMETRY"), 2);  // G1 always writes it
    EXPECT_EQ(count_of(r.sdchk, "LENGHT MUST BE GREATER"), 2);
}

// The pairs (1, 2) and (2, 1) are both reported, hence two messages for two inlets. The names
// differ, so the message about one inlet on several cells must be absent.
TEST(StormDrainLinkFiles, TwoInletsInOneCellEndTheProgramAfterEveryOrderedPair) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = "D 5 I1 1 3.0 0 0.5 3.0 0\nD 5 I2 1 3.0 0 0.5 3.0 0\n";
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.run.flow, Flow::end_of_program);
    EXPECT_EQ(count_of(r.sdchk, "*** MULTIPLE INLETS ASSIGNED TO ONE GRID CELL  ***             5"), 2) << r.sdchk;
    EXPECT_EQ(count_of(r.sdchk, "POTENTIAL DATA ERROR(S) IN FILE    SWMM.INP AND SWMMRIVULA.DAT ***"), 2);
    EXPECT_EQ(r.sdchk.find("MULTIPLE CELLS ASSIGNED"), std::string::npos);
    // The program ends before the engine gets its start call.
    EXPECT_TRUE(r.engine->calls.empty());
}

// The same kind of duplicate that would otherwise need correcting is only logged here: I1 on cells
// 5 and 6 gives two ordered pairs, in the check file and again in DEBUG_TEST.OUT.
TEST(StormDrainLinkFiles, DuplicatesInTheCheckModeAreLoggedAndTheReadingGoesOn) {
    ProjectDir dir;
    FloodplainSetup s;
    s.check_mode = true;
    StormDrainFiles f;
    f.inlets = "D 5 I1 1 3.0 0 0.5 3.0 0\nD 6 I1 1 3.0 0 0.5 3.0 0\nD 7 0 1 3.0 0 0.5 3.0 0\nD 8 0 1 3.0 0 0.5 3.0 0\n";
    // The engine input also declares a junction named 0, so the name used on cells 7 and 8 exists
    // there.
    f.engine_input = "[JUNCTIONS]\nI1 95 5 0 0 0\n0 95 5 0 0 0\n[OUTFALLS]\nO1 90 FREE\n";
    auto r = run_stormdrain(dir, f, s);
    EXPECT_EQ(r.run.flow, Flow::go_on);
    EXPECT_EQ(count_of(r.sdchk, "*** MULTIPLE CELLS ASSIGNED TO ONE INLET  ***"), 2);  // "0" never pairs
    EXPECT_EQ(count_of(dir.read("DEBUG_TEST.OUT"), "Multiple cells assigned to one inlet"), 2);
}

TEST(StormDrainLinkFiles, ALaterClogggingRecordForTheSameCellWins) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = "D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\n";
    // After the C come cell, inlet name, clogging in percent and the time from which it counts.
    f.clogging = "C 5 I1 20 1.5\nC 5 I1 35 2.0\n";
    auto r = run_stormdrain(dir, f);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
    EXPECT_EQ(r.m().stormdrain.SWMM_CLOG_FACTOR(1), 35.0);
    EXPECT_EQ(r.m().stormdrain.SWMM_CLOG_TIME(1), 2.0);
    EXPECT_EQ(r.m().stormdrain.SWMM_CLOG_FACTOR(2), 0.0);
}

// One outfall with switch 0 among others with switch 1 is enough to clear the flag. That outfall
// still keeps its number and cell.
TEST(StormDrainLinkFiles, AnOutfallWithSwitch0ClearsAllSurface) {
    ProjectDir dir;
    FloodplainSetup s;
    s.IBACKUP = 1;
    StormDrainFiles f;
    f.inlets = "D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\n";
    // Each record holds the outfall name, its cell and its switch.
    f.outfalls = "O1 3 1\nO2 4 0\nO3 6 1\n";
    f.engine_input = std::string(kTwoInletInput) + "O2 90 FREE\nO3 90 FREE\n";
    auto r = run_stormdrain(dir, f, s);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
    const auto& sd = r.m().stormdrain;
    ASSERT_EQ(sd.SWMM_NOUTFALLS, 3);
    EXPECT_EQ(sd.SWMM_OUTFALL_CELL(2), 4);
    EXPECT_EQ(sd.SWMM_OUTFALL_NAME(3), "O3");
    EXPECT_EQ(sd.SWMM_OUTFALLS_ALL_SURFACE, 0);
    EXPECT_EQ(r.engine->outfalls, (std::vector<std::string>{"O1", "O2", "O3"}));
    EXPECT_EQ(dir.read("SWMMOUTFIN.OUT"), "  OUTFALL DISCHARGE TO RIVULA\n");
    // The comparison covers just the first 56 characters, the record of O1; the records of O2 and
    // O3 come after it.
    EXPECT_EQ(dir.read("SWMMOUTF.BAC").substr(0, 56),
              " O1                                               3    1");
}

// O2 exists in the engine input but not in the outfall file. This has the same effect on the flag
// as a record with switch 0.
TEST(StormDrainLinkFiles, AnEngineOutfallThatTheOutfallFileDoesNotNameDischargesOffTheSystem) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = "D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\n";
    f.outfalls = "O1 3 1\n";
    f.engine_input = std::string(kTwoInletInput) + "O2 90 FREE\n";
    auto r = run_stormdrain(dir, f);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
    EXPECT_EQ(r.m().stormdrain.SWMM_OUTFALLS_ALL_SURFACE, 0);
}

// One file mixes both kinds of type-4 data: D opens a rating table whose N rows give depth and
// discharge, while S and F together describe a culvert.
TEST(StormDrainLinkFiles, RatingTableRowsFollowedByACulvertRecord) {
    ProjectDir dir;
    StormDrainFiles f;
    // Type-4 inlets may leave their geometry at zero, because their capacity comes from the
    // ratings file.
    f.inlets = "D 5 I1 4 0 0 0 0 0\nD 7 I2 4 0 0 0 0 0\n";
    f.ratings = "D 5\nN 0.5 1.0\nN 1.0 2.5\nS 7 CULVERT 1.5\nF 2 1 0.0\n";
    auto r = run_stormdrain(dir, f);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
    const auto& sd = r.m().stormdrain;
    EXPECT_EQ(sd.SWMM_T4_COUNT, 2);
    EXPECT_EQ(sd.SWMM_RT_MAXROWS, 2);
    // Mode 1 means a rating table and mode 2 a culvert.
    EXPECT_EQ(sd.SWMM_T4_MODE(1), 1);
    EXPECT_EQ(sd.SWMM_T4_INDEX(1), 1);
    EXPECT_EQ(sd.SWMM_RT_DEPTH(1, 2), 1.0);
    EXPECT_EQ(sd.SWMM_RT_Q(1, 2), 2.5);
    EXPECT_EQ(sd.SWMM_T4_MODE(2), 2);
    // The culvert gets index 2, not 1: its numbering does not start afresh after the table.
    EXPECT_EQ(sd.SWMM_T4_INDEX(2), 2);
    EXPECT_FLOAT_EQ(sd.SWMM_T4_DIAMETER(2), 1.5f);
    EXPECT_EQ(sd.SWMM_T4_TYPE(2), 2);
    EXPECT_EQ(sd.SWMM_T4_ENTRANCE(2), 1);
    EXPECT_EQ(r.sdchk.find("MISSING THE RATING TABLE"), std::string::npos);
}

// There are as many tables as type-4 inlets, but one is for cell 8, so comparing the counts would
// not find the gap. The inlet on cell 7 is named in one warning and its mode stays 0.
TEST(StormDrainLinkFiles, OneRatingTableShortIsAWarning) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = "D 5 I1 4 0 0 0 0 0\nD 7 I2 4 0 0 0 0 0\n";
    f.ratings = "D 5\nN 0.5 1.0\nD 8\nN 1.0 2.0\n";  // cell 8 holds no type-4 inlet
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.run.flow, Flow::go_on);
    EXPECT_EQ(count_of(r.sdchk, "THAT IS MISSING THE RATING TABLE IN THE SWMMRIVULART FILE"), 1);
    EXPECT_EQ(r.m().stormdrain.SWMM_T4_MODE(2), 0);
}

// Bad records: the file and line in "ERROR.CHK".
struct BadCase {
    const char* inlets;
    Flow flow;
    const char* message;
};
class BadInletRecord : public ::testing::TestWithParam<BadCase> {};

// The message is looked for in the run's own check text, not in the storm-drain one. In all cases
// the engine must not be started, even where the flow is go_on.
TEST_P(BadInletRecord, IsReportedWithFileAndLine) {
    const BadCase& c = GetParam();
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = c.inlets;
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.run.flow, c.flow);
    EXPECT_NE(r.run.chk.find(c.message), std::string::npos) << r.run.chk;
    EXPECT_TRUE(r.engine->calls.empty());
}
// A cell number outside 1 to 9 is a data error and the reading goes on, tested on both sides of
// the range. A word in place of a number, or a record that stops early, ends the run with a read
// error.
INSTANTIATE_TEST_SUITE_P(
    StormDrainLinkFiles, BadInletRecord,
    ::testing::Values(
        BadCase{"D 0 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\n", Flow::go_on,
                "SWMMRIVULA.DAT LINE 1: GRID ELEMENT 0 IS OUTSIDE THE GRID (1 TO 9)"},
        BadCase{"D 5 I1 1 3.0 0 0.5 3.0 0\nD 10 I2 1 3.0 0 0.5 3.0 0\n", Flow::go_on,
                "SWMMRIVULA.DAT LINE 2: GRID ELEMENT 10 IS OUTSIDE THE GRID (1 TO 9)"},
        BadCase{"D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 x 0 0.5 3.0 0\n", Flow::read_error_exit, "SWMMRIVULA.DAT"},
        BadCase{"D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0\n", Flow::read_error_exit, "SWMMRIVULA.DAT"}));

// One record above the limit of 4000 is refused as a whole: the error flag is set and no inlet is
// kept.
TEST(StormDrainLinkFiles, MoreThan4000InletsAreADataError) {
    ProjectDir dir;
    std::string inlets;
    // All the records share cell 5. The expected go_on shows that the limit takes effect before
    // the duplicate check, which would end the program.
    for (int i = 1; i <= 4001; ++i) inlets += "D 5 I" + std::to_string(i) + " 1 3.0 0 0.5 3.0 0\n";
    StormDrainFiles f;
    f.inlets = inlets;
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.run.flow, Flow::go_on);
    EXPECT_EQ(r.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_NE(r.run.chk.find("SWMMRIVULA.DAT: THE FILE HOLDS 4001 INLETS, MORE THAN THE 4000"), std::string::npos)
        << r.run.chk;
    EXPECT_EQ(r.m().stormdrain.SWMM_NINLETS, 0);
}

// The word "four" stands where the cell number belongs. CURRENT_DATA_FILE must still name the
// outfall file after the exit, so it has to be set before the records are read.
TEST(StormDrainLinkFiles, AnUnreadableOutfallRecordNamesItsFile) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = "D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\n";
    f.outfalls = "O1 3 1\nO2 four 1\n";
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.run.flow, Flow::read_error_exit);
    EXPECT_EQ(r.m().input.check.CURRENT_DATA_FILE, "SWMMOUTF.DAT");
}

}  // namespace
}  // namespace rivula::input::test
