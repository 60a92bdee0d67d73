// Floodplain interface numbering and list.
#include "grid/interfaces.h"

#include <algorithm>
#include <cstddef>

#include "common/directions.h"

namespace rivula {

namespace {

// Writes through the raw data pointer, so rows and columns count from 0 here, unlike the table's
// own (row, column) access, which counts from 1. Each thread fills whole rows of its own, and an
// empty table is left as it is.
template <class T>
void fill_rows(Table2<T>& t, const T& value) {
    const long rows = static_cast<long>(t.rows());
    const std::size_t cols = t.cols();
    T* data = t.data();
#pragma omp parallel for schedule(static)
    for (long i = 0; i < rows; ++i) {
        T* row = data + static_cast<std::size_t>(i) * cols;
        for (std::size_t j = 0; j < cols; ++j) row[j] = value;
    }
}

// The diagonal pairs between the side neighbours of a cell: the two side
// directions of the pair, the direction from the first to the second cell,
// and the side of the second cell facing the first.
struct DiagonalPair {
    int first_side;
    int second_side;
    int dir;
    int back;
};
// Seen from the cell in the middle, going from its north neighbour to its east neighbour means
// heading southeast (6), and the east neighbour looks back northwest (8). The order of the rows
// fixes the order in which a cell's diagonals are numbered.
constexpr DiagonalPair DIAGONAL_PAIRS[4] = {
    {DIR_NORTH, DIR_EAST, DIR_SOUTHEAST, DIR_NORTHWEST},
    {DIR_EAST, DIR_SOUTH, DIR_SOUTHWEST, DIR_NORTHEAST},
    {DIR_SOUTH, DIR_WEST, DIR_NORTHWEST, DIR_SOUTHEAST},
    {DIR_WEST, DIR_NORTH, DIR_NORTHEAST, DIR_SOUTHWEST},
};

// Walks the cells in the numbering order and calls add(first, second, dir)
// for every new interface, after marking both sides in side_set.
template <class Add>
void walk_interfaces(const Table2<int>& neighbor, Table2<int>& side_set, Add add) {
    const long n = static_cast<long>(std::min(neighbor.rows(), side_set.rows()));
    if (neighbor.cols() < 8 || side_set.cols() < 8) return;
    // Turns a link outside 1..n into 0, so the marks below never index a row that does not exist.
    auto cell_of = [&](long c, int d) {
        const int j = neighbor(c, d);
        return (j >= 1 && j <= n) ? j : 0;
    };
    // This loop has to stay serial and ascending: each cell relies on the marks left by earlier
    // cells, and the interface numbers follow from the order of the visits.
    for (long c = 1; c <= n; ++c) {
        // Indexed by direction 1 to 4; entry 0 is unused.
        int side[5] = {0, 0, 0, 0, 0};
        for (int d = DIR_NORTH; d <= DIR_WEST; ++d) side[d] = cell_of(c, d);
        for (int d = DIR_NORTH; d <= DIR_WEST; ++d) {
            const int m = side[d];
            const int o = opposite_direction(d);
            // Both ends must be free. If cell 2 lies east of cell 1, visiting cell 1 marks (1, 2)
            // and (2, 4), so cell 2 finds its west side taken and adds nothing.
            if (m != 0 && side_set(c, d) != 1 && side_set(m, o) != 1) {
                side_set(c, d) = 1;
                side_set(m, o) = 1;
                add(static_cast<int>(c), m, d);
            }
        }
        // A diagonal pair can be met from either of the two cells it has as common neighbours; the
        // marks keep the first. In a 2 x 2 grid with 1 and 2 below 3 and 4, cell 1 adds 1-3, 1-2
        // and 3-2, cell 2 adds 2-4 and 1-4, cell 3 adds 3-4, and cell 4 adds nothing: 6
        // interfaces.
        for (const DiagonalPair& p : DIAGONAL_PAIRS) {
            const int a = side[p.first_side];
            const int b = side[p.second_side];
            if (a != 0 && b != 0 && side_set(a, p.dir) != 1 && side_set(b, p.back) != 1) {
                side_set(a, p.dir) = 1;
                side_set(b, p.back) = 1;
                add(a, b, p.dir);
            }
        }
    }
}

}  // namespace

void OVR_IFACE_SIDE_CLEAR_LOOP(Table2<int>& side_set) { fill_rows(side_set, 0); }
void OVR_IFACE_OF_SIDE_CLEAR_LOOP(Table2<int>& iface_of_side) { fill_rows(iface_of_side, 0); }
void WRF_FILL_LOOP(Table2<double>& wrf) { fill_rows(wrf, 1.0); }

// Writes each number at both ends, so either cell finds the interface from its own side. The
// tables must have matching rows and 8 columns, since iface_of_side is not checked here.
int number_interfaces(const Table2<int>& neighbor, Table2<int>& side_set, Table2<int>& iface_of_side) {
    int count = 0;
    walk_interfaces(neighbor, side_set, [&](int a, int b, int d) {
        ++count;
        iface_of_side(a, d) = count;
        iface_of_side(b, opposite_direction(d)) = count;
    });
    return count;
}

// Repeats the walk of number_interfaces, so row k describes the interface numbered k as long as
// neighbor is unchanged. The numbering pass leaves side_set marked; without clearing it in
// between, this walk would find no free side and return 0.
int fill_interface_list(const Table2<int>& neighbor, Table2<int>& side_set, Table2<int>& cells,
                        Table<int>& dir) {
    int k = 0;
    const long capacity = static_cast<long>(std::min(cells.rows(), dir.size()));
    walk_interfaces(neighbor, side_set, [&](int a, int b, int d) {
        ++k;
        // Counting goes on past the capacity: with 4 rows and 6 interfaces, 4 are stored and 6 is
        // returned, which lets a caller detect short tables.
        if (k <= capacity) {
            cells(k, 1) = a;
            cells(k, 2) = b;
            dir(k) = d;
        }
    });
    return k;
}

// Runs between the two passes: OVR_IFACE_COUNT must already hold the result of the numbering, and
// fill_interface_list stores nothing while the cells and dir tables are empty.
void allocate_interface_tables(FloodplainState& fp, bool mud_or_sediment) {
    const std::size_t n = fp.OVR_IFACE_COUNT < 1 ? 0 : static_cast<std::size_t>(fp.OVR_IFACE_COUNT);
    fp.OVR_IFACE_CELLS.assign(n, 2);
    fp.OVR_IFACE_DIR.assign(n);
    fp.OVR_IFACE_COMPUTE_COUNT.assign(n);
    fp.OVR_IFACE_Q.assign(n);
    fp.OVR_IFACE_V.assign(n);
    fp.OVR_IFACE_DEPTH.assign(n);
    fp.OVR_IFACE_SHALLOW_N.assign(n);
    if (mud_or_sediment)
        fp.OVR_IFACE_CV.assign(n);
    else
        fp.OVR_IFACE_CV.clear();
    fp.OVR_IFACE_N.assign(n);
    fp.OVR_IFACE_LENGTH.assign(n);
    fp.OVR_IFACE_WIDTH.assign(n);
    fp.OVR_IFACE_DEPTH_N.assign(n);
    fp.OVR_IFACE_SLOPE.assign(n);
    fp.OVR_IFACE_UNEVEN.assign(n);
    fp.OVR_IFACE_V_DIFF.assign(n);
}

void allocate_interface_routing_tables(FloodplainState& fp, bool levees, bool mudflow) {
    const std::size_t n = fp.OVR_IFACE_COUNT < 1 ? 0 : static_cast<std::size_t>(fp.OVR_IFACE_COUNT);
    fp.OVR_IFACE_V_PREV.assign(n);
    fp.OVR_IFACE_V_SIGNED.assign(n);
    fp.OVR_IFACE_V_START.assign(n);
    fp.OVR_IFACE_FRICTION.assign(n);
    fp.OVR_IFACE_FRICTION_INV.assign(n);
    fp.OVR_IFACE_NEWTON_F.assign(n);
    fp.OVR_IFACE_NEWTON_A.assign(n);
    fp.OVR_IFACE_NEWTON_STEP.assign(n);
    fp.OVR_IFACE_NEWTON_B.assign(n);
    fp.OVR_IFACE_NO_FLOW.assign(n);
    fp.OVR_IFACE_REGIME.assign(n);
    fp.OVR_IFACE_LAMINAR_EXP.assign(n);

    // Without levees the group gets 0 rows, so code that reads it must depend on the same
    // condition. The mudflow group below works the same way.
    const std::size_t nl = levees ? n : 0;
    fp.OVR_IFACE_LEVEE.assign(nl);
    fp.LEVEE_IFACE_OVERTOP_Q.assign(nl);
    fp.OVR_IFACE_LEVEE_SUBMERGED.assign(nl);
    fp.LEVEE_IFACE_BREACH_AREA.assign(nl);
    fp.LEVEE_IFACE_SUBMERGENCE_RATIO.assign(nl);
    fp.LEVEE_IFACE_CREST_LENGTH.assign(nl);
    fp.LEVEE_IFACE_HEAD.assign(nl);
    fp.LEVEE_IFACE_WORK.assign(nl);
    fp.LEVEE_IFACE_SUBMERGENCE_FACTOR.assign(nl);
    fp.LEVEE_IFACE_HEAD_VOLUME.assign(nl);
    fp.LEVEE_IFACE_SOURCE_VOLUME.assign(nl);

    const std::size_t nm = mudflow ? n : 0;
    fp.MUD_IFACE_N_FACTOR.assign(nm);
    fp.MUD_IFACE_N.assign(nm);
    fp.MUD_IFACE_LAMINAR_K.assign(nm);
    fp.MUD_IFACE_SPECIFIC_WEIGHT.assign(nm);
    fp.MUD_IFACE_VISCOSITY.assign(nm);
    fp.MUD_IFACE_YIELD_STRESS.assign(nm);
    fp.MUD_IFACE_QUAD_COEF.assign(nm);
    fp.MUD_IFACE_DISCRIMINANT.assign(nm);
}

}  // namespace rivula
