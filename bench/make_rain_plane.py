#!/usr/bin/env python3
"""Writes the project of the whole-run benchmark: a rain event on a large plane.

A square plane of SIDE x SIDE cells of 10 m (metric units) falls 0.001 to the
south, with Manning's n 0.03 everywhere. A uniform rain of 50 mm falls at a
steady rate for the whole run (2 hours by default) on the dry plane; the water
runs off the plane through outflow nodes on its southern edge. Only rain is
switched on: no channel, street, infiltration, levee or structure.

    python3 make_rain_plane.py OUT_DIR [--side 1000] [--hours 2.0] [--output-interval 0.5]

Then run it with the example run benchmark (bench/example_run_bench OUT_DIR),
which prints the wall time, the accepted steps, the cell updates per second
and the share of each part of the run. Standard library only; OUT_DIR's
project files of these names are replaced.
"""

import argparse
import os
import sys

CELL_M = 10.0
SLOPE = 0.001
MANNING_N = 0.03
RAIN_MM = 50.0
TOP_ELEVATION_M = 100.0


def write(path, lines):
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out_dir")
    ap.add_argument("--side", type=int, default=1000, help="cells along each side of the plane")
    ap.add_argument("--hours", type=float, default=2.0, help="simulation time, hours")
    ap.add_argument("--output-interval", type=float, default=0.5, help="output interval, hours")
    a = ap.parse_args(argv)
    if a.side < 4 or a.hours <= 0.0 or a.output_interval <= 0.0:
        ap.error("the plane needs at least 4 x 4 cells and positive times")
    os.makedirs(a.out_dir, exist_ok=True)
    n = a.side
    cell_no = lambda i, j: j * n + i + 1  # rows from the northern edge, west to east
    x0, y0 = 100000.0, 100000.0 + n * CELL_M

    topo, mann = [], []
    for j in range(n):
        y = y0 - (j + 0.5) * CELL_M
        z = TOP_ELEVATION_M - SLOPE * (j + 0.5) * CELL_M
        for i in range(n):
            topo.append("%.2f %.2f %.4f" % (x0 + (i + 0.5) * CELL_M, y, z))
            mann.append("%d %.3f" % (cell_no(i, j), MANNING_N))
    write(os.path.join(a.out_dir, "TOPO.DAT"), topo)
    write(os.path.join(a.out_dir, "MANNINGS_N.DAT"), mann)

    # Metric units; rain is the only component.
    write(os.path.join(a.out_dir, "CONT.DAT"), [
        "%8.3f%8.3f%5d%5d%5d" % (a.hours, a.output_interval, 0, 1, 0),
        "    0    0    0    0    0",
        "    1    0    0    0    0    0    0",
        "    0    0    0",
        "  0.000  0.00  0.000  0.000  0.000 0.000",
        "        0          0.00",
        "    0    0.000",
    ])
    write(os.path.join(a.out_dir, "TOLER.DAT"), ["%8.4f%8.3f" % (0.003, 0.0), " C  0.600", " T 1.000"])
    # Uniform rain at a steady rate: the cumulative fraction grows linearly over the run.
    write(os.path.join(a.out_dir, "RAIN.DAT"),
          ["0 0", "%.4f 0.0 0 0" % RAIN_MM, "R 0.0000 0.0000", "R %.4f 1.0000" % a.hours])
    write(os.path.join(a.out_dir, "OUTFLOW.DAT"), ["O %d" % cell_no(i, n - 1) for i in range(n)])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
