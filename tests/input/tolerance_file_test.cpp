// "TOLER.DAT": defaults, echo, rewrite and the checks of TOL.
#include "reader_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// The two texts are copied out because the project folder is local to run_toler, so a test can't
// go back to it for the files.
struct TolerRun {
    std::unique_ptr<Model> model;
    Flow flow = Flow::go_on;
    std::string chk;      // "ERROR.CHK" after the section
    std::string rewritten;
};

// Runs the tolerance section alone with the given switches.
TolerRun run_toler(const std::string& toler, int irain = 0, int ichannel = 0, int street = 0, int units = 0) {
    ProjectDir dir;
    dir.write("TOLER.DAT", toler);
    TolerRun run;
    run.model = section_model(dir);
    Model& m = *run.model;
    // The switches must be set before the read, since they decide which Courant numbers are
    // expected in record 2 and whether TOL is held against the rainfall guide.
    m.control.IRAIN = irain;
    m.control.ICHANNEL = ichannel;
    m.control.STREET_SWITCH = street;
    m.units = make_unit_system(units);
    // The section reads from a unit that is already open, so the caller opens it. EXPECT is used
    // because the ASSERT macros can't stand in a function that returns a value.
    EXPECT_TRUE(m.files.open(TOLER_UNIT, "TOLER.DAT", records::OpenMode::existing).ok());
    run.flow = read_tolerance_file(m);
    m.input.check.close();
    m.files.close_all();
    run.chk = dir.read("ERROR.CHK");
    // Read only after the units are closed. It holds the original text where the section did not
    // rewrite the file.
    run.rewritten = dir.read("TOLER.DAT");
    return run;
}

const char* const TOLER_MESSAGE = "  VARIABLE TOL HAS AN INAPPROPRIATE VALUE";
const char* const RAIN_WARNING = "  WARNING: FOR RAINFALL THE TOL VARIABLE REPRESENTS DEPRESSION STORAGE";

// The value is kept as text so that it reaches the file digit for digit, with no rounding on the
// way.
struct TolerCase {
    const char* tol;
    bool rejected;
};

class TolRange : public ::testing::TestWithParam<TolerCase> {};

TEST_P(TolRange, SinglePrecisionUpperBound) {
    const auto& c = GetParam();
    auto run = run_toler(std::string(c.tol) + " 0.25\nC 0.6\n");
    EXPECT_EQ(contains(run.chk, TOLER_MESSAGE), c.rejected) << c.tol;
    EXPECT_EQ(run.model->input.check.DATA_ERROR_FLAG, c.rejected ? 1 : 0) << c.tol;
    EXPECT_EQ(run.flow, Flow::go_on);  // acted on at the next test point
}

INSTANTIATE_TEST_SUITE_P(Values, TolRange,
                         ::testing::Values(TolerCase{"3.2809", false}, TolerCase{"3.281", true}, TolerCase{"0", true},
                                           TolerCase{"-0.1", true}, TolerCase{"0.0001", false}));

struct RainCase {
    const char* tol;
    int units;
    bool warned;
};

class RainGuide : public ::testing::TestWithParam<RainCase> {};

TEST_P(RainGuide, WarningAboveTheDepressionStorageGuide) {
    const auto& c = GetParam();
    auto run = run_toler(std::string(c.tol) + " 0.25\nC 0.6\n", 1, 0, 0, c.units);
    EXPECT_EQ(contains(run.chk, RAIN_WARNING), c.warned) << c.tol;
    // The warning shows in INPUT_STATUS as 26, while DATA_ERROR_FLAG stays 0: a high TOL under
    // rainfall is no data error.
    EXPECT_EQ(run.model->input.INPUT_STATUS, c.warned ? 26 : 0) << c.tol;
    EXPECT_EQ(run.model->input.check.DATA_ERROR_FLAG, 0);
}

// The guide depends on the unit system: about 0.05 for units 0 and 0.015 for units 1. The edges
// differ, as 0.05 itself passes but 0.015 is already warned about.
INSTANTIATE_TEST_SUITE_P(Values, RainGuide,
                         ::testing::Values(RainCase{"0.05", 0, false}, RainCase{"0.0501", 0, true},
                                           RainCase{"0.0149", 1, false}, RainCase{"0.015", 1, true}));

// 4.0 lies above both the upper bound and the rainfall guide, so neither check may cut the other
// short.
TEST(ToleranceFile, TolErrorAndRainfallWarningAreBothShown) {
    auto run = run_toler("4.0 0.25\nC 0.6\n", 1);
    EXPECT_TRUE(contains(run.chk, TOLER_MESSAGE));
    EXPECT_TRUE(contains(run.chk, RAIN_WARNING));
    EXPECT_FALSE(contains(run.chk, "IN FILE TOLER.DAT"));  // the TOL message took the marker's place
    EXPECT_EQ(run.model->input.check.DATA_ERROR_FLAG, 1);
    EXPECT_EQ(run.model->input.INPUT_STATUS, 26);
}

TEST(ToleranceFile, SmallChannelAndStreetCourantNumbersTakeTheDefault) {
    auto run = run_toler("0.1 0.25\nC 0.01 0.01 0.005\n", 0, 1, 1);
    const auto& c = run.model->control;
    EXPECT_EQ(c.COURANT_FP, 0.01f);  // the floodplain number is kept
    EXPECT_EQ(c.CHAN_COURANT_NUMBER, 0.6f);
    EXPECT_EQ(c.STR_COURANT_NUMBER, 0.6f);
    // The rewrite carries the replaced values, not those read: 0.01 and 0.005 come back as 0.600,
    // so the next run finds the numbers this one used.
    EXPECT_EQ(run.rewritten, "  0.1000   0.250\n C  0.010  0.600  0.600\n");
}

