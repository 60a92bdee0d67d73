// Bridge records of the structure file, the search for the bridge files and the
// bridge section file.
#include <gtest/gtest.h>

#include "bridge_fixture.h"

namespace rivula::structures::test {
namespace {

using testing::ProjectDir;

// Drives one bridge through both passes, first the counting of its two "B" records and then the
// read, and checks what is stored, what is adjusted on the way in and what is echoed to the backup
// file.
TEST(BridgeRecords, OneBridgeIsReadEchoedAndAdjusted) {
    ProjectDir dir;
    BridgeLines l;
    l.type = 2;
    l.wingwall = 75;
    l.flow_angle = 50;
    l.f1 = 0;
    l.f2 = 0.005;
    // The eight user coefficients all differ, so a value stored in the wrong place shows up. The
    // sixth, 0.95, is the abutment-depth one and the seventh, 0.85, the abutment-slope one.
    std::string text = "B 2 0.5 0.6 0.7 0.8 0.9 0.95 0.85 0.75\n";
    // Several values lie outside what is kept: wingwall angle 75, flow angle 50 and pressure
    // factors 0 and 0.005. The checks below give what each becomes.
    text += "B 50 30 0.035 60 108 112 60 2 0 0.005 3.1 75 50 104 105\n";
    // Three structures have inflow nodes 10, 20 and 30. The one section is for node 20, so the
    // bridge must belong to structure 2. The last argument also opens "HYSTRUC.BAC", which the
    // echo needs.
    auto m = counted_project(dir, text, rectangle_xsec(20), 3, 2, true);
    EXPECT_EQ(m->bridge.NBRIDGES, 2);  // twice the bridges
    ASSERT_EQ(read_bridge_records(*m, 2), Flow::go_on);
    const BridgeState& br = m->bridge;
    // The two numberings point at each other: bridge 1 gives structure 2, and structure 2 gives
    // bridge 1. A structure without a bridge keeps 0.
    EXPECT_EQ(br.BRIDGE_HYDSTR_NO(1), 2);
    EXPECT_EQ(m->structures.HYDSTR_BRIDGE_NO(1), 0);
    EXPECT_EQ(m->structures.HYDSTR_BRIDGE_NO(2), 1);
    EXPECT_EQ(m->structures.HYDSTR_BRIDGE_NO(3), 0);
    EXPECT_EQ(br.BRIDGE_TYPE(1), 2);
    EXPECT_FLOAT_EQ(br.BRIDGE_USER_ABUT_DEPTH(1), 0.95f);  // type 2 keeps it
    EXPECT_FLOAT_EQ(br.BRIDGE_USER_ABUT_SLOPE(1), 0.0f);   // and loses the slope one
    // Angles are cut to an upper limit: 75 becomes 60 and 50 becomes 45. These are also the last
    // angles in the fixture's wingwall and flow-angle tables.
    EXPECT_FLOAT_EQ(br.BRIDGE_WINGWALL_ANGLE(1), 60.0f);
    EXPECT_FLOAT_EQ(br.BRIDGE_FLOW_ANGLE(1), 45.0f);
    // A pressure factor of 0 or close to it is replaced by 1. Here 0 and 0.005 are both replaced,
    // while a later test shows that 0.01 is kept, so the limit lies above 0.005 and no higher than
    // 0.01.
    EXPECT_FLOAT_EQ(br.BRIDGE_PRESSURE_FACTOR(1), 1.0f);
    EXPECT_FLOAT_EQ(br.BRIDGE_PRESSURE_FACTOR2(1), 1.0f);
    // Length over opening width: 30 / 50 = 0.6.
    EXPECT_FLOAT_EQ(br.BRIDGE_LENGTH_RATIO(1), 0.6f);
    EXPECT_DOUBLE_EQ(br.BRIDGE_LOW_CHORD_ELEV(1), 108.0);
    EXPECT_FLOAT_EQ(br.BRIDGE_ABUT_ELEV2(1), 105.0f);
    EXPECT_EQ(br.BRIDGE_XSEC_POINT_COUNT(1), 6);
    EXPECT_EQ(br.BRIDGE_TABLE_MODE, 1);
    // The files are closed before the backup is read back, so that buffered output has reached the
    // disk.
    m->files.close_all();
    const std::string bac = dir.read("HYSTRUC.BAC");
    EXPECT_NE(bac.find(" B     2   0.500   0.600   0.700   0.800   0.900   0.950   0.850   0.750\n"), std::string::npos) << bac;
    // the echo shows the values as read: 75 and 50, pressure factors 0 and 0.005 (F8.2: 0.00)
    EXPECT_NE(bac.find(" B   50.00   30.00   0.035   60.00  108.00  112.00   60.00    2.00    0.00    0.00  3.100  75.00  50.00    104.00    105.00\n"),
              std::string::npos)
        << bac;
}

// A bridge type with the two abutment coefficients expected after the read. Each case is given
// 0.95 and 0.85 in the file, so a 0 here means the read cleared that value.
struct TypeCase {
    int type;
    float abut_depth;
    float abut_slope;
};

// Types 2 and 3 keep the depth coefficient, types 4 to 6 keep the slope coefficient, and types 1
// and 7 keep neither. No type keeps both.
TEST(BridgeRecords, CoefficientsThatDoNotApplyToTheTypeAreCleared) {
    for (const TypeCase c : {TypeCase{1, 0.0f, 0.0f}, TypeCase{2, 0.95f, 0.0f}, TypeCase{3, 0.95f, 0.0f},
                             TypeCase{4, 0.0f, 0.85f}, TypeCase{5, 0.0f, 0.85f}, TypeCase{6, 0.0f, 0.85f},
                             TypeCase{7, 0.0f, 0.0f}}) {
        ProjectDir dir;
        dir.write("HYSTRUC.DAT", "B " + std::to_string(c.type) +
                                     " 0 0 0 0 0 0.95 0.85 0\nB 50 30 0.035 60 108 112 60 0 0.01 1 3 0 0 0 0\n");
        dir.write("BRIDGE_XSEC.DAT", rectangle_xsec(10));
        dir.write("BRIDGE_COEFF_DATA.DAT", coefficient_file());
        auto m = bridge_model(dir, 1);
        open_structure_file(*m);
        ASSERT_EQ(count_bridges(*m, 2), Flow::go_on);
        ASSERT_EQ(read_bridge_records(*m, 1), Flow::go_on) << c.type;
        EXPECT_FLOAT_EQ(m->bridge.BRIDGE_USER_ABUT_DEPTH(1), c.abut_depth) << c.type;
        EXPECT_FLOAT_EQ(m->bridge.BRIDGE_USER_ABUT_SLOPE(1), c.abut_slope) << c.type;
        EXPECT_FLOAT_EQ(m->bridge.BRIDGE_PRESSURE_FACTOR(1), 0.01f);  // 0.01 stays
    }
}

// A structure list may mix bridges with other structures, so the bridge read has to look at the
// next record without using it up when it is not a "B".
TEST(BridgeRecords, ARecordThatIsNotBSetsUpNoBridge) {
    ProjectDir dir;
    auto m = counted_project(dir, "S 2 0 3 30 31 0 0 0\n" + BridgeLines{}.text(), rectangle_xsec(10) + rectangle_xsec(20), 2, 2);
    ASSERT_EQ(read_bridge_records(*m, 1), Flow::go_on);  // meets the "S" record and leaves it
    EXPECT_EQ(m->structures.HYDSTR_BRIDGE_NO(1), 0);
    std::string s_record;
    // This read takes the "S" record off the file. Without it the call for structure 2 would meet
    // the same "S" again and set up no bridge.
    m->files.file(HYSTRUC_UNIT)->read_line(s_record);  // the structure pass reads it
    EXPECT_EQ(s_record, "S 2 0 3 30 31 0 0 0");
    ASSERT_EQ(read_bridge_records(*m, 2), Flow::go_on);
    EXPECT_EQ(m->structures.HYDSTR_BRIDGE_NO(2), 1);  // the bridge number did not advance
    EXPECT_EQ(m->bridge.BRIDGE_HYDSTR_NO(1), 2);
    // The section is chosen by the inflow node of the structure (20 for structure 2), not by the
    // bridge number or by the order of the sections in the file.
    EXPECT_EQ(m->bridge.BRIDGE_XSEC_NODE(1), 20);
}

// Closes "ERROR.CHK" and returns its text. Closing comes first so that buffered messages are on
// disk. Call it after the last step that may write a message.
std::string check_file(Model& m, const ProjectDir& dir) {
    m.input.check.close();
    return dir.read("ERROR.CHK");
}

// Each case spoils one thing in an otherwise readable pair of records, and the message must lead
// the user to it.
TEST(BridgeRecords, BadBRecordsNameFileLineAndValue) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The value numbers in the messages count the letter "B" as value 1. In the second case 50,
    // 30, 0.035 and 60 are values 2 to 5, so "1O8", typed with a letter O, is value 6. The type
    // 1.5 is value 2 of its line and is refused because it is not a whole number.
    const Case cases[] = {
        {"B 1 0 0 0 0 0 0 0 0\nB 50 30 0.035 60 108 112\n", "the second bridge record"},
        {"B 1 0 0 0 0 0 0 0 0\nB 50 30 0.035 60 1O8 112 60 0 1 1 3 0 0 0 0\n", "AT LINE 2: VALUE 6 \"1O8\""},
        {"B 1.5 0 0 0 0 0 0 0 0\nB 50 30 0.035 60 108 112 60 0 1 1 3 0 0 0 0\n", "AT LINE 1: VALUE 2 \"1.5\""},
        {"B 1 0 0 0 0 0 0 0 0\nB 0 30 0.035 60 108 112 60 0 1 1 3 0 0 0 0\n",
         "HYSTRUC.DAT LINE 2: STRUCTURE 1 (BRIDGE1), BRIDGE RECORDS: OPENING WIDTH 0.0 MUST BE ABOVE 0"},
        {"B 1 0 0 0 0 0 0 0 0\nB 50 30 0.035 -5 108 112 60 0 1 1 3 0 0 0 0\n", "APPROACH LENGTH -5.0 MUST BE ABOVE 0"},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        auto m = counted_project(dir, c.text, rectangle_xsec(10), 1, 2);
        const Flow f = read_bridge_records(*m, 1);
        const std::string chk = check_file(*m, dir);
        // Either outcome counts as a refusal: the read stops, or it goes on with the data error
        // flag set.
        EXPECT_TRUE(f != Flow::go_on || m->input.check.DATA_ERROR_FLAG == 1) << c.text;
        EXPECT_NE(chk.find(c.expected), std::string::npos) << c.text << "\n" << chk;
    }
}

// The coefficient file is present, so the section file is the one thing lacking. The first counted
// record already makes the check, before any section is needed.
TEST(BridgeFiles, MissingSectionFileStopsWithB1) {
    ProjectDir dir;
    dir.write("BRIDGE_COEFF_DATA.DAT", coefficient_file());
    auto m = bridge_model(dir, 1);
    EXPECT_EQ(count_bridge_record(*m), Flow::status_1_end);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR);
    const std::string chk = check_file(*m, dir);
    EXPECT_NE(chk.find("  *** STOP *** THE BRIDGE CROSS SECTION DATA FILE:  \"BRIDGE_XSEC.DAT\" IS MISSING FROM THE PROJECT FOLDER"),
              std::string::npos)
        << chk;
}

