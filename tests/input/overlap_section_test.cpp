// The end of the check mode with the overlap checker: its findings are
// warnings, so a check run whose only findings are overlaps ends with status 0,
// and one with a data error of the reader still ends with status 1.
#include "floodplain_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// A 3 x 3 grid whose cell 5 is half blocked and receives an inflow hydrograph.
void write_project(const ProjectDir& dir, const char* cont) {
    dir.write("CONT.DAT", cont);
    dir.write("ARF.DAT", "5 0.5 0 0 0 0\n");
    dir.write("TOLER.DAT", CLEAN_TOLER);
    dir.write("TOPO.DAT", topo_text(3, 3, 100.0));
    dir.write("MANNINGS_N.DAT", mannings_text(9));
    dir.write("INFLOW.DAT", "0 0\nF 0 5\nH 0 0\nH 30 10\n");
    dir.write("QGISDEBUG.DAT", "");
}

// Area reduction on: record 2 of "CONT.DAT" is ICHANNEL, streets, levees, ARF_SWITCH, multiple channels.
const char* const ARF_CONT = "24 0.5 0 0 0\n0 0 0 1 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n";

const std::string INFLOW_ON_ARF_LOG =
    "        5,   800," + std::string(256 - 46, ' ') + "This grid cell has an INFLOW and a partial ARF";
const std::string INFLOW_ON_ARF_CHK = "\n   THE FOLLOWING CELL HAS AN INFLOW AND A PARTIAL ARF:         5\n\n";
const std::string CLOSING =
    "  Error Code written to DEBUG.OUT FILE. Simulation was cut off and the model may have additional data "
    "errors that were not caught and require subsequent Debug runs\n";

TEST(CheckModeOverlaps, OverlapFindingsAloneEndTheCheckRunWithStatusZero) {
    ProjectDir dir;
    write_project(dir, ARF_CONT);
    auto r = read_whole_project(dir);
    ASSERT_TRUE(r.end);
    EXPECT_EQ(r.end->status, 0) << r.end->message << "\n" << dir.read("ERROR.CHK");
    const auto log = lines_of(dir.read(DEBUG_LOG));
    ASSERT_EQ(log.size(), 2u) << dir.read(DEBUG_LOG);
    EXPECT_EQ(log[1], INFLOW_ON_ARF_LOG);
    const std::string chk = dir.read("ERROR.CHK");
    EXPECT_TRUE(contains(chk, INFLOW_ON_ARF_CHK + CLOSING)) << chk;
}

TEST(CheckModeOverlaps, AReaderDataErrorStillEndsTheCheckRunWithStatusOne) {
    ProjectDir dir;
    // XCONC above 1 is a data error of the control file.
    write_project(dir, "24 0.5 0 0 0\n0 0 0 1 0\n0 0 0 0 0 0 0\n0 0 0\n0 0 1.1 0 0 0\n0 0\n0 0\n");
    auto r = read_whole_project(dir);
    ASSERT_TRUE(r.end);
    EXPECT_EQ(r.end->status, 1);
    const std::string log = dir.read(DEBUG_LOG);
    EXPECT_TRUE(contains(log, "General Error. Variable XCONC exceeds 1"));
    EXPECT_TRUE(contains(log, INFLOW_ON_ARF_LOG));
    EXPECT_TRUE(contains(dir.read("ERROR.CHK"), INFLOW_ON_ARF_CHK + CLOSING));
}

}  // namespace
}  // namespace rivula::input::test
