// "SWMM.INP" against the inlet list, "SWMMRIVULA.NEW", the engine paths,
// "swmm.rain" and the engine's start call through the reader.
#include "stormdrain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Two inlet records in file order, I1 on cell 5 and I2 on cell 7; several tests change the other
// files around this pair.
const char* kTwoInlets = "D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\n";

// Gives a record as it stands in SWMMRIVULA.NEW: filled with blanks to 200 columns, then a
// newline. A longer line would be cut at 200.
std::string padded(const std::string& line) {
    std::string p = line;
    p.resize(200, ' ');
    return p + "\n";
}

TEST(StormDrainEngineInput, JunctionsInInletOrderAreCopiedWithoutMessage) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = "D 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I2 1 3.0 0 0.5 3.0 0\nD 8 I3 1 3.0 0 0.5 3.0 0\n";
    f.engine_input = "[JUNCTIONS]\nI1 95 5 0 0 0\nI2 95 5 0 0 0\nI3 95 5 0 0 0\n[OUTFALLS]\nO1 90 FREE\n";
    auto r = run_stormdrain(dir, f);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
    // The junction order already matches the inlets, so the file is expected to equal the three
    // records in their own order, compared whole.
    EXPECT_EQ(dir.read("SWMMRIVULA.NEW"), padded("D 5 I1 1 3.0 0 0.5 3.0 0") + padded("D 7 I2 1 3.0 0 0.5 3.0 0") +
                                              padded("D 8 I3 1 3.0 0 0.5 3.0 0"));
    EXPECT_EQ(r.sdchk.find("HAS BEEN ORDERED"), std::string::npos);
}

TEST(StormDrainEngineInput, AnotherJunctionOrderIsNotedOnceAndTheSlotsFollowTheInlets) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = kTwoInlets;
    // The table holds a comment, two junctions that are not inlets (J5 and the lower-case i7), and
    // then I2 before I1, the reverse of the inlet file.
    f.engine_input = "[JUNCTIONS]\n; comment\nJ5 95 5 0 0 0\ni7 95 5 0 0 0\nI2 95 5 0 0 0\nI1 95 5 0 0 0\n"
                     "[OUTFALLS]\nO1 90 FREE\n";
    auto r = run_stormdrain(dir, f);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
    // Both inlets are out of place, yet the note may appear only once.
    EXPECT_EQ(count_of(r.sdchk, "INLETS IN SWMMRIVULA.NEW FILE HAS BEEN ORDERED ACCORDING TO THE JUNCTION TABLE"), 1);
    // Only the copied file follows the junction table, with I2 first.
    EXPECT_EQ(dir.read("SWMMRIVULA.NEW"), padded("D 7 I2 1 3.0 0 0.5 3.0 0") + padded("D 5 I1 1 3.0 0 0.5 3.0 0"));
    // The run keeps the inlet order; the engine's slot 1 is junction I1.
    EXPECT_EQ(r.engine->inlets, (std::vector<std::string>{"I1", "I2"}));
    // Entry 1 still belongs to I1 on cell 5, so the cells and the engine's slots stay matched.
    EXPECT_EQ(r.m().stormdrain.SWMM_INLET_CELL(1), 5);
}

TEST(StormDrainEngineInput, AnInletThatIsNoJunctionIsADataErrorNamingItsLine) {
    ProjectDir dir;
    StormDrainFiles f;
    // a heading line first: the second inlet's record stands on line 3
    f.inlets = "inlets of the block\nD 5 I1 1 3.0 0 0.5 3.0 0\nD 7 I9 1 3.0 0 0.5 3.0 0\n";
    auto r = run_stormdrain(dir, f);
    // The reading goes on and the fault shows only in the error flag, so a caller must look at the
    // flag as well as the flow.
    EXPECT_EQ(r.run.flow, Flow::go_on);
    EXPECT_EQ(r.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_NE(r.run.chk.find("SWMMRIVULA.DAT LINE 3: INLET 2 \"I9\" IS NOT A JUNCTION OF SWMM.INP"),
              std::string::npos)
        << r.run.chk;
    EXPECT_EQ(r.run.chk.find("\"I1\""), std::string::npos) << r.run.chk;
    // The engine may not be started once an inlet has no junction.
    EXPECT_TRUE(r.engine->calls.empty());
}

TEST(StormDrainEngineInput, AnOutfallThatIsNoEngineOutfallIsADataErrorNamingItsLine) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = kTwoInlets;
    // O1 is known to the engine input and O7 is not, so only the second record may be reported.
    f.outfalls = "O1 9 1\nO7 3 1\n";
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_NE(r.run.chk.find("SWMMOUTF.DAT LINE 2: OUTFALL 2 \"O7\" IS NOT AN OUTFALL OF SWMM.INP"),
              std::string::npos)
        << r.run.chk;
    EXPECT_EQ(r.run.chk.find("\"O1\""), std::string::npos) << r.run.chk;
}

