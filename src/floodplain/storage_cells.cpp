#include "floodplain/storage_cells.h"

#include <algorithm>

namespace rivula::floodplain {

namespace {

// Parallel loops over fewer cells than this run on the calling thread.
constexpr std::size_t PARALLEL_MIN_CELLS = 4096;

}  // namespace

StorageRows storage_rows(const StorageCellsView& s, std::size_t c) {
    if (c >= s.OVR_STORAGE_TABLE.size()) return {};
    const int t = s.OVR_STORAGE_TABLE[c];
    if (t < 1 || static_cast<std::size_t>(t) > s.STORAGE_TABLE_ROWS.size()) return {};
    const std::size_t first = static_cast<std::size_t>(t - 1) * s.columns;
    const auto rows = std::min<std::size_t>(static_cast<std::size_t>(std::max(s.STORAGE_TABLE_ROWS[static_cast<std::size_t>(t - 1)], 0)),
                                            s.columns);
    if (first + rows > s.STORAGE_TABLE_DEPTH.size() || first + rows > s.STORAGE_TABLE_VOLUME.size()) return {};
    return {s.STORAGE_TABLE_DEPTH.subspan(first, rows), s.STORAGE_TABLE_VOLUME.subspan(first, rows)};
}

double storage_volume_at(const StorageRows& t, double d, double area) {
    const std::size_t n = t.D.size();
    if (n == 0) return d * area;
    if (d >= t.D[n - 1]) return t.V[n - 1] + (d - t.D[n - 1]) * area;
    if (n == 1) {
        // Below the only row: the share of its volume from an empty cell at the ground.
        if (!(t.D[0] > 0.0)) return 0.0;
        return t.V[0] * std::clamp(d / t.D[0], 0.0, 1.0);
    }
    std::size_t i = 1;
    while (i < n - 1 && !(t.D[i] > d)) ++i;
    const double span = t.D[i] - t.D[i - 1];
    if (!(span > 0.0)) return t.V[i - 1];
    const double v = t.V[i - 1] + (d - t.D[i - 1]) * (t.V[i] - t.V[i - 1]) / span;
    // Below the first row the extended segment never holds less than nothing.
    return d < t.D[0] ? std::max(v, 0.0) : v;
}

double storage_depth_at(const StorageRows& t, double v, double area) {
    const std::size_t n = t.D.size();
    if (n == 0) return area > 0.0 ? v / area : 0.0;
    if (v >= t.V[n - 1]) return area > 0.0 ? t.D[n - 1] + (v - t.V[n - 1]) / area : t.D[n - 1];
    if (n == 1) {
        if (!(t.D[0] > 0.0) || !(t.V[0] > 0.0)) return t.D[0];
        return t.D[0] * std::max(v, 0.0) / t.V[0];
    }
    std::size_t i = 1;
    while (i < n - 1 && !(t.V[i] >= v)) ++i;
    const double span = t.V[i] - t.V[i - 1];
    if (!(span > 0.0)) return t.D[i - 1];
    return t.D[i - 1] + (v - t.V[i - 1]) * (t.D[i] - t.D[i - 1]) / span;
}

void refresh_storage_volumes(const StorageCellsView& s, std::span<const double> depth, std::span<const double> area,
                             int blocked_rain) {
    const std::size_t cells = std::min({s.OVR_STORAGE_CELL.size(), s.OVR_STORAGE_VOLUME.size(), depth.size(), area.size()});
#pragma omp parallel for schedule(static) if (cells >= PARALLEL_MIN_CELLS)
    for (std::size_t c = 0; c < cells; ++c) {
        if (s.OVR_STORAGE_CELL[c] != 1) continue;
        // A completely blocked cell stores nothing by its table for the rest of the run.
        if (blocked_rain == 1 && area[c] <= 0.0) {
            s.OVR_STORAGE_CELL[c] = 0;
            continue;
        }
        const StorageRows t = storage_rows(s, c);
        const std::size_t n = t.D.size();
        const double d = depth[c];
        if (n == 0) {
            s.OVR_STORAGE_VOLUME[c] = d * area[c];
            continue;
        }
        if (d >= t.D[n - 1]) {
            s.OVR_STORAGE_VOLUME[c] = t.V[n - 1] + (d - t.D[n - 1]) * area[c];
            continue;
        }
        // From the top row down: the first row below d brackets it with the row above.
        for (std::size_t j = n - 1; j-- > 0;) {
            if (t.D[j] < d) {
                const double span = t.D[j + 1] - t.D[j];
                s.OVR_STORAGE_VOLUME[c] =
                    span > 0.0 ? t.V[j] + (d - t.D[j]) * (t.V[j + 1] - t.V[j]) / span : t.V[j + 1];
                break;
            }
        }
        // At or below the first row the stored volume stays as it was.
    }
}

int VOLSTORE(const StorageCellsView& s, std::size_t a, std::size_t b, double Ra, double Rb, double Wa, double Wb,
             double Ta, double Tb) {
    auto empty = [&s](std::size_t c, double R, double T) {
        if (s.table_cell(c)) {
            const double min = c < s.OVR_STORAGE_MIN_VOLUME.size() ? s.OVR_STORAGE_MIN_VOLUME[c] : 0.0;
            return s.OVR_STORAGE_VOLUME[c] <= min;
        }
        return R <= T;
    };
    const bool ea = empty(a, Ra, Ta);
    const bool eb = empty(b, Rb, Tb);
    if ((ea && eb) || (Wa > Wb && ea) || (Wb > Wa && eb)) return 1;
    return 0;
}

}  // namespace rivula::floodplain
