// The run-time dialog of the channel size fractions: filled by the bed
// update at display times, shown after the channel update, read back after a
// pause.
#include "sediment/chansed_dialog.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "model/model.h"
#include "platform/records/records.h"
#include "platform/ui/ui.h"

namespace rivula::sediment {

namespace {

// Where the dialog stands on the screen, pixels.
constexpr ui::DialogPosition SED_DIALOG_POSITION{910, 575};

// The function-local static constructs the layout at the first call and hands out the same object
// afterwards, so callers may keep the reference.
const records::Layout& dialog_volume_layout() {
    static const records::Layout layout("(F12.2)");
    return layout;
}

const records::Layout& dialog_share_layout() {
    static const records::Layout layout("(F8.3)");
    return layout;
}

const records::Layout& dialog_entry_error_layout() {
    static const records::Layout layout(
        R"~(( / 2X "*** SEDIMENT SIZE FRACTION DIALOG: THE CHANNEL ELEMENT ENTERED (" A ") IS NOT A GRID ELEMENT" )~"
        R"~(/ 2X "    FROM 1 TO " I8 ". THE DIALOG KEEPS SHOWING GRID ELEMENT " I8 "." ))~");
    return layout;
}

// A value as a dialog field shows it: formatted, without the blanks before it.
std::string dialog_number(const records::Layout& layout, double value) {
    std::string s = layout.format({records::Value(value)});
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    // A text of blanks only was emptied by the loop above, so nothing is found here and the field
    // stays empty instead of substr being given an invalid start.
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// The whole text as an integer; nothing when it is not one.
std::optional<int> dialog_integer(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus sign, so "+12" has to lose its sign to be
    // read as 12.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "12a" and "12.5" stop early and give nothing, as do
    // an empty entry and a number too large for int.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool dialog_in_use(const Model& m) {
    const SedimentState& s = m.sediment;
    return m.control.ISED == 1 && s.SED_SIZE_FRACTION_SWITCH == 1 && s.SED_FRACTION_COUNT > 0;
}

// The element the user entered becomes the one the dialog shows.
void take_dialog_entry(Model& m, std::string_view entry) {
    SedimentState& s = m.sediment;
    const std::optional<int> g = dialog_integer(entry);
    // Being in the grid is enough. A grid element without a movable channel is accepted too, and
    // the dialog then shows its number without values.
    if (g && *g >= 1 && *g <= m.grid.GRID_ELEMENT_COUNT) {
        s.SED_DIALOG_ELEMENT = *g;
        return;
    }
    m.input.check.write(dialog_entry_error_layout(), {records::Value(entry), records::Value(m.grid.GRID_ELEMENT_COUNT),
                                                      records::Value(s.SED_DIALOG_ELEMENT)});
}

}  // namespace

void start_sediment_dialog(Model& m) {
    SedimentState& s = m.sediment;
    if (m.control.ISED != 1) return;
    s.SED_DIALOG_CLOSED = 0;
    s.SED_DIALOG_DUE = 0;
    s.SED_DIALOG_CHANNEL = 0;
    // This runs from start_channel_sediment before the tests for channels, so the report element
    // is taken over even when it carries no channel.
    if (s.SED_FRACTION_COUNT > 0) s.SED_DIALOG_ELEMENT = s.SED_REPORT_ELEMENT;
}

// CHANSED calls this after update_layers and before the bed moves, so the dialog gets the account
// with this step's change already added.
void note_sediment_dialog(Model& m, int G, int E) {
    SedimentState& s = m.sediment;
    if (s.SED_DIALOG_CLOSED > 0 || m.control.LGPLOT != 2 ||
        !(m.clock.TIME > static_cast<double>(m.driver.DISPLAY_NEXT_TIME))) {
        return;
    }
    // A due mark still at 0 means no element has been noted since the last showing. Clearing the
    // channel here keeps an earlier match from being shown when the named grid element is not met
    // this time.
    if (s.SED_DIALOG_DUE == 0) s.SED_DIALOG_CHANNEL = 0;  // the first element of the step
    s.SED_DIALOG_DUE = 1;
    if (s.SED_DIALOG_ELEMENT != G) return;
    s.SED_DIALOG_CHANNEL = E;
    s.SED_DIALOG_VOLUME = m.channel.CHAN_SED_VOLUME(E);  // before the bed change passes any to the banks
}

ui::DialogRequest sediment_dialog_request(const Model& m) {
    const SedimentState& s = m.sediment;
    ui::DialogRequest r;
    r.number = SED_DIALOG;
    r.title = "Sediment Size Fraction Distribution";
    r.mode = ui::DialogMode::modeless;
    r.position = SED_DIALOG_POSITION;
    const std::string element = std::to_string(s.SED_DIALOG_ELEMENT);
    r.fields = {ui::DialogField{SED_DIALOG_ELEMENT_SHOWN, "Channel Element", element, ui::FieldKind::integer, true},
                ui::DialogField{SED_DIALOG_ELEMENT_ENTRY, "Enter a channel element", element, ui::FieldKind::integer},
                ui::DialogField{SED_DIALOG_CLOSE_RADIO, "Close Dialog Box (click button repeatedly)", "0",
                                ui::FieldKind::radio}};
    const int E = s.SED_DIALOG_CHANNEL;
    if (E < 1) return r;  // the named grid element carries no movable channel: its values stay blank
    const int G = s.SED_DIALOG_ELEMENT;
    // The mark comes from the grid element's bed state, not from CHAN_RIGID_BED, so a bed that
    // turned rigid by its scour limit or an exhausted layer is not ticked.
    const bool rigid = s.SED_CELL_BED_STATE.holds(G) && s.SED_CELL_BED_STATE(G) == 1;
    r.fields.push_back(ui::DialogField{SED_DIALOG_RIGID_CHECK, "Assigned Rigid Bed Element", rigid ? "1" : "0",
                                       ui::FieldKind::check_box, true});
    r.fields.push_back(ui::DialogField{SED_DIALOG_VOLUME_FIELD, "Change in Bed Material Volume (ft^3 or m^3)",
                                       dialog_number(dialog_volume_layout(), s.SED_DIALOG_VOLUME),
                                       ui::FieldKind::real});
    // The shares are fractions of one despite the percent headings: a quarter of the layer appears
    // as 0.250.
    r.grid_headings = {"Fraction", "D50", "Orig. Bed %", "Ex. Layer %"};
    r.grid_read_only_columns = {1};
    const records::Layout& share = dialog_share_layout();
    for (int i = 1; i <= s.SED_FRACTION_COUNT && i <= SED_FRACTION_SLOTS; ++i) {
        r.grid.push_back({std::to_string(i), dialog_number(share, s.CHAN_SED_DIAMETER(E, i)),
                          dialog_number(share, s.CHAN_SED_PERCENT_FINER_INIT(E, i)),
                          dialog_number(share, s.CHAN_SED_EXCH_PERCENT(E, i))});
    }
    return r;
}

void show_sediment_dialog(Model& m, ui::Ui& ui) {
    SedimentState& s = m.sediment;
    if (s.SED_DIALOG_DUE != 1) return;
    // The mark is cleared before showing, so one display update shows the dialog once and the next
    // bed update to be noted starts afresh.
    s.SED_DIALOG_DUE = 0;
    ui.show_dialog(sediment_dialog_request(m));
}

void read_back_sediment_dialog(Model& m, ui::Ui& ui) {
    SedimentState& s = m.sediment;
    if (!dialog_in_use(m) || s.SED_DIALOG_CLOSED >= 1) return;
    const std::optional<ui::DialogAnswer> now = ui.read_dialog(SED_DIALOG);
    if (!now) return;  // not on screen yet: the user could change nothing
    if (const ui::DialogField* entry = now->field(SED_DIALOG_ELEMENT_ENTRY)) take_dialog_entry(m, entry->value);
    if (const ui::DialogField* close = now->field(SED_DIALOG_CLOSE_RADIO)) {
        // A value that is not an integer counts as 0 and leaves the dialog open. Any value above 0
        // also stops note_sediment_dialog from marking it due, until start_sediment_dialog resets
        // it.
        s.SED_DIALOG_CLOSED = dialog_integer(close->value).value_or(0);
    }
    if (s.SED_DIALOG_CLOSED > 0) ui.close_dialog(SED_DIALOG);
}

}  // namespace rivula::sediment