TEST(StormDrainEngineInput, ASubcatchmentDrainingToAnotherInletEndsTheProgram) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = kTwoInlets;
    // The first subcatchment drains to I2 while the first inlet is I1, so the two orders disagree
    // from the start. The rows beginning with semicolons must be skipped, or they would be taken
    // for subcatchments.
    f.engine_input = "[SUBCATCHMENTS]\n;;Name Gage Outlet\n;;---- ---- ----\n;;\nS1 G1 I2\nS2 G1 I1\n" +
                     std::string(kTwoInletInput);
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.run.flow, Flow::end_of_program);
    EXPECT_NE(r.sdchk.find("POTENTIAL DATA ERROR(S) IN FILE    SWMMRIVULA.DAT AND SWMM.INP ***"), std::string::npos);
    EXPECT_NE(r.sdchk.find("THE DISCREPANCY STARTS AT INLET:                               I2   IN THE INP FILE"),
              std::string::npos)
        << r.sdchk;
    // The program ends before the ordered copy of the inlet file is written.
    EXPECT_FALSE(dir.exists("SWMMRIVULA.NEW"));
}

TEST(StormDrainEngineInput, AMissingEngineInputIsADataError) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = kTwoInlets;
    f.engine_input = "";
    auto r = run_stormdrain(dir, f);
    EXPECT_EQ(r.m().input.check.DATA_ERROR_FLAG, 1);
    EXPECT_NE(r.run.chk.find("SWMM.INP: THE STORM-DRAIN ENGINE INPUT FILE IS MISSING"), std::string::npos);
    EXPECT_TRUE(r.engine->calls.empty());
}

TEST(StormDrainEngineInput, TheRainFileIsDatedFromTheStartClockAndAnOldOneIsKept) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = kTwoInlets;
    auto r = run_stormdrain(dir, f);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk;
    // Four hourly records run from hour 01 to hour 04, with the month in an unpadded form and the
    // day and hour in two digits.
    EXPECT_EQ(dir.read("swmm.rain"),
              " *  2024  3  05  01  00  0.001\n"
              " *  2024  3  05  02  00  0.001\n"
              " *  2024  3  05  03  00  0.001\n"
              " *  2024  3  05  04  00  0.001\n");
    ProjectDir dir2;
    // The file has to exist before the reader runs, since the test is whether the reader leaves it
    // unchanged.
    dir2.write("swmm.rain", "mine\n");
    run_stormdrain(dir2, f);
    EXPECT_EQ(dir2.read("swmm.rain"), "mine\n");
}

TEST(StormDrainEngineInput, EnginePathsAreTheFolderWithSlashCutAt254) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = kTwoInlets;
    // With the slash the folder takes 251 of the 254 characters, which leaves room for three
    // letters of the file name, "swm".
    const std::string folder(250, 'p');
    auto r = run_stormdrain(dir, f, {}, [&folder](Model& m) { m.driver.PROJECT_DIR = folder; });
    const auto& sd = r.m().stormdrain;
    ASSERT_EQ(sd.SWMM_INP_FILE.size(), 254u);
    EXPECT_EQ(sd.SWMM_INP_FILE, folder + "/swm");
    // Only the folder part of the report path is compared.
    EXPECT_EQ(sd.SWMM_RPT_FILE.substr(0, 251), folder + "/");
}

// The pipe-network engine behind the reader: the start call returns the rims
// and inverts of "SWMM.INP" (rim = invert + depth) and the outfall invert.
TEST(StormDrainEngineInput, TheNetworkEngineStartsOnTheProject) {
    ProjectDir dir;
    StormDrainFiles f;
    f.inlets = kTwoInlets;
    f.outfalls = "O1 3 1\n";
    f.network_engine = true;
    // The conduits lead from I1 through I2 to O1, so both junctions drain to the outfall. The rims
    // follow as 95 + 5.3 = 100.3 and 94 + 6.07 = 100.07.
    f.engine_input =
        "[JUNCTIONS]\nI1 95 5.3 0 0 0\nI2 94 6.07 0 0 0\n[OUTFALLS]\nO1 90 FREE\n"
        "[CONDUITS]\nC1 I1 I2 100 0.013 0 0\nC2 I2 O1 100 0.013 0 0\n"
        "[XSECTIONS]\nC1 CIRCULAR 1.5\nC2 CIRCULAR 1.5\n";
    auto r = run_stormdrain(dir, f);
    ASSERT_EQ(r.run.flow, Flow::go_on) << r.run.chk << r.sdchk;
    const auto& sd = r.m().stormdrain;
    // On failure the engine's own report is printed, which is where its reason would be found.
    EXPECT_EQ(sd.SWMM_ERROR, 0) << dir.read("swmm.RPT");
    // The rim is a computed sum, so the comparison allows for the last bits of rounding.
    EXPECT_DOUBLE_EQ(sd.SWMM_NODE_RIM_ELEV[0], 100.3);
    EXPECT_DOUBLE_EQ(sd.SWMM_NODE_RIM_ELEV[1], 100.07);
    EXPECT_DOUBLE_EQ(sd.SWMM_NODE_INVERT_ELEV[1], 94.0);
    // Outfall inverts have their own array counted from 0, so O1 is in slot 0 and does not follow
    // the two junctions.
    EXPECT_DOUBLE_EQ(sd.SWMM_OUTFALL_INVERT[0], 90.0);
    EXPECT_NE(r.sdchk.find("*** RIVULA Model - Build No.20.07.22 ***"), std::string::npos) << r.sdchk;
}

}  // namespace
}  // namespace rivula::input::test
