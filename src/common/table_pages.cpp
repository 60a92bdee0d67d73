#include <omp.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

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

namespace {

constexpr std::size_t SMALL_PAGE = 4096;
constexpr std::size_t LARGE_PAGE = std::size_t{1} << 21;

std::size_t round_up(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

// The mapping is made one large page longer than needed, and the parts before
// the first large-page boundary and after the block are given back.
std::byte* map_large_block(std::size_t bytes) {
    const std::size_t length = round_up(bytes, SMALL_PAGE);
    const std::size_t mapped = length + LARGE_PAGE;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    auto* raw = static_cast<std::byte*>(p);
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    std::byte* block = raw + (round_up(at, LARGE_PAGE) - at);
    const std::size_t head = static_cast<std::size_t>(block - raw);
    if (head > 0) ::munmap(raw, head);
    const std::size_t tail = mapped - head - length;
    if (tail > 0) ::munmap(block + length, tail);
    // Only a hint: without large pages the block works with small ones.
    (void)::madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void unmap_large_block(std::byte* block, std::size_t bytes) noexcept {
    ::munmap(block, round_up(bytes, SMALL_PAGE));
}

}  // namespace rivula::detail
