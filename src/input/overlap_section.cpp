// End of the check mode, first half: the overlap checker looks over the whole
// project that was read. Its findings are warnings; the frame then writes the
// closing note and ends the program.
#include "grid/overlap_checker.h"
#include "input/sections.h"

namespace rivula::input {

Flow overlap_checker(Model& m) {
    DEBUG(m);
    return Flow::go_on;
}

}  // namespace rivula::input
