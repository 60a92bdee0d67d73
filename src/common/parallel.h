// When a loop over cells or elements is worth sharing among threads, and by how many.
#pragma once

#include <omp.h>

#include <cstddef>

namespace rivula {

// Loops over fewer entries than this run on the calling thread: starting the
// team would cost more than the loop.
inline constexpr std::size_t PARALLEL_MIN_ELEMENTS = 4096;

// Threads for a pass over n entries: the calling thread alone below
// PARALLEL_MIN_ELEMENTS, else the whole team. Never a size in between: the
// OpenMP runtime ends the pool threads that a smaller team leaves out and
// starts new ones for the next full team, so passes of alternating sizes
// started threads on every step (a grid of 8,464 cells ran three times slower
// on eight threads than on one). Results never depend on the team size.
inline int team_for(std::size_t n) { return n < PARALLEL_MIN_ELEMENTS ? 1 : omp_get_max_threads(); }

}  // namespace rivula