// With the section file in place the search gets as far as the coefficient file, and the message
// must name both folders that were searched.
TEST(BridgeFiles, MissingCoefficientFileStopsWithB2NamingBothPlaces) {
    ProjectDir dir;
    ProjectDir data;  // an empty installation data folder
    dir.write("BRIDGE_XSEC.DAT", rectangle_xsec(10));
    auto m = bridge_model(dir, 1);
    m->bridge.install_data_dir = data.path();
    EXPECT_EQ(count_bridge_record(*m), Flow::status_1_end);
    const std::string chk = check_file(*m, dir);
    EXPECT_NE(chk.find("*** STOP *** THE \"BRIDGE_COEFF_DATA.DAT\" FILE THAT CONTAINS THE BRIDGE COEFFICIENTS IS MISSING "
                       "FROM THE PROJECT FOLDER. PLEASE CONTACT US AT "),
              std::string::npos)
        << chk;
    EXPECT_NE(chk.find("THE PROJECT FOLDER " + dir.path().string()), std::string::npos) << chk;
    EXPECT_NE(chk.find("THE DATA FOLDER " + data.path().string()), std::string::npos) << chk;
    // The output files are not created when the search fails.
    EXPECT_FALSE(dir.exists("BRIDGE_FLOW_GEOMETRY.OUT"));
}

