// Carrying a breach of the erosion model along the levee: once its bottom
// width passes the levee length it occupies, each of its two ends moves on to
// the next levee side that continues the levee line, and the breach's
// available length grows by that side's flow width.
#pragma once

namespace rivula {
struct Model;
}

namespace rivula::levee {

// LEVEE_FAILURE_EXT for the breach that started at side (l, d). The first
// call places both ends on the starting side; each later call moves each end
// by at most one side.
void LEVEE_FAILURE_EXT(Model& m, int l, int d);

}  // namespace rivula::levee
