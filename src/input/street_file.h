// "STREET.DAT" (the section itself is declared with the other sections) and
// the street tables of the outflow nodes.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::input {

// Sizes STR_OUTFLOW_VOLUME (and STR_OUTFLOW_SED_VOLUME in sediment runs) by the
// outflow nodes, when the project has streets.
void size_street_outflow_tables(Model& m);

}  // namespace rivula::input
