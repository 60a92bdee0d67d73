// The dialog that tells the user that the project's data hold errors and where
// to read them ("ERROR.CHK", and "STORMDRAIN_ERROR.CHK" with the storm drain).
// The data-error exit and the exit dialogs of the run end show it modal; the
// roughness check at the end of an output interval shows it modeless and ends
// the run after a short wait.
#pragma once

#include "platform/ui/ui.h"

namespace rivula {

ui::DialogRequest data_errors_dialog(ui::DialogMode mode);

}  // namespace rivula
