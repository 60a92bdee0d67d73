// "HYSTRUC.DAT": structures, their lines, culvert and conveyance records, the
// checks of the reading, the echo copy, and the structure checks against the
// channel network and the other components.
#include "bridges/bridge_fixture.h"
#include "floodplain_fixture.h"
#include "input/structure_checks.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// A 3 x 3 grid (cells row by row from the south-west corner, ground 100 + k / 100).
FloodplainSetup structures_setup(int units = 0, bool check_mode = false) {
    // The backup switch stays on in every set-up made here, because several tests compare the echo
    // copy "HYSTRUC.BAC" with the text they put in. Only the unit system and the check mode vary
    // between callers.
    FloodplainSetup s;
    s.HYDSTR_SWITCH = 1;
    s.IBACKUP = 1;
    s.units = units;
    s.check_mode = check_mode;
    return s;
}

// The text must be in the project folder before the section runs, since the reader takes its input
// from there. The hook `before` is handed on to the run for model settings that the reading
// depends on, such as ICHANNEL for channel structures. The set-up is taken by value, so a caller
// can change it freely.
SectionRun read_hystruc(ProjectDir& dir, const std::string& text, FloodplainSetup s = structures_setup(),
                        const std::function<void(Model&)>& before = {}) {
    dir.write("HYSTRUC.DAT", text);
    return run_section(dir, s, read_structure_files, before);
}

// The search resumes one character after each hit, so overlapping hits count too: "AA" occurs
// twice in "AAA". The message texts counted here do not overlap themselves, so for them the result
// is the number of messages written.
std::size_t occurrences_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// These are fragments of the messages, matched byte for byte against "ERROR.CHK", so a change of
// wording or spacing in the program must be repeated here. M11 ends with the blank that stands
// before the node number, which lets a test append the number right-aligned in nine columns.
const char* const M6 = "WARNING:  THE FIRST DATA PAIR OF A HYDRAULIC STRUCTURE RATING TABLE";
const char* const M7 = "THE HYDRAULIC STRUCTURE RATING CURVE STAGE MUST INCREASE WITH INCREASING DISCHARGE";
const char* const M8 = "WARNING:  THE RATE OF CHANGE IN THE FOLLOWING HYDRAULIC STRUCTURE RATING TABLES";
const char* const M11 = "WARNING:  THE HYDRAULIC STRUCTURE OUTFLOW NODE: ";

// "C", "R", "C" then a rating table: line numbers count the "R" line, the
// line count does not; the echo copy holds every record in its layout.
TEST(HystrucFile, RatingCurveLinesAndTableWithTheirEcho) {
    ProjectDir dir;
    auto run = read_hystruc(dir,
                            "S CULV_A 0 0 1 5 0 0 0 0\nC 2.0 10 1.5\nR 3.0 12 1.6\nC 0 5 1.0\n"
                            "S TABLE_B 0 1 4 6 0 0 0 0\nT 0 0\nT 1 5\nT 2 12\n");
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& hs = run.m().structures;
    ASSERT_EQ(hs.HYDSTR_COUNT, 2);
    // The three records C, R, C take the line numbers 1, 2 and 3, but only the two C records are
    // counted. Code that loops over the lines therefore cannot use this count as the highest line
    // number; the R record sits at index 2, between the two C records.
    EXPECT_EQ(hs.HYDSTR_NLINES(1), 2);
    // Both structures lead to 3: the first through its three numbered records, the second through
    // its three table rows.
    EXPECT_EQ(hs.HYDSTR_MAX_LINES, 3);
    EXPECT_EQ(hs.HYDSTR_REPL_FLAG(1, 1), 0);
    EXPECT_EQ(hs.HYDSTR_REPL_FLAG(1, 2), 1);
    EXPECT_EQ(hs.HYDSTR_REPL_FLAG(1, 3), 0);
    EXPECT_FLOAT_EQ(hs.HYDSTR_REPL_DEPTH(1), 3.0f);
    EXPECT_FLOAT_EQ(hs.HYDSTR_REPL_QCOEF(1, 2), 12.0f);
    EXPECT_FLOAT_EQ(hs.HYDSTR_QCOEF(1, 3), 5.0f);
    EXPECT_EQ(hs.HYDSTR_NLINES(2), 3);
    EXPECT_FLOAT_EQ(hs.HYDSTR_TABLE_Q(2, 3), 12.0f);
    EXPECT_FLOAT_EQ(hs.HYDSTR_TABLE_HALFSTEP(2), 0.5f);  // (2 - 0) / ((3 - 1) x 2)
    EXPECT_EQ(hs.HYDSTR_OF_CELL(5), 1);
    EXPECT_EQ(hs.HYDSTR_OF_CELL(6), 2);
    EXPECT_EQ(hs.HYDSTR_CELL_KIND(4), 1);
    // Only the sum is checked, so the values 1 and 0 pass in either order.
    EXPECT_EQ(hs.HYDSTR_NODE_CELL(1) + hs.HYDSTR_NODE_CELL(2), 1);
    // No "D" record names the outflow node 6, so the structure keeps this very large default and
    // is in effect not limited. Compare the 25.5 in the conveyance test below.
    EXPECT_FLOAT_EQ(hs.HYDSTR_DLINE_CAPACITY(2), 1.0E8f);
    // Names are stored padded with blanks to 30 characters, here 6 + 24, so a comparison with the
    // bare name would fail.
    EXPECT_EQ(hs.HYDSTR_NAME(1), "CULV_A" + std::string(24, ' '));
    // The whole file is compared, not fragments of it, so any change in column widths, decimals or
    // record order fails here. The input "2.0 10 1.5" comes back as 2.00, 10.000 and 1.500.
    EXPECT_EQ(dir.read("HYSTRUC.BAC"),
              " S CULV_A             0    0        1        5    0     0.00    0.00    0.00\n"
              " C     2.00  10.000   1.500\n"
              " R     3.00  12.000   1.600\n"
              " C     0.00   5.000   1.000\n"
              " S TABLE_B            0    1        4        6    0     0.00    0.00    0.00\n"
              " T     0.00     0.000\n"
              " T     1.00     5.000\n"
              " T     2.00    12.000\n");
    EXPECT_TRUE(dir.exists("HYDRAULIC STRUCTURE_RUNTIME WARNINGS.OUT"));
}

