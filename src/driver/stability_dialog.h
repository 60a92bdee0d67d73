// The stability dialog: when the step keeps failing below the minimum step
// (three attempts in a row), the user chooses to halve the minimum step or to
// end the run. Dialogs 104 (depth change), 113 (Courant) and 114 (dynamic)
// share their controls. Nobody answering within 5 minutes counts as the
// decrease; a run without a user (the headless interface) takes the decrease at
// once. After more than five showings without a decrease the dialog no longer
// waits: the failure is recorded in "ERROR.CHK" and the run goes on.
#pragma once

#include "platform/ui/ui.h"

namespace rivula {
struct Model;
}

namespace rivula::driver {

enum class DialogOutcome {
    decrease,   // DT_MIN halved; the accepted-step sequence runs from its item 2
    terminate,  // the loops end; the run end follows
    no_choice,  // the accepted-step sequence runs from its item 1
};

inline constexpr int DIALOG_DEPTH_STABILITY = 104;
inline constexpr int DIALOG_COURANT_STABILITY = 113;
inline constexpr int DIALOG_DYNAMIC_STABILITY = 114;
inline constexpr int STABILITY_DIALOG_SHOWINGS_WAITED = 5;  // later showings do not wait
inline constexpr std::chrono::minutes STABILITY_DIALOG_TIMEOUT{5};

// Control numbers of the stability dialogs.
inline constexpr int CTL_ELEMENT_KIND = 1002;
inline constexpr int CTL_DECREASE = 1007;
inline constexpr int CTL_TERMINATE = 1005;
inline constexpr int CTL_ELEMENT = 1008;
inline constexpr int CTL_SHOWN = 1015;
inline constexpr int CTL_DT_MIN = 1012;

// The dialog a code selects (0 < c < 98: 104; 97 < c < 99: 113; c > 98: 114,
// the later rule winning), or `last` when the code selects none (c = -1).
int stability_dialog_for(float c, int last);

// Shows the stability dialog for code c (-1 when the attempt passed and the
// dialog comes again after a no-choice outcome) and carries out the outcome on
// the driver state and "ERROR.CHK".
DialogOutcome stability_dialog(Model& m, ui::Ui& ui, float c);

// The element records of the failing components (channel, floodplain, street)
// in "ERROR.CHK".
void write_element_records(Model& m);

}  // namespace rivula::driver
