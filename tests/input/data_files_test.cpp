// Opening of the component files by switch (open_data_files, step 5 of INPUTD).
#include <algorithm>

#include "reader_fixture.h"

namespace rivula::input::test {
namespace {

using testing::ProjectDir;

// Keeps the Model alive after the opening, so that a test can still look at its open units and
// close them itself.
struct Opened {
    std::unique_ptr<Model> model;
    Flow flow = Flow::go_on;
};

// The switches must be set between building the Model and opening the files, because they decide
// which files are opened. Input files have to be in the folder before the call.
template <class Setup>
Opened open_files(const ProjectDir& dir, Setup setup) {
    Opened o;
    o.model = section_model(dir);
    setup(*o.model);
    o.flow = open_data_files(*o.model);
    return o;
}

TEST(DataFiles, Backup0OpensNoEchoCopies) {
    ProjectDir dir;
    dir.write("RAIN.DAT", "");
    auto o = open_files(dir, [](Model& m) { m.control.IRAIN = 1; });
    EXPECT_EQ(o.flow, Flow::go_on);
    // Unit 32 is the rain input. It is open although no echo copy is, so IBACKUP holds back the
    // copies only.
    EXPECT_TRUE(o.model->files.is_open(32));
    // All files are closed before the folder is searched, so the check sees its final state.
    o.model->files.close_all();
    for (const char* name : {"FPLAIN.BAC", "INFLOW.BAC", "OUTFLOW.BAC", "TOPO.BAC", "MANNINGS_N.BAC", "RAIN.BAC"}) {
        EXPECT_FALSE(dir.exists(name)) << name;
    }
}

TEST(DataFiles, Backup1OpensTheEchoCopies) {
    ProjectDir dir;
    dir.write("RAIN.DAT", "");
    auto o = open_files(dir, [](Model& m) {
        m.control.IBACKUP = 1;
        m.control.IRAIN = 1;
    });
    EXPECT_EQ(o.flow, Flow::go_on);
    o.model->files.close_all();
    for (const char* name : {"FPLAIN.BAC", "INFLOW.BAC", "OUTFLOW.BAC", "TOPO.BAC", "MANNINGS_N.BAC", "RAIN.BAC"}) {
        EXPECT_TRUE(dir.exists(name)) << name;
    }
    // Echo copies and input files are closed at the end of reading; the units are remembered.
    const auto& units = o.model->input.reading_units;
    // The list is read after close_all, so it must outlast the closing: it records which units
    // belong to the reading, not which are open now.
    for (int unit : {41, 44, 51, 397, 398, 42, 32}) {
        EXPECT_NE(std::find(units.begin(), units.end(), unit), units.end()) << unit;
    }
}

// Both switches are set, and the floodway wins. MULT.DAT is left out of the folder on purpose: a
// reader that still wanted it would raise the error flag.
TEST(DataFiles, MultipleChannelsAreDroppedInAFloodwayRun) {
    ProjectDir dir;
    auto o = open_files(dir, [](Model& m) {
        m.control.MULTCHN_SWITCH = 1;
        m.control.FLOODWAY_SWITCH = 1;
    });
    EXPECT_EQ(o.flow, Flow::go_on);
    EXPECT_EQ(o.model->control.MULTCHN_SWITCH, 0);
    EXPECT_EQ(o.model->input.check.DATA_ERROR_FLAG, 0);  // no "MULT.DAT" asked for
    o.model->files.close_all();
    EXPECT_FALSE(dir.exists("MULTCHN.OUT"));
}

TEST(DataFiles, RevisedFloodplainFileForChannelsAndForSedimentWithoutChannels) {
    struct Case {
        int ised, ichannel;
        bool fprev;
    };
    // Either sediment or channels alone is enough for FPREV.NEW, and with neither it must not
    // appear.
    for (const Case c : {Case{1, 0, true}, Case{0, 1, true}, Case{0, 0, false}}) {
        ProjectDir dir;
        // Both input files are written for each case, so a missing file can never be the cause of
        // a raised error flag.
        dir.write("SED.DAT", "");
        dir.write("CHAN.DAT", "");
        auto o = open_files(dir, [&c](Model& m) {
            m.control.ISED = c.ised;
            m.control.ICHANNEL = c.ichannel;
        });
        EXPECT_EQ(o.flow, Flow::go_on);
        EXPECT_EQ(o.model->input.check.DATA_ERROR_FLAG, 0);
        o.model->files.close_all();
        EXPECT_EQ(dir.exists("FPREV.NEW"), c.fprev) << c.ised << c.ichannel;
    }
}

// The name on disk differs in case from EVAPOR.DAT, which a plain open would miss on a
// case-sensitive file system.
TEST(DataFiles, InputFileFoundInAnyLetterCase) {
    ProjectDir dir;
    dir.write("Evapor.dat", "x\n");
    auto o = open_files(dir, [](Model& m) { m.control.EVAP_SWITCH = 1; });
    EXPECT_EQ(o.flow, Flow::go_on);
    EXPECT_EQ(o.model->input.check.DATA_ERROR_FLAG, 0);
    // An ASSERT, since the unit is dereferenced two lines below.
    ASSERT_TRUE(o.model->files.is_open(95));
    std::string line;
    EXPECT_TRUE(o.model->files.file(95)->read_line(line).ok());
    EXPECT_EQ(line, "x");
}

// Each half has its own folder, so the scratch file of the first cannot hide its absence in the
// second.
TEST(DataFiles, ContinuedRunAppendsToTheScratchFilesAndNeedsThem) {
    {
        ProjectDir dir;
        dir.write("HYSTRUC.DAT", "");
        dir.write("HYDROSTRUCT.TMP", "earlier\n");
        auto o = open_files(dir, [](Model& m) {
            m.control.HYDSTR_SWITCH = 1;
            m.input.CONTINUE_SIMULATION = 1;
        });
        EXPECT_EQ(o.model->input.check.DATA_ERROR_FLAG, 0);
        // Written through the open unit: had the file been opened for a fresh start, "earlier"
        // would be gone.
        o.model->files.file(71)->write("later\n");
        o.model->files.close_all();
        EXPECT_EQ(dir.read("HYDROSTRUCT.TMP"), "earlier\nlater\n");
    }
    {
        ProjectDir dir;
        dir.write("HYSTRUC.DAT", "");
        auto o = open_files(dir, [](Model& m) {
            m.control.HYDSTR_SWITCH = 1;
            m.input.CONTINUE_SIMULATION = 1;
        });
        EXPECT_EQ(o.model->input.check.DATA_ERROR_FLAG, 1);
        o.model->files.close_all();
        // The failed opening must not leave an empty scratch file, or the next continued run would
        // find one and accept it.
        EXPECT_FALSE(dir.exists("HYDROSTRUCT.TMP"));
    }
}

// Between warnings the last one counts, even with a smaller number: 26 is replaced by 7. Once the
// data error is set, the same call with 26 changes nothing.
TEST(InputStatus, AWarningNeverLowersAnErrorAndTheLaterWarningStands) {
    InputState s;
    s.warn(26);
    s.warn(7);
    EXPECT_EQ(s.INPUT_STATUS, 7);
    s.INPUT_STATUS = INPUT_DATA_ERROR;
    s.warn(26);
    EXPECT_EQ(s.INPUT_STATUS, INPUT_DATA_ERROR);
}

}  // namespace
}  // namespace rivula::input::test
