// A whole floodplain project read by INPUTD: control, tolerance, grid,
// rainfall, infiltration, evaporation, Froude, inflow, outflow and area
// reduction files. The check file and the echo copies of a clean project, and
// a table of bad inputs, each rejected with its message and no crash.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// English, 24 hours, echo copies on; area reduction, rainfall, infiltration
// and evaporation on.
const char* const FLOODPLAIN_CONT =
    "24 0.5 0 0 1\n"
    "0 0 0 1 0\n"
    "1 1 1 0 0 0 0\n"
    "0 0 0\n"
    "0 0 0 0 0.9 0\n"
    "0 0\n"
    "0 0\n";
// The tolerance file of the clean project, with values in place of the defaults the other tests
// use.
const char* const FLOODPLAIN_TOLER = "0.04 0.25\nC 0.6\n";

// Starts on 1 June at hour 0. The month names M1 to M12 show that the reader takes the name as
// plain text and goes by the order of the months.
std::string evaporation() {
    std::string s = "6 1 0\n";
    for (int m = 1; m <= 12; ++m) {
        s += "M" + std::to_string(m) + " 5.0\n";
        for (int h = 1; h <= 24; ++h) s += "0.04\n";
    }
    return s;
}

// The clean project; `change` replaces one file's text.
void write_project(const ProjectDir& dir, const std::string& name = "", const std::string& text = "") {
    auto put = [&](const char* file, const std::string& content) {
        if (name != file) dir.write(file, content);
    };
    put("CONT.DAT", FLOODPLAIN_CONT);
    put("TOLER.DAT", FLOODPLAIN_TOLER);
    put("TOPO.DAT", topo_text(3, 3, 100.0));
    put("MANNINGS_N.DAT", mannings_text(9));
    put("RAIN.DAT", "0 0\n1.5 0 0 0\nR 0 0\nR 6 1\n");
    put("INFIL.DAT", "1\n0 0.2 0.9 0.4 0 0\n0.5 4 0\nF 5 1 4 0.3 0 0\n");
    put("EVAPOR.DAT", evaporation());
    put("FPFROUDE.DAT", "F 5 0.8\n");
    put("INFLOW.DAT", "0 0\nF 0 1\nH 0 0\nH 30 10\n");
    put("OUTFLOW.DAT", "O 9\n");
    // Cell 7 is fully blocked by its T record. Cell 5 loses a tenth of its area and none of its
    // flow widths.
    put("ARF.DAT", "T 7\n5 0.1 0 0 0 0\n");
    if (!name.empty() && !text.empty()) dir.write(name, text);
}

// The whole reader, INPUTD, on a project folder.
Reading read_whole_project(const ProjectDir& dir) {
    Reading r;
    if (!start_reading(dir, r)) return r;
    r.end = INPUTD(r.m());
    finish(r);
    return r;
}

