// The revised street file "STREET.RGH" (see street_rgh.cpp).
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::output {

// Writes "STREET.RGH" from the street records as read, with the largest n of
// each street element (STR_MANNING_N_RGH).
void WRTOSTRT(Model& m);

}  // namespace rivula::output
