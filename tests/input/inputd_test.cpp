// The reader frame: a clean project, the severities of the checks, the check
// mode, missing component files and a project prepared on Windows.
#include "reader_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Both note lines are compared with a whole-line or substring match, so their leading blanks and
// the trailing stars are part of the expected text. NOTE_1 shows whether the note is there at all,
// while NOTE_2 must be the very last line of "ERROR.CHK".
const std::string NOTE_1 = "     *** PLEASE NOTE THAT THE DATA ERROR MAY OCCUR";
const std::string NOTE_2 = "     PRIOR TO THE ERROR LOCATION IDENTIFIED ABOVE. ***";

// The name field is fixed at 30 characters: "CONT.DAT" has 8, so 22 blanks follow it before the
// closing stars. A longer name would be cut by the same resize. Tests compare this text with
// complete lines, so a change of the width breaks them all.
std::string marker(std::string_view name) {
    std::string padded(name);
    padded.resize(30, ' ');
    return "  *** THERE ARE POTENTIAL DATA ERROR(S) IN FILE " + padded + " ***";
}

TEST(InputFrame, CleanProjectLeavesOnlyTheClosingLine) {
    ProjectDir dir;
    dir.write("CONT.DAT", CLEAN_CONT);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    EXPECT_FALSE(r.end);
    // Status 0 comes out although no "TOPO.DAT" exists, because read_project does not ask for the
    // grid. The same two files given to read_whole_project end with status 1, as
    // ProjectWithoutGridReadsBothFilesAndStops shows.
    EXPECT_EQ(r.m().input.INPUT_STATUS, 0);
    // Header (its last empty line stepped back by the first marker), the empty
    // lines the stepped-back markers left, and the closing line.
    EXPECT_EQ(dir.read("ERROR.CHK"),
              "  *** THIS FILE CONTAINS DATA ERROR MESSAGES TO HELP YOU DEBUG YOUR DATA FILES\n"
              "\n"
              "  CHECK THE BACKUP FILES (*.BAC) TO BE SURE THAT THE DATA IS READ CORRECTLY\n"
              "\n"
              "     THE FOLLOWING POTENTIAL ERRORS WERE ENCOUNTERED... ***\n"
              "\n"
              "\n"
              "\n"
              "\n"
              "  NO DATA INPUT ERRORS WERE ENCOUNTERED, BUT REVIEW ANY WARNING MESSAGES LISTED ABOVE\n");
    // Both inputs are replaced on disk by the program's own layout even when nothing is wrong with
    // them, yet no .BAC copy appears, whatever the header of "ERROR.CHK" says about backup files.
    EXPECT_EQ(dir.read("CONT.DAT"), CLEAN_CONT_REWRITTEN);
    EXPECT_EQ(dir.read("TOLER.DAT"), CLEAN_TOLER_REWRITTEN);
    EXPECT_FALSE(dir.exists("CONT.BAC"));
    EXPECT_FALSE(dir.exists("TOLER.BAC"));
    EXPECT_DOUBLE_EQ(r.m().clock.SIMUL, 24.0);
    EXPECT_DOUBLE_EQ(r.m().control.TOL, 0.1);
}

// ---------------------------------------------------------------- severities

struct SeverityCase {
    // Also serves as the name of the generated test, after its blanks have been replaced, so it
    // has to stay unique within the table.
    const char* name;
    const char* cont;
    const char* toler;
    bool program_ends;          // an end of program instead of a return
    const char* message;        // text expected in "ERROR.CHK"
    bool note;                  // the data-error exit's note follows
    // Where it stands depends on the note: sixth line from the end when the note follows, last
    // line when it does not. An empty string skips the position check.
    const char* final_marker;   // the marker repeated at the exit ("" none)
    // Judged by comparing "TOLER.DAT" after the run with the text written before it, so a case may
    // set this to true only if its tolerance text differs from the rewritten layout.
    bool toler_rewritten;       // the reading got past the tolerance file
};

class SeverityTable : public ::testing::TestWithParam<SeverityCase> {};