TEST(FloodplainProject, CleanProjectCheckFileAndEchoCopies) {
    ProjectDir dir;
    write_project(dir);
    auto r = read_whole_project(dir);
    // A false value means the reader came back to its caller, so the tables below were really
    // filled and can be examined.
    ASSERT_FALSE(r.end);
    EXPECT_EQ(r.m().input.INPUT_STATUS, 0);
    // Header; one empty line left by each file's stepped-back marker (control,
    // tolerance, the grid files, rainfall, evaporation, infiltration, Froude,
    // inflow, outflow, and the last file read, ARF.DAT, whose marker heads no
    // message: the side pass's empty spacing line after it does not keep it);
    // the closing block.
    EXPECT_EQ(r.m().input.check.DATA_ERROR_FLAG, 0);
    EXPECT_EQ(dir.read("ERROR.CHK"),
              "  *** THIS FILE CONTAINS DATA ERROR MESSAGES TO HELP YOU DEBUG YOUR DATA FILES\n"
              "\n"
              "  CHECK THE BACKUP FILES (*.BAC) TO BE SURE THAT THE DATA IS READ CORRECTLY\n"
              "\n"
              "     THE FOLLOWING POTENTIAL ERRORS WERE ENCOUNTERED... ***\n"
              "\n" +
                  std::string(10, '\n') + "\n" + "\n" +
                  "  NO DATA INPUT ERRORS WERE ENCOUNTERED, BUT REVIEW ANY WARNING MESSAGES LISTED ABOVE\n");

    // The tables the sections filled.
    const Model& m = r.m();
    // Two points, one for each R record of RAIN.DAT.
    EXPECT_EQ(m.rain.RAIN_DISTRIB_NPTS, 2);
    EXPECT_EQ(m.infil.INFMETHOD, 1);
    // 1 June is day 31 + 28 + 31 + 30 + 31 + 1 = 152.
    EXPECT_EQ(m.evap.EVAP_START_DAY, 152);
    EXPECT_FLOAT_EQ(m.floodplain.OVR_FROUDE_LIMIT(5), 0.8f);
    // Cell 4 is not named in FPFROUDE.DAT and keeps the 0.9 given as the fifth value of record 5
    // in CONT.DAT. Only cell 5 is changed, to 0.8.
    EXPECT_FLOAT_EQ(m.floodplain.OVR_FROUDE_LIMIT(4), 0.9f);
    EXPECT_EQ(m.inflow.KHIN(1), 1);
    EXPECT_EQ(m.outflow.OUTFLOW_NODE_CELL(1), 9);
    // Sized by the outflow nodes read, here the single O record.
    EXPECT_EQ(m.outflow.MAX_OUTFLOW_Q.size(), 1u);
    // The exact 0 shows that a T record leaves no area at all.
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_SURFACE_AREA(7), 0.0);
    // 100 * 100 * (1 - 0.1) = 9000. A tolerance is needed because the factor may come from a value
    // read in single precision or from an inexact product.
    EXPECT_NEAR(m.floodplain.OVR_SURFACE_AREA_ORIG(5), 9000.0, 1e-9);
    EXPECT_NEAR(m.infil.INFIL_PERVIOUS_FRACTION(5), 0.9, 1e-12);
    // The factor is a single-precision constant widened to double. The double literal 0.4142136
    // differs from it in the later digits and would fail this strict comparison.
    EXPECT_DOUBLE_EQ(m.floodplain.OVR_FLOW_WIDTH_DIR(5, DIR_EAST), 100.0 * static_cast<double>(0.4142136f));

    // Echo copies.
    EXPECT_EQ(dir.read("RAIN.BAC"), "        0        0\n   1.5000   0.0000    0    0\n R  0.0000 0.0000\n R  6.0000 1.0000\n");
    EXPECT_EQ(dir.read("INFIL.BAC"),
              "        1\n"
              "    0.0000    0.2000    0.9000    0.4000    0.0000    0\n"
              "    0.5000    4.0000   0.000\n"
              " F         5     1.000     4.000     0.300     0.000     0.000\n");
    EXPECT_EQ(dir.read("FPFROUDE.BAC"), " F         5    0.80\n");
    EXPECT_EQ(dir.read("INFLOW.BAC"), "        0        0\n F     0        1\n H       0.00      0.00\n H      30.00     10.00\n");
    EXPECT_EQ(dir.read("OUTFLOW.BAC"), "O         9\n");
    EXPECT_EQ(dir.read("ARF.BAC"), " T         7\n        5 0.10 0.00 0.00 0.00 0.00\n");
    const auto evapor = lines_of(dir.read("EVAPOR.BAC"));
    // 301 lines are the start record and 12 blocks of 25. The ASSERT protects the index 300 below,
    // which is the last hourly share of December.
    ASSERT_EQ(evapor.size(), 301u);
    EXPECT_EQ(evapor[0], "    6    1    0.00");
    EXPECT_EQ(evapor[1], "M1                 5.00");
    EXPECT_EQ(evapor[300], "    0.0400");
    // As many lines as the 3 x 3 grid has cells.
    EXPECT_EQ(lines_of(dir.read("INFILHY.OUT")).size(), 9u);
    EXPECT_FALSE(dir.exists("DEPRESSED_ELEMENTS.OUT"));
}

// ---------------------------------------------------------------- bad input

struct BadProject {
    // One bad input: a single file of the clean project is replaced, so the expected message can
    // come only from that change. The text must not be empty, or the file would be missing instead
    // of wrong.
    const char* name;
    const char* file;     // the file replaced
    const char* text;     // its text
    const char* message;  // text expected in "ERROR.CHK"
    int status;           // INPUT_STATUS left for the driver
};

class FloodplainBadInput : public ::testing::TestWithParam<BadProject> {};

// A rejected project still returns to the caller with r.end false; the status tells it to stop.
// The closing line that reports no errors must be absent, whichever section found the fault.
TEST_P(FloodplainBadInput, StopsTheReadingWithItsMessage) {
    const auto& c = GetParam();
    ProjectDir dir;
    write_project(dir, c.file, c.text);
    auto r = read_whole_project(dir);
    EXPECT_FALSE(r.end) << c.name;
    EXPECT_EQ(r.m().input.INPUT_STATUS, c.status) << c.name;
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(contains(chk, c.message)) << c.name << "\n" << chk;
    EXPECT_FALSE(contains(chk, "NO DATA INPUT ERRORS")) << c.name;
}

