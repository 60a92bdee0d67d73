// The data-errors dialog.
#include "common/data_errors_dialog.h"

namespace rivula {

ui::DialogRequest data_errors_dialog(ui::DialogMode mode) {
    ui::DialogRequest r;
    r.number = 102;
    r.title = "Data Input Errors";
    r.lines = {"DATA INPUT ERRORS WERE ENCOUNTERED. PLEASE REVIEW THE 'ERROR.CHK' FILE. IF THE STORM DRAIN IS ON, "
               "PLEASE ALSO REVIEW THE 'STORMDRAIN_ERROR.CHK'."};
    // One button with DialogButton's own defaults; number, title and text are fixed, so the
    // callers' dialogs differ only in mode.
    r.buttons = {ui::DialogButton{}};
    r.mode = mode;
    return r;
}

}  // namespace rivula