// Each row is run through the complete reading of both files. What separates the severities is the
// combination of four outcomes: a return or an end of program, the note, the last marker, and
// whether the tolerance file was reached.
TEST_P(SeverityTable, ActsAsItsSeveritySays) {
    const auto& c = GetParam();
    ProjectDir dir;
    dir.write("CONT.DAT", c.cont);
    dir.write("TOLER.DAT", c.toler);
    auto r = read_project(dir);
    EXPECT_EQ(r.end.has_value(), c.program_ends) << c.name;
    if (r.end) {
        EXPECT_EQ(r.end->status, EXIT_DATA_ERRORS) << c.name;
    }
    // An end of program leaves the same status 1 as the errors that return, so the status alone
    // cannot tell the severities apart; r.end is needed for that.
    EXPECT_EQ(r.m().input.INPUT_STATUS, 1) << c.name;
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(contains(chk, c.message)) << c.name << "\n" << chk;
    EXPECT_EQ(contains(chk, NOTE_1), c.note) << c.name;
    const auto lines = lines_of(chk);
    if (c.note) {
        // Has to be an ASSERT: with fewer than six lines the unsigned subtraction below would wrap
        // round and index far outside the vector.
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[lines.size() - 1], NOTE_2);
        EXPECT_EQ(lines[lines.size() - 6], marker(c.final_marker)) << c.name;
    } else if (*c.final_marker != '\0') {
        // Without the note nothing may follow the repeated marker. In the mud case that marker
        // names "TOLER.DAT", although the message itself is about "CONT.DAT", since the tolerance
        // file was the one in hand.
        EXPECT_EQ(lines.back(), marker(c.final_marker)) << c.name;
    }
    EXPECT_FALSE(contains(chk, "NO DATA INPUT ERRORS")) << c.name;
    EXPECT_EQ(dir.read("TOLER.DAT") != c.toler, c.toler_rewritten) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, SeverityTable,
    ::testing::Values(
        // stop after the checks: the test point at the end of the control file stops
        SeverityCase{"xconc", "24 0.5 0 0 0\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 1.1 0 0 0\n0 0\n0 0\n", CLEAN_TOLER,
                     false, "  VARIABLE XCONC EXCEEDS 1.", true, "CONT.DAT", false},
        // stop now
        SeverityCase{"noprtfp", "24 0.5 0 0 0\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n4 0\n0 0\n", CLEAN_TOLER,
                     false, "  VARIABLE NOPRTFP IS A SWITCH, USE ONLY 0, 1, 2 OR 3", true, "CONT.DAT", false},
        // stop after the checks in the tolerance file: acted on at the test before the street file
        SeverityCase{"tol 0", CLEAN_CONT, "0 0.25\nC 0.6\n", false, "  VARIABLE TOL HAS AN INAPPROPRIATE VALUE", true,
                     "TOLER.DAT", true},
        // end of program
        SeverityCase{"imodflow without infil", "24 0.5 0 0 0\n0 0 0 0 0\n0 0 0 0 0 1 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n",
                     CLEAN_TOLER, true,
                     "  IF THE MODFLOW SWITCH = 1, INFIL SWITCH HAS TO BE ON (CONT.DAT) AND ENTER INFILTRATION PARAMETERS",
                     false, "", false},
        // stop at once: the marker of the file in hand (still TOLER.DAT) again, no note
        SeverityCase{"mud with ised", "24 0.5 0 0 0\n0 0 0 0 0\n0 0 0 1 1 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n",
                     CLEAN_TOLER, false,
                     "  ERROR IN THE CONT.DAT FILE, MUDFLOW (MUD=1)AND CONVENTIONAL SEDIMENT TRANSPORT (ISED=1) CANNOT "
                     "BE MODELED IN THE SAME SIMULATION",
                     false, "TOLER.DAT", true}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "tol 0"
        // has to become "tol_0" or the suite fails when it is registered.
        std::string n = info.param.name;
        for (char& ch : n) if (ch == ' ') ch = '_';
        return n;
    });

TEST(InputFrame, EndOfProgramLeavesTheControlFileAsItWas) {
    ProjectDir dir;
    // The sixth value of the third record is the MODFLOW switch; it is on here while infiltration
    // is off, the same input as the end-of-program row of the severity table.
    const char* cont = "24 0.5 0 0 0\n0 0 0 0 0\n0 0 0 0 0 1 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n";
    dir.write("CONT.DAT", cont);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    ASSERT_TRUE(r.end);
    EXPECT_NE(r.end->status, 0);
    EXPECT_TRUE(contains(r.end->message, "MODFLOW"));
    // The comparison is with the raw text, not with the rewritten layout: the program ends before
    // "CONT.DAT" is written back, so the user's file survives unchanged.
    EXPECT_EQ(dir.read("CONT.DAT"), cont);
}

