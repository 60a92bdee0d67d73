// The run-time dialog "Sediment Size Fraction Distribution" (dialog 121) of a
// channel sediment run with size fractions: at every display update it shows,
// for the channel element the user named by its grid element, the element's
// rigid-bed mark, its change in bed material volume and, per size fraction,
// the diameter, the initial bed share and the exchange-layer share. After a
// pause the run reads back the element the user entered and whether the user
// closed the dialog.
#pragma once

namespace rivula {
struct Model;
}
namespace rivula::ui {
class Ui;
struct DialogRequest;
}

namespace rivula::sediment {

inline constexpr int SED_DIALOG = 121;
// Controls of the dialog.
inline constexpr int SED_DIALOG_ELEMENT_SHOWN = 1017;  // "Channel Element" (read-only)
inline constexpr int SED_DIALOG_VOLUME_FIELD = 1018;   // change in bed material volume
inline constexpr int SED_DIALOG_CLOSE_RADIO = 1019;    // "Close Dialog Box"
inline constexpr int SED_DIALOG_GRID = 1020;           // the size fractions
inline constexpr int SED_DIALOG_ELEMENT_ENTRY = 1026;  // "Enter a channel element"
inline constexpr int SED_DIALOG_RIGID_CHECK = 1027;    // "Assigned Rigid Bed Element" (read-only)

// Start of a sediment run: the dialog is open and, with size fractions, names
// the report element.
void start_sediment_dialog(Model& m);

// The bed update of channel element E (grid element G) at a display update:
// notes that the dialog is due and, when E is the element it names, the
// element's values as they stand now.
void note_sediment_dialog(Model& m, int G, int E);

// The dialog as noted by the bed updates of the step.
ui::DialogRequest sediment_dialog_request(const Model& m);

// After the channel update of an accepted step: shows the dialog when a bed
// update noted it (modeless, the run goes on).
void show_sediment_dialog(Model& m, ui::Ui& ui);

// After a pause: takes the element entered in the dialog and the close
// button; a closed dialog is taken away and no longer filled. An entry that
// is not a grid element number is reported in "ERROR.CHK" and the dialog
// keeps the element it named.
void read_back_sediment_dialog(Model& m, ui::Ui& ui);

}  // namespace rivula::sediment
