#!/usr/bin/env python3
"""Writes a valley flood project: a meandering river valley with a river
channel along its floor, a floodplain floor, hill slopes and a small town on a
terrace. A river channel runs along the valley floor from its head to its downstream
edge, and the town has a small grid of streets; the flood hydrograph enters the
channel at its head, spills onto the floodplain where the channel cannot carry it
and drains back as it falls. A
six-hour design storm falls on the whole grid, the soil takes its share by
Green-Ampt infiltration (the town mostly paved), and the water leaves through
the channel's outflow node and across the downstream edge.

    python3 make_valley.py OUT_DIR [--nx 250] [--ny 210] [--cell 150]
                                   [--hours 6] [--units english|metric]

The defaults give the full project: 52,500 cells of 150 ft, a valley 7 miles
long, six hours of flood. The project files
are written in the layouts the program reads: CONT.DAT, TOLER.DAT, TOPO.DAT,
MANNINGS_N.DAT, CHAN.DAT, STREET.DAT, INFLOW.DAT, RAIN.DAT, INFIL.DAT and
OUTFLOW.DAT. Existing files of those names in OUT_DIR are replaced. Standard
library only.

The project files beside this script were written by it with the defaults
(from this folder: python3 make_valley.py .); scripts/run-example runs them.
"""

import argparse
import math
import os
import sys

FT_PER_M = 3.281
CFS_PER_CMS = 35.3147
MM_PER_INCH = 25.4

# SCS type II cumulative rainfall (hour of a 24-hour storm, fraction), squeezed
# into the storm duration below.
TYPE_II = [
    (0.0, 0.000), (2.0, 0.022), (4.0, 0.048), (6.0, 0.080), (8.0, 0.120),
    (9.0, 0.147), (10.0, 0.181), (10.5, 0.204), (11.0, 0.235), (11.5, 0.283),
    (11.75, 0.357), (12.0, 0.663), (12.5, 0.735), (13.0, 0.772), (13.5, 0.799),
    (14.0, 0.820), (16.0, 0.869), (20.0, 0.934), (24.0, 1.000),
]
STORM_HOURS = 6.0
STORM_TOTAL_IN = 3.5

# Inflow hydrograph at the valley head (hours, cfs) for the full valley; it is
# scaled with the valley width for smaller grids.
HYDROGRAPH = [(0.0, 0.0), (0.5, 400.0), (1.0, 2500.0), (1.75, 6000.0), (3.0, 4200.0),
              (4.5, 2000.0), (6.0, 900.0), (9.0, 300.0)]
FULL_WIDTH_FT = 30000.0


def noise(i, j):
    """A repeatable pseudo-random value in [-0.5, 0.5) for cell column i, row j."""
    z = (i * 73856093) ^ (j * 19349663) ^ 0x5bd1e995
    z = (z ^ (z >> 13)) * 0x5bd1e995 & 0xFFFFFFFF
    z ^= z >> 15
    return (z & 0xFFFF) / 65536.0 - 0.5


class Valley:
    """The valley in English units (ft)."""

    def __init__(self, nx, ny, cell):
        self.nx, self.ny, self.cell = nx, ny, cell
        self.width = nx * cell
        self.length = ny * cell
        self.floor_half = 0.12 * self.width
        self.x0, self.y0 = 10000.0, 50000.0 + self.length

    def centre(self, y):
        return self.width / 2.0 + 0.12 * self.width * math.sin(2.0 * math.pi * y / (0.8 * self.length))

    def cell_xy(self, i, j):
        return self.x0 + (i + 0.5) * self.cell, self.y0 - (j + 0.5) * self.cell

    def zone(self, i, j):
        """'channel', 'floor', 'town', 'hill' or 'forest'."""
        x = (i + 0.5) * self.cell
        y = (j + 0.5) * self.cell
        dist = abs(x - self.centre(y))
        if dist < 1.5 * self.cell:
            return "channel", dist
        if dist < self.floor_half:
            east = x > self.centre(y)
            if east and 0.3 * self.floor_half < dist < 0.9 * self.floor_half and \
                    0.40 * self.length <= y <= 0.55 * self.length:
                return "town", dist
            return "floor", dist
        if dist < 2.0 * self.floor_half:
            return "hill", dist
        return "forest", dist

    def elevation(self, i, j):
        y = (j + 0.5) * self.cell
        kind, dist = self.zone(i, j)
        thalweg = 1000.0 - 0.002 * y
        if kind == "channel":
            # the strip beside the river channel, just above its bank top
            z = thalweg + 0.2 + 0.004 * dist
        elif kind in ("floor", "town"):
            z = thalweg + 0.004 * dist + (1.5 if kind == "town" else 0.0)
        else:
            z = thalweg + 0.004 * self.floor_half + 0.05 * (dist - self.floor_half)
        return z + 0.4 * noise(i, j)


