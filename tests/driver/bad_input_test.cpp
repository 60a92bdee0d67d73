// Bad input that used to pass or hang: each case copies a small fixture,
// changes one thing, runs the project and expects the exit status, a word of
// the message in "ERROR.CHK", and every input file left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "model/model.h"
#include "platform/ui/headless_ui.h"
#include "testing/project_dir.h"

namespace rivula::driver {
namespace {

namespace fs = std::filesystem;
using testing::ProjectDir;

// Replaces the first `from` in a file of the folder by `to`.
void change(const ProjectDir& dir, const char* file, const std::string& from, const std::string& to) {
    std::string text = dir.read(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " holds no \"" << from << "\"";
    text.replace(at, from.size(), to);
    dir.write(file, text);
}

std::string random_bytes(std::size_t n) {
    std::string s(n, '\0');
    unsigned x = 12345u;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>((x >> 16) & 0xff);
    }
    return s;
}

struct BadInput {
    const char* name;
    const char* fixture;
    std::function<void(const ProjectDir&)> mutate;
    int status;
    const char* word;  // in "ERROR.CHK"
};

class BadInputRun : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputRun, EndsWithTheStatusAndAMessageAndLeavesTheInputAlone) {
    const BadInput& k = GetParam();
    ProjectDir dir;
    dir.copy_fixture(k.fixture);
    k.mutate(dir);
    std::map<std::string, std::string> inputs;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.is_regular_file()) inputs[entry.path().filename().string()] = dir.read(entry.path().filename().string());
    }

    Model m;
    m.files = records::UnitTable(dir.path());
    std::ostringstream out;
    std::ostringstream err;
    ui::HeadlessUi ui(out, err);
    DefaultHooks hooks;
    const int status = run_model(m, ui, hooks);

    const std::string check = dir.read("ERROR.CHK");
    EXPECT_EQ(status, k.status) << check;
    EXPECT_NE(check.find(k.word), std::string::npos) << check;
    // "CONT.DAT" and "TOLER.DAT" are rewritten in the program's layout by design.
    inputs.erase("CONT.DAT");
    inputs.erase("TOLER.DAT");
    for (const auto& [name, bytes] : inputs) EXPECT_EQ(dir.read(name), bytes) << name << " was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputRun,
    ::testing::Values(
        BadInput{"DecreasingRainfallDistribution", "valley_small",
                 [](const ProjectDir& d) { change(d, "RAIN.DAT", "R 2.0000 0.1200", "R 2.0000 0.0500"); }, 1,
                 "RAIN.DAT"},
        BadInput{"InflowSoLargeTheBalanceIsNotFinite", "valley_small",
                 [](const ProjectDir& d) { change(d, "INFLOW.DAT", "H 1.750 600.000", "H 1.750 1.0E308"); }, 2,
                 "NOT A FINITE NUMBER"},
        BadInput{"TheSameInflowCellTwice", "valley_small",
                 [](const ProjectDir& d) { change(d, "INFLOW.DAT", "F 0 16\n", "F 0 16\nH 0.0 0.0\nH 9.0 10.0\nF 0 16\n"); },
                 1, "LINE 5"},
        BadInput{"AnOutflowCellTwice", "valley_small",
                 [](const ProjectDir& d) { change(d, "OUTFLOW.DAT", "O 572\n", "O 572\nO 571\n"); }, 1, "571"},
        BadInput{"TwoCellsOnOneCentre", "valley_small",
                 [](const ProjectDir& d) {
                     change(d, "TOPO.DAT", "10150.000 51950.000 1054.15", "10050.000 51950.000 1054.15");
                 },
                 1, "TOPO.DAT"},
        BadInput{"HydrographTimesGoingBack", "valley_small",
                 [](const ProjectDir& d) { change(d, "INFLOW.DAT", "H 1.000 250.000", "H 0.400 250.000"); }, 1,
                 "INFLOW.DAT"},
        BadInput{"InflowFileOfRandomBytes", "valley_small",
                 [](const ProjectDir& d) { d.write("INFLOW.DAT", random_bytes(4000)); }, 1, "INFLOW.DAT"},
        BadInput{"OutRcFileOfRandomBytes", "xsec_storage",
                 [](const ProjectDir& d) { d.write("outRC.DAT", random_bytes(4000)); }, 1, "outRC.DAT"},
        BadInput{"AFolderWhereAnInputFileBelongs", "valley_small",
                 [](const ProjectDir& d) {
                     fs::remove(d.file("INFLOW.DAT"));
                     fs::create_directory(d.file("INFLOW.DAT"));
                 },
                 1, "INFLOW.DAT"},
        BadInput{"AFolderWhereAReportBelongs", "valley_small",
                 [](const ProjectDir& d) { fs::create_directory(d.file("SUMMARY.OUT")); }, 1, "SUMMARY.OUT"},
        BadInput{"AFolderWhereAnEndOfRunReportBelongs", "xsec_storage",
                 [](const ProjectDir& d) { fs::create_directory(d.file("CROSSMAX.OUT")); }, 1, "CROSSMAX.OUT"},
        BadInput{"ANegativeCellCountInACrossSection", "xsec_storage",
                 [](const ProjectDir& d) { change(d, "FPXSEC.DAT", "X 2 5 3", "X 2 -5 3"); }, 1, "FPXSEC.DAT"},
        BadInput{"ARainCellHeaderCountFarBeyondTheData", "valley_small",
                 [](const ProjectDir& d) {
                     change(d, "RAIN.DAT", "0 0\n", "1 0\n");  // gridded rainfall on
                     d.write("RAINCELL.DAT", "60 833333\n1 0.5\n");  // 833333 intervals x 600 cells: 4 GB
                 },
                 0, "CAN HOLD AT MOST"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivula::driver
