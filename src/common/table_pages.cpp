#include <omp.h>

#include <cstddef>

#include "common/table.h"

namespace rivula::detail {

// One write per page, the pages shared among the threads in static blocks (as
// the passes over the cells share them). Inside a parallel region the calling
// thread touches them alone.
void touch_pages(std::byte* block, std::size_t bytes) {
    constexpr std::size_t PAGE = 4096;
    const std::size_t pages = (bytes + PAGE - 1) / PAGE;
#pragma omp parallel for schedule(static) if (!omp_in_parallel())
    for (std::size_t i = 0; i < pages; ++i) block[i * PAGE] = std::byte{0};
}

}  // namespace rivula::detail
