#!/usr/bin/env python3
"""Writes the grid of the valley example: TOPO.DAT and MANNINGS_N.DAT.

A straight valley of 20 x 15 square cells of 50 ft, numbered row by row from
the south-west corner. The valley floor runs west to east along the middle
row and falls 0.5 % to the east; the sides rise 2 % towards north and south.
The floor cells are smoother (n = 0.035) than the wooded sides (n = 0.060).

Run it from this folder: python3 make_grid.py
"""

COLS, ROWS = 20, 15
CELL = 50.0                   # ft
X0, Y0 = 10000.0, 20000.0     # centre of cell 1, ft
FLOOR_ELEV = 500.0            # ft, at the west end of the floor
FLOOR_SLOPE = 0.005           # along the valley
SIDE_SLOPE = 0.02             # across the valley
MIDDLE = ROWS // 2            # row of the valley floor (0-based)


def main():
    topo, mannings = [], []
    cell = 0
    for row in range(ROWS):
        for col in range(COLS):
            cell += 1
            x = X0 + col * CELL
            y = Y0 + row * CELL
            across = abs(row - MIDDLE) * CELL
            elev = FLOOR_ELEV - FLOOR_SLOPE * col * CELL + SIDE_SLOPE * across
            n = 0.035 if abs(row - MIDDLE) <= 1 else 0.060
            topo.append(f"{x:.3f} {y:.3f} {elev:.2f}\n")
            mannings.append(f"{cell} {n:.3f}\n")
    with open("TOPO.DAT", "w", newline="\n") as f:
        f.writelines(topo)
    with open("MANNINGS_N.DAT", "w", newline="\n") as f:
        f.writelines(mannings)


if __name__ == "__main__":
    main()
