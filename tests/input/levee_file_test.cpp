// "LEVEE.DAT": the first record and the switch normalisation, the crest raise
// and the echo, the failure elevations of W records, bad records (empty, cut
// short, non-numeric, out of range, lower-case tags, records out of place),
// and the checks after reading (low crests, opposite levees, failure
// elevations below the ground, ground at or above a crest, the status rules).
#include "floodplain_fixture.h"
#include "levee/levread.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Numbers grow by one to the east and by the number of columns to the north, so the cell north of
// 5 is 5 + 3 = 8. The directions used below are 1 for north, 2 for east and 3 for south.
constexpr int CENTRE = 5;  // 3 x 3 grid, rows from the south: cell 8 is north of 5
constexpr int NORTH_OF_CENTRE = 8;

// Runs LEVREAD alone on a prepared grid. The setup lambda does what the frame would have done
// before the call: it sets the switch, opens the units and names the file in hand. The caller's
// hook comes last, so it can change the grid before any record is read.
SectionRun run_levee(const std::string& text, ProjectDir& dir, int ibackup = 0, int lgplot = 1,
                     const std::function<void(Model&)>& before = {}) {
    dir.write("LEVEE.DAT", text);
    FloodplainSetup s;
    s.IBACKUP = ibackup;
    s.LGPLOT = lgplot;
    return run_section(dir, s, levee::LEVREAD, [&](Model& m) {
        m.control.LEVEE_SWITCH = 1;
        m.files.open(57, "LEVEE.DAT", records::OpenMode::existing);
        // Unit 58 receives the echo and is opened only for a backup run; ibackup has to match the
        // value given to the setup, which is why both come from one argument.
        if (ibackup == 1) m.files.open(58, "LEVEE.BAC", records::OpenMode::replace);
        m.input.check.begin_file("LEVEE.DAT");
        // The default argument is an empty std::function, and calling that would throw, hence the
        // test.
        if (before) before(m);
    });
}

TEST(LeveeFile, CrestRaiseReportedElementAndEcho) {
    ProjectDir dir;
    // The first value raises every crest by 0.5, so 110.0 is stored as 110.5 and 109.0 as 109.5.
    // The minus sign of element 5 only asks for an overtopping report; the element itself is
    // stored as 5.
    auto run = run_levee("0.5 0\nL -5\nD 1 110.0\nD 2 109.0\n", dir, 1);
    // An ASSERT, since the levee tables may be unfilled when the reading has stopped early, and
    // the checks after it index into them.
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& lv = run.m().levee;
    EXPECT_EQ(lv.LEVEE_COUNT, 1);
    EXPECT_EQ(lv.LEVEE_GRID(1), CENTRE);
    EXPECT_EQ(lv.LEVEE_OF_CELL(CENTRE), 1);
    EXPECT_EQ(lv.LEVEE_OVERTOP_REPORT(1), 1);
    EXPECT_EQ(lv.LEVEE_OVERTOP_REPORT_COUNT, 1);
    EXPECT_FLOAT_EQ(lv.LEVEE_CREST_ELEV(1, 1), 110.5f);
    EXPECT_FLOAT_EQ(lv.LEVEE_CREST_ELEV(1, 2), 109.5f);
    EXPECT_FLOAT_EQ(lv.LEVEE_CREST_ELEV(1, 3), 0.0f);  // no D record
    EXPECT_EQ(lv.LEVEE_SIDE(1, 3), 0);
    // The default coefficient is a single-precision constant widened to double. The plain double
    // 3.09 differs from it by more than EXPECT_DOUBLE_EQ allows, so the cast is needed.
    EXPECT_DOUBLE_EQ(lv.LEVEE_WEIR_COEF(1), static_cast<double>(3.09f));
    EXPECT_TRUE(lv.LEVEE_FAIL_SIDE.empty());  // no failure switch: no failure tables
    // The echo shows the record as read: crests without the raise and the element with its minus
    // sign.
    EXPECT_EQ(dir.read("LEVEE.BAC"), "    0.50        0\n L        -5\n D     1    110.00\n D     2    109.00\n");
}

