// Sizing of a component's per-cell tables: a table exists (zeroed) when its
// component is on, and is left empty (size 0) when it is off.
#pragma once

#include <cstddef>

#include "common/table.h"

namespace rivula {

template <class T>
void size_if(bool active, Table<T>& t, std::size_t n) {
    if (active)
        t.assign(n);
    else
        t.clear();
}

template <class T>
void size_if(bool active, Table2<T>& t, std::size_t n, std::size_t cols) {
    if (active)
        t.assign(n, cols);
    else
        t.clear();
}

// A count read from the data as a table size (0 for a count below 1).
inline std::size_t count_of(int n) { return n < 1 ? 0 : static_cast<std::size_t>(n); }

// The cell count of the model's grid (0 for a count below 1).
inline std::size_t cell_count(int GRID_ELEMENT_COUNT) { return count_of(GRID_ELEMENT_COUNT); }

}  // namespace rivula
