// Streets across a restart and in the revised street file: a street run
// stopped at an output interval and continued ends near the uninterrupted
// one; a snapshot whose street file is missing, cut short or made for another
// street network is refused with status 2 and nothing is restored; the
// revised file "STREET.RGH" keeps the street file's values and reads back as
// "STREET.DAT" to the same streets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;
using testing::RunResult;

// The street block of the fixture, unattended (display mode 1), with the
// backup switch on, run to `simul` hours with an output interval of 0.25 hour.
void street_project(const ProjectDir& dir, const std::string& simul) {
    dir.write("CONT.DAT", simul + " 0.25 1 0 1\n0 1 0 0 0\n1 0 0 0 0 0 0\n0 0 0\n0 0 0 0 0 0\n0 0\n0 0\n");
}

RunResult street_restart_run(const ProjectDir& dir) { return testing::run_project<DefaultHooks>(dir); }

TEST(StreetRestart, ContinuedRunEndsNearTheUninterruptedRun) {
    ProjectDir whole;
    whole.copy_fixture("street_block");
    street_project(whole, "1.0");
    RunResult a = street_restart_run(whole);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << whole.read("ERROR.CHK");

    ProjectDir parts;
    parts.copy_fixture("street_block");
    street_project(parts, "0.5");
    ASSERT_EQ(street_restart_run(parts).status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_TRUE(parts.exists("STREETBINARY.OUT"));
    street_project(parts, "1.0");
    RunResult c = street_restart_run(parts);
    ASSERT_EQ(c.status, EXIT_COMPLETED) << parts.read("ERROR.CHK");
    ASSERT_EQ(c.model->input.CONTINUE_SIMULATION, 1);

    const StreetState& sa = a.model->street;
    const StreetState& sc = c.model->street;
    // The steps after the restart start short again: street depths agree to 0.01 ft.
    for (int e = 1; e <= sa.STREET_ELEMENT_COUNT; ++e) {
        EXPECT_NEAR(sc.STR_DEPTH(e), sa.STR_DEPTH(e), 0.01) << e;
        EXPECT_NEAR(sc.STR_MAX_DEPTH(e), sa.STR_MAX_DEPTH(e), 0.01) << e;
    }
    EXPECT_GT(sc.STR_MAX_DEPTH(3), 0.0);
    EXPECT_LE(std::abs(c.model->driver.VOLUME_ERROR_FRACTION), 1e-9);
}

struct SpoiledSnapshot {
    const char* what;
    void (*spoil)(const ProjectDir& dir);
};

TEST(StreetRestart, SpoiledStreetSnapshotIsRefusedAndNothingRestored) {
    const SpoiledSnapshot cases[] = {
        {"missing", [](const ProjectDir& dir) { std::filesystem::remove(dir.file("STREETBINARY.OUT")); }},
        {"cut short",
         [](const ProjectDir& dir) {
             const auto p = dir.file("STREETBINARY.OUT");
             std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
         }},
        {"another street network",
         [](const ProjectDir& dir) {
             // one more street element than the snapshot holds
             std::ofstream(dir.file("STREET.DAT"), std::ios::app) << "N EXTRA\nS 20 0.5 0 0\nW 1 20\n";
         }},
    };
    for (const SpoiledSnapshot& c : cases) {
        ProjectDir dir;
        dir.copy_fixture("street_block");
        street_project(dir, "0.25");
        ASSERT_EQ(street_restart_run(dir).status, EXIT_COMPLETED) << c.what;
        c.spoil(dir);
        street_project(dir, "0.5");
        RunResult again = street_restart_run(dir);
        EXPECT_EQ(again.status, EXIT_RUN_ERROR) << c.what;
        EXPECT_EQ(again.model->driver.TOTAL_STEP_COUNT, 0) << c.what;
        for (int e = 1; e <= again.model->street.STREET_ELEMENT_COUNT; ++e) {
            EXPECT_EQ(again.model->street.STR_DEPTH(e), 0.0) << c.what << " " << e;
        }
        const std::string chk = dir.read("ERROR.CHK");
        EXPECT_NE(chk.find("THE RESTART SNAPSHOT OF THE PREVIOUS RUN CANNOT BE READ"), std::string::npos) << c.what;
        EXPECT_NE(chk.find("STREETBINARY.OUT"), std::string::npos) << c.what << "\n" << chk;
    }
}

TEST(StreetReport, RevisedStreetFileKeepsTheValuesAndReadsBack) {
    ProjectDir dir;
    dir.copy_fixture("street_block");
    street_project(dir, "0.25");
    RunResult a = street_restart_run(dir);
    ASSERT_EQ(a.status, EXIT_COMPLETED) << dir.read("ERROR.CHK");
    const std::string rgh = dir.read("STREET.RGH");
    // STRFNO 0: no n was raised, every street keeps the default n 0.020.
    const std::string head =
        " 0.020    1  0.00  0.500  20.\n"
        " N MAIN           \n"
        " S     11  0.50 0.020      0.00\n"
        " W      2  20.\n"
        " S     12  0.50 0.020      0.00\n"
        " W      2  20.\n"
        " W      4  20.\n";
    EXPECT_EQ(rgh.substr(0, head.size()), head) << rgh;
    EXPECT_NE(rgh.find(" N CROSS          \n S      8  0.50 0.020      0.00\n W      1  20.\n W      3  20.\n"),
              std::string::npos)
        << rgh;

    // Read back as "STREET.DAT": the same streets.
    ProjectDir back;
    back.copy_fixture("street_block");
    street_project(back, "0.25");
    back.write("STREET.DAT", rgh);
    RunResult b = street_restart_run(back);
    ASSERT_EQ(b.status, EXIT_COMPLETED) << back.read("ERROR.CHK");
    const StreetState& sa = a.model->street;
    const StreetState& sb = b.model->street;
    ASSERT_EQ(sb.STREET_ELEMENT_COUNT, sa.STREET_ELEMENT_COUNT);
    for (int e = 1; e <= sa.STREET_ELEMENT_COUNT; ++e) {
        EXPECT_EQ(sb.IGRIDN(e), sa.IGRIDN(e));
        EXPECT_EQ(sb.STR_SURFACE_AREA(e), sa.STR_SURFACE_AREA(e));
        EXPECT_EQ(sb.STR_CURB_HEIGHT(e), sa.STR_CURB_HEIGHT(e));
        EXPECT_EQ(sb.STR_ELEV_ORIG(e), sa.STR_ELEV_ORIG(e));
        EXPECT_EQ(sb.STR_MANNING_N_ORIG(e), sa.STR_MANNING_N_ORIG(e));
        for (int d = 1; d <= 8; ++d) EXPECT_EQ(sb.WIDR(e, d), sa.WIDR(e, d));
    }
}

}  // namespace
}  // namespace rivula::driver
