// "ERROR.CHK" conventions: header, file markers, the step-back rule that never
// erases a message, severities by mode, and the debug log of the check mode.
#include "common/check_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/project_dir.h"

namespace rivula {
namespace {

using records::Layout;
using records::Value;
using testing::ProjectDir;

// Writes real files into a project directory and compares them line by line to check how CheckFile
// builds ERROR.CHK and the debug log. A test drives chk, then calls text(), which closes the file
// and returns its content; lines_of splits that with getline, so empty lines count and a final
// newline adds none. Expected counts start from the seven header lines and follow each call, so a
// wrongly erased or extra line shows up. The severity and debug tests also look at the returned
// Flow, the error flag and the log whose opening starts the check mode.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A file that is only opened and closed holds exactly this. The two empty lines at the end are the
// part a step-back may remove; the text at index 4 has to stay.
const std::string HEADER =
    "  *** THIS FILE CONTAINS DATA ERROR MESSAGES TO HELP YOU DEBUG YOUR DATA FILES\n"
    "\n"
    "  CHECK THE BACKUP FILES (*.BAC) TO BE SURE THAT THE DATA IS READ CORRECTLY\n"
    "\n"
    "     THE FOLLOWING POTENTIAL ERRORS WERE ENCOUNTERED... ***\n"
    "\n"
    "\n";

// The name field is 30 characters wide: resize fills a shorter name with blanks and would cut a
// longer one. An empty name gives the marker expected when no file has begun.
std::string marker(std::string_view name) {
    std::string padded(name);
    padded.resize(30, ' ');
    return "  *** THERE ARE POTENTIAL DATA ERROR(S) IN FILE " + padded + " ***";
}

class CheckFileTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes googletest skip the test body, so the tests use chk without
    // checking again that it is open.
    void SetUp() override {
        ASSERT_TRUE(chk.open(dir.path()).ok());
        chk.set_echo(nullptr);
    }
    // Closes first so that everything written is in the file when it is read. Call it after the
    // last write; DATA_ERROR_FLAG can still be read afterwards.
    std::string text() {
        chk.close();
        return dir.read("ERROR.CHK");
    }
    // Declared before chk because members are destroyed in reverse order: the directory has to
    // outlive the file opened in it.
    ProjectDir dir;
    CheckFile chk;
};

TEST_F(CheckFileTest, HeaderIsSevenLines) {
    EXPECT_EQ(text(), HEADER);
}

TEST_F(CheckFileTest, MarkerOfAFileWithoutMessagesIsReplacedByTheNextOne) {
    // The leading slash ends an empty record, so the message takes two lines. The count runs 7, 8
    // (7 - 1 + 2), 10 with the message, 12 after TOLER.DAT and 13 after TOPO.DAT (12 - 1 + 2).
    const Layout msg(R"(( / 2X "VARIABLE XCONC EXCEEDS 1." ))");
    chk.begin_file("CONT.DAT");    // steps back over the header's last empty line
    chk.write(msg);
    chk.begin_file("TOLER.DAT");   // meets message text: nothing removed
    chk.begin_file("TOPO.DAT");    // removes the TOLER.DAT marker; its empty line stays
    const auto lines = lines_of(text());
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], marker("CONT.DAT"));
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "  VARIABLE XCONC EXCEEDS 1.");
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], marker("TOPO.DAT"));
}

// A marker with only an empty spacing line under it heads nothing: the next
// marker, or the closing block, takes its place. A marker with a message keeps it.
TEST_F(CheckFileTest, MarkerFollowedOnlyByEmptyLinesIsDropped) {
    // An empty literal without a slash writes one empty line, where msg writes two lines.
    const Layout spacer(R"(( "" ))");
    const Layout msg(R"(( / 2X "SOME MESSAGE" ))");
    chk.begin_file("SED.DAT");   // header's last empty line stepped back (7 - 1 + 2 = 8 lines)
    chk.write(spacer);           // 9 lines
    EXPECT_TRUE(chk.drop_marker_without_message());  // spacer and marker text go: 7 lines
    EXPECT_FALSE(chk.drop_marker_without_message());  // nothing left to drop
    chk.write_closing();         // 9 lines
    std::vector<std::string> lines = lines_of(text());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "  NO DATA INPUT ERRORS WERE ENCOUNTERED, BUT REVIEW ANY WARNING MESSAGES LISTED ABOVE");

    // Opening the same directory again starts ERROR.CHK afresh: the indexes below count from a new
    // header, not from the nine lines chk left. chk is already closed by text() at this point.
    CheckFile kept;
    ASSERT_TRUE(kept.open(dir.path()).ok());
    kept.set_echo(nullptr);
    kept.begin_file("SED.DAT");
    kept.write(msg);
    kept.write(spacer);
    EXPECT_FALSE(kept.drop_marker_without_message());
    kept.begin_file("NEXT.DAT");  // a spacer after a message: begin_file steps back over it only
    kept.close();
    lines = lines_of(dir.read("ERROR.CHK"));
    // 6 header lines, 2 for the first marker, 2 for the message and 2 for the next marker; the
    // spacer is gone.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[7], marker("SED.DAT"));
    EXPECT_EQ(lines[9], "  SOME MESSAGE");
    EXPECT_EQ(lines[11], marker("NEXT.DAT"));
}