// Rating-table checks: M6 for every row when the first pair is not (0, 0),
// with INPUT_STATUS 8; M7 on equal depths; M8 at line 4 for slopes 0.83, 2, 26.6.
TEST(HystrucFile, RatingTableChecks) {
    // The three counts say how often M6, M7 and M8 must appear, and `stops` tells the one fatal
    // finding from the two warnings. Equal depths end the reading with a data error; a first pair
    // other than (0, 0) or a sudden change of slope lets it go on.
    struct Case {
        const char* rows;
        std::size_t m6, m7, m8;
        bool stops;
    };
    // In the second table the slope grows from 1 / 1.2 = 0.83 to 0.2 / 0.1 = 2, about 2.4 times,
    // without a warning. The last step, 18.8 of discharge over 0.7 of depth, is more than 13 times
    // steeper than the one before and gives the single M8.
    const Case cases[] = {
        {"T 0.5 0\nT 1 1\n", 2, 0, 0, false},
        {"T 0 0\nT 1.2 1\nT 1.3 1.2\nT 2.0 20\n", 0, 0, 1, false},
        {"T 0 0\nT 1 1\nT 1 2\n", 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        auto run = read_hystruc(dir, std::string("S TAB 0 1 1 5 0 0 0 0\n") + c.rows);
        EXPECT_EQ(occurrences_of(run.chk, M6), c.m6) << c.rows << run.chk;
        EXPECT_EQ(occurrences_of(run.chk, M7), c.m7) << c.rows;
        EXPECT_EQ(occurrences_of(run.chk, M8), c.m8) << c.rows;
        EXPECT_EQ(run.flow, c.stops ? Flow::data_error_exit : Flow::go_on) << c.rows;
        if (c.m6 > 0) {
            EXPECT_EQ(run.m().input.INPUT_STATUS, 8);
        }
        if (c.m8 > 0) {
            const std::string line = std::string(21, ' ') + "TAB" + std::string(12 + 15 + 8, ' ') + "1" +
                                      std::string(26 + 4, ' ') + "4\n";
            EXPECT_NE(run.chk.find(line), std::string::npos)
                << run.chk;
        }
    }
}

// The culvert record with six values, with five (echoed "FA", barrels 1), and
// with five as the last line of the file (no echo, barrels 1).
TEST(HystrucFile, CulvertRecordWithFiveOrSixValues) {
    struct Case {
        const char* text;
        int barrels;
        // A null pointer means that the culvert record must not appear in the echo copy at all.
        const char* echo_f;
    };
    // The second and third texts hold the same short record and differ in what follows it. With
    // another structure behind it the record is echoed as "FA"; at the end of the file it is not
    // echoed. In both cases the barrels fall back to 1.
    const Case cases[] = {
        {"S C1 0 2 1 5 0 0 50 1.5\nF 2 1 0.012 0.5 0 3\n", 3, " F     2    1   0.012   0.500    0.00      3\n"},
        {"S C1 0 2 1 5 0 0 50 1.5\nF 2 1 0.012 0.5 0\nS C2 0 2 2 6 0 0 50 1.5\nF 1 2 0.013 0.4 2.0 1\n", 1,
         " FA     2    1   0.012   0.500    0.00\n"},
        {"S C1 0 2 1 5 0 0 50 1.5\nF 2 1 0.012 0.5 0\n", 1, nullptr},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        auto run = read_hystruc(dir, c.text);
        ASSERT_EQ(run.flow, Flow::go_on) << c.text << run.chk;
        const auto& hs = run.m().structures;
        EXPECT_EQ(hs.CULVERT_BARRELS(1), c.barrels);
        EXPECT_EQ(hs.CULVERT_TYPE(1), 2);
        // The exact comparison in double precision matters: 0.012 has no exact binary form, so a
        // value that had passed through a float on the way would fail here.
        EXPECT_DOUBLE_EQ(hs.CULVERT_MANNING_N(1), 0.012);
        EXPECT_EQ(hs.HYDSTR_CULVERT_EQ(1), 1);
        // Length and diameter are the last two values of the "S" record, not part of the "F"
        // record.
        EXPECT_DOUBLE_EQ(hs.CULVERT_LENGTH(1), 50.0);
        EXPECT_DOUBLE_EQ(hs.CULVERT_DIAMETER(1), 1.5);
        const std::string bac = dir.read("HYSTRUC.BAC");
        if (c.echo_f != nullptr) {
            EXPECT_NE(bac.find(c.echo_f), std::string::npos) << bac;
        } else {
            // Searching for " F" rules out both forms of the echo, since " FA" contains it.
            EXPECT_EQ(bac.find(" F"), std::string::npos) << bac;
        }
        // This holds only for the text with two structures. It shows that the reader, finding no
        // sixth value, has not used up anything of the next structure: the second culvert still
        // gets its own "F" record.
        if (hs.HYDSTR_COUNT == 2) {
            EXPECT_EQ(hs.CULVERT_TYPE(2), 1);
        }
    }
}

// Switches derived from the "S" record.
TEST(HystrucFile, DerivedSwitches) {
    struct Case {
        int units;
        const char* s;  // IFPORCHAN ICURVTABLE in out INOUTCONT ref CLENGTH CDIAMETER
        int long_culvert, bypass, no_reverse, inoutcont;
    };
    // Each limit is tested from both sides. A culvert is long only above 500 in unit system 0 and
    // above 167 in system 1; the limit itself does not count. The bypass needs neighbouring nodes
    // and a short length together: 1.0 passes and 1.1 does not, and cells 1 and 3 fail even at
    // 1.0. A negative fifth value turns reverse flow off, and INOUTCONT then ends as 1 for -1 but
    // 0 for -2, while a positive 2 is kept.
    const Case cases[] = {
        {0, "0 2 1 5 0 0 500 1", 0, 0, 0, 0},
        {0, "0 2 1 5 0 0 500.01 1", 1, 0, 0, 0},
        {1, "0 2 1 5 0 0 167 1", 0, 0, 0, 0},
        {1, "0 2 1 5 0 0 167.01 1", 1, 0, 0, 0},
        {0, "0 2 1 2 0 0 1.0 0.05", 0, 1, 0, 0},  // cell 2 is the east neighbour of cell 1
        {0, "0 2 1 2 0 0 1.1 0.05", 0, 0, 0, 0},
        {0, "0 2 1 3 0 0 1.0 0.05", 0, 0, 0, 0},  // not a neighbour
        {0, "0 2 1 5 -1 0 50 1", 0, 0, 1, 1},
        {0, "0 2 1 5 -2 0 50 1", 0, 0, 1, 0},
        {0, "0 2 1 5 2 0 50 1", 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        // Every case uses rule 2, which needs a culvert record, so the same valid "F" line is
        // added to each. The values under test all come from the "S" record.
        auto run = read_hystruc(dir, std::string("S X ") + c.s + "\nF 2 1 0.012 0.5 0 1\n", structures_setup(c.units));
        ASSERT_EQ(run.flow, Flow::go_on) << c.s << run.chk;
        const auto& hs = run.m().structures;
        EXPECT_EQ(hs.HYDSTR_LONG_CULVERT(1), c.long_culvert) << c.s;
        EXPECT_EQ(hs.HYDSTR_BYPASS_SWITCH(1), c.bypass) << c.s;
        EXPECT_EQ(hs.HYDSTR_NO_REVERSE_FLOW(1), c.no_reverse) << c.s;
        EXPECT_EQ(hs.INOUTCONT(1), c.inoutcont) << c.s;
    }
}

// Repeated outflow nodes: M11 for the second structure only, unless a "D"
// record limits that node; then both take the limit and the second is shared.
TEST(HystrucFile, SharedOutflowNodesAndConveyanceLimits) {
    // Both structures discharge into cell 5 and are otherwise free of findings, so whatever is
    // reported comes from the shared node.
    const std::string two = "S A 0 1 1 5 0 0 0 0\nT 0 0\nT 1 5\nS B 0 1 2 5 0 0 0 0\nT 0 0\nT 1 5\n";
    {
        ProjectDir dir;
        auto run = read_hystruc(dir, two);
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        EXPECT_EQ(occurrences_of(run.chk, M11), 1u) << run.chk;
        EXPECT_NE(run.chk.find(std::string(M11) + "        5 IS REPEATED"), std::string::npos);
    }
    {
        ProjectDir dir;
        // The "D" record stands before both structures here, so the limit has to be matched to
        // them by node number and not by its place in the file.
        auto run = read_hystruc(dir, "D 5 25.5\n" + two);
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        EXPECT_EQ(occurrences_of(run.chk, "IS REPEATED"), 0u) << run.chk;
        const auto& hs = run.m().structures;
        // The count is of "D" records, not of the structures they apply to: one record serves two
        // structures.
        EXPECT_EQ(hs.HYDSTR_DLINE_COUNT, 1);
        for (int s : {1, 2}) {
            EXPECT_EQ(hs.HYDSTR_DLINE_NODE(s), 5);
            EXPECT_FLOAT_EQ(hs.HYDSTR_DLINE_CAPACITY(s), 25.5f);
        }
        // The first structure at a node stays unmarked and only the later one is marked as shared.
        // The mark thus depends on the order of the structures in the file.
        EXPECT_EQ(hs.HYDSTR_DLINE_SHARED(1), 0);
        EXPECT_EQ(hs.HYDSTR_DLINE_SHARED(2), 1);
        EXPECT_NE(dir.read("HYSTRUC.BAC").find(" D         5      25.500\n"), std::string::npos);
    }
}

// A "D" record or a stray record between structures or inside a table shifts
// nothing: every structure keeps its own records.
TEST(HystrucFile, StrayRecordsShiftNothing) {
    ProjectDir dir;
    // The "D" record splits the table of A in two, and the "Q" record stands between that table
    // and the next structure. If either counted as a table row, or ended the table, A would not
    // have two rows with discharge 5 in the second.
    auto run = read_hystruc(dir,
                            "S A 0 1 1 5 0 0 0 0\nT 0 0\nD 5 10\nT 1 5\nQ 1 2 3\nS B 0 0 2 6 0 0 0 0\nC 0 3 1\n"
                            "D 6 20\nS C 0 1 3 9 0 0 0 0\nT 0 0\nT 2 8\n");
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& hs = run.m().structures;
    // This check stops the test at once, because the lines below index structure 3, which must
    // exist.
    ASSERT_EQ(hs.HYDSTR_COUNT, 3);
    EXPECT_EQ(hs.HYDSTR_NLINES(1), 2);
    EXPECT_FLOAT_EQ(hs.HYDSTR_TABLE_Q(1, 2), 5.0f);
    EXPECT_EQ(hs.HYDSTR_NLINES(2), 1);
    EXPECT_FLOAT_EQ(hs.HYDSTR_QCOEF(2, 1), 3.0f);
    EXPECT_EQ(hs.HYDSTR_INFLOW_NODE(3), 3);
    EXPECT_EQ(hs.HYDSTR_NLINES(3), 2);
    EXPECT_FLOAT_EQ(hs.HYDSTR_TABLE_Q(3, 2), 8.0f);
    EXPECT_NE(run.chk.find("HYSTRUC.DAT LINE 5: STRUCTURE 1 (A): RECORD \"Q\" IS NOT EXPECTED"), std::string::npos)
        << run.chk;
}

// A name of 31 characters ends the program; in the check mode the reading
// goes on with the name cut to 30 characters.
TEST(HystrucFile, NameLongerThanThirtyCharacters) {
    const std::string name(31, 'N');
    const std::string text = "S " + name + " 0 1 1 5 0 0 0 0\nT 0 0\nT 1 5\n";
    {
        ProjectDir dir;
        auto run = read_hystruc(dir, text);
        EXPECT_EQ(run.flow, Flow::end_of_program);
        // The name in the message is already cut to 30 characters. The "=" before it and the blank
        // after it pin the length, so a message with all 31 characters would not match.
        EXPECT_NE(run.chk.find("*** STOP *** HYDRAULIC STRUCTURE =" + std::string(30, 'N') + " HAS A NAME LENGTH"),
                  std::string::npos)
            << run.chk;
    }
    {
        ProjectDir dir;
        auto run = read_hystruc(dir, text, structures_setup(0, true));
        EXPECT_EQ(run.flow, Flow::go_on);
        EXPECT_EQ(run.m().structures.HYDSTR_NAME(1), std::string(30, 'N'));
        // Two table rows show that the values behind the overlong name were still read from the
        // right columns.
        EXPECT_EQ(run.m().structures.HYDSTR_NLINES(1), 2);
    }
    // This is the other side of the limit: exactly 30 characters must pass without the check mode.
    ProjectDir dir;  // 30 characters are fine
    EXPECT_EQ(read_hystruc(dir, "S " + std::string(30, 'N') + " 0 1 1 5 0 0 0 0\nT 0 0\nT 1 5\n").flow, Flow::go_on);
}

// In the check mode a data error writes its debug record (code "2000",
// element the structure) and the reading goes on; M8 repeats its header.
TEST(HystrucFile, CheckModeLogsAndGoesOn) {
    ProjectDir dir;
    // Structure A has equal depths in its second and third rows, which would end a normal run.
    // Structure B follows it to prove that the reading went on. Its slopes run 0.83, 2, then above
    // 26, and the last step of 180 over 0.1 gives 1800, so two rows draw the warning.
    auto run = read_hystruc(dir,
                            "S A 0 1 1 5 0 0 0 0\nT 0 0\nT 1 1\nT 1 2\n"
                            "S B 0 1 2 6 0 0 0 0\nT 0 0\nT 1.2 1\nT 1.3 1.2\nT 2.0 20\nT 2.1 200\n",
                            structures_setup(0, true));
    EXPECT_EQ(run.flow, Flow::go_on) << run.chk;
    // In check mode the error goes to the debug log and leaves the flag at 0, so the flag cannot
    // be used to tell whether errors were found.
    EXPECT_EQ(run.m().input.check.DATA_ERROR_FLAG, 0);
    EXPECT_EQ(occurrences_of(run.chk, M7), 1u);
    EXPECT_EQ(occurrences_of(run.chk, M8), 2u) << run.chk;  // lines 4 and 5, each under its header
    const std::string log = dir.read("DEBUG_TEST.OUT");
    // The first field is the structure number, here 1 for A, not the number of a grid element.
    EXPECT_NE(log.find("        1,  2000,"), std::string::npos) << log;
    EXPECT_NE(log.find("Hydraulic structure rating curve stage must increase with increasing discharge"),
              std::string::npos);
    EXPECT_EQ(run.m().structures.HYDSTR_NLINES(2), 5);
}

// Records of one rule after a structure of another (M3), channel structures
// without channels (M2), a culvert without length (M9), a long culvert
// without area terms (M4), a bridge without its section file, nodes out of range.
TEST(HystrucFile, DataErrorsOfTheStructureRecords) {
    struct Case {
        const char* text;
        const char* message;
        Flow flow;
    };
    // Each text breaks one rule and is otherwise kept short. The long culvert has length 600,
    // above the limit of 500, and zeros for both area terms. Node 50 lies outside because the grid
    // has only nine cells. The box culvert fails on its fifth value, a width of 0. A file of "D"
    // records alone and an empty file end with the same message.
    const Case cases[] = {
        {"S A 0 0 1 5 0 0 0 0\nT 0 0\n", "DOES NOT MATCH THE ASSIGNED DATA THAT FOLLOWED FOR GRID ELEMENT:          1",
         Flow::status_1_end},
        {"S A 1 1 1 5 0 0 0 0\nT 0 0\nT 1 1\n", "AND THERE IS NO CHANNEL COMPONENT (ICHANNEL = 0 IN CONT.DAT).",
         Flow::status_1_end},
        {"S A 0 2 1 5 0 0 0 1\nF 2 1 0.012 0.5 0 1\n",
         "THE CULVERT LENGTH MUST ASSIGNED IN THE S-LINE OF THE HYSTRUC.DAT IF THE GENERALIZED CULVERT EQUATIONS ARE "
         "BEING USED, Culvert No =         1",
         Flow::data_error_exit},
        {"S A 0 0 1 5 0 0 600 2\nC 0 3 1.5 0 0\n", "MUST BE ASSIGNED A CULVERT AREA COEFFICIENT AND EXPONENT",
         Flow::data_error_exit},
        {"S A 0 3 1 5 0 0 0 0\nB 1 0 0 0 0 0 0 0 0\nB 10 5 0.03 10 101 103 10 1 1 1 3 0 0 100 100\n",
         "\"BRIDGE_XSEC.DAT\" IS MISSING FROM THE PROJECT FOLDER", Flow::status_1_end},
        {"S A 0 1 1 50 0 0 0 0\nT 0 0\nT 1 1\n", "HYSTRUC.DAT LINE 1: STRUCTURE 1 (A): OUTFLOW NODE 50 IS OUTSIDE",
         Flow::data_error_exit},
        {"S A 0 1 4 4 0 0 0 0\nT 0 0\nT 1 1\n", "THE INFLOW NODE 4 IS ALSO ITS OUTFLOW NODE", Flow::data_error_exit},
        {"S A 0 2 1 5 0 0 50 1\nF 2 4 0.012 0.5 0 1\n", "HYSTRUC.DAT LINE 2: STRUCTURE 1 (A): ENTRANCE TYPE 4",
         Flow::data_error_exit},
        {"S A 0 2 1 5 0 0 50 1\nF 1 1 0.012 0.5 0 1\n", "BOX WIDTH 0 MUST BE ABOVE 0", Flow::data_error_exit},
        {"S A 0 7 1 5 0 0 50 1\n", "ICURVTABLE 7 IS NOT A DISCHARGE RULE", Flow::data_error_exit},
        {"D 5 10\nD 6 10\n", "HYSTRUC.DAT: THE FILE HOLDS NO STRUCTURE (NO S RECORD)", Flow::data_error_exit},
        {"", "HYSTRUC.DAT: THE FILE HOLDS NO STRUCTURE (NO S RECORD)", Flow::data_error_exit},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        auto run = read_hystruc(dir, c.text);
        EXPECT_NE(run.chk.find(c.message), std::string::npos) << c.text << "\n" << run.chk;
        // Some checks stop the reading themselves, others only raise the error flag and let it
        // return go_on. Both count as a data error here, so a case does not depend on which way
        // its check reports.
        Flow flow = run.flow;
        if (flow == Flow::go_on && run.m().input.check.DATA_ERROR_FLAG == 1) flow = Flow::data_error_exit;
        EXPECT_EQ(flow, c.flow) << c.text;
    }
}

// Every line of a small project cut short, every value replaced by "x" or by
// 1e9: the reading ends with a message in "ERROR.CHK" naming the file (a read
// error names the line and the value too) or goes on; never a crash or hang.
TEST(HystrucFile, DamagedFilesAreReportedNeverCrash) {
    // These lines cover the C, R, T, F and D records, with one structure for each of the rules 0,
    // 1 and 2. The first culvert is 600 long and therefore needs the two area terms on its curve
    // records.
    const std::vector<std::string> lines = {
        "S CULV_A 0 0 1 5 -1 100.5 600 2", "C 2.0 10 1.5 2 1", "R 3.0 12 1.6 2.5 1.1", "C 0 5 1.0 1 1",
        "S TAB 0 1 2 6 1 0 0 0",            "T 0 0",            "T 1 5",                "T 2 12",
        "S PIPE 0 2 3 6 0 0 50 1.2",        "F 2 1 0.012 0.5 0 2", "D 6 30"};
    auto join = [](const std::vector<std::string>& l) {
        std::string t;
        for (const auto& s : l) t += s + "\n";
        return t;
    };
    {
        // The undamaged project must pass first. Otherwise a stop in one of the variants below
        // could come from the project itself and not from the damage.
        ProjectDir dir;
        auto run = read_hystruc(dir, join(lines));
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    }
    // The eleven lines give 11 cut files, and their 56 values, each replaced in two ways, give 112
    // more: 123 runs in all.
    std::vector<std::pair<std::string, bool>> variants;  // text, certainly an error
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The file ends after line k, and that line also loses its last value. Such a file is not
        // marked as a certain error, because some remain valid: "F 2 1 0.012 0.5 0" is the
        // accepted form with five values.
        auto cut = lines;
        cut.resize(k + 1);
        cut.back() = cut.back().substr(0, cut.back().rfind(' '));
        variants.emplace_back(join(cut), false);
        std::vector<std::string> fields;
        // The line is split at single blanks. At the last field `b` is set to the line length, so
        // the next start lies beyond the end and the loop stops.
        for (std::size_t a = 0, b; a < lines[k].size(); a = b + 1) {
            b = lines[k].find(' ', a);
            if (b == std::string::npos) b = lines[k].size();
            fields.push_back(lines[k].substr(a, b - a));
        }
        // Field 0, the record letter, is never replaced; only the values behind it are.
        for (std::size_t f = 1; f < fields.size(); ++f) {
            for (const char* value : {"x", "1e9"}) {
                auto changed = lines;
                std::string line = fields[0];
                for (std::size_t g = 1; g < fields.size(); ++g) line += " " + (g == f ? std::string(value) : fields[g]);
                changed[k] = line;
                const bool numeric_field = !(k == 0 || k == 4 || k == 8) || f != 1;  // the name takes any text
                variants.emplace_back(join(changed), std::string(value) == "x" && numeric_field);
            }
        }
    }
    for (const auto& [text, error] : variants) {
        ProjectDir dir;
        auto run = read_hystruc(dir, text);
        // A stop can show in the returned flow or only in the error flag, so both are looked at,
        // as in the test of the data errors above.
        const bool stopped = run.flow != Flow::go_on || run.m().input.check.DATA_ERROR_FLAG == 1;
        if (error) {
            EXPECT_TRUE(stopped) << text;
            EXPECT_NE(run.chk.find("READ ERROR IN HYSTRUC.DAT AT LINE"), std::string::npos) << text << run.chk;
            EXPECT_NE(run.chk.find("\"x\" CANNOT BE READ"), std::string::npos) << text << run.chk;
        }
        if (stopped) {
            EXPECT_NE(run.chk.find("HYSTRUC.DAT"), std::string::npos) << text << run.chk;
        }
        EXPECT_EQ(dir.read("HYSTRUC.DAT"), text);  // no input file rewritten
    }
}

// ---------------------------------------------------------------- checks against the channel network

struct ChannelCase {
    const char* what;
    int kind;                 // IFPORCHAN
    float bed_in, bed_out;    // channel beds of the nodes' elements (0: no element)
    float ref;
    // An empty list means that none of the five messages may appear.
    std::vector<std::string> messages;
};

// Structures between cells 1 (ground 100.01) and 5 (ground 100.05).
TEST(StructureChecks, AgainstTheChannel) {
    const std::string S1 = "HAS AN ADVERSE BED SLOPE";
    const std::string S2 = "LOWER THAN THE INFLOW NODE BED ELEVATION.";
    const std::string S3 = "LOWER THAN THE OUTFLOW NODE BED ELEVATION.";
    // Unlike the others, this text includes the line end, so nothing may follow the words "CHANNEL
    // ELEMENT" on that line.
    const std::string S4 = "THE HYDRAULIC STRUCTURE CHANNEL INFLOW ELEMENT:         1 MUST BE A CHANNEL ELEMENT\n";
    const std::string S5 = "THE HYDRAULIC STRUCTURE CHANNEL OUTFLOW ELEMENT:         5 MUST BE A CHANNEL ELEMENT";
    // Which elevation is compared depends on the kind: for kind 2 the ground of cell 1 (100.01)
    // against the bed 101, for kind 3 the bed 99 against the ground of cell 5 (100.05). Equal beds
    // give no warning. Without an inflow element only S4 appears, although the reference of 80
    // lies below the outflow bed of 89: the other comparisons are not made for that structure.
    const ChannelCase cases[] = {
        {"equal channel beds", 1, 90.0f, 90.0f, 0.0f, {}},
        {"adverse channel beds", 1, 90.0f, 91.0f, 0.0f, {S1}},
        {"reference below both beds", 1, 90.0f, 89.0f, 80.0f, {S2, S3}},
        {"reference of 0.01 is no reference", 1, 90.0f, 89.0f, 0.01f, {}},
        {"no inflow element", 1, 0.0f, 89.0f, 80.0f, {S4}},
        {"no outflow element", 2, 0.0f, 0.0f, 0.0f, {S5}},
        {"floodplain to channel, bed above ground", 2, 0.0f, 101.0f, 0.0f, {S1}},
        {"channel to floodplain, ground above bed", 3, 99.0f, 0.0f, 0.0f, {S1}},
    };
    for (const ChannelCase& c : cases) {
        ProjectDir dir;
        // The channel component must be on before the reading, which otherwise rejects a channel
        // structure. The rating table is the same in all cases and has no findings of its own.
        auto run = read_hystruc(dir,
                                "S A " + std::to_string(c.kind) + " 1 1 5 0 " + std::to_string(c.ref) +
                                    " 0 0\nT 0 0\nT 1 1\n",
                                structures_setup(), [](Model& m) { m.control.ICHANNEL = 1; });
        ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
        Model& m = run.m();
        auto& ch = m.channel;
        // The channel arrays are filled by hand with just what the checks need. Cell entries of 0
        // mean that the cell has no channel element; element 1 serves the inflow cell and element
        // 2 the outflow cell.
        ch.CHAN_ELEMENT_OF_CELL.assign(9, 0);
        ch.CHAN_BED_ELEV.assign(2, 0.0f);
        ch.CHAN_ELEMENT_COUNT = 2;
        // The comma joins both assignments into one statement, so the `if` guards the two
        // together. Splitting them at the comma without braces would set the bed in every case.
        if (c.bed_in != 0.0f) ch.CHAN_ELEMENT_OF_CELL(1) = 1, ch.CHAN_BED_ELEV(1) = c.bed_in;
        if (c.bed_out != 0.0f) ch.CHAN_ELEMENT_OF_CELL(5) = 2, ch.CHAN_BED_ELEV(2) = c.bed_out;
        ASSERT_TRUE(m.input.check.open(dir.path()).ok());
        m.input.check.set_echo(nullptr);
        // The call returns go_on even when a channel element is lacking; that error shows only in
        // the flag checked further down.
        EXPECT_EQ(check_structures_against_channel(m), Flow::go_on);
        m.input.check.close();
        const std::string chk = dir.read("ERROR.CHK");
        // Only the text from the "HYSTRUC.DAT" marker on is searched. If there is no marker, the
        // failed search plus 1 wraps round to 0 and the whole text is searched, which suits the
        // cases without messages.
        const std::string after = chk.substr(chk.find(marker_line("HYSTRUC.DAT")) + 1);
        std::size_t found = 0;
        for (const std::string& msg : {S1, S2, S3, S4, S5}) found += after.find(msg) != std::string::npos ? 1 : 0;
        // The number of different messages found, together with the search for each expected one
        // below, proves that exactly the expected set was written and nothing else of S1 to S5.
        EXPECT_EQ(found, c.messages.size()) << c.what << "\n" << chk;
        for (const std::string& msg : c.messages) EXPECT_NE(after.find(msg), std::string::npos) << c.what << chk;
        // Only a lacking channel element is a data error. Adverse slopes and low references are
        // warnings and leave the flag at 0.
        const bool error = c.messages.size() == 1 && (c.messages[0] == S4 || c.messages[0] == S5);
        EXPECT_EQ(m.input.check.DATA_ERROR_FLAG, error ? 1 : 0) << c.what;
        if (error) {
            EXPECT_NE(chk.find("CHANNEL ELEMENT\n\n\n"), std::string::npos) << chk;  // two empty lines follow
        }
    }
}

// ---------------------------------------------------------------- conflict checks

// A row of the structure lists: ( 4X A15 2X I5 4X I9 5X I9 ).
std::string list_row(std::string name, int s, int in, int out) {
    // Numbers are padded on the left, and each must fit its width, because the subtraction is
    // unsigned. The name is padded or cut to 15 characters, so a full row has 53 characters before
    // the line end.
    auto right = [](const std::string& v, std::size_t w) { return std::string(w - v.size(), ' ') + v; };
    name.resize(15, ' ');
    return "    " + name + "  " + right(std::to_string(s), 5) + "    " + right(std::to_string(in), 9) + "     " +
           right(std::to_string(out), 9) + "\n";
}

// The results are copied out because the project folder and the model are local to conflicts() and
// are gone when it returns.
struct ConflictRun {
    std::string chk;
    int status = 0;
};

// Here `before` runs after the reading and just ahead of the checks, unlike the hook of
// read_hystruc(). It can therefore change what the reading has left in the model, such as ground
// elevations. The channel component is always on, so channel structures can be read as well.
ConflictRun conflicts(const std::string& text, const std::function<void(Model&)>& before = {}) {
    ProjectDir dir;
    auto run = read_hystruc(dir, text, structures_setup(), [](Model& m) { m.control.ICHANNEL = 1; });
    // The function returns a value, so it can use only the EXPECT form; the ASSERT macros need a
    // function that returns void.
    EXPECT_EQ(run.flow, Flow::go_on) << run.chk;
    Model& m = run.m();
    if (before) before(m);
    EXPECT_TRUE(m.input.check.open(dir.path()).ok());
    m.input.check.set_echo(nullptr);
    // Clearing the status after the reading makes the returned value the work of the conflict
    // checks alone.
    m.input.INPUT_STATUS = 0;
    EXPECT_EQ(structure_conflict_checks(m), Flow::go_on);
    m.input.check.write_closing();  // the next line written replaces what was stepped back over
    m.input.check.close();
    return {dir.read("ERROR.CHK"), m.input.INPUT_STATUS};
}

// Three small files are checked in turn: an uphill structure, one between equal grounds, and one
// with a reference elevation that lies between the grounds of its two nodes.
TEST(StructureConflicts, FloodplainStructureRows) {
    // Cell 5 (100.05) is above cell 1 (100.01): adverse slope.
    auto r = conflicts("S UPHILL 0 1 1 5 0 0 0 0\nT 0 0\nT 1 1\n");
    EXPECT_NE(r.chk.find("WARNING:  THE HYDRAULIC STRUCTURE: UPHILL          NO.         1 INLET ELEMENT:         1 "
                         "OUTLET ELEMENT:         5 HAS AN ADVERSE BED SLOPE."),
              std::string::npos)
        << r.chk;
    EXPECT_EQ(r.status, 26);
    // Contiguous nodes (cell 5 is the north-east neighbour of 1) are listed under one heading.
    EXPECT_NE(r.chk.find(list_row("UPHILL", 1, 1, 5)), std::string::npos) << r.chk;
    EXPECT_EQ(occurrences_of(r.chk, "HAVE CONTIGUOUS INLET AND OUTLET ELEMENTS"), 1u);

    // Equal grounds still warn; a reference of 0.01 skips both reference checks.
    r = conflicts("S EVEN 0 1 5 9 0 0.01 0 0\nT 0 0\nT 1 1\n",
                  [](Model& m) { m.grid.CELL_ELEV(9) = m.grid.CELL_ELEV(5); });
    // Between floodplain cells, equal elevations already count as an adverse slope, whereas equal
    // channel beds in the channel test above give no warning. The two comparisons must not be
    // merged into one.
    EXPECT_NE(r.chk.find("HAS AN ADVERSE BED SLOPE"), std::string::npos);
    EXPECT_EQ(r.chk.find("REFERENCE ELEVATION"), std::string::npos);

    r = conflicts("S REF 0 1 9 1 0 100.03 0 0\nT 0 0\nT 1 1\n");  // 100.09 and 100.01 around 100.03
    EXPECT_NE(r.chk.find("LOWER THAN THE INFLOW NODE BED ELEVATION."), std::string::npos) << r.chk;
    // The reference is compared with each node separately: 100.03 is below the inflow ground of
    // 100.09 but above the outflow ground of 100.01, so only the inflow message may appear.
    EXPECT_EQ(r.chk.find("LOWER THAN THE OUTFLOW NODE BED ELEVATION."), std::string::npos);
}

// The outflow node of the structure, cell 1, is also made the only outflow node of the grid. Cells
// 5 and 1 are neighbours, so the lack of a CONTIGUOUS heading shows that a channel structure is
// left out of that list. The expected text has no blank between the element number and "CAN".
TEST(StructureConflicts, ChannelStructureGetsOnlyTheOutflowNodeRows) {
    auto r = conflicts("S CH 1 1 5 1 0 200 0 0\nT 0 0\nT 1 1\n", [](Model& m) {
        m.outflow.OUTFLOW_NODE_COUNT = 1;
        m.floodplain.OVR_OUTFLOW_NODE(1) = 1;
    });
    EXPECT_NE(r.chk.find("THE HYDRAULIC STRUCTURE OUTFLOW ELEMENT: CH              NO.         1 GRID ELEMENT:         "
                         "1CAN NOT BE AN GRID SYSTEM OUTFLOW ELEMENT"),
              std::string::npos)
        << r.chk;
    EXPECT_EQ(r.chk.find("ADVERSE"), std::string::npos);
    EXPECT_EQ(r.chk.find("CONTIGUOUS"), std::string::npos);
    EXPECT_EQ(r.status, 26);
}

// Both structures run downhill between cells that do not touch, so slope and contiguity add no
// rows. Only cell 8 has a levee, while cells 8 and 9 both have a reduced free area. The row of
// DOWN can thus come only from the area reduction list, and each heading must appear once, however
// many rows stand under it.
TEST(StructureConflicts, LeveeAndAreaReductionLists) {
    auto r = conflicts("S DOWN 0 1 9 1 0 0 0 0\nT 0 0\nT 1 1\nS DOWN2 0 1 8 2 0 0 0 0\nT 0 0\nT 1 1\n", [](Model& m) {
        m.control.LEVEE_SWITCH = 1;
        m.levee.LEVEE_OF_CELL.assign(9, 0);
        m.levee.LEVEE_OF_CELL(8) = 7;
        m.control.ARF_SWITCH = 1;
        m.floodplain.OVR_FREE_AREA_FRACTION(9) = 0.5;
        m.floodplain.OVR_FREE_AREA_FRACTION(8) = 0.4;
    });
    EXPECT_EQ(occurrences_of(r.chk, "HAVE LEVEES IN EITHER THE INLET OR OUTLET ELEMENTS"), 1u);
    EXPECT_EQ(occurrences_of(r.chk, "HAVE ARF VALUES IN EITHER THE INLET OR OUTLET ELEMENTS"), 1u);
    EXPECT_NE(r.chk.find(list_row("DOWN2", 2, 8, 2)), std::string::npos) << r.chk;
    EXPECT_NE(r.chk.find(list_row("DOWN", 1, 9, 1)), std::string::npos) << r.chk;
}

// Structures without findings leave no "HYSTRUC.DAT" marker.
TEST(StructureConflicts, NoFindingLeavesNoMarker) {
    // From cell 9 down to cell 1, with no reference, levee or area reduction, none of the checks
    // applies, and the status stays at the 0 set before them.
    auto r = conflicts("S DOWN 0 1 9 1 0 0 0 0\nT 0 0\nT 1 1\n");
    EXPECT_EQ(r.chk.find("HYSTRUC.DAT"), std::string::npos) << r.chk;
    EXPECT_EQ(r.status, 0);
}


// A bridge between two rating-curve structures: the bridge set-up reads its
// two "B" records, and the structure pass goes on with the next structure's
// records as if the bridge were not there.
TEST(HystrucFile, BridgeRecordsAreReadByTheBridgeSetUpAndTheNextStructureKeepsItsLines) {
    ProjectDir dir;
    // Both bridge files must exist before the reading; without the section file a bridge structure
    // ends the run, as the test of the data errors shows.
    dir.write("BRIDGE_XSEC.DAT", structures::test::rectangle_xsec(1));
    dir.write("BRIDGE_COEFF_DATA.DAT", structures::test::coefficient_file());
    // The bridge stands in the middle on purpose. If its "B" records were taken as lines of a
    // neighbour, or moved the reading position, the line counts or coefficients of the first or
    // third structure would change.
    auto run = read_hystruc(dir, "S CULV_A 0 0 2 6 0 0 0 0\nC 2.0 10 1.5\nC 0 5 1.0\n"
                                 "S BRIDGE 0 3 1 5 0 0 0 0\n" + structures::test::BridgeLines{}.text() +
                                 "S CULV_C 0 0 3 4 0 0 0 0\nC 0 7 1.2\n");
    ASSERT_EQ(run.flow, Flow::go_on) << run.chk;
    const auto& hs = run.m().structures;
    ASSERT_EQ(hs.HYDSTR_COUNT, 3);
    // This counts "B" records, not bridges: the single bridge of the file brings it to 2, while
    // the structure's own bridge number below is 1.
    EXPECT_EQ(run.m().bridge.NBRIDGES, 2);  // two "B" records
    EXPECT_EQ(hs.HYDSTR_BRIDGE_NO(1), 0);
    EXPECT_EQ(hs.HYDSTR_BRIDGE_NO(2), 1);
    EXPECT_EQ(hs.HYDSTR_BRIDGE_NO(3), 0);
    EXPECT_EQ(hs.HYDSTR_NLINES(1), 2);
    EXPECT_EQ(hs.HYDSTR_NLINES(3), 1);
    EXPECT_FLOAT_EQ(hs.HYDSTR_QCOEF(3, 1), 7.0f);
    EXPECT_DOUBLE_EQ(run.m().bridge.BRIDGE_LOW_CHORD_ELEV(1), 108.0);
    // The structure pass must step over the "B" records silently and not report them as stray, as
    // it does with the "Q" record in the test above.
    EXPECT_EQ(run.chk.find("IS NOT EXPECTED"), std::string::npos) << run.chk;
}

}  // namespace
}  // namespace rivula::input::test