TEST(LeveeFile, FailureSwitchNormalisation) {
    struct Case {
        int read, stored;
        bool failure_tables;
    };
    // A value of -7 is no known mode and falls back to 0, -1 is turned into 1, and -3 is kept with
    // its sign. Of the stored values, just 1 and 3 bring the failure tables into being.
    for (const Case c : {Case{-7, 0, false}, Case{-3, -3, false}, Case{3, 3, true}, Case{1, 1, true}, Case{-1, 1, true}}) {
        ProjectDir dir;
        auto run = run_levee("0.0 " + std::to_string(c.read) + "\nL 5\nD 1 110.0\n", dir);
        ASSERT_EQ(run.flow, Flow::go_on) << c.read << run.chk;
        EXPECT_EQ(run.m().levee.LEVEE_FAILURE_SWITCH, c.stored) << c.read;
        EXPECT_EQ(run.m().levee.LEVEE_FAIL_SIDE.empty(), !c.failure_tables) << c.read;
        // No F record is in the text, so the count stays 0 even in the modes that set up the
        // tables.
        EXPECT_EQ(run.m().levee.LEVEE_FAIL_COUNT, 0) << c.read;
    }
}

TEST(LeveeFile, FailureElevationsOfWRecords) {
    ProjectDir dir;
    auto run = run_levee(
        "0 1\nL 5\nD 1 108.0\nD 2 108.0\nD 3 108.0\nF 5\nW 1 0.05 -2.0 0 0 0 0\nW 2 2.5 -99 0 0 0 0\n"
        "W 3 112.0 1.5 101.0 40 0.5 2\n",
        dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& lv = run.m().levee;
    EXPECT_EQ(lv.LEVEE_FAIL_COUNT, 1);
    // One field has three readings, here against a crest of 108. The small 0.05 puts failure 0.01
    // under the crest, at about 107.99; 2.5 is a depth, 108 - 2.5 = 105.5; 112.0 is taken as an
    // elevation, even though it lies above the crest.
    EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_ELEV(1, 1), static_cast<double>(108.0f - 0.01f));  // just under the crest
    EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_ELEV(1, 2), 105.5);                               // 2.5 ft under the crest
    EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_ELEV(1, 3), 112.0);                               // an elevation
    // The sign is dropped from -2.0, which gives a duration of 2, whereas -99 gives 0.
    EXPECT_FLOAT_EQ(lv.LEVEE_FAIL_DURATION(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(lv.LEVEE_FAIL_DURATION(1, 2), 0.0f);
    EXPECT_EQ(run.m().output.ARRIVAL_FROM_FAILURE, 1);
    EXPECT_FLOAT_EQ(lv.LEVEE_BREACH_MAX_WIDTH(1, 1), 1.0e9f);  // 0: no limit
    EXPECT_FLOAT_EQ(lv.LEVEE_BREACH_MAX_WIDTH(1, 3), 40.0f);
    // Ground of cell 5 in the fixture grid is 100 + 5 / 100 = 100.05, used because the record has
    // 0 as its base elevation; side 3 keeps the 101.0 it was given.
    EXPECT_FLOAT_EQ(lv.LEVEE_BREACH_BASE_ELEV(1, 1), 100.05f);  // 0: the ground of the levee element
    EXPECT_FLOAT_EQ(lv.LEVEE_BREACH_BASE_ELEV(1, 3), 101.0f);
    EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_WIDTH(1, 2), 1.0);
    EXPECT_EQ(lv.LEVEE_FAIL_DIR(1, 3), 3);
    EXPECT_EQ(lv.LEVEE_FAIL_GRID(1), 5);
}

TEST(LeveeFile, NegativeFailureElementFailsEverySide) {
    {
        ProjectDir dir;
        // Just one W record is given, for side 1, yet side 2 fails as well. Its -0.5 is a depth
        // below the crest, so both sides get 108 - 0.5 = 107.5.
        auto run = run_levee("0 1\nL 5\nD 1 108.0\nD 2 108.0\nF -1\nW 1 -0.5 0 0 0 0 0\n", dir);
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        const auto& lv = run.m().levee;
        EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_ELEV(1, 1), 107.5);
        EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_ELEV(1, 2), 107.5);
        EXPECT_EQ(lv.LEVEE_FAIL_COUNT, 2);  // the F record gives way to its two sides
    }
    {
        // a record of another tag before any W record applies the empty W values
        ProjectDir dir;
        // The tag X means nothing to the reader, but it closes the open F record. The pending
        // values are then all zero: failure 0.01 under the crest and duration 0, for the one side
        // that exists.
        auto run = run_levee("0 1\nL 5\nD 1 108.0\nF -1\nX\n", dir);
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        const auto& lv = run.m().levee;
        EXPECT_DOUBLE_EQ(lv.LEVEE_BREACH_ELEV(1, 1), static_cast<double>(108.0f - 0.01f));
        EXPECT_FLOAT_EQ(lv.LEVEE_FAIL_DURATION(1, 1), 0.0f);
        EXPECT_EQ(lv.LEVEE_FAIL_COUNT, 1);
    }
}

