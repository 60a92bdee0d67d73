// Result files of whole runs of the reduced valley through the routines of a
// real run: the time-0 line of the listed cells' files, and HDF5 result files
// that are complete when the user ends the run early.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "hdf5_reading.h"
#include "output/hdf5_results.h"
#include "output_fixture.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::testing {
namespace {

// The reduced valley with its first record and record 8 (time-dependent output) replaced.
void valley_project(ProjectDir& dir, const std::string& record_1, const std::string& record_8) {
    dir.copy_fixture("valley_small");
    std::vector<std::string> lines = lines_of(dir.read("CONT.DAT"));
    ASSERT_GE(lines.size(), 7u);
    lines[0] = record_1;
    lines[6] = record_8;  // no channels: record 7 is absent
    std::string cont;
    for (const std::string& line : lines) cont += line + "\n";
    dir.write("CONT.DAT", cont);
}

TEST(RunEndFiles, ListedCellFilesStartWithTheTimeZeroLine) {
    ProjectDir dir;
    valley_project(dir, "   0.100   0.050    0    0    0", "    5    0.050");
    dir.write("TIMDEPCELL.DAT", "3\n12\n");
    CurrentDir cd(dir.path());
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    ui::ScriptedUi ui;
    driver::DefaultHooks hooks;
    ASSERT_EQ(driver::run_model(*m, ui, hooks), driver::EXIT_COMPLETED);

    for (int cell : {3, 12}) {
        SCOPED_TRACE(cell);
        std::string name = std::to_string(cell);
        name = "TIMDEPCELL_" + std::string(10 - name.size(), ' ') + name + ".OUT";
        ASSERT_TRUE(dir.exists(name));
        const std::vector<std::string> lines = lines_of(dir.read(name));
        ASSERT_GE(lines.size(), 3u);  // time 0, then the output times 0.05 and 0.10
        // ( I9 F10.3 5F12.3 ): the cell, time 0, depth 0, velocity and components 0, surface 0
        std::string expected = std::string(9 - std::to_string(cell).size(), ' ') + std::to_string(cell) + "     0.000";
        for (int k = 0; k < 5; ++k) expected += "       0.000";
        EXPECT_EQ(lines[0], expected);
        EXPECT_EQ(lines[1].substr(9, 10), "     0.050");
    }
}

TEST(RunEndFiles, HdfResultFilesAreClosedWhenTheUserEndsTheRun) {
    ProjectDir dir;
    valley_project(dir, "   1.000   0.250    0    0    0", "    2    0.010");
    CurrentDir cd(dir.path());
    auto m = std::make_unique<Model>();
    m->files = records::UnitTable(dir.path());
    ui::ScriptedUi ui;
    // The window stays quiet for 300 attempts, then the user closes it.
    for (int k = 0; k < 300; ++k) ui.push_message(ui::Message{});
    ui.push_message(ui::Message{ui::MessageKind::close_request});
    driver::DefaultHooks hooks;
    ASSERT_EQ(driver::run_model(*m, ui, hooks), driver::EXIT_USER_END);
    ASSERT_LT(m->clock.TIME, 1.0);

    // While the model still lives, the file is closed and complete.
    ASSERT_NE(m->results.hdf5, nullptr);
    EXPECT_FALSE(m->results.hdf5->timdep.active);
    H5Id file = open_h5(dir.file("TIMDEP.HDF5"));
    ASSERT_TRUE(file.ok());
    H5Id set(H5Gopen2(file.get(), "TIMDEP NETCDF OUTPUT RESULTS/FLOW DEPTH", H5P_DEFAULT), H5Gclose);
    ASSERT_TRUE(set.ok());
    const std::vector<double> times = h5_doubles(set.get(), "Times");
    ASSERT_FALSE(times.empty());
    EXPECT_LE(times.back(), m->clock.TIME);
    EXPECT_EQ(h5_dims(set.get(), "Values"),
              (std::vector<hsize_t>{times.size(), static_cast<hsize_t>(m->grid.GRID_ELEMENT_COUNT)}));
}

}  // namespace
}  // namespace rivula::testing