TEST(InputFrame, MudWithSedimentOpensNoSedimentFile) {
    ProjectDir dir;
    // Mudflow and conventional sediment are both switched on by the fourth and fifth values of the
    // third record, a pair the reader rejects.
    dir.write("CONT.DAT", "24 0.5 0 0 0\n0 0 0 0 0\n0 0 0 1 1 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    EXPECT_EQ(r.m().input.check.DATA_ERROR_FLAG, 1);
    // Neither the sediment input nor its output may come into being, which shows that the reading
    // stopped before any sediment file was opened for writing.
    EXPECT_FALSE(dir.exists("SED.DAT"));
    EXPECT_FALSE(dir.exists("SEDFP.OUT"));
}

// ---------------------------------------------------------------- missing component files

TEST(InputFrame, MissingComponentFileIsADataErrorNotAnEmptyFile) {
    ProjectDir dir;
    dir.write("CONT.DAT", "24 0.5 0 0 0\n0 0 0 0 0\n0 0 1 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");  // EVAP_SWITCH 1
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    EXPECT_FALSE(r.end);
    EXPECT_EQ(r.m().input.INPUT_STATUS, 1);
    // Looking for the required file must not create it; an empty "EVAPOR.DAT" left behind would
    // satisfy the existence check on the next run.
    EXPECT_FALSE(dir.exists("EVAPOR.DAT"));
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(contains(chk, marker("EVAPOR.DAT")));
    EXPECT_TRUE(contains(chk, "THE FILE EVAPOR.DAT IS REQUIRED BY THE SWITCHES OF CONT.DAT BUT DOES NOT EXIST"));
}

TEST(InputFrame, MissingComponentFileInCheckModeIsLoggedAndTheReadingGoesOn) {
    ProjectDir dir;
    dir.write("CONT.DAT", "24 0.5 0 0 0\n0 0 0 0 0\n0 0 1 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    dir.write("TOLER.DAT", CLEAN_TOLER);
    // The mere presence of this file turns the check mode on; its content is empty here and in the
    // other check-mode tests.
    dir.write("QGISDEBUG.DAT", "");
    auto r = read_project(dir);
    // The same missing file that gives a plain return outside the check mode gives an end of
    // program here, because the check mode closes with an end even after the reading has gone
    // through.
    ASSERT_TRUE(r.end);
    EXPECT_EQ(r.end->status, 1);
    EXPECT_FALSE(dir.exists("EVAPOR.DAT"));
    const std::string log = dir.read(DEBUG_LOG);
    EXPECT_TRUE(contains(log, "General Error. File EVAPOR.DAT required by CONT.DAT switches does not exist"));
    // The reading went on to the end of the check mode.
    EXPECT_TRUE(contains(dir.read("ERROR.CHK"), "Error Code written to DEBUG.OUT FILE."));
}

// ---------------------------------------------------------------- check mode

TEST(CheckMode, LogsTheErrorsCutsTheTimeAndEnds) {
    ProjectDir dir;
    // XCONC is the third value of the fifth record; 1.1 lies just above its limit of 1 and is the
    // only error in the project.
    dir.write("CONT.DAT", "24 0.5 0 0 0\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 1.1 0 0 0\n0 0\n0 0\n");
    dir.write("TOLER.DAT", CLEAN_TOLER);
    dir.write("QGISDEBUG.DAT", "");
    auto r = read_project(dir);
    ASSERT_TRUE(r.end);
    EXPECT_EQ(r.end->status, 1);  // a data error was recorded
    // The run removes the file that switched it into check mode, so the next run of the same
    // project is an ordinary one unless the file is put back.
    EXPECT_FALSE(dir.exists("QGISDEBUG.DAT"));
    // Only the value in memory is cut, from 24 to 0.1. The rewritten control file must still hold
    // 24, or a check run would silently shorten the user's simulation.
    EXPECT_DOUBLE_EQ(r.m().clock.SIMUL, 0.1);
    EXPECT_EQ(lines_of(dir.read("CONT.DAT"))[0].substr(0, 8), "  24.000");  // the file keeps its time
    // Flag and status are both back at 0 although an error was found; in this mode the exit status
    // 1 and the log line carry the result.
    EXPECT_EQ(r.m().input.check.DATA_ERROR_FLAG, 0);
    EXPECT_EQ(r.m().input.INPUT_STATUS, 0);

    const auto log = lines_of(dir.read(DEBUG_LOG));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], std::string(25, ' ') + "RIVULA Model - Build No.   20.07.22");
    const std::string text = "General Error. Variable XCONC exceeds 1";
    // The columns are fixed: 10 characters for the count with its comma, 7 for the code with its
    // comma, then the text right-aligned in 256. The text has 39 characters, so 217 blanks precede
    // it and the line is 17 + 256 = 273 long.
    EXPECT_EQ(log[1], "        1,   100," + std::string(256 - text.size(), ' ') + text);
    EXPECT_EQ(log[1].size(), 273u);

    const auto chk = lines_of(dir.read("ERROR.CHK"));
    ASSERT_GE(chk.size(), 10u);
    EXPECT_EQ(chk[7], "");
    EXPECT_EQ(chk[8], "   QGIS DEBUG Option is ON, if this is not intented please delete QGISDEBUG.DAT File ");
    EXPECT_EQ(chk.back(),
              "  Error Code written to DEBUG.OUT FILE. Simulation was cut off and the model may have additional data "
              "errors that were not caught and require subsequent Debug runs");
    EXPECT_TRUE(contains(dir.read("ERROR.CHK"), "  VARIABLE XCONC EXCEEDS 1."));
}