TEST_F(CheckFileTest, NextFileTakesThePlaceOfAMarkerWithOnlyASpacer) {
    const Layout spacer(R"(( "" ))");
    chk.begin_file("OUTFLOW.DAT");  // 8 lines
    chk.write(spacer);              // 9 lines
    chk.begin_file("SED.DAT");      // spacer and marker text go (7), new marker (9)
    const auto lines = lines_of(text());
    ASSERT_EQ(lines.size(), 9u);
    // This is the empty line that came with the OUTFLOW.DAT marker. Dropping a marker takes its
    // text but leaves the line above it, and the new marker adds its own at index 7.
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], marker("SED.DAT"));
}

// What a step-back of two lines removes, by the kind of the last lines.
struct StepBackCase {
    const char* name;
    int prepare;              // 0 marker, 1 message, 2 closing block, 3 message then marker
    std::size_t lines_after;  // lines after step_back(3) and a new marker
};

class StepBackTest : public CheckFileTest, public ::testing::WithParamInterface<StepBackCase> {};

TEST_P(StepBackTest, RemovesOnlyMarkersEmptyLinesAndTheClosingBlock) {
    const Layout msg(R"(( / 2X "SOME MESSAGE" ))");
    const auto& c = GetParam();
    switch (c.prepare) {
        case 0: chk.write_marker(); break;
        case 1: chk.write(msg); break;
        case 2: chk.write_closing(); break;
        case 3: chk.write(msg); chk.write_marker(); break;
    }
    // Up to three lines go, but message text ends the walk. Case 0 has 9 lines, falls to 6 and
    // ends at 8 with the new marker; case 3 has 11, stops at 9 on the message and returns to 11.
    chk.step_back(3);
    chk.write_marker();
    const auto lines = lines_of(text());
    EXPECT_EQ(lines.size(), c.lines_after) << c.name;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), marker("")) << c.name;
    // The new marker fills the last two lines with its empty line and its text, so a surviving
    // message is third from the end.
    if (c.prepare == 1 || c.prepare == 3) {
        EXPECT_EQ(lines[lines.size() - 3], "  SOME MESSAGE") << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StepBackTest,
    // 7 header lines; a marker or a closing block adds 2, a message 2.
    ::testing::Values(StepBackCase{"marker, its empty line, the header's empty line", 0, 8},
                      StepBackCase{"message text stops every step-back", 1, 11},
                      StepBackCase{"closing block", 2, 8},
                      StepBackCase{"marker and its empty line go, the message stays", 3, 11}));

TEST_F(CheckFileTest, StepBackNeverEntersTheHeaderText) {
    chk.step_back(10);  // removes the header's two final empty lines only
    chk.write_marker();
    const auto lines = lines_of(text());
    // 7 - 2 + 2: the line at index 5 is the new marker's own empty line, not one from the header.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], "     THE FOLLOWING POTENTIAL ERRORS WERE ENCOUNTERED... ***");
    EXPECT_EQ(lines[5], "");
}

TEST_F(CheckFileTest, TolErrorAndRainfallWarningAreBothKept) {
    const Layout tol(R"(( / 2X "VARIABLE TOL HAS AN INAPPROPRIATE VALUE" ))");
    const Layout rain(R"(( / 2X "WARNING: FOR RAINFALL" / / ))");
    chk.begin_file("TOLER.DAT");
    // Takes away the TOLER.DAT marker text so the message stands in its place. The same call
    // before the warning meets the TOL message and removes nothing, which is why both texts
    // remain.
    chk.step_back(1);
    chk.error(Severity::stop_after_checks, tol, {}, DebugNote{1, "400", "tol"});
    chk.step_back(1);
    chk.error(Severity::warning, rain, {}, DebugNote{1, "400", "rain", false});
    const std::string t = text();
    EXPECT_NE(t.find("VARIABLE TOL HAS AN INAPPROPRIATE VALUE"), std::string::npos);
    EXPECT_NE(t.find("WARNING: FOR RAINFALL"), std::string::npos);
    EXPECT_EQ(t.find("THERE ARE POTENTIAL"), std::string::npos);  // the marker gave way to the TOL message
    EXPECT_EQ(chk.DATA_ERROR_FLAG, 1);
}

struct SeverityCase {
    Severity severity;
    bool check_mode;
    Flow flow;
    // Expected DATA_ERROR_FLAG, which also decides test_point: 1 gives data_error_exit and 0 gives
    // go_on.
    int flag;
};

class SeverityTest : public CheckFileTest, public ::testing::WithParamInterface<SeverityCase> {};

