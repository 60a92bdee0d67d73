// Cell surface areas, gutter sides and stage-storage cells at the start of a run.
#include <algorithm>
#include <array>
#include <vector>

#include "common/record_values.h"
#include "driver/initial_state.h"
#include "platform/records/records.h"

namespace rivula::driver {

namespace {

using records::Layout;
using records::Value;

// Single-precision thresholds of the pass, compared widened to double.
inline constexpr float MULTCHN_AREA_LEFT_MIN = 0.1f;   // a rill keeps its channel down to this share
inline constexpr float GUTTER_AREA_LEFT_MIN = 0.05f;   // a gutter down to this share
inline constexpr float PERVIOUS_AREA_MIN = 0.001f;     // pervious area beside a rill, ft2 or m2
inline constexpr float NO_SURFACE_AREA = 0.00001f;     // ft2 or m2

inline constexpr int KIND_RILL = 1;

template <class T>
bool holds(const Table<T>* t, long i) {
    return t != nullptr && t->holds(i);
}

template <class T>
bool holds2(const Table2<T>* t, long i, long j) {
    return t != nullptr && i >= 1 && static_cast<std::size_t>(i) <= t->rows() && j >= 1 &&
           static_cast<std::size_t>(j) <= t->cols();
}

// The gutter table of one direction g: gutter-side flags, the two pairs of
// gutter neighbours with the flag each names, the two raises (direction r,
// then direction q from that neighbour) and the two width directions.
struct GutterRule {
    std::array<int, 3> sides;
    std::array<std::array<int, 3>, 2> pairs;  // {d1, d2, flag}
    std::array<std::array<int, 2>, 2> raises; // {r, q}
    std::array<int, 2> widths;
};

constexpr std::array<GutterRule, 9> GUTTER_RULES = {{
    {},
    {{1, 5, 8}, {{{2, 7, 4}, {4, 6, 2}}}, {{{4, 6}, {2, 7}}}, {2, 4}},
    {{2, 5, 6}, {{{1, 7, 3}, {3, 8, 1}}}, {{{3, 8}, {1, 7}}}, {1, 3}},
    {{3, 6, 7}, {{{4, 5, 2}, {2, 8, 4}}}, {{{2, 8}, {4, 5}}}, {2, 4}},
    {{4, 7, 8}, {{{3, 5, 1}, {1, 6, 3}}}, {{{1, 6}, {3, 5}}}, {1, 3}},
    {{5, 1, 2}, {{{4, 6, 8}, {3, 8, 6}}}, {{{8, 3}, {6, 4}}}, {6, 8}},
    {{6, 2, 3}, {{{1, 7, 5}, {4, 5, 7}}}, {{{5, 4}, {7, 1}}}, {5, 7}},
    {{7, 3, 4}, {{{1, 6, 8}, {2, 8, 6}}}, {{{8, 2}, {6, 1}}}, {6, 8}},
    {{8, 1, 4}, {{{2, 7, 5}, {3, 5, 7}}}, {{{5, 3}, {7, 2}}}, {5, 7}},
}};

const Layout& table_header_layout(bool metric) {
    static const Layout english(
        R"~(( 23X "TABLE OF GRID ELEMENT SURFACE AREAS" / / 13X "UNMODIFIED GRID ELEMENT SURFACE AREA (SQ. FT) =" F10.0 / / )~"
        R"~(3X "NODE" 2X "ARF-REDUCED" 6X "CHANNEL" 3X "STREET" 2X "MULT CHANNEL" 2X "OVERLAND" 2X "MULT CHANNELS" / )~"
        R"~(13X "AREA" 11X "AREA" 5X "AREA" 7X "AREA" 8X "AREA" 4X "(0-NO, 1-YES)" / ))~");
    static const Layout metric_layout(
        R"~(( 23X "TABLE OF GRID ELEMENT SURFACE AREAS" / / 13X "UNMODIFIED GRID ELEMENT SURFACE AREA (SQ. M) =" F8.0 / / )~"
        R"~(3X "NODE" 2X "ARF-REDUCED" 6X "CHANNEL" 3X "STREET" 2X "MULT CHANNEL" 2X "OVERLAND" 2X "MULT CHANNELS" / )~"
        R"~(13X "AREA" 11X "AREA" 5X "AREA" 7X "AREA" 8X "AREA" 4X "(0-NO, 1-YES)" / ))~");
    return metric ? metric_layout : english;
}

const Layout& row_layout() {
    static const Layout layout("( 1X I7 3X F10.0 2X F12.0 1X F8.0 4X F8.0 2X F10.0 4X I5 )");
    return layout;
}

const Layout& warning_layout() {
    static const Layout layout(R"~(( 5X "WARNING...NODE" I7 " HAS NO SURFACE AREA" ))~");
    return layout;
}

const Layout& inundation_header_layout() {
    static const Layout layout(
        R"~(( / / 22X "AREA OF INUNDATION (FLOW DEPTH > TOL)" / 22X "     (ACRES OR SQUARE METERS)" / )~"
        R"~(2X "TIME (HRS)" 10X "CHANNEL AREA " 5X "FLOODPLAIN AREA" 10X "MAXIMUM AREA" ))~");
    return layout;
}

using record_values::I;

}  // namespace

void gutter_side_setup(GutterView& v, int c, int g) {
    if (g < 1 || g > 8 || v.NEIGHBOR == nullptr || v.GUTTER_SIDE_IFACE == nullptr) return;
    const Table2<int>& N = *v.NEIGHBOR;
    Table2<int>& F = *v.GUTTER_SIDE_IFACE;
    if (!holds2(&N, c, 8) || !holds2(&F, c, 8)) return;
    const GutterRule& rule = GUTTER_RULES[static_cast<std::size_t>(g)];
    auto neighbour = [&N](int cell, int d) {
        if (!holds2(&N, cell, d)) return 0;
        const int n = N(cell, d);
        return (n >= 1 && static_cast<std::size_t>(n) <= N.rows()) ? n : 0;
    };

    // 1. The three sides of the gutter.
    for (int d : rule.sides) F(c, d) = 1;

    // 2. The first two gutter neighbours in direction order; a listed pair sets its flag.
    int found[2] = {0, 0};
    int count = 0;
    for (int d = 1; d <= 8 && count < 2; ++d) {
        const int n = neighbour(c, d);
        if (n != 0 && holds(v.MULTCHN_FLAG, n) && (*v.MULTCHN_FLAG)(n) == MULTCHN_KIND_GUTTER) found[count++] = d;
    }
    if (count == 2) {
        for (const auto& pair : rule.pairs) {
            if ((found[0] == pair[0] && found[1] == pair[1]) || (found[0] == pair[1] && found[1] == pair[0])) {
                F(c, pair[2]) = 1;
            }
        }
    }

    // 3. The neighbour along the gutter stands at least a curb height above the cell beyond it.
    if (v.CELL_ELEV != nullptr) {
        Table<double>& z = *v.CELL_ELEV;
        for (const auto& raise : rule.raises) {
            if (F(c, raise[0]) != 1) continue;
            const int x = neighbour(c, raise[0]);
            if (x == 0) continue;
            const int y = neighbour(x, raise[1]);
            if (y == 0 || !z.holds(x) || !z.holds(y)) continue;
            z(x) = std::max(z(x), v.bankfull_depth + z(y));
        }
    }

    // 4. The sides across the gutter are no wider than the gutter.
    if (v.OVR_FLOW_WIDTH_DIR != nullptr && holds2(v.OVR_FLOW_WIDTH_DIR, c, 8)) {
        for (int w : rule.widths) {
            (*v.OVR_FLOW_WIDTH_DIR)(c, w) = std::min((*v.OVR_FLOW_WIDTH_DIR)(c, w), v.gutter_width);
        }
    }
}

void surface_area_header(const SurfaceAreaView& v, records::RecordFile* out) {
    if (out == nullptr) return;
    const float area = v.CELL_SIZE * v.CELL_SIZE;
    out->write(table_header_layout(v.metric), {Value(area)});
}

void surface_area_pass(SurfaceAreaView& v, records::RecordFile* out) {
    const int n = v.GRID_ELEMENT_COUNT;
    const double cell_size = static_cast<double>(v.CELL_SIZE);
    const double a2 = cell_size * cell_size;
    const double depth_min = static_cast<double>(v.HYDRAULIC_DEPTH_MIN);
    const bool multchn = v.MULTCHN_SWITCH == 1 && v.MULTCHN_FLAG != nullptr;

    // Cells that are structure nodes (inflow or outflow node of any structure).
    std::vector<char> structure_node;
    if (multchn && v.HYDSTR_SWITCH == 1 && !v.structure_nodes.empty()) {
        structure_node.assign(static_cast<std::size_t>(n) + 1, 0);
        for (int cell : v.structure_nodes) {
            if (cell >= 1 && cell <= n) structure_node[static_cast<std::size_t>(cell)] = 1;
        }
    }

    auto area = [&v](int c) -> double& { return (*v.OVR_SURFACE_AREA)(c); };
    auto kind = [&v, multchn](int c) { return multchn && v.MULTCHN_FLAG->holds(c) ? (*v.MULTCHN_FLAG)(c) : MULTCHN_KIND_NONE; };
    auto set_kind = [&v, multchn](int c, int k) {
        if (multchn && v.MULTCHN_FLAG->holds(c)) (*v.MULTCHN_FLAG)(c) = k;
    };
    auto value = [](const auto* t, long i) { return holds(t, i) ? static_cast<double>((*t)(i)) : 0.0; };

    for (int c = 1; c <= n; ++c) {
        if (!holds(v.OVR_SURFACE_AREA, c)) break;

        // 1. Channel bank cells count as dry up to the minimum hydraulic depth.
        if (v.ICHANNEL == 1 && holds(v.CHAN_BANK_CELL_FLAG, c) && (*v.CHAN_BANK_CELL_FLAG)(c) == 1 &&
            holds(v.CELL_TOL, c)) {
            (*v.CELL_TOL)(c) = std::max((*v.CELL_TOL)(c), depth_min);
        }

        // 2. Multiple channels: their plan area comes off the cell's storage area.
        if (multchn) {
            const int k = kind(c);
            if (k == KIND_RILL || k == MULTCHN_KIND_GUTTER) {
                float share_min = MULTCHN_AREA_LEFT_MIN;
                if (k == KIND_RILL) {
                    if (holds(v.CELL_TOL, c)) (*v.CELL_TOL)(c) = std::max((*v.CELL_TOL)(c), depth_min);
                    if (value(v.OVR_MANNING_N, c) > 0.0 && holds(v.MULTCHN_SURFACE_AREA, c)) {
                        (*v.MULTCHN_SURFACE_AREA)(c) = value(v.MULTCHN_WIDTH, c) * cell_size;
                    }
                } else {
                    share_min = GUTTER_AREA_LEFT_MIN;
                    if (v.STORAGE_SWITCH == 1 && holds(v.OVR_STORAGE_CELL, c)) (*v.OVR_STORAGE_CELL)(c) = 0;
                    GutterView g{v.NEIGHBOR, v.MULTCHN_FLAG, v.GUTTER_SIDE_IFACE, v.CELL_ELEV, v.OVR_FLOW_WIDTH_DIR,
                                 value(v.MULTCHN_BANKFULL_DEPTH, c), value(v.MULTCHN_WIDTH, c)};
                    const int g_dir = holds(v.GUTTER_DIRECTION, c) ? (*v.GUTTER_DIRECTION)(c) : 0;
                    gutter_side_setup(g, c, g_dir);
                    if (holds(v.MULTCHN_SURFACE_AREA, c)) {
                        (*v.MULTCHN_SURFACE_AREA)(c) = value(v.MULTCHN_WIDTH, c) * cell_size;
                    }
                }
                const double left = area(c) - value(v.MULTCHN_SURFACE_AREA, c);
                v.AVULSION_AREA_LEFT = left;
                v.AVULSION_AREA_FRACTION = a2 > 0.0 ? left / a2 : 0.0;
                if (v.AVULSION_AREA_FRACTION >= static_cast<double>(share_min)) {
                    area(c) = left;
                } else {
                    set_kind(c, MULTCHN_KIND_NONE);  // too little left: the cell keeps its whole area
                }
                if (holds(v.MULTCHN_VOLUME_CHANGE, c)) (*v.MULTCHN_VOLUME_CHANGE)(c) = 0.0;
                if (holds(v.MULTCHN_DEPTH, c)) (*v.MULTCHN_DEPTH)(c) = 0.0;
            }
        }

        // 3. Infiltration area (Green-Ampt methods), before the street area comes off.
        if (v.INFIL == 1 && (v.INFMETHOD == 1 || v.INFMETHOD == 3) && holds(v.INFIL_AREA, c)) {
            const double pervious = value(v.INFIL_PERVIOUS_FRACTION, c);
            double base = (*v.INFIL_AREA)(c);
            if (v.MULTCHN_SWITCH == 0) {
                base = a2 * pervious;
            } else if (v.MULTCHN_SWITCH == 1 && kind(c) == MULTCHN_KIND_NONE) {
                (*v.INFIL_AREA)(c) = a2 * pervious;
                base = (*v.INFIL_AREA)(c);
            } else if (v.MULTCHN_SWITCH == 1 && kind(c) == KIND_RILL) {
                base = (a2 - value(v.MULTCHN_SURFACE_AREA, c)) * pervious;
                if (base <= static_cast<double>(PERVIOUS_AREA_MIN)) {
                    set_kind(c, MULTCHN_KIND_NONE);
                    base = a2 * pervious;
                }
            }
            (*v.INFIL_AREA)(c) = std::min(area(c), base);
        }

        // 4. Street cells: the street's area comes off.
        double street_area = 0.0;
        if (v.STREET_SWITCH == 1 && holds(v.STR_ELEMENT_OF_CELL, c)) {
            const int s = (*v.STR_ELEMENT_OF_CELL)(c);
            if (s > 0) {
                if (v.MULTCHN_SWITCH == 1 && kind(c) == KIND_RILL) set_kind(c, MULTCHN_KIND_NONE);
                street_area = value(v.STR_SURFACE_AREA, s);
                area(c) -= street_area;
            }
        }

        // 5. Channel cells: the channel's area is listed, not taken off.
        double channel_area = 0.0;
        const int e = (v.chan_elements > 0 && holds(v.CHAN_ELEMENT_OF_CELL, c)) ? (*v.CHAN_ELEMENT_OF_CELL)(c) : 0;
        if (e > 0) {
            channel_area = value(v.CHAN_SURFACE_AREA, e);
            if (v.MULTCHN_SWITCH == 1 && kind(c) == KIND_RILL) set_kind(c, MULTCHN_KIND_NONE);
        }

        // 6. The table's multiple-channel columns.
        int row_flag = 0;
        double row_mc_area = 0.0;
        if (v.MULTCHN_SWITCH == 1 && kind(c) == KIND_RILL) {
            row_flag = 1;
            row_mc_area = value(v.MULTCHN_SURFACE_AREA, c);
        }

        // 7. A structure node gives up its rill (the row keeps the values of step 6).
        if (!structure_node.empty() && kind(c) == KIND_RILL && structure_node[static_cast<std::size_t>(c)] != 0) {
            set_kind(c, MULTCHN_KIND_NONE);
        }

        // 8. The table row.
        if (out != nullptr) {
            const float reduced = static_cast<float>(value(v.OVR_FREE_AREA_FRACTION, c) * a2);
            out->write(row_layout(), {I(c), Value(reduced), Value(channel_area), Value(street_area), Value(row_mc_area),
                                      Value(area(c)), I(row_flag)});
        }

        // 9. Floodplain width beside channels (cell and its left bank cell).
        if (e > 0) {
            const double length = value(v.CHAN_LENGTH, e);
            if (length > 0.0) {
                v.bank_width_count += 1.0f;
                v.bank_width_sum += static_cast<float>(area(c) / length);
                const int b = holds(v.CHAN_LEFT_BANK_CELL, e) ? (*v.CHAN_LEFT_BANK_CELL)(e) : 0;
                if (b > 0 && holds(v.OVR_SURFACE_AREA, b)) {
                    v.bank_width_count += 1.0f;
                    v.bank_width_sum += static_cast<float>(area(b) / length);
                }
            }
        }
    }

    if (out == nullptr) return;
    // 13. Cells without surface area after the area reduction.
    const float a2_single = v.CELL_SIZE * v.CELL_SIZE;
    for (int c = 1; c <= n; ++c) {
        const float reduced = static_cast<float>(value(v.OVR_FREE_AREA_FRACTION, c)) * a2_single;
        if (reduced <= NO_SURFACE_AREA) out->write(warning_layout(), {I(c)});
    }
    // 14. The header of the inundation-area lines of the interval reports.
    out->write(inundation_header_layout(), {});
}

void adjust_storage_cells(StorageView& v) {
    if (v.OVR_STORAGE_CELL == nullptr) return;
    Table<int>& storage = *v.OVR_STORAGE_CELL;
    if (v.OVR_STORAGE_MIN_VOLUME != nullptr) v.OVR_STORAGE_MIN_VOLUME->fill(0.0);
    if (v.OVR_STORAGE_VOLUME != nullptr) v.OVR_STORAGE_VOLUME->fill(0.0);
    const long n = static_cast<long>(storage.size());

    // 2. Area reduction: a cell with less than half its area free routes as an
    //    ordinary cell; otherwise its table's volumes shrink with the free share.
    if (v.ARF_SWITCH == 1) {
        for (long c = 1; c <= n; ++c) {
            if (storage(c) != 1) continue;
            const double free_share = holds(v.OVR_FREE_AREA_FRACTION, c) ? (*v.OVR_FREE_AREA_FRACTION)(c) : 1.0;
            if (holds(v.OVR_STORAGE_MIN_VOLUME, c) && holds(v.CELL_TOL, c) && holds(v.OVR_SURFACE_AREA, c)) {
                (*v.OVR_STORAGE_MIN_VOLUME)(c) = (*v.CELL_TOL)(c) * (*v.OVR_SURFACE_AREA)(c);
            }
            if (free_share < 0.5) {
                storage(c) = 0;
                continue;
            }
            const int t = holds(v.OVR_STORAGE_TABLE, c) ? (*v.OVR_STORAGE_TABLE)(c) : 0;
            if (!holds(v.STORAGE_TABLE_ROWS, t) || v.STORAGE_TABLE_VOLUME == nullptr) continue;
            const int rows = std::min<int>((*v.STORAGE_TABLE_ROWS)(t), static_cast<int>(v.STORAGE_TABLE_VOLUME->cols()));
            if (static_cast<std::size_t>(t) > v.STORAGE_TABLE_VOLUME->rows()) continue;
            for (int r = 1; r <= rows; ++r) (*v.STORAGE_TABLE_VOLUME)(t, r) *= free_share;
        }
    }

    // 3. A cell that holds a channel, a street or a multiple channel is no storage cell.
    if (v.ICHANNEL == 1 || v.STREET_SWITCH == 1 || v.MULTCHN_SWITCH == 1) {
        for (long c = 1; c <= n; ++c) {
            if (storage(c) != 1) continue;
            const bool channel = v.ICHANNEL == 1 && holds(v.CHAN_ELEMENT_OF_CELL, c) && (*v.CHAN_ELEMENT_OF_CELL)(c) != 0;
            const bool street = v.STREET_SWITCH == 1 && holds(v.STR_ELEMENT_OF_CELL, c) && (*v.STR_ELEMENT_OF_CELL)(c) != 0;
            const bool rill = v.MULTCHN_SWITCH == 1 && holds(v.MULTCHN_FLAG, c) && (*v.MULTCHN_FLAG)(c) != 0;
            if (channel || street || rill) storage(c) = 0;
        }
    }
}

}  // namespace rivula::driver