// The cell numbers lie on both sides of the range 1 to 9: 0 in the Froude file, 10 and more in the
// others. The evaporation case ends after its first record, so its message has to come from that
// record, before any month is read. The arf_layout case gives four numbers where the clean record
// has six, and infil_loop puts a letter among the numbers of an F record. The inflow_channel case
// uses a C record although the control file has no channels.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloodplainBadInput,
    ::testing::Values(
        BadProject{"rain_cell", "RAIN.DAT", "0 0\n1.5 0 1 0\nR 0 0\nR 6 1\n10 0.5\n",
                   "RAIN.DAT LINE 5: GRID ELEMENT 10 IS OUTSIDE THE GRID (1 TO 9)", 1},
        BadProject{"rain_rtt", "RAIN.DAT", "0 0\n0 0 0 0\nR 0 0\nR 6 1\n", "  RTT MUST BE GREATER THAN 0", 1},
        BadProject{"rain_cut_short", "RAIN.DAT", "0 0\n", "*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE RAIN.DAT", 1},
        BadProject{"evaporation_month", "EVAPOR.DAT", "0 1 0\n", "EVAPOR.DAT LINE 1: THE START MONTH 0 IS NOT A MONTH",
                   1},
        BadProject{"infil_method", "INFIL.DAT", "9\n",
                   "  THE VARIABLE INFMETHOD LINE 1 IN THE INFIL.DAT IS EITHER MISSING OR NOT CORRECTLY ASSIGNED", 1},
        BadProject{"infil_poros", "INFIL.DAT", "1\n0 0.2 0.9 1.5 0 0\n0.5 4 0\n", "  VARIABLE POROS IS GREATER THAN 1",
                   1},
        BadProject{"infil_loop", "INFIL.DAT", "1\n0 0.2 0.9 0.4 0.5 0\n0.5 4 0\nF 5 1 4 x 0 0 1\n",
                   "*** THERE ARE POTENTIAL DATA ERROR(S) IN FILE INFIL.DAT", 1},
        BadProject{"froude_cell", "FPFROUDE.DAT", "F 0 0.8\n", "FPFROUDE.DAT LINE 1: GRID ELEMENT 0 IS OUTSIDE THE GRID",
                   1},
        BadProject{"inflow_cell", "INFLOW.DAT", "0 0\nF 0 99\nH 0 0\nH 30 10\n",
                   "INFLOW.DAT LINE 2: GRID ELEMENT 99 IS OUTSIDE THE GRID", 1},
        BadProject{"inflow_channel", "INFLOW.DAT", "0 0\nC 0 2\nH 0 0\nH 30 10\n",
                   "(C-LINE IN INFLOW.DAT) AND THERE IS NO CHANNEL COMPONENT", 1},
        BadProject{"outflow_cell", "OUTFLOW.DAT", "O 19\n", "OUTFLOW.DAT LINE 1: GRID ELEMENT 19 IS OUTSIDE THE GRID", 1},
        BadProject{"outflow_stage_row", "OUTFLOW.DAT", "S 0 100\nN 9 0\n", "S ROW BEFORE THE FIRST N RECORD", 1},
        BadProject{"arf_width", "ARF.DAT", "5 0 1.5 0 0 0\n",
                   "  THE FOLLOWING GRID ELEMENT WRF VALUES ARE GREATER THAN 1.0 THIS IS FATAL ERROR", 1},
        BadProject{"arf_layout", "ARF.DAT", "5 0.1 0 0\n", "ARF.DAT LINE 1: A RECORD MUST HOLD A GRID ELEMENT", 1},
        BadProject{"arf_cell", "ARF.DAT", "T 12\n", "ARF.DAT LINE 1: GRID ELEMENT 12 IS OUTSIDE THE GRID", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// IRAIN is 1 in the control file, which makes RAIN.DAT compulsory, unlike the optional Froude
// file.
TEST(FloodplainProject, MissingRainFileIsADataError) {
    ProjectDir dir;
    write_project(dir);
    // Removed after the full set is written, so nothing else differs from the clean project.
    std::filesystem::remove(dir.file("RAIN.DAT"));
    auto r = read_whole_project(dir);
    // The missing file ends as status 1, the same as a fault inside a file, so the driver needs no
    // separate case for it.
    EXPECT_EQ(r.m().input.INPUT_STATUS, 1);
    EXPECT_TRUE(contains(dir.read("ERROR.CHK"), "THE FILE RAIN.DAT IS REQUIRED BY THE SWITCHES OF CONT.DAT"));
}

}  // namespace
}  // namespace rivula::input::test
