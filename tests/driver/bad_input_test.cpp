// Bad input that used to pass or hang: each case copies a small fixture,
// changes one thing, runs the project and expects the exit status, a word of
// the message in "ERROR.CHK", and every input file left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
    // A fixture that no longer holds the text fails here instead of quietly running unchanged.
    // ASSERT macros return from the function, which is why this one is void.
    ASSERT_NE(at, std::string::npos) << file << " holds no \"" << from << "\"";
    text.replace(at, from.size(), to);
    dir.write(file, text);
}

// Makes the same bytes on each run, so a failure can be repeated. The unsigned product wraps by
// definition, and bits 16 to 23 of each state become one byte: with a 32-bit unsigned the first
// state is 3554416254, giving 0xDC.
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
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* fixture;
    std::function<void(const ProjectDir&)> mutate;
    // 1 where an input or report file cannot be used, 2 where the numbers break down during the
    // run, 0 where the run goes on in spite of the message.
    int status;
    const char* word;  // in "ERROR.CHK"
};

class BadInputRun : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputRun, EndsWithTheStatusAndAMessageAndLeavesTheInputAlone) {
    const BadInput& k = GetParam();
    ProjectDir dir;
    dir.copy_fixture(k.fixture);
    k.mutate(dir);
    // Taken after the mutation and before the run, so the damaged files are the reference and
    // reports made by the run are not in it. Folders are passed over because some cases put one in
    // place of a file.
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
    // Erasing a name that is not in the map does nothing, so a fixture need not hold both files.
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
                     // Moves one cell from x = 10150 to 10050 in the same row, on top of the
                     // centre already there.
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
                     // The file has to go first, since a folder cannot be created under a name
                     // that a file holds.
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
                     // The header promises 833333 intervals but a single data line follows. The
                     // table must be refused from the count alone, before memory is asked for, and
                     // the run still ends with status 0.
                     d.write("RAINCELL.DAT", "60 833333\n1 0.5\n");  // 833333 intervals x 600 cells: 4 GB
                 },
                 0, "CAN HOLD AT MOST"},
        BadInput{"ARawRainCountFarBeyondTheData", "valley_small",
                 [](const ProjectDir& d) {
                     change(d, "RAIN.DAT", "0 0\n", "1 0\n");
                     // The raw rainfall case needs three files to agree: the switch in RAIN.DAT,
                     // this assignment of a cell to a series, and the series itself with the
                     // excessive count.
                     d.write("RIVULARainCell.dat", "600 1\n");  // the last cell takes series 1
                     d.write("RainCellRaw.dat", "60 250000000\nN 1\nR 0 0.5\n");  // 250000000 intervals
                 },
                 0, "CAN HOLD AT MOST"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivula::driver

namespace rivula::driver {
namespace {

// What a run of a changed fixture writes to "ERROR.CHK" and standard error.
struct Messages {
    // Stays at -1 until run_model has returned a status.
    int status = -1;
    std::string check;
    std::string echoed;  // the message lines echoed on standard error
};

// Runs the project with the message echo sent to a memory stream instead of standard error, and
// returns the status with both texts.
Messages run_capturing(const ProjectDir& dir) {
    Messages r;
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* echo = open_memstream(&buffer, &size);
    {
        // The inner block destroys the model, which holds the echo stream, before that stream is
        // closed. The echo is set ahead of run_model so that no message of the run is missed.
        Model m;
        m.files = records::UnitTable(dir.path());
        m.input.check.set_echo(echo);
        std::ostringstream out;
        std::ostringstream err;
        ui::HeadlessUi ui(out, err);
        DefaultHooks hooks;
        r.status = run_model(m, ui, hooks);
    }
    // The buffer and its size are only certain to be up to date after a flush or close, so the
    // close comes before the copy. The buffer then belongs to the caller and is freed here.
    std::fclose(echo);
    r.echoed.assign(buffer, size);
    std::free(buffer);
    r.check = dir.read("ERROR.CHK");
    return r;
}

TEST(Messages, AReadErrorNamesLineAndValueInErrorChkWithTheTokenMadePrintable) {
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    // An escape sequence that would clear a terminal, then 100000 more bytes.
    change(dir, "INFLOW.DAT", "H 1.000 250.000", "H 1.000 \x1b[2J" + std::string(100000, 'x'));
    const Messages r = run_capturing(dir);
    EXPECT_EQ(r.status, EXIT_DATA_ERRORS);
    // The record letter H counts as value 1 and the time as value 2, so the damaged discharge is
    // value 3. The escape byte must appear as the four printable characters \x1B.
    EXPECT_NE(r.check.find("READ ERROR IN INFLOW.DAT AT LINE 5: VALUE 3 \"\\x1B[2Jxxx"), std::string::npos) << r.check;
    EXPECT_EQ(r.check.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.echoed.find('\x1b'), std::string::npos);
    EXPECT_LT(r.check.size(), 4000u);  // the token is cut, not echoed whole
    EXPECT_LT(r.echoed.size(), 4000u);
}

TEST(Messages, ARunTimeMessageDoesNotCarryTheLastDataFileRead) {
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    // 1.0E308 still fits in a double, so it passes the reader and only overflows in the
    // calculation. The error therefore arises after the data files have been read.
    change(dir, "INFLOW.DAT", "H 1.750 600.000", "H 1.750 1.0E308");
    const Messages r = run_capturing(dir);
    EXPECT_EQ(r.status, EXIT_RUN_ERROR);
    const std::size_t at = r.echoed.find("NOT A FINITE NUMBER");
    ASSERT_NE(at, std::string::npos) << r.echoed;
    // If the message is on the first line, rfind returns npos and adding 1 wraps to 0, the start
    // of the text.
    const std::size_t line_start = r.echoed.rfind('\n', at) + 1;
    // The 13 characters run up to the first letter of the message, so a file name or line number
    // put in front of it would fail the comparison.
    EXPECT_EQ(r.echoed.substr(line_start, 13), "rivula: *** A") << r.echoed.substr(line_start, 80);
}

}  // namespace
}  // namespace rivula::driver