TEST_P(SeverityTest, FlagAndFlowByMode) {
    const auto& c = GetParam();
    // Opening the debug log is what puts chk into check mode, so it has to happen before error is
    // called.
    if (c.check_mode) {
        ASSERT_TRUE(chk.open_debug_log(dir.path(), "DEBUG_T.OUT", "20.07.22").ok());
    }
    const Layout msg(R"(( / 2X "A CHECK" ))");
    EXPECT_EQ(chk.error(c.severity, msg, {}, DebugNote{5, "200", "A check"}), c.flow);
    EXPECT_EQ(chk.DATA_ERROR_FLAG, c.flag);
    // stop_after_checks returns go_on from error and takes effect only here, through the flag, so
    // a caller that skips test_point would run on.
    EXPECT_EQ(chk.test_point(), c.flag == 1 ? Flow::data_error_exit : Flow::go_on);
}

// In check mode the severities that otherwise set the flag go on and leave it 0, while
// stop_with_status_1 still ends the run.
INSTANTIATE_TEST_SUITE_P(
    Table, SeverityTest,
    ::testing::Values(SeverityCase{Severity::warning, false, Flow::go_on, 0},
                      SeverityCase{Severity::stop_after_checks, false, Flow::go_on, 1},
                      SeverityCase{Severity::stop_now, false, Flow::data_error_exit, 1},
                      SeverityCase{Severity::stop_at_once, false, Flow::read_error_exit, 1},
                      SeverityCase{Severity::stop_with_status_1, false, Flow::status_1_end, 0},
                      SeverityCase{Severity::end_of_program, false, Flow::end_of_program, 0},
                      SeverityCase{Severity::stop_after_checks, true, Flow::go_on, 0},
                      SeverityCase{Severity::stop_now, true, Flow::go_on, 0},
                      SeverityCase{Severity::stop_at_once, true, Flow::go_on, 0},
                      SeverityCase{Severity::stop_with_status_1, true, Flow::status_1_end, 0},
                      SeverityCase{Severity::stop_with_status_1_outside_check_mode, true, Flow::go_on, 0}));

TEST_F(CheckFileTest, DebugRecordsTrimmedAndUntrimmed) {
    ASSERT_TRUE(chk.open_debug_log(dir.path(), "DEBUG_T.OUT", "20.07.22  ").ok());
    EXPECT_EQ(chk.DEBUG_LOG_SWITCH, 1);
    const Layout msg(R"(( / 2X "VARIABLE XCONC EXCEEDS 1." ))");
    chk.error(Severity::stop_after_checks, msg, {}, DebugNote{1, "100", "  General Error. Variable XCONC exceeds 1  "});
    chk.debug_record(DebugNote{123456, "4000", "Left text", false});
    chk.close();
    const auto lines = lines_of(dir.read("DEBUG_T.OUT"));
    ASSERT_EQ(lines.size(), 3u);
    // The build number keeps its width of ten: its two trailing blanks come out in front.
    EXPECT_EQ(lines[0], std::string(25, ' ') + "RIVULA Model - Build No. " + "  20.07.22");
    const std::string text = "General Error. Variable XCONC exceeds 1";
    // The text is trimmed at both ends and set to the right of a 256-character field: 39
    // characters leave 217 blanks before it. With false in the note, as in the next record, it
    // stays at the left and the blanks follow.
    EXPECT_EQ(lines[1], "        1,   100," + std::string(256 - text.size(), ' ') + text);
    // 9 for the number, 6 for the code, 2 commas and 256 for the text.
    EXPECT_EQ(lines[1].size(), 273u);
    EXPECT_EQ(lines[2], "   123456,  4000,Left text" + std::string(256 - 9, ' '));
    EXPECT_EQ(chk.DATA_ERROR_FLAG, 0);  // the check mode logs instead of flagging
    EXPECT_TRUE(chk.debug_error_written());
}

TEST(DebugLogName, PartsBelowTenKeepALeadingBlank) {
    ui::DateTimeValues t;
    t.year = 2026;
    t.month = 3;
    t.day = 9;
    t.hour = 14;
    t.minute = 5;
    t.second = 9;
    // The month comes before the day. Parts below ten are padded with a blank instead of a zero,
    // so the file name itself contains blanks.
    EXPECT_EQ(debug_log_name(t), "DEBUG_ 3. 9.2026-14. 5. 9.OUT");
}

TEST_F(CheckFileTest, ReadErrorInCheckModeIsLoggedAsGeneralError) {
    ASSERT_TRUE(chk.open_debug_log(dir.path(), "DEBUG_T.OUT", "20.07.22").ok());
    chk.begin_file("CONT.DAT");
    records::IoResult r;
    r.status = records::Status::error;
    r.line = 3;
    r.token = "x";
    // A read error still ends the run in check mode, unlike error with stop_at_once, which goes on
    // there.
    EXPECT_EQ(chk.read_error(r), Flow::read_error_exit);
    chk.close();
    const auto lines = lines_of(dir.read("DEBUG_T.OUT"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 17), "        1,   100,");
    // r carries only the line and token; the file name comes from the begin_file call above.
    EXPECT_NE(lines[1].find("CONT.DAT at line 3"), std::string::npos);
    EXPECT_NE(chk.first_error().find("line 3"), std::string::npos);
}

}  // namespace
}  // namespace rivula
