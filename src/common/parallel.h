// When a loop over cells or elements is worth sharing among threads.
#pragma once

#include <cstddef>

namespace rivula {

// Loops over fewer entries than this run on the calling thread: starting the
// team would cost more than the loop.
inline constexpr std::size_t PARALLEL_MIN_ELEMENTS = 4096;

}  // namespace rivula