TEST(CheckMode, CleanProjectEndsWithStatusZero) {
    ProjectDir dir;
    dir.write("CONT.DAT", CLEAN_CONT);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    dir.write("QGISDEBUG.DAT", "");
    auto r = read_project(dir);
    ASSERT_TRUE(r.end);
    EXPECT_EQ(r.end->status, 0);
    // The single line is the build header; with no error the log gets no further record, and the
    // status 0 agrees with it.
    EXPECT_EQ(lines_of(dir.read(DEBUG_LOG)).size(), 1u);
}

TEST(CheckMode, ReadErrorIsLoggedAndNotReportedAsSuccess) {
    ProjectDir dir;
    // The "x" in the second record cannot be read as a number, which makes this a read error and
    // not a failed check of a value.
    dir.write("CONT.DAT", "24 0.5 0 0 0\n0 x 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
    dir.write("TOLER.DAT", CLEAN_TOLER);
    dir.write("QGISDEBUG.DAT", "");
    auto r = read_project(dir);
    ASSERT_TRUE(r.end);
    EXPECT_EQ(r.end->status, 1);
    const auto log = lines_of(dir.read(DEBUG_LOG));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].substr(0, 17), "        1,   100,");
    EXPECT_TRUE(contains(log[1], "CONT.DAT at line 2"));
    // This text closes a check run that reached its end. A read error stops the reading earlier,
    // so the text must be absent while the log and the status still report the failure.
    EXPECT_FALSE(contains(dir.read("ERROR.CHK"), "Error Code written"));
}

TEST(CheckMode, StaleFilesAreDeletedOnlyWithRoughOut) {
    for (bool rough : {false, true}) {
        ProjectDir dir;
        dir.write("CONT.DAT", CLEAN_CONT);
        dir.write("TOLER.DAT", CLEAN_TOLER);
        if (rough) dir.write("ROUGH.OUT", "x");
        dir.write("FPLAIN.RGH", "x");
        dir.write("MANNINGS_N.RGH", "x");
        dir.write("EVACUATEDFP.OUT", "x");
        // No "QGISDEBUG.DAT" is written, so this clean-up belongs to ordinary runs as well.
        // "ROUGH.OUT" decides over the two .RGH files and is itself deleted, while
        // "EVACUATEDFP.OUT" goes in both rounds.
        read_project(dir);
        EXPECT_EQ(dir.exists("FPLAIN.RGH"), !rough);
        EXPECT_EQ(dir.exists("MANNINGS_N.RGH"), !rough);
        EXPECT_FALSE(dir.exists("ROUGH.OUT"));
        EXPECT_FALSE(dir.exists("EVACUATEDFP.OUT"));
        EXPECT_FALSE(dir.exists("EVACUATEDCHAN.OUT"));  // a missing file is no error and is not created
    }
}

