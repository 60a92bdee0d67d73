// Components this version cannot simulate yet: a project that switches one on
// is read in full and then refused with a data error naming the component, so
// that no such project ever runs without the component's code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::model_for;
using testing::ProjectDir;

// (A mudflow project runs: mudflow_project_test.cpp on the floodplain,
// mudflow_network_test.cpp with a channel and streets.)

// The records 2 to 4 of the reduced valley's "CONT.DAT" as the fixture has them.
const std::string RECORD_2 = "    0    0    0    0    0\n";
const std::string RECORD_3 = "    1    1    0    0    0    0    0\n";
const std::string RECORD_4 = "    0    0    0\n";

struct UnbuiltCase {
    const char* name;
    std::string record_2;  // ICHANNEL STREET_SWITCH LEVEE_SWITCH ARF_SWITCH MULTCHN_SWITCH
    std::string record_3;  // IRAIN INFIL EVAP_SWITCH MUD ISED IMODFLOW SWMM_SWITCH
    std::string record_4;  // HYDSTR_SWITCH FLOODWAY_SWITCH DEBRIS_BASIN_SWITCH
    const char* file;      // its data file, present (empty) so that the reader gets to it
    const char* named;     // the component as "ERROR.CHK" names it
    const char* courant = "";  // the Courant numbers of channels or streets after the floodplain's in "TOLER.DAT"
    const char* record_7 = "";  // NOPRTC, the record 7 of "CONT.DAT" with channels
    const char* file_text = "";  // the data file's content
};

// The channel project of the valley: read, checked and run (no longer refused).
const UnbuiltCase& channel_case() {
    static const UnbuiltCase c = {"channels", "    1    0    0    0    0\n", RECORD_3, RECORD_4, "CHAN.DAT", "THE CHANNEL COMPONENT (ICHANNEL NOT 0)",
         "  0.600", "    0\n", "0 0.9 0.3\nR 301 0.04 20 3 100\nR 302 0.04 20 3 100\nT 303 0.04 10 2 100 2 2\n"};
    return c;
}

// A check-mode run of the channel project reads it in full and completes.
TEST(UnbuiltComponentCheckMode, ChannelProjectIsCheckedToTheEnd) {
    const UnbuiltCase& c = channel_case();
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    std::string control = dir.read("CONT.DAT");
    const std::string switches = RECORD_2 + RECORD_3 + RECORD_4;
    control.replace(control.find(switches), switches.size(), c.record_2 + c.record_3 + c.record_4);
    control.insert(control.rfind("    0    0.000\n"), c.record_7);
    dir.write("CONT.DAT", control);
    std::string toler = dir.read("TOLER.DAT");
    toler.insert(toler.find(" C  0.600") + 9, c.courant);
    dir.write("TOLER.DAT", toler);
    dir.write(c.file, c.file_text);
    dir.write("QGISDEBUG.DAT", "");

    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    DefaultHooks hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");
    EXPECT_EQ(m->channel.CHAN_ELEMENT_COUNT, 3);
    EXPECT_EQ(m->driver.ATTEMPT_COUNT, 0);
}

// A storm-drain engine that cannot start on "SWMM.INP" ends the reading; the
// data-error record asks for "STORMDRAIN_ERROR.CHK" too.
TEST(StormDrainStart, AnEngineErrorEndsTheRunWithStatus1) {
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    std::string control = dir.read("CONT.DAT");
    const std::string switches = RECORD_2 + RECORD_3 + RECORD_4;
    control.replace(control.find(switches), switches.size(),
                    RECORD_2 + "    1    1    0    0    0    0    1\n" + RECORD_4);
    dir.write("CONT.DAT", control);
    dir.write("SWMM.INP",
              "[JUNCTIONS]\nJ1 95 5 0 0 0\n[OUTFALLS]\nO1 90 FREE\n[CONDUITS]\nC1 J1 X9 100 0.013 0 0\n"
              "[XSECTIONS]\nC1 CIRCULAR 1.5\n");
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    DefaultHooks hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_DATA_ERRORS);
    EXPECT_GT(m->stormdrain.SWMM_ERROR, 0);
    EXPECT_NE(dir.read("ERROR.CHK").find(" *** PLEASE ALSO REVIEW STORMDRAIN_ERROR.CHK FILE ***"), std::string::npos);
    EXPECT_NE(dir.read("STORMDRAIN_ERROR.CHK").find("  *** Error Code:"), std::string::npos);
}

// A check-mode run of a storm-drain project with an inlet reads it in full,
// starts the engine and completes.
TEST(StormDrainStart, ACheckModeRunReadsTheProjectToTheEnd) {
    ProjectDir dir;
    dir.copy_fixture("valley_small");
    std::string control = dir.read("CONT.DAT");
    const std::string switches = RECORD_2 + RECORD_3 + RECORD_4;
    control.replace(control.find(switches), switches.size(),
                    RECORD_2 + "    1    1    0    0    0    0    1\n" + RECORD_4);
    dir.write("CONT.DAT", control);
    dir.write("SWMMRIVULA.DAT", "D 5 I1 3 4.0 2.0 0 3.0 0\n");
    dir.write("SWMM.INP",
              "[JUNCTIONS]\nI1 95 5 0 0 0\n[OUTFALLS]\nO1 90 FREE\n[CONDUITS]\nC1 I1 O1 100 0.013 0 0\n"
              "[XSECTIONS]\nC1 CIRCULAR 1.5\n");
    dir.write("QGISDEBUG.DAT", "");
    auto m = model_for(dir);
    m->input.check.set_echo(nullptr);
    DefaultHooks hooks;
    ui::ScriptedUi ui;
    EXPECT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");
    EXPECT_EQ(m->stormdrain.SWMM_NINLETS, 1);
    EXPECT_EQ(m->stormdrain.SWMM_NODE_RIM_ELEV[0], 100.0);
    EXPECT_TRUE(dir.exists("UndergOUTFALLS.CHK"));
}

// The components read but not simulated yet are named together at start-up.
TEST(UnbuiltComponentList, NamesEveryComponentTheProjectUses) {
    Model m;
    DefaultHooks hooks;
    EXPECT_EQ(hooks.unsupported_component(m), "");
    m.control.ICHANNEL = 1;  // channels run
    EXPECT_EQ(hooks.unsupported_component(m), "");
    m.control.ISED = 1;  // the floodplain and channel beds move
    EXPECT_EQ(hooks.unsupported_component(m), "");
    m.control.ICHANNEL = 0;
    EXPECT_EQ(hooks.unsupported_component(m), "");
    m.control.STREET_SWITCH = 1;
    EXPECT_EQ(hooks.unsupported_component(m), "");  // the street beds move too
    m.control.STREET_SWITCH = 0;
    m.control.ISED = 0;
    m.control.IMODFLOW = 1;  // the groundwater coupling runs
    EXPECT_EQ(hooks.unsupported_component(m), "");
    m.control.SWMM_SWITCH = 1;  // the storm-drain exchange runs
    EXPECT_EQ(hooks.unsupported_component(m), "");
    m.control.LEVEE_SWITCH = 1;
    m.levee.LEVEE_FAILURE_SWITCH = 2;  // the erosion breach model runs
    EXPECT_EQ(hooks.unsupported_component(m), "");
}

}  // namespace
}  // namespace rivula::driver