# The river channel: a rectangle of this width (ft), bank-full depth (ft) and n,
# one element per cell of its path, its bank top at the valley thalweg.
CHANNEL_WIDTH_FT = 60.0
CHANNEL_BANKFULL_FT = 5.0
CHANNEL_N = 0.035
CHANNEL_START_DEPTH_FT = 1.0


def channel_path(v):
    """The cells (column, row) of the channel from the valley head to its
    downstream edge: the centre-line cell of every row, joined through the
    cells between them so that each cell touches the next one."""
    path = []
    for j in range(v.ny):
        target = min(v.nx - 1, max(0, int(v.centre((j + 0.5) * v.cell) // v.cell)))
        if not path:
            path.append((target, j))
            continue
        i = path[-1][0]
        while abs(target - i) > 1:
            i += 1 if target > i else -1
            path.append((i, j - 1))
        path.append((target, j))
    return path


def channel_bank_top(v, j):
    """Bank top of the channel in row j: the smooth thalweg of the valley."""
    return 1000.0 - 0.002 * (j + 0.5) * v.cell


# The town's streets: paved strips of this width (ft), n and curb height (ft).
# East-west streets run along every STREET_ROW_SPACING-th row of the town, one
# north-south main street along the column nearest the middle of the town; a
# street element leaves its cell towards each neighbouring street cell.
STREET_WIDTH_FT = 30.0
STREET_N = 0.020
STREET_CURB_FT = 0.5
STREET_ROW_SPACING = 3
# Street directions: 1 north, 2 east, 3 south, 4 west (rows count from the north).
STREET_STEPS = {1: (0, -1), 2: (1, 0), 3: (0, 1), 4: (-1, 0)}


def street_cells(v, town, channel_cells):
    """The street cells of the town (column, row) mapped to their directions:
    town cells on the street rows and on the main-street column, none on or
    beside a channel cell, each joined to at least one other street cell."""
    if not town:
        return {}
    cols = sorted(i for i, _ in town)
    main_col = cols[len(cols) // 2]
    rows = sorted({j for _, j in town})
    cells = {(i, j) for i, j in town if (j - rows[0]) % STREET_ROW_SPACING == 0 or i == main_col}
    near_channel = {(i + di, j + dj) for i, j in channel_cells for di in (-1, 0, 1) for dj in (-1, 0, 1)}
    cells -= near_channel
    streets = {}
    for i, j in sorted(cells, key=lambda c: (c[1], c[0])):
        dirs = [d for d, (di, dj) in STREET_STEPS.items() if (i + di, j + dj) in cells]
        if dirs:
            streets[(i, j)] = dirs
    return streets


N_VALUE = {"channel": 0.035, "floor": 0.045, "town": 0.12, "hill": 0.07, "forest": 0.10}


def write(path, lines):
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out_dir")
    ap.add_argument("--nx", type=int, default=250, help="cells across the valley")
    ap.add_argument("--ny", type=int, default=210, help="cells along the valley")
    ap.add_argument("--cell", type=float, default=150.0, help="cell size in ft")
    ap.add_argument("--hours", type=float, default=6.0, help="simulation time, hours")
    ap.add_argument("--output-interval", type=float, default=0.5, help="output interval, hours")
    ap.add_argument("--units", choices=("english", "metric"), default="english")
    a = ap.parse_args(argv)
    if a.nx < 8 or a.ny < 8 or a.cell <= 0.0 or a.hours <= 0.0:
        ap.error("the grid needs at least 8 x 8 cells, a positive cell size and a positive time")

    metric = a.units == "metric"
    length = (lambda ft: ft / FT_PER_M) if metric else (lambda ft: ft)
    flow = (lambda cfs: cfs / CFS_PER_CMS) if metric else (lambda cfs: cfs)
    depth_in = (lambda inch: inch * MM_PER_INCH) if metric else (lambda inch: inch)

    v = Valley(a.nx, a.ny, a.cell)
    os.makedirs(a.out_dir, exist_ok=True)
    cell_no = lambda i, j: j * a.nx + i + 1  # rows from the valley head (north), west to east

    path = channel_path(v)
    on_path = set(path)
    topo, mann, town, town_cells = [], [], [], []
    for j in range(a.ny):
        for i in range(a.nx):
            x, y = v.cell_xy(i, j)
            kind, _ = v.zone(i, j)
            z = channel_bank_top(v, j) if (i, j) in on_path else v.elevation(i, j)
            topo.append("%.3f %.3f %.2f" % (length(x), length(y), length(z)))
            mann.append("%d %.3f" % (cell_no(i, j), N_VALUE[kind]))
            if kind == "town":
                town.append(cell_no(i, j))
                town_cells.append((i, j))
    write(os.path.join(a.out_dir, "TOPO.DAT"), topo)
    write(os.path.join(a.out_dir, "MANNINGS_N.DAT"), mann)

    units = 1 if metric else 0
    write(os.path.join(a.out_dir, "CONT.DAT"), [
        "%8.3f%8.3f%5d%5d%5d" % (a.hours, a.output_interval, 0, units, 0),
        "    1    1    0    0    0",
        "    1    1    0    0    0    0    0",
        "    0    0    0",
        "  0.000  0.00  0.000  0.000  0.000 0.000",
        "        0          0.00",
        "    0",
        "    0    0.000",
    ])
    tol = length(0.01)
    # Courant numbers of the floodplain, the channel and the streets. A
    # time-step acceleration of 1 lets the step grow to its Courant limit within a
    # few hundred steps.
    write(os.path.join(a.out_dir, "TOLER.DAT"), ["%8.4f%8.3f" % (tol, 0.0), " C  0.600  0.600  0.600",
                                                    " T 1.000"])

    # The channel: one segment, its elements in path order, each its own bank cell.
    chan = ["%.3f 0.9 0.0" % length(CHANNEL_START_DEPTH_FT)]
    for i, j in path:
        chan.append("R %d %.3f %.3f %.3f %.3f" % (cell_no(i, j), CHANNEL_N, length(CHANNEL_WIDTH_FT),
                                               length(CHANNEL_BANKFULL_FT), length(a.cell)))
    write(os.path.join(a.out_dir, "CHAN.DAT"), chan)

    # The streets (STRMAN, ISTRFLO, STRFNO, DEPX, WIDST), then the streets of each
    # town row (its "N" record): an "S" record per element (curb, n and elevation 0 take the
    # defaults: the street lies a curb height below its cell) and a "W" record
    # per direction it leaves the element in.
    streets = street_cells(v, town_cells, on_path)
    street = ["%.3f 0 0.0 %.3f %.3f" % (STREET_N, length(STREET_CURB_FT), length(STREET_WIDTH_FT))]
    row = None
    for (i, j), dirs in streets.items():
        if j != row:
            row = j
            street.append("N ROW%d" % (j + 1))
        street.append("S %d 0 0 0" % cell_no(i, j))
        for d in dirs:
            street.append("W %d %.3f" % (d, length(STREET_WIDTH_FT)))
    write(os.path.join(a.out_dir, "STREET.DAT"), street)

    # Inflow hydrograph into the head of the channel, scaled with the valley width.
    scale = min(1.0, v.width / FULL_WIDTH_FT)
    inflow = ["0 0", "C 0 %d" % cell_no(*path[0])]
    for t, q in HYDROGRAPH:
        inflow.append("H %.3f %.3f" % (t, flow(q * scale)))
    write(os.path.join(a.out_dir, "INFLOW.DAT"), inflow)

    rain = ["0 0", "%.4f 0.0 0 0" % depth_in(STORM_TOTAL_IN)]
    for h, f in TYPE_II:
        rain.append("R %.4f %.4f" % (h * STORM_HOURS / 24.0, f))
    write(os.path.join(a.out_dir, "RAIN.DAT"), rain)

    # Green-Ampt: a silt loam valley (in, in/hr) with the town paved for 60 percent.
    infil = ["1",
             "%.3f 0.30 0.85 0.45 0.0 0" % depth_in(0.10),
             "%.3f %.3f 0.0" % (depth_in(0.35), depth_in(6.5))]
    for c in town:
        infil.append("F %d %.3f %.3f 0.25 %.3f 0.60" % (c, depth_in(0.25), depth_in(4.5), depth_in(0.05)))
    write(os.path.join(a.out_dir, "INFIL.DAT"), infil)

    # The channel leaves through a free outflow node on its last element, the
    # floodplain across the other cells of the downstream edge.
    end = cell_no(*path[-1])
    edge = ["O %d" % cell_no(i, a.ny - 1) for i in range(a.nx) if cell_no(i, a.ny - 1) != end]
    write(os.path.join(a.out_dir, "OUTFLOW.DAT"), ["K %d" % end] + edge)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
