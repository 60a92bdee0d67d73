// The records of the restart snapshot: item sizes and record names.
#include "common/snapshot_records.h"

#include <type_traits>

namespace rivula {

std::string snapshot_record_name(long cell, std::string_view what) {
    std::string name(what);
    if (cell > 0) name += " of cell " + std::to_string(cell);
    return name;
}

std::size_t snapshot_item_bytes(const SnapshotItem& item) {
    return std::visit(
        [](const auto& p) -> std::size_t {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, std::span<double>>) {
                // A span counts its elements, so 3 doubles take 24 bytes and an empty span takes
                // 0.
                return p.size() * sizeof(double);
            } else {
                // The size of the value pointed to, not of the pointer: 8 bytes for a double, 4
                // for an int32_t.
                return sizeof(*p);
            }
        },
        item);
}

}  // namespace rivula
