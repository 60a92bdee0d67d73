// The run summary dialog and its lines in "SUMMARY.OUT".
#include "output/run_summary.h"

#include <limits>
#include <vector>

#include "model/model.h"
#include "output/end_of_run.h"

namespace rivula::output {

namespace {

using records::Layout;

constexpr int SUMMARY_DIALOG = 123;
constexpr int RUNTIME_FIELD = 1029;
// SUMMARYBOX cuts the path of the current folder to this many characters for the dialog title.
constexpr std::size_t TITLE_LENGTH = 200;

// One band of a row: values up to `upper` (inclusive; the last band has none).
struct Band {
    // summary_rating goes through a table from its first band and stops at the first limit that is
    // not below the value, so the limits must rise from band to band and NO_LIMIT must come last.
    float upper;
    // Turned into the text "1" or "0" in the dialog grid; the line in "SUMMARY.OUT" carries no
    // mark for it.
    bool ticked;
    // The dialog's wording is kept apart from that of the line, so a change to one leaves the
    // other as it was.
    const char* status;       // dialog
    const char* action;       // dialog
    // The 2 leading blanks, the label and this gap add up to 50 columns in every row, so the
    // statuses start below one another: 2 + 27 + 21 for "Overall volume conservation", 2 + 40 + 8
    // for the time-step label. A changed label needs a new gap in each of its bands.
    int status_gap;           // blanks before the status of the line
    // summary_rating pastes this text between single quotes into a layout, so it must not contain
    // a single quote itself.
    const char* line_status;  // "SUMMARY.OUT"
    int action_gap;
    const char* line_action;
};

// No number exceeds infinity, so the last band takes whatever the earlier limits let through.
constexpr float NO_LIMIT = std::numeric_limits<float>::infinity();

// An error of 0.0005 fails the first two limits and meets 0.001, which gives "Marginally OK",
// still ticked. In this table the status of the line and the gap after it add up to 50 columns (9
// + 41, 12 + 38, 31 + 19), which lines up the actions; keep that sum when a status text changes.
constexpr Band OVERALL[] = {
    {0.00001f, true, "Excellent", "No action necessary", 21, "Excellent", 41, "No action necessary"},
    {0.0001f, true, "Satifactory", "No action necessary", 21, "Satisfactory", 38, "No action necessary"},
    {0.001f, true, "Marginally OK", "No action necessary", 21, "Marginally OK", 37, "No action necessary"},
    {0.01f, false, "Can be improved", "Review SUMMARY.OUT file", 21, "Can be improved", 35, "Review SUMMARY.OUT file"},
    {0.1f, false, "Volume conservation error", "Data file revisions required", 21, "Volume conservation error", 25,
     "Data file revisions required"},
    {NO_LIMIT, false, "Major volume conservation problems", "Data file revisions required", 21,
     "Major volume conservation error", 19, "Data file revisions required"},
};

// Same limits and ticks as OVERALL, with actions that lead to the channel volume report.
// SUMMARYBOX uses it only when ICHANNEL is 1.
constexpr Band CHANNEL[] = {
    {0.00001f, true, "Excellent", "No Action Necessary", 21, "Excellent", 41, "No action necessary"},
    {0.0001f, true, "Satifactory", "No Action Necessary", 21, "Satisfactory", 38, "No action necessary"},
    {0.001f, true, "Marginally OK", "No Action Necessary", 21, "Marginally OK", 37, "No action necessary"},
    {0.01f, false, "Can be improved", "Review SUMMARY.OUT and CHVOLUME.OUT files", 21, "Can be improved", 35,
     "Review SUMMARY.OUT and CHVOLUME.OUT fileS"},
    {0.1f, false, "Channel volume conservation error", "Review CHVOLUME.OUT. Data revisions required.", 21,
     "Channel volume conservation error", 19, "Review CHVOLUME.OUT. Data revisions required"},
    {NO_LIMIT, false, "Major channel volume conservation problems", "Review CHVOLUME.OUT. Data revisions required. ",
     21, "Major channel volume conservation problems", 9, "Review CHVOLUME.OUT. Data revisions required"},
};

constexpr Band TIMESTEP[] = {
    {5.0f, true, "Good", "No action necessary", 8, "Good", 46, "No action necessary"},
    {10.0f, true, "Satifactory", "No action necessary", 8, "Satisfactory", 38, "No action necessary"},
    {50.0f, false, "Review slowest grid elements", "Review TIME.OUT file", 8, "Review slowest grid elements", 22,
     "Review TIME.OUT file"},
    {100.0f, false, "Some improvement is necessary", "Adjust slowest node attributes in TIME.OUT file", 8,
     "Some improvement is necessary", 21, "Adjust slowest node attributes in TIME.OUT file"},
    {NO_LIMIT, false, "Grid elements are slowing model", "Revise slowest cells in TIME.OUT file", 8,
     "Grid elements are slowing model", 19, "Revise slowest cells in TIME.OUT file"},
};

// The speed named in a status is the limit of the band before it, not its own: 12 fps lies in the
// band up to 20 and reads "> 10 fps". When a limit moves, the texts of the next band must move
// with it.
constexpr Band FP_VELOCITY_ENGLISH[] = {
    {10.0f, true, "Reasonable", "No action necessary", 19, "Reasonable", 40, "No action necessary"},
    {20.0f, false, "Maximum velocities may be high > 10 fps", "Review maximum velocity plots and VELTIMEFP.OUT", 19,
     "Maximum velocity maybe high > 10 fps", 14, "Review maximum velocity plots and VELTIMEFP.OUT"},
    {25.0f, false, "Review maximum velocities > 20 fps", "Review maximum velocity plots and VELTIMEFP.OUT", 19,
     "Review maximum velocities > 20 fps", 12, "Review maximum velocity plots and VELTIMEFP.OUT"},
    {30.0f, false, "Maximum velocities may be excessive > 25 fps", "Review VELTIMEFP.OUT and revise data files", 19,
     "Maximum velocities may be excessive > 25 fps", 12, "Review VELTIMEFP.OUT and revise data files"},
    {NO_LIMIT, false, "Extreme maximum velocities > 30 fps ", "Review VELTIMEFP.OUT and revise data files", 19,
     "Extreme maximum velocities > 30 fps", 15, "Review VELTIMEFP.OUT and revise data files"},
};

// These limits are round figures of their own, not exact conversions of the English ones. A speed
// of 9.5 mps, about 31 fps, is rated "excessive" here, while 31 fps in the English table is
// already "extreme".
constexpr Band FP_VELOCITY_METRIC[] = {
    {3.3f, true, "Reasonable maximum velocity", "No action necessary", 19, "Reasonable", 40, "No action necessary"},
    {6.0f, false, "Maximum velocities may be high > 3.3 mps", "Review maximum velocity plots and VELTIMEFP.OUT", 19,
     "Maximum velocity may be high > 3.3 mps", 12, "Review maximum velocity plots and VELTIMEFP.OUT"},
    {8.0f, false, "Review maximum velocities > 6 mps", "Review maximum velocity plots and VELTIMEFP.OUT", 19,
     "Review maximum velocities > 6 mps", 18, "Review maximum velocity plots and VELTIMEFP.OUT"},
    {10.0f, false, "Maximum velocities may be excessive > 8 mps", "Review VELTIMEFP.OUT and revise data files", 19,
     "Maximum velocities may be excessive > 8 mps", 8, "Review VELTIMEFP.OUT and revise data files"},
    {NO_LIMIT, false, "Extreme maximum velocities > 10 mps ", "Review VELTIMEFP.OUT and revise data files", 19,
     "Extreme maximum velocities > 10 mps", 15, "Review VELTIMEFP.OUT and revise data files"},
};

// Limits and ticks equal those of the floodplain table in fps; the actions point to the channel
// list "VELTIMEC.OUT" instead.
constexpr Band CHAN_VELOCITY_ENGLISH[] = {
    {10.0f, true, "Reasonable", "No action necessary", 22, "Reasonable", 40, "No action necessary"},
    {20.0f, false, "Maximum velocities maybe high > 10 fps", "Review maximum velocity plots and VELTIMEC.OUT", 22,
     "Maximum velocity may be high > 10 fps", 13, "Review maximum velocity plots and VELTIMEC.OUT"},
    {25.0f, false, "Review maximum velocities > 20 fps", "Review maximum velocity plots and VELTIMEC.OUT", 22,
     "Review maximum velocities > 20 fps", 16, "Review maximum velocity plots and VELTIMEC.OUT"},
    {30.0f, false, "Maximum velocities may be excessive > 25 fps", "Review VELTIMEC.OUT and revise data files", 22,
     "Maximum velocities may be excessive > 25 fps", 16, "Review VELTIMEC.OUT and revise data files"},
    {NO_LIMIT, false, "Extreme maximum velocities > 30 fps ", "Review VELTIMEC.OUT and revise data files", 22,
     "Extreme maximum velocities > 30 fps", 15, "Review VELTIMEC.OUT and revise data files"},
};

// Limits equal those of the floodplain table in mps, so a change meant for both has to be made
// twice.
constexpr Band CHAN_VELOCITY_METRIC[] = {
    {3.3f, true, "Reasonable maximum velocity", "No action necessary", 22, "Reasonable", 40, "No action necessary"},
    {6.0f, false, "Maximum velocities maybe high > 3.3 mps", "Review maximum velocity plots and VELTIMEC.OUT", 22,
     "Maximum velocity may be high > 3.3 mps", 12, "Review maximum velocity plots and VELTIMEC.OUT"},
    {8.0f, false, "Review maximum velocities > 6 mps", "Review maximum velocity plots and VELTIMEC.OUT", 22,
     "Review maximum velocities > 6 mps", 27, "Review maximum velocity plots and VELTIMEC.OUT"},
    {10.0f, false, "Maximum velocities may be excessive > 8 mps", "Review VELTIMEC.OUT and revise data files", 22,
     "Maximum velocities may be excessive > 8 mps", 17, "Review VELTIMEC.OUT and revise data files"},
    {NO_LIMIT, false, "Extreme maximum velocities > 10 mps ", "Review VELTIMEC.OUT and revise data files", 22,
     "Extreme maximum velocities > 10 mps", 25, "Review VELTIMEC.OUT and revise data files"},
};

// Rates N_VARIATION, with a tick only up to 0.01. A value of 0.03 passes over 0.01 and 0.025 and
// ends in the band up to 0.05, "Review n-value adjustments".
constexpr Band N_VALUES[] = {
    {0.01f, true, "Reasonable n-value adjustments", "No action necessary", 27, "Reasonable n-value adjustment", 21,
     "No action necessary"},
    {0.025f, false, "Some n-value changes may be high", "Review ROUGH.OUT file", 27,
     "Some n-values changes may be high", 27, "Review ROUGH.OUT file"},
    {0.05f, false, "Review n-value adjustments", "Review ROUGH.OUT and edit n-values", 27,
     "Review n-value adjustments", 30, "Review ROUGH.OUT and edit n-values"},
    {0.1f, false, "Some n-value changes maybe excessive", "Review ROUGH.OUT and revise n-values", 27,
     "Some n-value changes may be excessive", 23, "Review ROUGH.OUT and revise n-values"},
    {NO_LIMIT, false, "Extreme n-value adjustments", "Review ROUGH.OUT and revise data", 27,
     "Extreme n-value adjustments", 29, "Review ROUGH.OUT and revise data"},
};

struct Row {
    const char* label;  // grid text and "SUMMARY.OUT" label
    // Points into one of the constant tables above, which live for the whole program, so a Row can
    // be copied freely.
    const Band* bands;
    int band_count;
};

template <std::size_t N>
constexpr Row row_of(const char* label, const Band (&bands)[N]) {
    // The array length is deduced from the table, so a band added to a table is counted without a
    // second edit.
    return {label, bands, static_cast<int>(N)};
}

// The unit system matters only for rows 4 and 5. Row 6 and any number outside 1 to 5 end in the
// default branch and are rated as n values.
Row row_definition(int row, bool metric) {
    switch (row) {
        case 1: return row_of("Overall volume conservation", OVERALL);
        case 2: return row_of("Channel volume conservation", CHANNEL);
        case 3: return row_of("Timestep decreases - numerical stability", TIMESTEP);
        case 4: return metric ? row_of("Maximum floodplain velocities", FP_VELOCITY_METRIC)
                              : row_of("Maximum floodplain velocities", FP_VELOCITY_ENGLISH);
        case 5: return metric ? row_of("Maximum channel velocities", CHAN_VELOCITY_METRIC)
                              : row_of("Maximum channel velocities", CHAN_VELOCITY_ENGLISH);
        default: return row_of("Variation in n-values", N_VALUES);
    }
}

// The first data row of a ranked velocity list: four header records skipped,
// then the element and its velocity; 0 when there is no such row.
float first_listed_velocity(records::RecordFile* f) {
    // A report that is not there gives 0, which the velocity tables rate as "Reasonable".
    if (f == nullptr) return 0.0f;
    // Starts again from the top, because the position in the file at this moment is not known
    // here.
    f->rewind();
    std::string skipped;
    for (int k = 0; k < 4; ++k) {
        // A list that ends within its header counts as having no data row.
        if (!f->read_line(skipped).ok()) return 0.0f;
    }
    int element = 0;
    float velocity = 0.0f;
    // The element number is read only to reach the velocity behind it; a row that cannot be read
    // as these two values gives 0.
    if (!f->read({element, velocity}).ok()) return 0.0f;
    return velocity;
}

}  // namespace

// Picks the band for the value, then copies its dialog texts and builds its report line, so both
// outputs of SUMMARYBOX rest on the same choice.
SummaryRating summary_rating(int row, double value, bool metric) {
    const Row r = row_definition(row, metric);
    // Starting on the last band gives a NaN a rating too: it fails each comparison below and keeps
    // this band, the worst one.
    const Band* band = &r.bands[r.band_count - 1];
    for (int k = 0; k < r.band_count; ++k) {
        // The limit is widened from float to double. 0.01f widens to slightly less than 0.01, so a
        // double of 0.01 goes on to the next band, while a float value equal to the limit stays in
        // this one.
        if (value <= static_cast<double>(r.bands[k].upper)) {
            band = &r.bands[k];
            break;
        }
    }
    SummaryRating rating;
    rating.ticked = band->ticked;
    rating.status = band->status;
    rating.action = band->action;
    // For an overall error of 0 the layout text becomes ( 2X 'Overall volume conservation' 21X
    // 'Excellent' 41X 'No action necessary' ).
    const Layout line("( 2X '" + std::string(r.label) + "' " + std::to_string(band->status_gap) + "X '" +
                      band->line_status + "' " + std::to_string(band->action_gap) + "X '" + band->line_action +
                      "' )");
    // The layout consists of blanks and literals only, so it takes no values. The line end is then
    // stripped, since SUMMARYBOX adds its own.
    rating.line = line.format({});
    while (!rating.line.empty() && rating.line.back() == '\n') rating.line.pop_back();
    return rating;
}

// Collects the values to rate, rates each one once and uses the result for both the dialog grid
// and the report text. The ranked velocity lists must already hold their rows, because the two
// velocities are read back from them.
void SUMMARYBOX(Model& m, ui::Ui& ui) {
    const bool channels = m.control.ICHANNEL == 1;
    const bool metric = m.units.metric();
    // May be null; then only the dialog appears.
    records::RecordFile* summary = report_file(m, UNIT_SUMMARY);

    // The velocities of the first rows of the ranked lists.
    float fp_velocity = 0.0f;
    if (m.report.FP_VELOCITY_SEEN == 1) fp_velocity = first_listed_velocity(report_file(m, UNIT_VELTIMEFP));
    const float chan_velocity = channels ? first_listed_velocity(report_file(m, UNIT_VELTIMEC)) : 0.0f;

    struct Rated {
        int row;
        double value;
    };
    // The order here is the order in the dialog and in the file. Without channels, rows 2 and 5
    // drop out and the others keep their numbers (1, 3, 4, 6), which row_definition relies on.
    std::vector<Rated> rows = {{1, m.driver.VOLUME_ERROR_PERCENT}};
    if (channels) rows.push_back({2, m.channel.CHAN_VOLUME_ERROR});  // the error as a fraction of the channel inflow
    rows.push_back({3, static_cast<double>(m.report.SLOWEST_NODE_RATIO)});
    rows.push_back({4, static_cast<double>(fp_velocity)});
    if (channels) rows.push_back({5, static_cast<double>(chan_velocity)});
    rows.push_back({6, static_cast<double>(m.report.N_VARIATION)});

    ui::DialogRequest dialog;
    dialog.number = SUMMARY_DIALOG;
    dialog.title = ui.current_dir().substr(0, TITLE_LENGTH);
    dialog.grid_headings = {"Simulation Summary", "", "Status", "Action"};
    // Nine columns with five decimals: 1.5 hours gives "1.50000" with two blanks before it.
    static const Layout runtime_format("( F9.5 )");
    std::string runtime = runtime_format.format({F(m.driver.COMPUTER_RUN_TIME)});
    while (!runtime.empty() && runtime.back() == '\n') runtime.pop_back();
    dialog.fields.push_back({RUNTIME_FIELD, "Model Runtime (hours):", runtime, ui::FieldKind::real});
    dialog.buttons = {ui::DialogButton{ui::BUTTON_OK, "Close"}};
    dialog.mode = ui::DialogMode::modal;

    static const Layout heading("( / / 12X 'SIMULATION SUMMARY' 30X 'STATUS' 40X 'ACTION' / )");
    std::string text = heading.format({});
    // One pass fills the grid and the text together, so the two cannot differ in their rows or
    // order.
    for (const Rated& r : rows) {
        const SummaryRating rating = summary_rating(r.row, r.value, metric);
        dialog.grid.push_back({row_definition(r.row, metric).label, rating.ticked ? "1" : "0", rating.status,
                               rating.action});
        text += rating.line + "\n";
    }
    // Written in one piece and before the modal dialog is shown, so the lines do not have to wait
    // for the dialog to be closed.
    if (summary != nullptr) summary->write(text);
    ui.show_dialog(dialog);
}

}  // namespace rivula::output
