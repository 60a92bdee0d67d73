// Small in-memory channel networks for the routing-step tests: a row of grid
// cells (cell k east of cell k - 1), one channel element per cell, segment
// links from each element to the next one east, all tables sized as the
// reader sizes them. Elements are rectangles unless a test changes them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "channel/channel_reader.h"
#include "channel/channel_tables.h"
#include "channel/routing.h"
#include "common/directions.h"
#include "common/units.h"
#include "model/model.h"

namespace rivula::channel::test {

struct RowNetwork {
    int elements = 3;
    float width = 10.0f;
    float length = 100.0f;
    float n = 0.04f;
    double bankfull = 5.0;
    float bed_top = 10.0f;      // bed of element 1
    float bed_drop = 0.0f;      // bed drop per element
    double depth = 1.0;
    bool metric = false;
    int cells = 0;              // grid cells (0: one per element); cells beyond the elements carry none
};

inline void set_rectangle(Model& m, int e, float width, double bankfull) {
    ChannelState& ch = m.channel;
    ch.CHAN_SHAPE(e) = SHAPE_RECTANGLE;
    ch.CHAN_WIDTH(e) = width;
    ch.CHAN_BANKFULL_DEPTH(e) = bankfull;
    ch.CHAN_SURFACE_AREA(e) = static_cast<double>(width) * static_cast<double>(ch.CHAN_LENGTH(e));
    ch.CHAN_BANKFULL_VOLUME(e) = bankfull * ch.CHAN_SURFACE_AREA(e);
}

// Puts depth d into element e (volume of its rectangle).
inline void fill_rectangle(Model& m, int e, double d) {
    ChannelState& ch = m.channel;
    ch.CHAN_DEPTH(e) = d;
    ch.CHAN_VOLUME(e) = d * ch.CHAN_SURFACE_AREA(e);
}

inline std::unique_ptr<Model> row_network(const RowNetwork& r) {
    auto m = std::make_unique<Model>();
    m->units = make_unit_system(r.metric ? UNITS_METRIC : UNITS_ENGLISH);
    m->driver.HYDRAULIC_DEPTH_MIN = r.metric ? 0.03f : 0.1f;
    m->control.ICHANNEL = 1;
    m->control.CHAN_COURANT_NUMBER = 0.6f;
    m->control.CHAN_DEPTH_TOL = 0.0f;
    m->clock.DT = 1.0;
    const int n = r.elements;
    const int cells = std::max(r.cells, n);
    m->grid.GRID_ELEMENT_COUNT = cells;
    m->grid.CELL_SIZE = r.length;
    m->grid.NEIGHBOR.assign(static_cast<std::size_t>(cells), 8, 0);
    for (int c = 1; c <= cells; ++c) {
        if (c < cells) m->grid.NEIGHBOR(c, DIR_EAST) = c + 1;
        if (c > 1) m->grid.NEIGHBOR(c, DIR_WEST) = c - 1;
    }
    m->floodplain.INFLOW_NODE_FLAG.assign(static_cast<std::size_t>(cells), 0);
    size_channel_tables(*m);
    ChannelState& ch = m->channel;
    ch.ICHNSEG = 1;
    ch.CHAN_ELEMENT_COUNT = n;
    ALLOCHAN(*m);
    for (int e = 1; e <= n; ++e) {
        ch.CHAN_GRID_ELEMENT(e) = e;
        ch.CHAN_ELEMENT_OF_CELL(e) = e;
        ch.CHAN_LENGTH(e) = r.length;
        ch.CHAN_MANNING_N(e) = r.n;
        ch.CHAN_MANNING_N_ORIG(e) = r.n;
        ch.CHAN_BED_ELEV(e) = r.bed_top - r.bed_drop * static_cast<float>(e - 1);
        set_rectangle(*m, e, r.width, r.bankfull);
        ch.CHAN_SHALLOW_VOLUME(e) = 0.1 * ch.CHAN_SURFACE_AREA(e);
        fill_rectangle(*m, e, r.depth);
    }
    ch.CHAN_LINK_COUNT = n - 1;
    ch.CHAN_LINK_CELL.assign(static_cast<std::size_t>(std::max(n - 1, 1)), 2, 0);
    ch.CHAN_LINK_DIR.assign(static_cast<std::size_t>(std::max(n - 1, 1)), 0);
    for (int i = 1; i <= n - 1; ++i) {
        ch.CHAN_LINK_CELL(i, 1) = i;
        ch.CHAN_LINK_CELL(i, 2) = i + 1;
        ch.CHAN_LINK_DIR(i) = DIR_EAST;
    }
    channel_starting_values(*m);
    m->driver.CHAN_STABILITY_CODE = -1.0f;
    m->driver.CHAN_FAILED_CELL = 0;
    return m;
}

// The part of an accepted step these tests need: the volume change is
// committed, the booked velocities become the previous ones (positive out of
// the element), and the depths follow the volumes.
inline void commit_step(Model& m) {
    ChannelState& ch = m.channel;
    for (int e = 1; e <= ch.CHAN_ELEMENT_COUNT; ++e) {
        if (ch.CHAN_OUTFLOW_FLAG(e) == 1) continue;
        ch.CHAN_VOLUME(e) += ch.CHAN_VOLUME_CHANGE(e);
        for (int k = 1; k <= 8; ++k) ch.CHAN_VELOCITY_DIR_PREV(e, k) = -ch.CHAN_VELOCITY_DIR(e, k);
    }
    channel_depths_from_volumes(m);
}

// One attempt of the step: codes cleared, then CHAN.
inline bool attempt(Model& m) {
    m.driver.CHAN_STABILITY_CODE = -1.0f;
    m.driver.CHAN_FAILED_CELL = 0;
    return CHAN(m);
}

inline double total_volume(const Model& m) {
    double v = 0.0;
    for (int e = 1; e <= m.channel.CHAN_ELEMENT_COUNT; ++e) v += m.channel.CHAN_VOLUME(e);
    return v;
}

}  // namespace rivula::channel::test