TEST(BridgeFiles, CoefficientFileOnlyInTheDataFolderIsUsed) {
    ProjectDir dir;
    ProjectDir data;
    dir.write("HYSTRUC.DAT", BridgeLines{}.text());
    dir.write("BRIDGE_XSEC.DAT", rectangle_xsec(10));
    data.write("bridge_coeff_data.dat", coefficient_file());  // any letter case
    auto m = bridge_model(dir, 1);
    m->bridge.install_data_dir = data.path();
    open_structure_file(*m);
    ASSERT_EQ(count_bridges(*m, 2), Flow::go_on);
    // The stored path keeps the spelling found on disk, not the upper-case name that was searched
    // for.
    EXPECT_EQ(m->bridge.coeff_file_path, data.path() / "bridge_coeff_data.dat");
    ASSERT_EQ(read_bridge_records(*m, 1), Flow::go_on);
    EXPECT_EQ(m->bridge.BRIDGE_C_TYPE(1), 1);
    EXPECT_TRUE(dir.exists("BRIDGE_FLOW_GEOMETRY.OUT"));
    EXPECT_TRUE(dir.exists("BRIDGE_DISCHARGE.OUT"));
    EXPECT_TRUE(dir.exists("BRIDGE_COEFFICIENTS.OUT"));
}

