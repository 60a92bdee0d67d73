// The reader section of the levee file: "LEVEE.DAT" through the levee reader (LEVEE_SWITCH 1).
#include "input/sections.h"
#include "levee/levread.h"
#include "model/model.h"

namespace rivula::input {

Flow read_levee_files(Model& m) {
    m.input.check.begin_file("LEVEE.DAT");
    return levee::LEVREAD(m);
}

}  // namespace rivula::input
