// Neighbour search on a spatial hash of the cell centres.
#include "grid/neighbors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rivula {

namespace {

// Buckets are at least 2 coordinate units wide, the width of a search window,
// so each window meets at most 2 x 2 buckets.
constexpr double MIN_BUCKET_SIZE = 2.0;
// Bucket indices are clamped to +-2^30: clamping keeps the mapping from a
// coordinate to its bucket monotone, so no candidate is ever missed; huge
// coordinates merely share a bucket.
constexpr std::int64_t BUCKET_INDEX_LIMIT = std::int64_t{1} << 30;
constexpr std::uint64_t EMPTY_KEY = ~std::uint64_t{0};

std::int64_t bucket_index(double v, double bucket_size) {
    const double q = std::floor(v / bucket_size);
    if (!(q > static_cast<double>(-BUCKET_INDEX_LIMIT))) return -BUCKET_INDEX_LIMIT;  // also NaN
    if (q > static_cast<double>(BUCKET_INDEX_LIMIT)) return BUCKET_INDEX_LIMIT;
    return static_cast<std::int64_t>(q);
}

std::uint64_t bucket_key(std::int64_t bx, std::int64_t by) {
    return (static_cast<std::uint64_t>(bx + BUCKET_INDEX_LIMIT) << 32) |
           static_cast<std::uint64_t>(by + BUCKET_INDEX_LIMIT);
}

std::uint64_t mix(std::uint64_t k) {
    k ^= k >> 30;
    k *= 0xbf58476d1ce4e5b9ULL;
    k ^= k >> 27;
    k *= 0x94d049bb133111ebULL;
    k ^= k >> 31;
    return k;
}

// Extent of the central 98 % of the values (all of them for small grids), so
// that a few stray cells do not stretch the estimate of the cell spacing.
double central_extent(std::span<const double> v) {
    std::vector<double> finite;
    finite.reserve(v.size());
    for (double a : v)
        if (std::isfinite(a)) finite.push_back(a);
    if (finite.size() < 2) return 0.0;
    std::size_t lo = 0, hi = finite.size() - 1;
    if (finite.size() >= 100) {
        lo = finite.size() / 100;
        hi = finite.size() - 1 - lo;
    }
    std::nth_element(finite.begin(), finite.begin() + static_cast<std::ptrdiff_t>(lo), finite.end());
    const double low = finite[lo];
    std::nth_element(finite.begin(), finite.begin() + static_cast<std::ptrdiff_t>(hi), finite.end());
    return finite[hi] - low;
}

// Side of the buckets: the cell size when it is a sound value, but never more
// than the mean spacing that the extent of the centres suggests (a wrong cell
// size must not put the whole grid into one bucket) and never less than 2 units.
double choose_bucket_size(std::span<const double> x, std::span<const double> y, double w) {
    double size = (std::isfinite(w) && w > MIN_BUCKET_SIZE) ? w : MIN_BUCKET_SIZE;
    const double n = static_cast<double>(x.size());
    const double ex = central_extent(x), ey = central_extent(y);
    const double spacing = std::max(std::sqrt(ex * ey / n), std::max(ex, ey) / n);
    if (std::isfinite(spacing) && spacing < size) size = std::max(spacing, MIN_BUCKET_SIZE);
    return size;
}

// Cells grouped by bucket; within a bucket in descending cell number, so the
// first match of a scan is the highest-numbered one.
class CellHash {
public:
    CellHash(std::span<const double> x, std::span<const double> y, double bucket_size)
        : size_(bucket_size) {
        const std::size_t n = x.size();
        std::size_t capacity = 16;
        while (capacity < 2 * n) capacity *= 2;
        mask_ = capacity - 1;
        keys_.assign(capacity, EMPTY_KEY);
        ids_.assign(capacity, 0);

        std::vector<std::int32_t> bucket_of_cell(n);
        std::vector<std::int32_t> counts;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t key = bucket_key(bucket_index(x[i], size_), bucket_index(y[i], size_));
            std::size_t slot = mix(key) & mask_;
            while (keys_[slot] != EMPTY_KEY && keys_[slot] != key) slot = (slot + 1) & mask_;
            if (keys_[slot] == EMPTY_KEY) {
                keys_[slot] = key;
                ids_[slot] = static_cast<std::int32_t>(counts.size());
                counts.push_back(0);
            }
            bucket_of_cell[i] = ids_[slot];
            ++counts[static_cast<std::size_t>(ids_[slot])];
        }
        start_.assign(counts.size() + 1, 0);
        for (std::size_t b = 0; b < counts.size(); ++b) start_[b + 1] = start_[b] + counts[b];
        cells_.resize(n);
        std::vector<std::int32_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t i = n; i-- > 0;) {
            const auto b = static_cast<std::size_t>(bucket_of_cell[i]);
            cells_[static_cast<std::size_t>(fill[b]++)] = static_cast<std::int32_t>(i + 1);
        }
    }

    // Highest cell other than self whose centre lies strictly inside the
    // window (xlo, xhi) x (ylo, yhi); 0 when none.
    int best_in_window(int self, double xlo, double xhi, double ylo, double yhi,
                       std::span<const double> x, std::span<const double> y) const {
        if (!std::isfinite(xlo) || !std::isfinite(xhi) || !std::isfinite(ylo) || !std::isfinite(yhi)) return 0;
        if (!(xlo < xhi) || !(ylo < yhi)) return 0;
        const std::int64_t bx0 = bucket_index(xlo, size_), bx1 = bucket_index(xhi, size_);
        const std::int64_t by0 = bucket_index(ylo, size_), by1 = bucket_index(yhi, size_);
        int best = 0;
        for (std::int64_t bx = bx0; bx <= bx1; ++bx) {
            for (std::int64_t by = by0; by <= by1; ++by) {
                const std::int32_t id = find(bucket_key(bx, by));
                if (id < 0) continue;
                const auto b = static_cast<std::size_t>(id);
                for (std::int32_t k = start_[b]; k < start_[b + 1]; ++k) {
                    const int j = cells_[static_cast<std::size_t>(k)];
                    if (j <= best) break;
                    if (j == self) continue;
                    const double xj = x[static_cast<std::size_t>(j - 1)];
                    const double yj = y[static_cast<std::size_t>(j - 1)];
                    if (xlo < xj && xj < xhi && ylo < yj && yj < yhi) {
                        best = j;
                        break;
                    }
                }
            }
        }
        return best;
    }

