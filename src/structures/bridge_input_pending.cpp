// Bridges are not built yet: a bridge record is counted and passed over, and a
// structure that asks for the bridge method is a data error naming it, so that
// no project with a bridge is read as if it had none.
#include <string>

#include "common/record_checks.h"
#include "structures/bridge_input.h"

namespace rivula::structures {

Flow count_bridge_record(Model&) { return Flow::go_on; }

Flow read_bridge_records(Model& m, int structure) {
    const auto& hs = m.structures;
    std::string name = hs.HYDSTR_NAME.holds(structure) ? hs.HYDSTR_NAME(structure) : std::string();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return record_error(m, "HYSTRUC.DAT", 0,
                        "BRIDGES (ICURVTABLE 3) ARE NOT SUPPORTED YET: STRUCTURE " + std::to_string(structure) +
                            " (" + name + ")",
                        "2000");
}

}  // namespace rivula::structures
