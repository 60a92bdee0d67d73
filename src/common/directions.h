// The eight flow directions of a grid cell.
//
// 1 north, 2 east, 3 south, 4 west, 5 north-east, 6 south-east, 7 south-west,
// 8 north-west. Opposite pairs are 1-3, 2-4, 5-7 and 6-8. Every per-direction
// table (neighbours, interface discharges, side widths) is indexed this way.
#pragma once

#include <array>

namespace rivula {

inline constexpr int DIR_NORTH = 1;
inline constexpr int DIR_EAST = 2;
inline constexpr int DIR_SOUTH = 3;
inline constexpr int DIR_WEST = 4;
inline constexpr int DIR_NORTHEAST = 5;
inline constexpr int DIR_SOUTHEAST = 6;
inline constexpr int DIR_SOUTHWEST = 7;
inline constexpr int DIR_NORTHWEST = 8;
inline constexpr int DIRECTION_COUNT = 8;

// Opposite of direction d (1..8); index 0 unused.
inline constexpr std::array<int, 9> OPPOSITE_DIR = {0, 3, 4, 1, 2, 7, 8, 5, 6};

constexpr int opposite_direction(int d) { return OPPOSITE_DIR[static_cast<std::size_t>(d)]; }
constexpr bool is_diagonal(int d) { return d >= DIR_NORTHEAST; }

// Unit steps of each direction in grid columns (x, east positive) and rows (y, north positive).
inline constexpr std::array<int, 9> DIR_DX = {0, 0, 1, 0, -1, 1, 1, -1, -1};
inline constexpr std::array<int, 9> DIR_DY = {0, 1, 0, -1, 0, 1, -1, -1, 1};

}  // namespace rivula