// ---------------------------------------------------------------- Windows project

TEST(InputFrame, WindowsProjectReadsLikeTheCleanOne) {
    ProjectDir clean, windows;
    clean.write("CONT.DAT", CLEAN_CONT);
    clean.write("TOLER.DAT", CLEAN_TOLER);
    // Turns each line end into a carriage return and line feed, "a\n" into "a\r\n", as an editor
    // on Windows would save it.
    auto crlf = [](std::string s) {
        std::string out;
        for (char ch : s) {
            if (ch == '\n') out += '\r';
            out += ch;
        }
        return out;
    };
    // Two different spellings are used so that the lookup has to ignore case and cannot pass by
    // trying just one alternative, such as all lower case.
    windows.write("cont.dat", crlf(CLEAN_CONT));
    windows.write("Toler.Dat", crlf(CLEAN_TOLER));
    auto a = read_whole_project(clean);
    auto b = read_whole_project(windows);
    EXPECT_EQ(a.m().input.INPUT_STATUS, b.m().input.INPUT_STATUS);
    EXPECT_DOUBLE_EQ(a.m().clock.SIMUL, b.m().clock.SIMUL);
    EXPECT_DOUBLE_EQ(a.m().clock.OUTPUT_INTERVAL, b.m().clock.OUTPUT_INTERVAL);
    EXPECT_DOUBLE_EQ(a.m().control.TOL, b.m().control.TOL);
    EXPECT_EQ(a.m().control.DEPTH_CHANGE_TOL, b.m().control.DEPTH_CHANGE_TOL);
    EXPECT_EQ(a.m().control.COURANT_FP, b.m().control.COURANT_FP);
    // Identical logs mean that neither the spelling found on disk nor a stray carriage return gets
    // into the messages.
    EXPECT_EQ(clean.read("ERROR.CHK"), windows.read("ERROR.CHK"));
    // The rewrite keeps the names found and holds the program's layout.
    EXPECT_EQ(windows.read("cont.dat"), CLEAN_CONT_REWRITTEN);
    EXPECT_EQ(windows.read("Toler.Dat"), CLEAN_TOLER_REWRITTEN);
    // The rewrite must go into the file that was found. A second file in upper case would leave
    // two control files in the project, and a later run could pick the wrong one.
    EXPECT_FALSE(windows.exists("CONT.DAT"));
    EXPECT_FALSE(windows.exists("TOLER.DAT"));
}

TEST(InputFrame, ProjectWithoutGridReadsBothFilesAndStops) {
    ProjectDir dir;
    dir.write("CONT.DAT", CLEAN_CONT);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_whole_project(dir);
    EXPECT_FALSE(r.end);
    // The missing "TOPO.DAT" is what stops the run, after both files have been read and rewritten;
    // the marker checked last names it.
    EXPECT_EQ(r.m().input.INPUT_STATUS, 1);
    EXPECT_EQ(r.m().grid.GRID_ELEMENT_COUNT, 0);
    EXPECT_EQ(dir.read("CONT.DAT"), CLEAN_CONT_REWRITTEN);
    EXPECT_EQ(dir.read("TOLER.DAT"), CLEAN_TOLER_REWRITTEN);
    EXPECT_TRUE(contains(dir.read("ERROR.CHK"), marker("TOPO.DAT")));
}

TEST(InputFrame, TruncatedControlFileIsAReadError) {
    ProjectDir dir;
    // Only four of the seven records are there. The rewrite may not happen until all of them have
    // been read, otherwise the file would be replaced by a half-read one.
    const char* cont = "24 0.5 0 0 0\n0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0\n";
    dir.write("CONT.DAT", cont);
    dir.write("TOLER.DAT", CLEAN_TOLER);
    auto r = read_project(dir);
    EXPECT_FALSE(r.end);
    EXPECT_EQ(r.m().input.INPUT_STATUS, 1);
    EXPECT_EQ(dir.read("CONT.DAT"), cont);
    // A read error ends on the marker of the file in hand, without the note that follows a data
    // error.
    EXPECT_EQ(lines_of(dir.read("ERROR.CHK")).back(), marker("CONT.DAT"));
    EXPECT_TRUE(contains(r.m().input.check.first_error(), "CONT.DAT"));
}

}  // namespace
}  // namespace rivula::input::test
