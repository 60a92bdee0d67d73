// The stability dialog and its records in "ERROR.CHK".
#include "driver/stability_dialog.h"

#include <array>
#include <string>

#include "driver/step_control.h"
#include "model/model.h"
#include "platform/records/records.h"

namespace rivula::driver {

namespace {

using records::Layout;
using records::Value;

// Turns a stability code and the failure codes of the three components into a dialog, then turns
// the answer into driver state and records in the check file. stability_dialog selects the dialog
// number, builds the request from the failing components, and either records the failure without
// waiting or waits and applies the choice. DriverState links successive calls: it keeps the last
// dialog number and the count of showings, and it takes the halved DT_MIN and the new
// MIN_TIMESTEP_COUNT. The record layouts are function-local statics, so each is built once, at its
// first use.
const Layout& element_record_layout(Component c) {
    static const Layout channel(
        R"~(( / / 2X "*** THE NUMERICAL STABILITY COULD NOT BE SATISFIED FOR THE CHANNEL ELEMENT: " I9 )~"
        R"~(2X "REVIEW THE n-VALUE, ELEVATIONS, OR OTHER ATTRIBUTES" / ))~");
    static const Layout floodplain(
        R"~(( / / 2X "*** THE NUMERICAL STABILITY COULD NOT BE SATISFIED FOR THE FLOODPLAIN ELEMENT: " I9 )~"
        R"~(2X "REVIEW THE n-VALUE, ELEVATIONS, OR OTHER ATTRIBUTES" / ))~");
    static const Layout street(
        R"~(( / / 2X "*** THE NUMERICAL STABILITY COULD NOT BE SATISFIED FOR THE STREET ELEMENT: " I9 )~"
        R"~(2X "REVIEW THE n-VALUE, ELEVATIONS, OR OTHER ATTRIBUTES" / ))~");
    switch (c) {
        case Component::channel: return channel;
        case Component::street: return street;
        case Component::floodplain: break;
    }
    return floodplain;
}

const Layout& depth_record_layout() {
    static const Layout layout(
        R"~(( / 2X "THE NUMERICAL STABILITY COULD NOT BE SATISFIED FOR THE DEPTH TOLERANCE CRITERIA" ))~");
    return layout;
}

const Layout& courant_record_layout() {
    static const Layout layout(
        R"~(( / 2X "THE NUMERICAL STABILITY COULD NOT BE SATISFIED FOR THE COURANT CRITERIA" ))~");
    return layout;
}

const Layout& dt_min_layout() {
    static const Layout layout("( F8.6 )");
    return layout;
}

// The two ranges overlap between 97 and 98. A code of 97.5 passes both tests and gets both
// records, although stability_dialog_for selects just the Courant dialog for it.
bool depth_code(float c) { return c > 0.0f && c < 98.0f; }
bool courant_code(float c) { return c > 97.0f && c < 99.0f; }

// `kind` points to a string literal, so it stays valid when the array is returned by value.
struct Failing {
    Component component;
    float code;
    int cell;
    const char* kind;
};

// The three components in the order of the dialog fields and the records.
std::array<Failing, 3> failing_components(const DriverState& d) {
    // The order matters twice: the records are written in it, and dialog_request shows the last
    // failing entry, so a failing street hides the other two in the dialog.
    return {Failing{Component::channel, d.CHAN_STABILITY_CODE, d.CHAN_FAILED_CELL, "CHANNEL"},
            Failing{Component::floodplain, d.FP_FAIL_CODE, d.FP_FAIL_CELL, "FLOODPLAIN"},
            Failing{Component::street, d.STR_STABILITY_CODE, d.STR_FAILED_CELL, "STREET"}};
}

// Formats one value for a dialog field. The layout may end its record with line ends, which are
// stripped here; the empty test guards back().
std::string formatted(const Layout& layout, double value) {
    std::string s = layout.format({Value(value)});
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

ui::DialogField check_box(int id, std::string label, bool ticked) {
    return ui::DialogField{id, std::move(label), ticked ? "1" : "0", ui::FieldKind::check_box};
}

ui::DialogRequest dialog_request(const Model& m, int number) {
    const DriverState& d = m.driver;
    ui::DialogRequest r;
    r.number = number;
    r.title = number == DIALOG_DEPTH_STABILITY ? "Numerical Stablity Problems" : "Numerical Stability Problems";
    switch (number) {
        case DIALOG_DEPTH_STABILITY:
            r.lines.push_back("Depth stability criteria was exceeded for the following grid element:");
            break;
        case DIALOG_COURANT_STABILITY:
            r.lines.push_back("Courant stability criteria was exceeded for the following grid element!");
            break;
        // Also taken for a number carried over in `last` that is neither 104 nor 113.
        default:
            r.lines.push_back("Dynamic stability criteria was exceeded for the following grid element!");
            break;
    }
    r.lines.push_back("Choose one of the following:");
    r.lines.push_back(
        "The model will automatically decrease the timestep and continue after 5 minutes if you don't make a "
        "selection.");

    std::string kind;
    int element = 0;
    // The loop does not stop at the first failure. With floodplain cell 120 and street cell 45
    // both failing, the dialog shows STREET and 45; with none failing, the kind stays empty and
    // the element 0.
    for (const Failing& f : failing_components(d)) {
        if (code_fails(f.code)) {
            kind = f.kind;
            element = f.cell;
        }
    }
    // Both boxes start unticked, so a plain "OK" leads to no_choice. The count is read before
    // stability_dialog raises it, so it gives the earlier showings since the last decrease.
    r.fields = {
        ui::DialogField{CTL_ELEMENT_KIND, "", kind, ui::FieldKind::text},
        ui::DialogField{CTL_ELEMENT, "", std::to_string(element), ui::FieldKind::integer},
        check_box(CTL_DECREASE, "Decrease the minimum timestep by 50% and continue.", false),
        check_box(CTL_TERMINATE, "Terminate the simulation and save the results.", false),
        ui::DialogField{CTL_SHOWN, "This message has appearred:", std::to_string(d.STABILITY_DIALOG_SHOWN),
                        ui::FieldKind::integer},
        ui::DialogField{CTL_DT_MIN, "Minimum Timestep:", formatted(dt_min_layout(), d.DT_MIN), ui::FieldKind::real},
    };
    r.buttons = {ui::DialogButton{}};
    return r;
}

}  // namespace

// The tests run in rising order and overwrite each other: 97.5 ends as 113, 98.5 as 114, and
// exactly 98 meets only the Courant test.
int stability_dialog_for(float c, int last) {
    int selected = 0;
    if (c > 0.0f && c < 98.0f) selected = DIALOG_DEPTH_STABILITY;
    if (c > 97.0f && c < 99.0f) selected = DIALOG_COURANT_STABILITY;
    if (c > 98.0f) selected = DIALOG_DYNAMIC_STABILITY;
    return selected != 0 ? selected : last;
}

void write_element_records(Model& m) {
    for (const Failing& f : failing_components(m.driver)) {
        if (code_fails(f.code)) {
            m.input.check.write(element_record_layout(f.component), {Value(static_cast<long long>(f.cell))});
        }
    }
}

DialogOutcome stability_dialog(Model& m, ui::Ui& ui, float c) {
    DriverState& d = m.driver;

    // 1-3. The dialog by code, its fields from the failing components.
    const int number = stability_dialog_for(c, d.STABILITY_DIALOG_LAST);
    // Kept before the outcome is known, so that a later call with code -1 shows the same dialog
    // again.
    d.STABILITY_DIALOG_LAST = number;
    ui::DialogRequest request = dialog_request(m, number);

    // 4. Shown; one more showing since the last decrease.
    ++d.STABILITY_DIALOG_SHOWN;

    // 5. Shown too often: no wait; the failure is recorded and the run goes on.
    if (d.STABILITY_DIALOG_SHOWN > STABILITY_DIALOG_SHOWINGS_WAITED) {
        request.mode = ui::DialogMode::modeless;
        ui.show_dialog(request);
        // A code of -1, or of 99 and above, writes neither criteria line; the element records
        // still follow for components whose own code fails.
        if (depth_code(c)) m.input.check.write(depth_record_layout());
        if (courant_code(c)) m.input.check.write(courant_record_layout());
        write_element_records(m);
        return DialogOutcome::no_choice;
    }

    // 6. The wait for "OK"; 5 minutes without an answer count as the decrease.
    request.mode = ui::DialogMode::semi_modeless;
    request.timeout = STABILITY_DIALOG_TIMEOUT;
    request.timeout_answer = ui::DialogAnswer{ui::BUTTON_OK, {check_box(CTL_DECREASE, "", true)}, false};
    const ui::DialogAnswer answer = ui.show_dialog(request);
    // Decrease is acted on before terminate, so it wins when both boxes are ticked.
    const bool decrease = answer.timed_out || answer.checked(CTL_DECREASE);
    const bool terminate = answer.checked(CTL_TERMINATE);

    // 7. Decrease: the minimum step halves.
    if (decrease) {
        d.MIN_TIMESTEP_COUNT = 0;
        ui.close_dialog(number);
        // Halvings add up over repeated decreases: 0.01 becomes 0.005, then 0.0025. Clearing the
        // count below allows five more showings that wait.
        d.DT_MIN = 0.5 * d.DT_MIN;
        d.STABILITY_DIALOG_SHOWN = 0;
        return DialogOutcome::decrease;
    }
    // 8. Terminate: the failing elements are recorded and the run ends.
    if (terminate) {
        // The count is set outright, not raised, so the driver state carries the termination
        // alongside the returned outcome.
        d.MIN_TIMESTEP_COUNT = MIN_TIMESTEP_EARLY_END;
        ui.close_dialog(number);
        write_element_records(m);
        return DialogOutcome::terminate;
    }
    // 9. No choice: the dialog stays, MIN_TIMESTEP_COUNT keeps its value.
    return DialogOutcome::no_choice;
}

}  // namespace rivula::driver
