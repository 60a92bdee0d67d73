// Passes over many items shared among a team in chunks of consecutive items.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

namespace rivula {

// Items [lo, hi) of a pass.
struct Block {
    std::size_t lo, hi;
};

// The passes over interfaces and cells split their items into chunks of consecutive
// items, many more than threads, and deal them out to the team (ChunkDealer
// below). The cores of a machine do not all run at the same speed (nor are they
// all free), so equal static blocks ended unevenly and the team waited for its
// slowest thread at every pass; small chunks taken on demand let the fast
// threads take the slow ones' share. The chunk layout depends only on the
// number of items, never on the team, and every per-chunk result is kept per
// chunk and combined in chunk order, so the results are the same bits for any
// thread count and any hand-out order.
inline constexpr std::size_t MAX_CHUNKS = 512;
inline constexpr std::size_t CHUNK_ALIGN = 64;  // a multiple of the interface batch and of a cache line of cells

// Chunks of `size` items (the last one shorter) covering n items.
struct Chunks {
    std::size_t n, size, count;
    Block block(std::size_t c) const { return {c * size, std::min(n, (c + 1) * size)}; }
};
// At least min_items per chunk (a multiple of CHUNK_ALIGN), at most MAX_CHUNKS chunks.
inline Chunks chunks_of(std::size_t n, std::size_t min_items) {
    const std::size_t even = (n + MAX_CHUNKS - 1) / MAX_CHUNKS;
    const std::size_t size = std::max(min_items, (even + CHUNK_ALIGN - 1) / CHUNK_ALIGN * CHUNK_ALIGN);
    return {n, size, (n + size - 1) / size};
}

// Largest team the chunks are shared among (the hand-out keeps one entry per
// thread on the stack).
inline constexpr int MAX_TEAM = 256;

// Hands out the chunks of a pass. Thread t first takes, in order, the chunks of
// its home range (the t-th of equal ranges of chunks, one per thread of the team
// asked for): in an even pass each thread works on the same cells in every pass
// and step, as static blocks did, and what it read in the last pass may still
// be in its caches (this keeps a mostly dry grid as fast as static blocks made
// it). A thread whose range is done takes what is left of the other ranges, the
// next thread's first, so a slow or busy core does not hold up the team.
// Every chunk is taken exactly once: a range's counter is only ever advanced
// by an atomic fetch-and-add, and a taken index at or past the range's end is
// dropped.
class ChunkDealer {
public:
    ChunkDealer(std::size_t count, int homes) : count_(count), homes_(homes) {
        for (int t = 0; t < homes; ++t) {
            Range& r = ranges_[static_cast<std::size_t>(t)];
            r.lo = count * static_cast<std::size_t>(t) / static_cast<std::size_t>(homes);
            r.size = count * static_cast<std::size_t>(t + 1) / static_cast<std::size_t>(homes) - r.lo;
            r.taken = 0;
        }
    }
    // The next chunk for thread t, or count when every chunk is taken.
    std::size_t next(int t) {
        for (int j = 0; j < homes_; ++j) {
            Range& r = ranges_[static_cast<std::size_t>((t + j) % homes_)];
            std::atomic_ref<std::size_t> taken(r.taken);
            if (taken.load(std::memory_order_relaxed) >= r.size) continue;
            const std::size_t k = taken.fetch_add(1, std::memory_order_relaxed);
            if (k < r.size) return r.lo + k;
        }
        return count_;
    }

private:
    struct alignas(64) Range {
        std::size_t lo, size;
        alignas(std::atomic_ref<std::size_t>::required_alignment) std::size_t taken;
    };
    std::array<Range, MAX_TEAM> ranges_;  // the first homes_ entries are used
    std::size_t count_;
    int homes_;
};

}  // namespace rivula
