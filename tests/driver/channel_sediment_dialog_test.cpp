// The run-time dialog of the channel size fractions in a whole run with the
// display on (display mode 2, an update every 0.1 h): the dialog shows the
// report element's channel at every update; a user who pauses the run and
// enters another element sees that element from the next update on, an entry
// that is no grid element is reported and changes nothing, and a user who
// closes the dialog is not shown it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "channel_sediment_valley.h"
#include "driver/default_hooks.h"
#include "driver/driver.h"
#include "driver_fixtures.h"
#include "model/model.h"
#include "platform/ui/scripted_ui.h"

namespace rivula::driver {
namespace {

using testing::ProjectDir;

// One pause of the scripted user: at the first attempt after `time` (hours)
// the user pauses the run and changes the dialog's fields meanwhile.
struct DialogPause {
    double time = 0.0;
    std::vector<ui::DialogField> changes;
};

// The run's hooks, pausing as scripted.
class DialogPauseRun : public DefaultHooks {
public:
    ui::ScriptedUi* ui = nullptr;
    std::vector<DialogPause> pauses;

    void CHAN(Model& m) override {
        if (next_ < pauses.size() && m.clock.TIME > pauses[next_].time) {
            ui->push_message(ui::Message{ui::MessageKind::menu_command, ui::MENU_PAUSE});
            ui->edit_dialog(121, ui::DialogAnswer{ui::BUTTON_NONE, pauses[next_].changes});
            ++next_;
        }
        DefaultHooks::CHAN(m);
    }

private:
    std::size_t next_ = 0;
};

ui::DialogField dialog_entry(const std::string& value) {
    return ui::DialogField{1026, "", value, ui::FieldKind::integer};
}

// The value of a field of a shown dialog ("" when it lacks the field).
std::string shown_value(const ui::ShownDialog& d, int id) {
    for (const ui::DialogField& f : d.request.fields) {
        if (f.id == id) return f.value;
    }
    return "";
}

TEST(ChannelSedimentDialog, APauseChangesTheElementShownAndClosesTheDialog) {
    ProjectDir dir;
    testing::write_channel_sediment_valley(dir, false, true);
    // Display mode 2 with an update every 0.1 h (record 9 after the last record).
    ASSERT_TRUE(testing::replace_control_line(dir, "   1.500   0.500    0    0    0\n", "   1.500   0.500    2    0    0\n"));
    dir.write("CONT.DAT", dir.read("CONT.DAT") + "0.1\n");
    // The display follows the inflow hydrograph of grid element 21.
    std::string inflow = dir.read("INFLOW.DAT");
    ASSERT_TRUE(testing::replace_first(inflow, "0 0\n", "0 21\n"));
    dir.write("INFLOW.DAT", inflow);
    // Grid element 385 (channel element 10) has a rigid-bed record.
    dir.write("SED.DAT", dir.read("SED.DAT") + "R 385\n");

    auto m = testing::model_for(dir);
    m->input.check.set_echo(nullptr);
    ui::ScriptedUi ui;
    DialogPauseRun hooks;
    hooks.ui = &ui;
    hooks.pauses = {{0.35, {dialog_entry("x12")}},
                    {0.65, {dialog_entry("385")}},
                    {1.05, {ui::DialogField{1019, "", "1", ui::FieldKind::radio}}}};
    ASSERT_EQ(run_model(*m, ui, hooks), EXIT_COMPLETED) << dir.read("ERROR.CHK");

    std::vector<ui::ShownDialog> shown;
    for (const ui::ShownDialog& d : ui.dialogs()) {
        if (d.request.number == 121) shown.push_back(d);
    }
    // Updates after 0.1, 0.2, ..., 1.0 h; the dialog is closed at 1.05 h.
    ASSERT_EQ(shown.size(), 10u);
    ASSERT_EQ(ui.read_dialogs().size(), 3u);
    EXPECT_EQ(m->sediment.SED_DIALOG_CLOSED, 1);
    EXPECT_EQ(m->sediment.SED_DIALOG_ELEMENT, 385);
    EXPECT_NE(std::find(ui.closed_dialogs().begin(), ui.closed_dialogs().end(), 121), ui.closed_dialogs().end());
    // The entry "x12" is reported in "ERROR.CHK" and the dialog keeps element 345.
    EXPECT_NE(dir.read("ERROR.CHK").find("THE CHANNEL ELEMENT ENTERED (x12) IS NOT A GRID ELEMENT"), std::string::npos)
        << dir.read("ERROR.CHK");

    int before = 0;
    int after = 0;
    for (const ui::ShownDialog& d : shown) {
        EXPECT_EQ(d.request.mode, ui::DialogMode::modeless);
        ASSERT_TRUE(d.request.position.has_value());
        EXPECT_EQ(d.request.position->x, 910);
        EXPECT_EQ(d.request.position->y, 575);
        const std::string element = shown_value(d, 1017);
        EXPECT_EQ(shown_value(d, 1026), element);
        // The report element 345 has no rigid-bed record, 385 has one.
        if (element == "345") {
            ++before;
            EXPECT_EQ(shown_value(d, 1027), "0");
        } else {
            ASSERT_EQ(element, "385");
            ++after;
            EXPECT_EQ(shown_value(d, 1027), "1");
        }
        // The change in bed volume with two decimals.
        const std::string volume = shown_value(d, 1018);
        ASSERT_GE(volume.size(), 4u);
        EXPECT_EQ(volume[volume.size() - 3], '.') << volume;
        // The four fractions of the P rows (0.25, 0.5, 1, 2 mm at 0.2, 0.6,
        // 0.9, 1 finer): diameters sqrt(0.0625 x 0.25), sqrt(0.25 x 0.5),
        // sqrt(0.5 x 1), sqrt(1 x 2) mm and initial shares 0.2, 0.4, 0.3, 0.1;
        // a rigid bed starts without a bed layer: its initial shares are 0.
        ASSERT_EQ(d.request.grid.size(), 4u);
        const bool rigid = element == "385";
        const std::vector<std::vector<std::string>> fixed = {
            {"1", "0.125", rigid ? "0.000" : "0.200"}, {"2", "0.354", rigid ? "0.000" : "0.400"},
            {"3", "0.707", rigid ? "0.000" : "0.300"}, {"4", "1.414", rigid ? "0.000" : "0.100"}};
        double exchange = 0.0;
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(d.request.grid[i].size(), 4u);
            EXPECT_EQ(d.request.grid[i][0], fixed[i][0]);
            EXPECT_EQ(d.request.grid[i][1], fixed[i][1]);
            EXPECT_EQ(d.request.grid[i][2], fixed[i][2]);
            exchange += std::stod(d.request.grid[i][3]);
        }
        // Exchange-layer shares, each rounded to 0.001, add up to 1, or to 0
        // while the layer is empty.
        EXPECT_TRUE(std::fabs(exchange - 1.0) < 0.0025 || (rigid && exchange == 0.0)) << exchange;
        EXPECT_EQ(d.request.grid_read_only_columns, std::vector<int>{1});
    }
    // Updates at 0.1 to 0.6 h show 345, at 0.7 to 1.0 h the entered 385.
    EXPECT_EQ(before, 6);
    EXPECT_EQ(after, 4);
}

}  // namespace
}  // namespace rivula::driver