// Both folders hold a coefficient file. The one in the data folder has unusable text, and the
// stored path shows which was chosen.
TEST(BridgeFiles, ProjectFolderComesFirst) {
    ProjectDir dir;
    ProjectDir data;
    dir.write("BRIDGE_XSEC.DAT", rectangle_xsec(10));
    dir.write("Bridge_Coeff_Data.dat", coefficient_file());
    data.write("BRIDGE_COEFF_DATA.DAT", "not a coefficient file\n");
    auto m = bridge_model(dir, 1);
    m->bridge.install_data_dir = data.path();
    ASSERT_EQ(count_bridge_record(*m), Flow::go_on);
    EXPECT_EQ(m->bridge.coeff_file_path, dir.path() / "Bridge_Coeff_Data.dat");
}

// The old text is gone after the counting pass alone, with no bridge read yet.
TEST(BridgeFiles, OutputFilesAreReplacedAtOpen) {
    ProjectDir dir;
    dir.write("HYSTRUC.DAT", BridgeLines{}.text());
    dir.write("BRIDGE_XSEC.DAT", rectangle_xsec(10));
    dir.write("BRIDGE_COEFF_DATA.DAT", coefficient_file());
    dir.write("BRIDGE_DISCHARGE.OUT", "old results\n");
    auto m = bridge_model(dir, 1);
    ASSERT_EQ(count_bridges(*m, 2), Flow::go_on);
    m->files.close_all();
    EXPECT_EQ(dir.read("BRIDGE_DISCHARGE.OUT"), "");
}

// ---- "BRIDGE_XSEC.DAT"

TEST(BridgeXsec, SectionsInAnyOrderAreFound) {
    ProjectDir dir;
    // Node 20 comes before node 10 in the file, but the bridges ask for 10 first and then 20. The
    // second search must therefore find a section that lies ahead of the one just used. The 5 ft
    // offset tells the two sections apart.
    auto m = counted_project(dir, BridgeLines{}.text() + BridgeLines{}.text(), "a comment before the first header\n" + rectangle_xsec(20, 5.0) + rectangle_xsec(10), 2, 4);
    ASSERT_EQ(read_bridge_records(*m, 1), Flow::go_on);
    ASSERT_EQ(read_bridge_records(*m, 2), Flow::go_on);
    const BridgeState& br = m->bridge;
    EXPECT_EQ(br.BRIDGE_XSEC_NODE(1), 10);
    EXPECT_EQ(br.BRIDGE_XSEC_NODE(2), 20);
    // Point 2 of each section is on the bed: 100 for node 10 and 100 + 5 = 105 for node 20.
    EXPECT_FLOAT_EQ(br.BRIDGE_XSEC_UP_ELEV(1, 2), 100.0f);
    EXPECT_FLOAT_EQ(br.BRIDGE_XSEC_UP_ELEV(2, 2), 105.0f);
    EXPECT_DOUBLE_EQ(br.BRIDGE_CN_THALWEG_ELEV(2), 105.0);
}