// A row pairs a faulty file with the way the reading must end. Values that can be read but make no
// sense leave by data_error_exit with a message naming the line; text that cannot be read as a
// number, or is cut short, leaves by read_error_exit.
struct BadCase {
    const char* name;
    const char* text;
    Flow flow;
    const char* message;  // in "ERROR.CHK" (empty: a read error, reported by the frame)
};

class BadLeveeFile : public ::testing::TestWithParam<BadCase> {};

// Only LEVREAD runs here, without the frame around it, so for read errors the returned flow is all
// there is to check; the message is looked for only where a row supplies one.
TEST_P(BadLeveeFile, IsReportedWithFileLineAndValue) {
    const BadCase& c = GetParam();
    ProjectDir dir;
    auto run = run_levee(c.text, dir);
    EXPECT_EQ(run.flow, c.flow) << run.chk;
    if (*c.message != '\0') {
        EXPECT_NE(run.chk.find(c.message), std::string::npos) << run.chk;
    }
    EXPECT_EQ(dir.read("LEVEE.DAT"), c.text);  // never rewritten
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadLeveeFile,
    ::testing::Values(
        BadCase{"empty", "", Flow::data_error_exit, "LEVEE.DAT LINE 1: THE FILE IS EMPTY"},
        BadCase{"first_record_cut", "0.5\n", Flow::read_error_exit, ""},
        BadCase{"side_cut", "0 0\nL 5\nD 1\n", Flow::read_error_exit, ""},
        BadCase{"non_numeric_element", "0 0\nL x5\n", Flow::read_error_exit, ""},
        BadCase{"non_numeric_crest", "0 0\nL 5\nD 1 abc\n", Flow::read_error_exit, ""},
        BadCase{"element_outside", "0 0\nL 50\nD 1 110\n", Flow::data_error_exit,
                "LEVEE.DAT LINE 2: LEVEE ELEMENT 50 IS OUTSIDE THE GRID (1 TO 9)"},
        BadCase{"negative_outside", "0 0\nL -10\n", Flow::data_error_exit,
                "LEVEE.DAT LINE 2: LEVEE ELEMENT -10 IS OUTSIDE THE GRID (1 TO 9)"},
        BadCase{"direction_outside", "0 0\nL 5\nD 9 110\n", Flow::data_error_exit,
                "LEVEE.DAT LINE 3: DIRECTION 9 IS NOT A FLOW DIRECTION (1 TO 8)"},
        BadCase{"lower_case_tag", "0 0\nL 5\nd 1 110\n", Flow::data_error_exit,
                "LEVEE.DAT LINE 3: RECORD TAG \"d\" MUST BE AN UPPER-CASE LETTER"},
        BadCase{"side_before_element", "0 0\nD 1 110\nL 5\n", Flow::data_error_exit,
                "LEVEE.DAT LINE 2: D RECORD BEFORE ANY L RECORD"},
        BadCase{"element_after_block", "0 1\nL 5\nD 1 110\nF 5\nW 1 2 0 0 0 0 0\nL 6\nD 1 110\n",
                Flow::data_error_exit, "LEVEE.DAT LINE 6: L RECORD AFTER THE LEVEE BLOCK"},
        BadCase{"failure_element_not_levee", "0 1\nL 5\nD 1 110\nF 4\nW 1 2 0 0 0 0 0\n", Flow::data_error_exit,
                "LEVEE.DAT LINE 4: FAILURE ELEMENT 4 IS NO LEVEE ELEMENT"},
        BadCase{"failure_element_zero", "0 1\nL 5\nD 1 110\nF 0\nW 1 2 0 0 0 0 0\n", Flow::data_error_exit,
                "LEVEE.DAT LINE 4: FAILURE ELEMENT 0 IS OUTSIDE THE GRID"},
        BadCase{"failure_direction_outside", "0 1\nL 5\nD 1 110\nF 5\nW 11 2 0 0 0 0 0\n", Flow::data_error_exit,
                "LEVEE.DAT LINE 5: DIRECTION 11 IS NOT A FLOW DIRECTION (1 TO 8)"},
        BadCase{"failure_non_numeric", "0 1\nL 5\nD 1 110\nF 5\nW 1 2 0 x 0 0 0\n", Flow::read_error_exit, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeveeChecks, LowCrestListingByTheStrictLimit) {
    ProjectDir dir;
    // ground of cell 5: 100.05, of cell 8 (north): 100.08; limit 3.0
    auto run = run_levee("0 0\nL 5\nD 1 103.05\nD 2 102.95\n", dir);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    // Low crests go to a listing of their own and do not stop the reading, which is why the flow
    // was still go_on.
    const std::string out = dir.read("LOW_LEVEE_CREST_ELEVATIONS.OUT");
    // own ground: 3.0 above is not listed on side 1, 2.9 above on side 2 is (one own row)
    const std::string own = std::string(15, ' ') + "        5" + std::string(15, ' ') + "-" + std::string(10, ' ') + "-" +
                            std::string(8, ' ') + "      102.95" + std::string(9, ' ') + "      100.05" +
                            std::string(7, ' ') + "        2.90";
    // The row is matched with all its blanks, so this also fixes the column layout. The difference
    // printed is 102.95 - 100.05 = 2.90.
    EXPECT_NE(out.find(own), std::string::npos) << out;
    // the neighbour north is 2.97 below the crest of side 1: listed
    EXPECT_NE(out.find("        5" + std::string(9, ' ') + "        8" + std::string(4, ' ') + "    1"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("THE FOLLOWING LEVEE CREST ELEVATION ARE ONLY SLIGHTLY ABOVE THE GROUND ELEVATION BY  3.0 "
                       "(FT OR M) OR LESS:"),
              std::string::npos)
        << out;
}

TEST(LeveeChecks, OppositeLeveeKeepsTheWallMetFirst) {
    ProjectDir dir;
    // Both records describe the same boundary, once as the south side of cell 8 and once as the
    // north side of cell 5. Cell 8 is read first and becomes levee 1, cell 5 becomes levee 2.
    auto run = run_levee("0 0\nL 8\nD 3 110.0\nL 5\nD 1 110.0\n", dir, 0, 0);
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& lv = run.m().levee;
    // Reading order does not decide which wall stays: the check goes through the cells in grid
    // order, so levee 2 in cell 5 keeps its side and levee 1 in cell 8 loses its own.
    EXPECT_EQ(lv.LEVEE_SIDE(2, 1), 1);  // cell 5 comes first in grid order
    EXPECT_EQ(lv.LEVEE_SIDE(1, 3), 0);
    EXPECT_NE(run.chk.find("  THE LEVEE ELEMENT:         5 FOR FLOW DIRECTION:  1 HAS AN OPPOSITE LEVEE ASSIGNED IN "
                           "ELEMENT:         8 IN DIRECTION:  3"),
              std::string::npos)
        << run.chk;
    EXPECT_EQ(run.m().input.INPUT_STATUS, INPUT_REVIEW_WARNINGS);
}

TEST(LeveeChecks, StatusByDisplayMode) {
    struct Case {
        int lgplot;
        const char* text;
        int status;
    };
    // Both strings are declared outside the loop because the cases hold only pointers into them,
    // which must stay valid until the last round.
    const std::string opposite = "0 0\nL 8\nD 3 110.0\nL 5\nD 1 110.0\n";
    const std::string repeated_and_opposite = "0 0\nL 8\nD 3 110.0\nL 5\nD 1 110.0\nL -5\n";
    // The same opposite levees give a warning status in mode 0, a data error in mode 2 and no
    // status at all in mode 1. Repeating element 5 as "L -5" raises mode 0 to fatal, while mode 2
    // stays at the data error.
    for (const Case c : {Case{0, opposite.c_str(), INPUT_REVIEW_WARNINGS}, Case{2, opposite.c_str(), INPUT_DATA_ERROR},
                         Case{1, opposite.c_str(), 0}, Case{0, repeated_and_opposite.c_str(), INPUT_FATAL},
                         Case{2, repeated_and_opposite.c_str(), INPUT_DATA_ERROR}}) {
        ProjectDir dir;
        auto run = run_levee(c.text, dir, 0, c.lgplot);
        EXPECT_EQ(run.m().input.INPUT_STATUS, c.status) << c.lgplot << " " << c.text;
    }
}

TEST(LeveeChecks, FailureElevationBelowAGroundIsRaised) {
    struct Case {
        double own, other;
        double expected;
        bool reported;
    };
    // The failure elevation read is 95. With a ground of 96 on either side of the levee it is
    // lifted to 96 + 0.1 = 96.1 and reported; with grounds of 94 and 94.5 it already lies above
    // both and stays at 95 without a message.
    for (const Case c : {Case{96.0, 94.0, 96.1, true}, Case{94.0, 96.0, 96.1, true}, Case{94.0, 94.5, 95.0, false}}) {
        ProjectDir dir;
        // The grounds are set through the hook, after the grid has been built and before LEVREAD
        // compares them with the failure elevation.
        auto run = run_levee("0 1\nL 5\nD 1 100.0\nF 5\nW 1 95.0 0 0 0 0 0\n", dir, 0, 1, [&](Model& m) {
            m.grid.CELL_ELEV(CENTRE) = c.own;
            m.grid.CELL_ELEV(NORTH_OF_CENTRE) = c.other;
        });
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        EXPECT_NEAR(run.m().levee.LEVEE_BREACH_ELEV(1, 1), c.expected, 1e-9) << c.own << " " << c.other;
        EXPECT_EQ(run.chk.find("THE LEVEE FAILURE ELEVATION WAS RESET") != std::string::npos, c.reported);
    }
}

TEST(LeveeChecks, GroundEqualToTheCrestIsReported) {
    ProjectDir dir;
    // The ground gets the single-precision 100.08 widened to double, so that it equals the crest
    // exactly. A double 100.08 would be off by a rounding difference, and the test would no longer
    // be about equality.
    auto run = run_levee("0 0\nL 5\nD 1 100.08\n", dir, 0, 1, [](Model& m) { m.grid.CELL_ELEV(NORTH_OF_CENTRE) = static_cast<double>(100.08f); });
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    // The heading speaks of a higher elevation, but a ground level with the crest is listed too,
    // as the row below with 100.08 in both columns shows.
    EXPECT_NE(run.chk.find("THE FOLLOWING GRID ELEMENTS HAVE A ELEVATION HIGHER THAN THE CONTIGUOUS LEVEE CREST"),
              std::string::npos);
    // 4X I7 7X I7 3X F10.2 4X F10.2
    const std::string row = std::string(4, ' ') + "      8" + std::string(7, ' ') + "      5" + std::string(3, ' ') +
                            "    100.08" + std::string(4, ' ') + "    100.08";
    EXPECT_NE(run.chk.find(row), std::string::npos) << run.chk;
}

TEST(LeveeFile, ReservoirDoesNotSpreadPastACrestAboveItsSurface) {
    for (const char* crest : {"100.05", "100.02"}) {
        ProjectDir dir;
        FloodplainSetup s;
        s.cols = 3;
        s.rows = 1;
        // Ground 100.01, 100.02, 100.03; a reservoir at 100.025 in cell 1 reaches cell 2
        // unless the levee on cell 1's east side stands at or above its surface.
        dir.write("INFLOW.DAT", "0 0\nR 1 100.025 0.1\n");
        dir.write("LEVEE.DAT", std::string("0 0\nL 1\nD 2 ") + crest + "\n");
        auto run = run_section(dir, s, [](Model& m) {
            m.control.LEVEE_SWITCH = 1;
            m.files.open(57, "LEVEE.DAT", records::OpenMode::existing);
            // Levees are read before the reservoir is spread, since the spreading has to know the
            // crests. The areas and widths are filled in by hand afterwards, as
            // reservoir_starting_ws needs them and no other step of this test provides them.
            if (const Flow f = levee::LEVREAD(m); f != Flow::go_on) return f;
            if (const Flow f = read_inflow_file(m); f != Flow::go_on) return f;
            m.floodplain.OVR_SURFACE_AREA.assign(3, 10000.0);
            m.floodplain.OVR_FLOW_WIDTH_DIR.assign(3, 8, 41.4);
            return reservoir_starting_ws(m);
        });
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        // Converted to std::string because == between two char pointers would compare addresses
        // and not the text.
        const bool blocked = std::string(crest) == "100.05";
        // Cell 1 holds 100.025 - 100.01 = 0.015 ft over 10000 ft2, or 150 ft3. Without a blocking
        // crest cell 2 adds 0.005 ft, or 50 ft3, for 200 in all. Cell 3 lies at 100.03, above the
        // surface, and stays dry either way.
        EXPECT_NEAR(run.m().driver.STARTING_WS_VOLUME, (blocked ? 0.015 : 0.015 + 0.005) * 10000.0, 1e-6) << crest;
    }
}

}  // namespace
}  // namespace rivula::input::test