private:
    std::int32_t find(std::uint64_t key) const {
        std::size_t slot = mix(key) & mask_;
        while (keys_[slot] != EMPTY_KEY) {
            if (keys_[slot] == key) return ids_[slot];
            slot = (slot + 1) & mask_;
        }
        return -1;
    }

    double size_;
    std::size_t mask_ = 0;
    std::vector<std::uint64_t> keys_;
    std::vector<std::int32_t> ids_;
    std::vector<std::int32_t> start_;
    std::vector<std::int32_t> cells_;
};

}  // namespace

void FIND_NEIGHBORS(std::span<const double> x, std::span<const double> y, float cell_size,
                    Table2<int>& neighbor) {
    const std::size_t n = std::min(x.size(), y.size());
    x = x.first(n);
    y = y.first(n);
    if (n == 0) return;
    const double w = static_cast<double>(cell_size);
    const CellHash hash(x, y, choose_bucket_size(x, y, w));
    const long count = static_cast<long>(n);

#pragma omp parallel for schedule(static)
    for (long i = 1; i <= count; ++i) {
        const double xi = x[static_cast<std::size_t>(i - 1)];
        const double yi = y[static_cast<std::size_t>(i - 1)];
        const int self = static_cast<int>(i);
        // The windows of the four directions, bounds as open intervals.
        neighbor(i, 1) = hash.best_in_window(self, xi - 1.0, xi + 1.0, yi + (w - 1.0), yi + (w + 1.0), x, y);
        neighbor(i, 2) = hash.best_in_window(self, xi + (w - 1.0), xi + (w + 1.0), yi - 1.0, yi + 1.0, x, y);
        neighbor(i, 3) = hash.best_in_window(self, xi - 1.0, xi + 1.0, yi - 1.0 - w, yi - (w - 1.0), x, y);
        neighbor(i, 4) = hash.best_in_window(self, xi - 1.0 - w, xi - (w - 1.0), yi - 1.0, yi + 1.0, x, y);
    }
}

void FIND_NEIGHBORS(GridState& grid) {
    const auto n = static_cast<std::size_t>(std::max(grid.GRID_ELEMENT_COUNT, 0));
    FIND_NEIGHBORS(grid.CELL_X.span().first(std::min(n, grid.CELL_X.size())),
                   grid.CELL_Y.span().first(std::min(n, grid.CELL_Y.size())), grid.CELL_SIZE, grid.NEIGHBOR);
}

void FINDNQ(Table2<int>& neighbor) {
    const long n = static_cast<long>(neighbor.rows());
    if (neighbor.cols() < 8) return;
    // A link outside 1..n (never made by the search) counts as no neighbour.
    auto link = [&](int cell, int dir) {
        return (cell >= 1 && cell <= n) ? neighbor(cell, dir) : 0;
    };
#pragma omp parallel for schedule(static)
    for (long i = 1; i <= n; ++i) {
        const int N = neighbor(i, 1), E = neighbor(i, 2), S = neighbor(i, 3), W = neighbor(i, 4);
        neighbor(i, 5) = E != 0 ? link(E, 1) : (N != 0 ? link(N, 2) : 0);
        neighbor(i, 6) = E != 0 ? link(E, 3) : (S != 0 ? link(S, 2) : 0);
        neighbor(i, 7) = W != 0 ? link(W, 3) : (S != 0 ? link(S, 4) : 0);
        neighbor(i, 8) = W != 0 ? link(W, 1) : (N != 0 ? link(N, 4) : 0);
    }
}

void FINDNQ(GridState& grid) { FINDNQ(grid.NEIGHBOR); }

}  // namespace rivula