TEST(BridgeXsec, FewPointsWarnAndAMissingSectionNamesTheLastHeader) {
    ProjectDir dir;
    dir.write("HYSTRUC.DAT", BridgeLines{}.text() + BridgeLines{}.text());
    // node 10: five points; node 20 has no section; the last header is node 30
    dir.write("BRIDGE_XSEC.DAT", "X 10\n0 110 110\n0 100 100\n50 100 100\n50 110 110\n60 110 110\nX 30\n0 1 1\n");
    dir.write("BRIDGE_COEFF_DATA.DAT", coefficient_file());
    auto m = bridge_model(dir, 2);
    open_structure_file(*m);
    ASSERT_EQ(count_bridges(*m, 4), Flow::go_on);
    ASSERT_EQ(read_bridge_records(*m, 1), Flow::go_on);
    EXPECT_EQ(m->bridge.BRIDGE_XSEC_POINT_COUNT(1), 5);
    // The opening is 50 wide and 10 deep from bed 100 to bank 110, which gives 500. The fifth
    // point, at station 60 and level with the bank, adds no area.
    EXPECT_NEAR(m->bridge.BRIDGE_UP_FULL_AREA(1), 500.0, 1e-9);  // used unchanged
    // A missing section does not stop the read at once. The call returns normally, and the failure
    // is carried by the input status checked below.
    ASSERT_EQ(read_bridge_records(*m, 2), Flow::go_on);
    EXPECT_EQ(m->bridge.BRIDGE_XSEC_POINT_COUNT(2), 0);
    // The stored node is the last header the search passed, 30, and not the wanted node 20. Do not
    // take it as proof that a section was found; the point count of 0 tells that.
    EXPECT_EQ(m->bridge.BRIDGE_XSEC_NODE(2), 30);
    EXPECT_EQ(m->input.INPUT_STATUS, INPUT_DATA_ERROR);  // no thalweg for bridge 2
    const std::string chk = check_file(*m, dir);
    EXPECT_NE(chk.find("MAY BE TOO FEW TO ACCURATELY REPRESENT"), std::string::npos) << chk;
    EXPECT_NE(chk.find("\n                           10\n"), std::string::npos) << chk;
    EXPECT_NE(chk.find("\n                           30\n"), std::string::npos) << chk;
    EXPECT_NE(chk.find("CROSS SECTION NUMBER:          2 HAS NO THALWEG"), std::string::npos) << chk;
}

// Unlike a missing section, a section record that cannot be read ends the program at once.
TEST(BridgeXsec, BadSectionRecordsEndTheProgramNamingLineAndValue) {
    struct Case {
        const char* xsec;
        const char* expected;
    };
    // The cases are a lower-case "x", which is not taken as a header and fails as a number, a word
    // in place of an elevation, a last record one value short, so that the read runs into the end
    // of the file, and a header whose node is not a number.
    const Case cases[] = {
        {"X 10\n0 110 110\nx 10\n", "BRIDGE_XSEC.DAT LINE 3: VALUE \"x\" CANNOT BE READ"},
        {"X 10\n0 110 110\n0 100 abc\n", "BRIDGE_XSEC.DAT LINE 3: VALUE \"abc\" CANNOT BE READ"},
        {"X 10\n0 110 110\n0 100\n", "BRIDGE_XSEC.DAT LINE 3: VALUE \"(END OF FILE)\" CANNOT BE READ"},
        {"X ten\n0 110 110\n", "BRIDGE_XSEC.DAT LINE 1: VALUE \"ten\" CANNOT BE READ"},
    };
    for (const Case& c : cases) {
        ProjectDir dir;
        auto m = counted_project(dir, BridgeLines{}.text(), c.xsec, 1, 2);
        EXPECT_EQ(read_bridge_records(*m, 1), Flow::end_of_program) << c.xsec;
        const std::string chk = check_file(*m, dir);
        EXPECT_NE(chk.find("THERE IS AN ERROR IN THE BRDIGEXSEC.DAT FILE"), std::string::npos) << chk;
        EXPECT_NE(chk.find(c.expected), std::string::npos) << c.xsec << "\n" << chk;
    }
}

// Tests both sides of the limit with the low chord at 108: a deck at 107.9 is refused and one at
// 108.0, which leaves no deck thickness, is read normally.
TEST(BridgeXsec, DeckBelowTheLowChordEndsTheProgramEqualIsAccepted) {
    for (const double deck : {107.9, 108.0}) {
        ProjectDir dir;
        BridgeLines l;
        l.deck = deck;
        auto m = counted_project(dir, l.text(), rectangle_xsec(10), 1, 2);
        const Flow f = read_bridge_records(*m, 1);
        const std::string chk = check_file(*m, dir);
        if (deck < 108.0) {
            EXPECT_EQ(f, Flow::end_of_program);
            // The message identifies the bridge by its inflow node, 10, and not by the structure
            // number, 1.
            EXPECT_NE(chk.find("THE DECK ELEVATION IS LOWER THAN THE LOW CHORD ELEVATION\n  CHECK CROSS SECTION FOR INFLOW NODE:      10"),
                      std::string::npos)
                << chk;
        } else {
            EXPECT_EQ(f, Flow::go_on);
        }
    }
}

}  // namespace
}  // namespace rivula::structures::test