TEST(ToleranceFile, EchoCasesOfRecord2) {
    struct Case {
        int channel, street;
        const char* toler;
        const char* line2;
    };
    // The second number is echoed when either the channel or the street switch is 1. With both at
    // 0, or with the channel switch at 2, the floodplain number stands alone and no error is
    // expected for a missing one.
    for (const Case c : {Case{0, 0, "0.1 0.25\nC 0.5\n", " C  0.500"},
                         Case{1, 0, "0.1 0.25\nC 0.5 0.7\n", " C  0.500  0.700"},
                         Case{0, 1, "0.1 0.25\nC 0.5 0.8\n", " C  0.500  0.800"},
                         Case{2, 0, "0.1 0.25\nC 0.5\n", " C  0.500"}}) {
        auto run = run_toler(c.toler, 0, c.channel, c.street);
        const auto lines = lines_of(run.rewritten);
        // ASSERT, because lines[1] below would reach past the end of a shorter list.
        ASSERT_EQ(lines.size(), 2u) << c.toler;
        EXPECT_EQ(lines[1], c.line2);
    }
}

TEST(ToleranceFile, MissingChannelCourantNumberIsReported) {
    auto run = run_toler("0.1 0.25\nC 0.6\n", 0, 1);
    EXPECT_TRUE(contains(run.chk, "*** STOP *** A CHANNEL OR STREET COURANT NUMBER IS REQUIRED IN TOLER.DAT"));
    EXPECT_EQ(run.model->input.check.DATA_ERROR_FLAG, 1);
    // Even with the error reported, the channel number holds a usable 0.6 and is not left unset.
    EXPECT_EQ(run.model->control.CHAN_COURANT_NUMBER, 0.6f);
}

TEST(ToleranceFile, AccelerationRecord) {
    struct Case {
        const char* toler;
        double accel;
        const char* last_line;
    };
    // 0.1f widened to double is about 0.1000000015, too far from 0.1 for EXPECT_DOUBLE_EQ, so the
    // expected value has to go through float as well.
    const double default_accel = static_cast<double>(0.1f);
    for (const Case c : {Case{"0.1 0.25\nC 0.6\n", default_accel, " C  0.600"},
                         Case{"0.1 0.25\nC 0.6\nt 0.5\n", default_accel, " C  0.600"},   // lower case: not read
                         Case{"0.1 0.25\nC 0.6\nT 0.5\n", 0.5, " T 0.500"},
                         Case{"0.1 0.25\nC 0.6\nT 0.001\n", default_accel, " T 0.001"}}) {  // echoed as read
        auto run = run_toler(c.toler);
        EXPECT_DOUBLE_EQ(run.model->control.TIME_ACCEL, c.accel) << c.toler;
        // Without an accepted T record the C record must be the last line, so the default is not
        // written into the file. A T value that is too small is replaced in the model but not in
        // the echo, unlike the Courant numbers of record 2.
        EXPECT_EQ(lines_of(run.rewritten).back(), c.last_line) << c.toler;
    }
}

TEST(ToleranceFile, DerivedValues) {
    auto run = run_toler("0.1 0.3\nC 0.6\n");
    // The second number of record 1 is 0.3 here and TOL is 0.1, so a mix-up of the two would show.
    EXPECT_EQ(run.model->control.CHAN_DEPTH_TOL, 0.3f);
    EXPECT_EQ(run.model->control.DEPTH_CHANGE_LIMIT, 0.2f);
    EXPECT_FALSE(run.model->input.STREET_DATA_ERROR);
}

TEST(ToleranceFile, TolLostInItsFieldKeepsTheOriginalFile) {
    // 0.00004 in F8.4 is 0.0000, which the next run would reject.
    const std::string text = "0.00004 0.25\nC 0.6\n";
    auto run = run_toler(text);
    EXPECT_EQ(run.rewritten, text);
    EXPECT_TRUE(contains(run.chk, "WARNING: TOLER.DAT IS NOT REWRITTEN. THE VALUE OF TOL"));
    // The run itself goes on with the full value as read; only the rewrite is given up, with a
    // warning and no data error.
    EXPECT_DOUBLE_EQ(run.model->control.TOL, 0.00004);
    EXPECT_EQ(run.model->input.check.DATA_ERROR_FLAG, 0);
}

TEST(ToleranceFile, TolRoundedOntoItsLimitKeepsTheOriginalFile) {
    // 3.28096 passes; its echo 3.2810 would not.
    const std::string text = "3.28096 0.25\nC 0.6\n";
    auto run = run_toler(text);
    EXPECT_EQ(run.rewritten, text);
    // The bound is applied to the value as read, not to its rounded echo, so there is no TOL
    // message here.
    EXPECT_FALSE(contains(run.chk, TOLER_MESSAGE));
}

TEST(ToleranceFile, ReadErrorOfRecord1LeavesTheFile) {
    const std::string text = "x 0.25\nC 0.6\n";
    auto run = run_toler(text);
    // A record that can't be read ends the section at once, unlike a TOL out of range, which sets
    // the flag and returns go_on. The file must stay as it was, since there are no values to write
    // back.
    EXPECT_EQ(run.flow, Flow::read_error_exit);
    EXPECT_EQ(run.rewritten, text);
}

}  // namespace
}  // namespace rivula::input::test
